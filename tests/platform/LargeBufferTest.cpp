/*
 * Tests the LargeBuffer allocator in each huge-page and prefault mode. Sizes below a threshold get
 * plain blocks; larger ones get huge-page-aligned mappings that carry the mode's advice, stay
 * unresident until touched, survive resizing with their contents, and are unmapped exactly once
 * after moves. Helpers read the kernel's view of the process through mincore and /proc/self/smaps.
 * SetUp installs the test's mode through testing_hooks, and TearDown clears both the mode and the
 * allocation gate so no hook leaks into later tests. Further tests check that mode names parse
 * back to their modes and how ChooseLargeBufferMode picks a mode from a PageSystem.
 */
#include "platform/LargeBuffer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace kastrell {

// Names a failing case's mode in the test's output.
void PrintTo(const LargeBufferMode& mode, std::ostream* os) { *os << LargeBufferModeName(mode); }

namespace {

// One mebibyte, 1,048,576 bytes.
constexpr std::size_t kMiB = std::size_t(1) << 20;

// True when the address is a whole multiple of LargeBuffer::kHugePage.
bool HugeAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % LargeBuffer::kHugePage == 0; }

// Whether any page of [p, p + n) is mapped: mincore fails with ENOMEM on
// addresses that belong to no mapping.
bool AnyPageMapped(const void* p, std::size_t n) {
  // Probes one page at a time, because mincore on a range fails as a whole if any part of it is
  // unmapped. Any result other than ENOMEM, success included, counts as mapped.
  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> v(1);
  for (std::size_t off = 0; off < n; off += page) {
    void* at = const_cast<char*>(static_cast<const char*>(p) + off);
    if (::mincore(at, page, v.data()) == 0 || errno != ENOMEM) return true;
  }
  return false;
}

// The VmFlags line of the mapping that starts at p, from /proc/self/smaps.
std::string MappingFlags(const void* p) {
  // Matches the start of an smaps range line, which is lower-case hex followed by '-'. For
  // example, 0x7f0000000000 gives "7f0000000000-".
  char head[32];
  std::snprintf(head, sizeof head, "%lx-", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
  std::FILE* f = std::fopen("/proc/self/smaps", "r");
  if (!f) return {};
  char line[512];
  // The first VmFlags line after the matching range line belongs to that mapping. The result is
  // empty if the file cannot be opened or no mapping starts at p.
  bool inside = false;
  std::string flags;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, head, std::strlen(head)) == 0) inside = true;
    else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
      flags = line;
      break;
    }
  }
  std::fclose(f);
  return flags;
}

// Whether every page of [p, p + n) (page-aligned) is resident, or none is.
bool EveryPageIs(bool resident, const void* p, std::size_t n) {
  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  // One status byte per page, rounded up; for example, five pages plus one byte need six entries.
  // Bit 0 of each entry marks the page as resident.
  std::vector<unsigned char> v((n + page - 1) / page);
  // A failing mincore answers false for both the resident and the non-resident question.
  if (::mincore(const_cast<void*>(p), n, v.data()) != 0) return false;
  for (unsigned char c : v)
    if (bool(c & 1) != resident) return false;
  return true;
}
bool AllResident(const void* p, std::size_t n) { return EveryPageIs(true, p, n); }
bool NoneResident(const void* p, std::size_t n) { return EveryPageIs(false, p, n); }

// Whether this kernel can fault pages in on request (Linux 5.14 on).
bool KernelCanPopulate() {
  // Maps one throwaway page and asks for it to be populated. Success of that advice is taken as
  // kernel support.
  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  void* p = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const bool ok = ::madvise(p, page, 23 /* MADV_POPULATE_WRITE */) == 0;
  ::munmap(p, page);
  return ok;
}

// A recognisable pattern, so a lost or shifted byte shows.
void Fill(char* p, std::size_t n) {
  // The i * 7 term repeats every 256 bytes, so i >> 12 is added to make each 4096-byte page
  // differ. For example, byte 0 holds 0 while byte 4096 holds 1, so a whole-page shift is caught.
  for (std::size_t i = 0; i < n; ++i) p[i] = char(i * 7 + (i >> 12));
}
bool Holds(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != char(i * 7 + (i >> 12))) return false;
  return true;
}

// Every mode a process can be given, whatever this system would choose.
std::vector<LargeBufferMode> AllModes() {
  // Three huge-page choices times two prefault choices give six modes.
  std::vector<LargeBufferMode> modes;
  for (auto huge : {LargeBufferMode::HugePages::Default, LargeBufferMode::HugePages::Advise,
                    LargeBufferMode::HugePages::Refuse})
    for (bool prefault : {false, true}) modes.push_back({huge, prefault});
  return modes;
}

// The allocator's tests, run in each mode.
class LargeBufferTest : public ::testing::TestWithParam<LargeBufferMode> {
 protected:
  // GetParam's value outlives the test, so its address can be handed to the hook until TearDown
  // clears it.
  void SetUp() override { testing_hooks::SetLargeBufferMode(&GetParam()); }
  void TearDown() override {
    testing_hooks::SetLargeBufferMode(nullptr);
    testing_hooks::SetLargeBufferGate(nullptr);
  }

  // The mapping at p carries the mode's huge-page advice, and no other. A
  // kernel built without transparent huge pages refuses both advices, and
  // the block works all the same.
  void ExpectAdvice(const void* p) const {
    const std::string flags = MappingFlags(p);
    ASSERT_FALSE(flags.empty()) << "no mapping starts there";
    // Without transparent huge pages neither advice can be applied, so only the mapping's
    // existence is checked.
    if (::access("/sys/kernel/mm/transparent_hugepage", F_OK) != 0) return;
    // "hg" and "nh" are the smaps VmFlags for huge-page and no-huge-page advice.
    const bool advised = flags.find(" hg") != std::string::npos;
    const bool refused = flags.find(" nh") != std::string::npos;
    EXPECT_EQ(advised, GetParam().hugePages == LargeBufferMode::HugePages::Advise) << flags;
    EXPECT_EQ(refused, GetParam().hugePages == LargeBufferMode::HugePages::Refuse) << flags;
  }
};

// Test names allow only letters, digits and underscores, so a '+' in a mode name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Modes, LargeBufferTest, ::testing::ValuesIn(AllModes()),
                         [](const ::testing::TestParamInfo<LargeBufferMode>& info) {
                           std::string name = LargeBufferModeName(info.param);
                           for (char& c : name)
                             if (c == '+') c = '_';
                           return name;
                         });

struct SizeCase {
  const char* name;
  std::size_t bytes;
  bool mapped;
};

// The cases sit on both sides of the mapping threshold. Even a zero-byte allocation leaves the
// buffer non-empty.
TEST_P(LargeBufferTest, SmallBlocksComeFromMallocLargeOnesAreAlignedMappings) {
  const std::vector<SizeCase> cases = {
      {"empty", 0, false},
      {"tiny", 100, false},
      {"just below the threshold", LargeBuffer::kMappingThreshold - 1, false},
      {"the threshold", LargeBuffer::kMappingThreshold, true},
      {"not a whole huge page", 5 * kMiB + 3, true},
      {"24 MiB", 24 * kMiB, true},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    LargeBuffer b;
    ASSERT_TRUE(b.Allocate(c.bytes));
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(b.Size(), c.bytes);
    EXPECT_EQ(b.Mapped(), c.mapped);
    if (c.mapped) {
      EXPECT_TRUE(HugeAligned(b.Data()));
      ExpectAdvice(b.Data());
      // The size is rounded down to whole 4096-byte pages; for example, 5 MiB + 3 checks 5 MiB.
      EXPECT_TRUE(NoneResident(b.Data(), b.Size() & ~(std::size_t(4095)))) << "pages come at their first touch";
    }
    Fill(b.Data(), c.bytes);
    EXPECT_TRUE(Holds(b.Data(), c.bytes));
  }
}

struct GrowCase {
  const char* name;
  std::size_t from, to;
};

TEST_P(LargeBufferTest, ResizeKeepsTheContents) {
  const std::vector<GrowCase> cases = {
      {"small to small", 1000, 3 * kMiB},
      {"small to mapping", 3 * kMiB, 9 * kMiB},
      {"mapping to larger mapping", 6 * kMiB, 40 * kMiB + 5},
      {"mapping within its last huge page", 6 * kMiB + 1, 6 * kMiB + 9},
      {"mapping to smaller mapping", 40 * kMiB, 6 * kMiB + 7},
      {"mapping to small", 10 * kMiB, 2 * kMiB},
      {"small to smaller", 3 * kMiB, 10},
  };
  for (const GrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    LargeBuffer b;
    ASSERT_TRUE(b.Allocate(c.from));
    Fill(b.Data(), c.from);
    ASSERT_TRUE(b.Resize(c.to));
    EXPECT_EQ(b.Size(), c.to);
    // Whether the block is a mapping follows the new size alone, so shrinking below the threshold
    // leaves the mapping.
    EXPECT_EQ(b.Mapped(), c.to >= LargeBuffer::kMappingThreshold);
    if (b.Mapped()) {
      EXPECT_TRUE(HugeAligned(b.Data()));
      ExpectAdvice(b.Data());
    }
    // Only the bytes present before and after are compared; for example, going from 40 MiB to 6
    // MiB + 7 checks 6 MiB + 7 bytes.
    const std::size_t kept = std::min(c.from, c.to);
    EXPECT_TRUE(Holds(b.Data(), kept));
    // The new room is usable.
    if (c.to > c.from) std::memset(b.Data() + c.from, 1, c.to - c.from);
  }
}

TEST_P(LargeBufferTest, GrowthMovesTheMappingWhenItsNeighbourIsTaken) {
  LargeBuffer b;
  ASSERT_TRUE(b.Allocate(8 * kMiB));
  Fill(b.Data(), 8 * kMiB);
  // Occupy the address right after the block, so it cannot grow in place.
  void* wall = ::mmap(b.Data() + 8 * kMiB, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_NE(wall, MAP_FAILED);
  const char* before = b.Data();
  ASSERT_TRUE(b.Resize(20 * kMiB));
  EXPECT_NE(b.Data(), before);
  EXPECT_TRUE(HugeAligned(b.Data()));
  EXPECT_TRUE(Holds(b.Data(), 8 * kMiB));
  // The old address range must no longer belong to any mapping once the block has moved.
  EXPECT_FALSE(AnyPageMapped(before, 8 * kMiB)) << "the old place is given back";
  ExpectAdvice(b.Data());
  std::memset(b.Data() + 8 * kMiB, 2, 12 * kMiB);
  ::munmap(wall, 4096);
}

TEST_P(LargeBufferTest, ReleaseAndMoveGiveTheMemoryBackOnce) {
  LargeBuffer b;
  ASSERT_TRUE(b.Allocate(16 * kMiB));
  const char* mapping = b.Data();
  // Moving transfers the mapping and leaves the source empty with size 0.
  LargeBuffer moved(std::move(b));
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_EQ(moved.Data(), mapping);
  {
    LargeBuffer assigned;
    ASSERT_TRUE(assigned.Allocate(10));
    assigned = std::move(moved);  // the small block is freed, the mapping taken
    EXPECT_EQ(assigned.Data(), mapping);
  }
  // Leaving the scope destroyed `assigned`. Its mapping is gone, while b and moved, both emptied,
  // must not release it a second time.
  EXPECT_FALSE(AnyPageMapped(mapping, 16 * kMiB));
  b.Release();  // releasing an empty buffer does nothing
  EXPECT_TRUE(b.Empty());
}

TEST_P(LargeBufferTest, RefusedMemoryLeavesTheBufferAsItWas) {
  // The gate refuses every request it sees of 32 MiB or more, so 64 MiB and the 40 MiB resize fail
  // while 8 MiB succeeds.
  testing_hooks::SetLargeBufferGate([](std::size_t bytes) { return bytes < 32 * kMiB; });
  LargeBuffer b;
  EXPECT_FALSE(b.Allocate(64 * kMiB));
  EXPECT_TRUE(b.Empty());
  ASSERT_TRUE(b.Allocate(8 * kMiB));
  Fill(b.Data(), 8 * kMiB);
  // The failed Resize keeps the old size and bytes.
  EXPECT_FALSE(b.Resize(40 * kMiB));
  EXPECT_EQ(b.Size(), 8 * kMiB);
  EXPECT_TRUE(Holds(b.Data(), 8 * kMiB));
  testing_hooks::SetLargeBufferGate(nullptr);
  EXPECT_TRUE(b.Resize(40 * kMiB));
  EXPECT_TRUE(Holds(b.Data(), 8 * kMiB));
}

TEST_P(LargeBufferTest, AMappingTooLargeForTheAddressSpaceFails) {
  LargeBuffer b;
  // A size no address space can hold must fail cleanly and leave the buffer empty.
  EXPECT_FALSE(b.Allocate(SIZE_MAX - 5));
  EXPECT_TRUE(b.Empty());
  ASSERT_TRUE(b.Allocate(6 * kMiB));
  // Resize fails the same way and leaves the existing block as it was.
  EXPECT_FALSE(b.Resize(SIZE_MAX - 5));
  EXPECT_EQ(b.Size(), 6 * kMiB);
}

TEST_P(LargeBufferTest, PrefaultingFaultsInTheWholePagesOfTheStretchAndKeepsTheirContents) {
  // Offsets in whole huge pages, so that what is resident does not depend on
  // whether the kernel gave huge pages.
  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  const std::size_t huge = LargeBuffer::kHugePage;
  LargeBuffer b;
  ASSERT_TRUE(b.Allocate(16 * huge));
  Fill(b.Data(), huge);  // written before: must survive
  // A stretch that starts and ends inside pages: those two are left alone.
  PrefaultForWriting(b.Data() + huge - 100, 6 * huge + 200);
  EXPECT_TRUE(Holds(b.Data(), huge));
  EXPECT_TRUE(NoneResident(b.Data() + 7 * huge, 9 * huge)) << "not even the page the stretch ends in";
  // Pages are faulted in only when the mode asks for it and the kernel supports populating.
  if (GetParam().prefault && KernelCanPopulate()) {
    EXPECT_TRUE(AllResident(b.Data() + huge, 6 * huge));
  } else {
    EXPECT_TRUE(NoneResident(b.Data() + huge, 6 * huge)) << "pages come at their first touch";
  }
  // A stretch below the mapping threshold is left to its first touch.
  PrefaultForWriting(b.Data() + 8 * huge, LargeBuffer::kMappingThreshold - page);
  EXPECT_TRUE(NoneResident(b.Data() + 8 * huge, 8 * huge));
  // Writing the whole buffer shows that prefaulted and untouched pages alike are writable.
  std::memset(b.Data(), 3, b.Size());  // and all of it is writable
}

TEST(LargeBufferModeTest, NamesReadBackAsTheirModes) {
  for (const LargeBufferMode& mode : AllModes()) {
    const std::string name = LargeBufferModeName(mode);
    SCOPED_TRACE(name);
    // The start value differs from every mode except one, so a parse that leaves it unset is very
    // likely caught.
    LargeBufferMode parsed{LargeBufferMode::HugePages::Refuse, true};
    ASSERT_TRUE(ParseLargeBufferMode(name, parsed));
    EXPECT_EQ(parsed, mode);
  }
  for (const char* bad : {"", "auto", "Huge", "huge+", "+prefault", "prefault", "huge+prefault+prefault", "nohuge "}) {
    SCOPED_TRACE(bad);
    // A refused string must leave the output exactly as it was.
    LargeBufferMode untouched{LargeBufferMode::HugePages::Advise, true};
    EXPECT_FALSE(ParseLargeBufferMode(bad, untouched));
    EXPECT_EQ(untouched, (LargeBufferMode{LargeBufferMode::HugePages::Advise, true}));
  }
}

struct SystemCase {
  const char* name;
  PageSystem system;
  LargeBufferMode expected;
};

TEST(LargeBufferModeTest, HugePagesOnlyWhereAFaultNeverWaitsForThem) {
  using H = LargeBufferMode::HugePages;
  const char* kMadvise = "always [madvise] never\n";
  const char* kAlways = "[always] madvise never\n";
  const char* kNever = "always madvise [never]\n";
  // Builds a defrag line with the chosen word in brackets; for example, defrag("defer") gives
  // "always [defer] defer+madvise madvise never\n".
  auto defrag = [](const char* chosen) {
    std::string text;
    for (const char* word : {"always", "defer", "defer+madvise", "madvise", "never"})
      text += (text.empty() ? "" : " ") + (std::string(word) == chosen ? "[" + std::string(word) + "]" : word);
    return text + "\n";
  };
  // Each PageSystem holds the enabled line, the defrag line, the reporting order and whether
  // populating works. That last flag alone decides the expected prefault choice.
  const std::vector<SystemCase> cases = {
      {"this machine's kind: madvise, compacting defrag, free blocks reported",
       {kMadvise, defrag("madvise"), "9\n", true}, {H::Default, true}},
      {"madvise with defrag madvise compacts on the fault", {kMadvise, defrag("madvise"), "", true}, {H::Default, true}},
      {"madvise with defrag defer+madvise compacts too", {kMadvise, defrag("defer+madvise"), "", true}, {H::Default, true}},
      {"madvise with defrag always compacts too", {kMadvise, defrag("always"), "", false}, {H::Default, false}},
      {"madvise with defrag defer never waits", {kMadvise, defrag("defer"), "", true}, {H::Advise, true}},
      {"madvise with defrag never never waits", {kMadvise, defrag("never"), "", true}, {H::Advise, true}},
      {"always with defrag never never waits", {kAlways, defrag("never"), "", true}, {H::Advise, true}},
      {"always with defrag always compacts every fault: refused", {kAlways, defrag("always"), "", true}, {H::Refuse, true}},
      {"always with defrag madvise: unadvised faults do not compact", {kAlways, defrag("madvise"), "", true}, {H::Default, true}},
      {"defrag defer but free blocks reported: refused where taken unasked",
       {kAlways, defrag("defer"), "9\n", true}, {H::Refuse, true}},
      {"defrag defer but free blocks reported, madvise: no advice", {kMadvise, defrag("defer"), "9\n", true},
       {H::Default, true}},
      {"reporting of order 10 blocks still takes huge pages back", {kMadvise, defrag("defer"), "10\n", true},
       {H::Default, true}},
      {"no reporter registered (-1)", {kMadvise, defrag("defer"), "4294967295\n", true}, {H::Advise, true}},
      {"an older kernel's value for none (11)", {kMadvise, defrag("never"), "11\n", false}, {H::Advise, false}},
      {"a reporting order that is not a number counts as none", {kMadvise, defrag("defer"), "x9\n", true},
       {H::Advise, true}},
      {"a defrag word not known here: refused where taken unasked", {kAlways, "[sometimes]\n", "", true},
       {H::Refuse, true}},
      {"a defrag word not known here, madvise: no advice", {kMadvise, "[sometimes]\n", "", true}, {H::Default, true}},
      {"huge pages off", {kNever, defrag("defer"), "", true}, {H::Default, true}},
      {"no transparent huge pages in this kernel", {"", "", "", false}, {H::Default, false}},
      {"no populate: no prefaulting", {kMadvise, defrag("madvise"), "", false}, {H::Default, false}},
  };
  for (const SystemCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing names makes a failing case print readable modes.
    EXPECT_EQ(LargeBufferModeName(ChooseLargeBufferMode(c.system)), LargeBufferModeName(c.expected));
  }
}

}  // namespace
}  // namespace kastrell
