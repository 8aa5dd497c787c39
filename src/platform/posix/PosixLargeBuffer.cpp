// LargeBuffer on Linux: anonymous mappings whose huge-page advice and
// prefaulting follow the mode chosen from /sys at the first use.
#include "platform/LargeBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Memory.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older headers lack the name
#endif

namespace kastrell {

namespace {

testing_hooks::LargeBufferGate g_gate = nullptr;
bool g_modeSet = false;  // testing: g_mode replaces the process's mode
LargeBufferMode g_mode;

// The word a /sys choice file marks as chosen ("always [madvise] never"), or
// the whole text without blanks when nothing is marked.
std::string ChosenWord(const std::string& text) {
  const std::size_t open = text.find('[');
  const std::size_t close = text.find(']', open);
  if (open != std::string::npos && close != std::string::npos) return text.substr(open + 1, close - open - 1);
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The contents of a small file ("" when it cannot be read).
std::string ReadSmallFile(const char* path) {
  std::string text;
  if (std::FILE* f = std::fopen(path, "r")) {
    char buf[256];
    const std::size_t got = std::fread(buf, 1, sizeof buf, f);
    text.assign(buf, got);
    std::fclose(f);
  }
  return text;
}

// Whether MADV_POPULATE_WRITE works here: kernels before 5.14 refuse the
// advice with EINVAL.
bool CanPopulate() {
  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  void* p = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  const bool ok = ::madvise(p, page, MADV_POPULATE_WRITE) == 0;
  ::munmap(p, page);
  return ok;
}

LargeBufferMode ProcessMode() {
  LargeBufferMode mode;
  const char* asked = std::getenv("KASTRELL_LARGE_BUFFERS");
  if (asked && ParseLargeBufferMode(asked, mode)) return mode;
  PageSystem system;
  system.thpEnabled = ReadSmallFile("/sys/kernel/mm/transparent_hugepage/enabled");
  system.thpDefrag = ReadSmallFile("/sys/kernel/mm/transparent_hugepage/defrag");
  system.reportingOrder = ReadSmallFile("/sys/module/page_reporting/parameters/page_reporting_order");
  system.canPopulate = CanPopulate();
  return ChooseLargeBufferMode(system);
}

// Gives a mapping (or a grown one) the mode's huge-page advice. Without it the
// block still works, only its pages come otherwise.
void AdviseHugePages(char* block, std::size_t length) {
  switch (CurrentLargeBufferMode().hugePages) {
    case LargeBufferMode::HugePages::Advise:
      ::madvise(block, length, MADV_HUGEPAGE);
      break;
    case LargeBufferMode::HugePages::Refuse:
      ::madvise(block, length, MADV_NOHUGEPAGE);
      break;
    case LargeBufferMode::HugePages::Default:
      break;
  }
}

// Every new block and every growth counts as one allocation of the fault
// sweeps (testing_hooks::FailNthAllocation) and passes the tests' gate.
bool Allowed(std::size_t bytes) { return !testing_hooks::AllocationMustFail() && (!g_gate || g_gate(bytes)); }

std::size_t RoundToHugePage(std::size_t bytes) {
  return (bytes + LargeBuffer::kHugePage - 1) & ~(LargeBuffer::kHugePage - 1);
}

// Reserves length bytes (a multiple of the huge page) at a huge-page boundary:
// one huge page more is mapped and the unaligned ends are given back, so the
// kernel can back every 2 MiB of the block with one huge page.
char* MapAligned(std::size_t length) {
  if (length > SIZE_MAX - LargeBuffer::kHugePage) return nullptr;
  const std::size_t padded = length + LargeBuffer::kHugePage;
  void* p = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (at + LargeBuffer::kHugePage - 1) & ~std::uintptr_t(LargeBuffer::kHugePage - 1);
  if (aligned > at) ::munmap(p, aligned - at);
  const std::uintptr_t tail = at + padded - (aligned + length);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  auto* block = reinterpret_cast<char*>(aligned);
  AdviseHugePages(block, length);
  return block;
}

}  // namespace

bool LargeBuffer::Allocate(std::size_t bytes) {
  Release();
  if (!Allowed(bytes)) return false;
  if (bytes >= kMappingThreshold) {
    const std::size_t length = RoundToHugePage(bytes);
    char* block = length >= bytes ? MapAligned(length) : nullptr;
    if (!block) return false;
    data_ = block;
    mapped_ = length;
  } else {
    data_ = static_cast<char*>(std::malloc(bytes > 0 ? bytes : 1));
    if (!data_) return false;
  }
  size_ = bytes;
  return true;
}

bool LargeBuffer::Resize(std::size_t bytes) {
  if (!data_) return Allocate(bytes);
  if (bytes == size_) return true;
  if (Mapped() && bytes >= kMappingThreshold) {
    const std::size_t length = RoundToHugePage(bytes);
    if (length < bytes) return false;
    if (length == mapped_) {
      size_ = bytes;
      return true;
    }
    if (length < mapped_) {  // shrinking in place never moves nor fails
      ::munmap(data_ + length, mapped_ - length);
      mapped_ = length;
      size_ = bytes;
      return true;
    }
    if (!Allowed(bytes)) return false;
    // Grow in place when the address space after the block is free; else move
    // the pages (no copy) onto a new aligned reservation.
    void* grown = ::mremap(data_, mapped_, length, 0);
    if (grown == MAP_FAILED) {
      char* target = MapAligned(length);
      if (!target) return false;
      grown = ::mremap(data_, mapped_, length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
      if (grown == MAP_FAILED) {
        ::munmap(target, length);
        return false;
      }
    }
    data_ = static_cast<char*>(grown);
    AdviseHugePages(data_, length);
    mapped_ = length;
    size_ = bytes;
    return true;
  }
  if (!Mapped() && bytes < kMappingThreshold) {
    if (!Allowed(bytes)) return false;
    void* grown = std::realloc(data_, bytes > 0 ? bytes : 1);
    if (!grown) return false;
    data_ = static_cast<char*>(grown);
    size_ = bytes;
    return true;
  }
  // Between a malloc block and a mapping: a new block and one copy.
  LargeBuffer other;
  if (!other.Allocate(bytes)) return false;
  std::memcpy(other.data_, data_, bytes < size_ ? bytes : size_);
  *this = std::move(other);
  return true;
}

void LargeBuffer::Release() {
  if (!data_) return;
  if (Mapped())
    ::munmap(data_, mapped_);
  else
    std::free(data_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

LargeBufferMode ChooseLargeBufferMode(const PageSystem& system) {
  LargeBufferMode mode;
  mode.prefault = system.canPopulate;
  const std::string enabled = ChosenWord(system.thpEnabled);
  const std::string defrag = ChosenWord(system.thpDefrag);
  if (enabled != "always" && enabled != "madvise") return mode;  // no huge pages at all
  // A free block of a huge page's size (order 9) or larger that is reported
  // goes back to the hypervisor a few seconds after it was freed; a huge
  // page made of one is faulted in again by the host, 4 KiB at a time,
  // within the one fault. Small pages come from smaller free pieces first.
  // Orders above 10 (or -1) mean that nothing is reported.
  char* end = nullptr;
  const std::string order = ChosenWord(system.reportingOrder);
  const unsigned long reportedOrder = std::strtoul(order.c_str(), &end, 10);
  const bool reported = !order.empty() && *end == 0 && reportedOrder <= 10;
  // Advised regions compact memory on the fault unless defrag is "defer" or
  // "never"; others only under "always" (and under a word not known here).
  const bool known = defrag == "defer" || defrag == "never" || defrag == "madvise" || defrag == "defer+madvise";
  if (!reported && (defrag == "defer" || defrag == "never"))
    mode.hugePages = LargeBufferMode::HugePages::Advise;
  else if (enabled == "always" && (reported || !known))
    mode.hugePages = LargeBufferMode::HugePages::Refuse;
  return mode;
}

LargeBufferMode CurrentLargeBufferMode() {
  if (g_modeSet) return g_mode;
  static const LargeBufferMode mode = ProcessMode();
  return mode;
}

bool ParseLargeBufferMode(std::string_view text, LargeBufferMode& mode) {
  constexpr std::string_view kPrefault = "+prefault";
  LargeBufferMode parsed;
  if (text.size() > kPrefault.size() && text.ends_with(kPrefault)) {
    parsed.prefault = true;
    text.remove_suffix(kPrefault.size());
  }
  if (text == "huge") parsed.hugePages = LargeBufferMode::HugePages::Advise;
  else if (text == "nohuge") parsed.hugePages = LargeBufferMode::HugePages::Refuse;
  else if (text != "default") return false;
  mode = parsed;
  return true;
}

std::string LargeBufferModeName(const LargeBufferMode& mode) {
  std::string name = mode.hugePages == LargeBufferMode::HugePages::Advise   ? "huge"
                     : mode.hugePages == LargeBufferMode::HugePages::Refuse ? "nohuge"
                                                                             : "default";
  if (mode.prefault) name += "+prefault";
  return name;
}

void PrefaultForWriting(void* at, std::size_t bytes) {
  if (bytes < LargeBuffer::kMappingThreshold || !CurrentLargeBufferMode().prefault) return;
  // Only whole pages: the ones at the ends may be shared with other data.
  const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(at) + page - 1) & ~(page - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(at) + bytes) & ~(page - 1);
  // A failure (no memory, a signal) leaves the rest to the pass's own faults.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

std::uint64_t ProcessHugePageBytes() {
  std::FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "AnonHugePages: %llu kB", &kb) == 1) break;
  std::fclose(f);
  return std::uint64_t(kb) * 1024;
}

bool AllocationAllowed(void* (*hook)(std::size_t), std::size_t bytes) {
  if (!hook) return true;
  void* p = hook(bytes);
  std::free(p);
  return p != nullptr;
}

void testing_hooks::SetLargeBufferGate(LargeBufferGate gate) { g_gate = gate; }

void testing_hooks::SetLargeBufferMode(const LargeBufferMode* mode) {
  g_modeSet = mode != nullptr;
  if (mode) g_mode = *mode;
}

}  // namespace kastrell
