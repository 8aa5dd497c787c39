// Loads and saves in a child process whose address space cannot grow far
// (RLIMIT_AS): the large blocks fail for real, and each operation must end in
// its message with the document and the file on disk unchanged.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/IcuCodePages.h"
#include "support/AddressSpaceLimit.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/DocumentSave.h"
#include "text/Encoding.h"
#include "text/FileLoader.h"
#include "text/FileWriter.h"
#include "platform/StringIds.h"

namespace kastrell {
namespace {

using test::HoldsUnderLimit;
using test::kMiB;
using test::TempDir;

class MemoryLimitTest : public test::PlatformTest {
 protected:
  MemoryLimitTest() { hp.platform.codePages = &icu; }

  // A hash of the document's lines, taken without allocating (the child may
  // not have memory for a copy of the text).
  std::uint64_t Fingerprint() const {
    std::uint64_t h = 14695981039346656037ull;
    const TextBuffer& b = doc.Buffer();
    for (std::int32_t i = 0; i < b.LineCount(); ++i) {
      for (char16_t u : b.LineView(i)) h = (h ^ u) * 1099511628211ull;
      h = (h ^ 0x10000) * 1099511628211ull;
    }
    return h;
  }
  // Whether exactly the expected message boxes were shown.
  bool BoxesAsExpected() { return hp.boxes.Failures().empty(); }

  IcuCodePages icu{1252};
  TempDir dir;
  CMyEditDoc doc;
  LoadEnvironment env;
};

struct LoadCase {
  const char* name;
  char fill;                // the file: size bytes of this one
  std::size_t size;
  std::uint64_t headroom;   // address space the load may add
};

TEST_F(MemoryLimitTest, ALoadWithoutMemoryKeepsTheDocument) {
  const std::vector<LoadCase> cases = {
      // 48 MiB of NULs: the bytes fit, their UTF-16 text does not.
      {"decoded text", '\0', 48 * kMiB, 80 * kMiB},
      // 8 MiB of line feeds: bytes and text fit, 8 million line records do not.
      {"line array", '\n', 8 * kMiB, 80 * kMiB},
      // The bytes of the file itself.
      {"file bytes", 'x', 64 * kMiB, 16 * kMiB},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("big.txt", std::string(c.size, c.fill));
    doc.Buffer().SetLineCount(0);
    doc.Buffer().AppendLine(MakeLineRecord(u"keep", 4));
    doc.SetModified(false);
    const std::uint64_t kept = Fingerprint();
    hp.system.SetAvailableMemory(std::uint64_t(64) << 30);  // no low-memory question
    EXPECT_TRUE(HoldsUnderLimit(c.headroom, [&] {
      hp.boxes.Expect({ids::kOutOfMemory, Answer::Ok, false, Buttons::Ok, Icon::Stop, {}});
      bool loaded = LoadFile(doc, path, "", env);
      return !loaded && BoxesAsExpected() && Fingerprint() == kept && !doc.IsModified();
    }));
    // Without the limit the same file loads.
    EXPECT_TRUE(LoadFile(doc, path, "", env));
    EXPECT_EQ(doc.Buffer().LineLength(0), c.fill == '\n' ? 0 : std::int32_t(c.size));
  }
}

struct SaveCase {
  const char* name;
  std::int32_t encoding;
  bool linked;       // the target has a second hard link: it is written in place
  unsigned message;  // the message of the failed save; 0: the save works
};

TEST_F(MemoryLimitTest, ASaveWithoutMemoryKeepsTheFileAndTheDocument) {
  // 32 MiB of text in 400,000 lines; the save may add 12 MiB of address space.
  std::string bytes;
  for (int i = 0; bytes.size() < 32 * kMiB; ++i) bytes += "line " + std::to_string(i) + " of the text\r\n" + std::string(60, 'a');
  const std::string source = dir.Write("source.txt", bytes);
  ASSERT_TRUE(LoadFile(doc, source, "", env));
  const std::uint64_t text = Fingerprint();
  const std::string target = dir.Write("target.txt", "precious");
  const std::string link = dir.File("link.txt");
  const std::vector<SaveCase> cases = {
      // A new copy that is renamed over the target is written a piece at a
      // time: a few MiB do for any size.
      {"UTF-16 written in pieces", kEncodingUtf16Le, false, 0},
      {"UTF-8 written in pieces", kEncodingUtf8, false, 0},
      {"code page written in pieces", kEncodingWestern, false, 0},
      // A write in place knows its size before it touches the file: the
      // whole text is encoded first.
      {"UTF-8 in place: the encoded bytes", kEncodingUtf8, true, ids::kOutOfMemory},
      {"code page in place: the encoded bytes", kEncodingWestern, true, ids::kOutOfMemory},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc.encoding = c.encoding;
    ::unlink(link.c_str());
    if (c.linked) {
      ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
    }
    EXPECT_TRUE(HoldsUnderLimit(12 * kMiB, [&] {
      // One thread: the stacks of more would take the address space.
      testing_hooks::SetEncodePieces(0, 1);
      if (c.message != 0) hp.boxes.Expect(c.message, Answer::Ok);
      bool saved = WriteDocumentFile(doc, target, Interaction::Interactive, {});
      if (c.message == 0) return saved && BoxesAsExpected() && Fingerprint() == text;
      return !saved && BoxesAsExpected() && test::ReadBytes(target) == "precious" && Fingerprint() == text;
    }));
    const std::string limited = test::ReadBytes(target);
    // Without the limit the same save works, and writes what the limited one wrote.
    ASSERT_TRUE(WriteDocumentFile(doc, target, Interaction::Interactive, {}));
    if (c.message == 0) {
      EXPECT_TRUE(limited == test::ReadBytes(target));
    }
    test::WriteBytes(target, "precious");
  }
}

// The n-th MiB of the large file below: its number, then one letter, so that
// a block missing, doubled or out of place is told.
std::string Block(std::uint64_t n) {
  std::string block(kMiB, char('a' + n % 26));
  const std::string number = std::to_string(n) + "\n";
  block.replace(0, number.size(), number);
  return block;
}

// The backup of the file a save replaces is copied as a stream: a 256 MiB
// file is backed up whole under a limit that the save of a small text fits
// in, a fifth of the file's size. (The same holds for 1 GiB, but writing,
// flushing and reading back 2 GiB takes this machine's disk some 18 s.)
TEST_F(MemoryLimitTest, TheBackupOfALargeFileNeedsNoMemoryOfItsSize) {
  constexpr std::uint64_t kBlocks = 256;
  const std::string path = dir.File("large.txt");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (std::uint64_t n = 0; n < kBlocks; ++n) ASSERT_EQ(std::fwrite(Block(n).data(), 1, kMiB, f), kMiB);
    ASSERT_EQ(std::fclose(f), 0);
  }
  doc.Buffer().SetLineCount(0);
  doc.Buffer().AppendLine(MakeLineRecord(u"the new text", 12));
  doc.encoding = kEncodingUtf8;
  doc.SetPathName(path);
  SaveEnvironment save;  // "Backup" on: the backup lies beside the file
  EXPECT_TRUE(HoldsUnderLimit(48 * kMiB, [&] {
    testing_hooks::SetEncodePieces(0, 1);
    return SaveDocument(doc, path, save) && BoxesAsExpected();
  }));
  EXPECT_EQ(test::ReadBytes(path), "the new text");
  std::FILE* backup = std::fopen((path + ".bak").c_str(), "rb");
  ASSERT_NE(backup, nullptr);
  std::string got(kMiB, '\0');
  std::uint64_t whole = 0;
  for (; whole < kBlocks && std::fread(got.data(), 1, kMiB, backup) == kMiB && got == Block(whole); ++whole) {
  }
  EXPECT_EQ(whole, kBlocks) << "the backup differs from the file in MiB " << whole;
  EXPECT_EQ(std::fread(got.data(), 1, 1, backup), 0u);
  std::fclose(backup);
}

}  // namespace
}  // namespace kastrell
