// Writing documents to real files: encodings, separators, signatures, the
// questions, atomic replacement under failures, backups and automatic saving.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Busy.h"
#include "platform/PlatformInteraction.h"
#include "platform/posix/IcuCodePages.h"
#include "support/KillingFileSystem.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/DocumentEnvironment.h"
#include "text/DocumentSave.h"
#include "text/FileLoader.h"
#include "platform/Utf.h"
#include "platform/Utf8Encoder.h"
#include "text/FileWriter.h"
#include "text/TextBufferTestUtil.h"
#include "platform/StringIds.h"

namespace kastrell {
namespace {

using test::TempDir;

struct ScriptedChooser final : EncodingChooser {
  std::optional<std::int32_t> answer;
  std::optional<CodePage> ChooseEncoding(CodePage) override {
    return answer ? std::optional<CodePage>(CodePage(*answer)) : std::nullopt;
  }
};

class FileSaveTest : public test::PlatformTest {
 protected:
  FileSaveTest() { hp.platform.codePages = &icu; }

  // A document holding text (CR LF splits lines) with the given attributes.
  void SetText(CMyEditDoc& d, std::u16string_view text) {
    d.Edits().ResetHistory();
    d.Buffer().SwapLines(*std::make_unique<TextBuffer>());
    d.Edits().InsertText({0, 0}, text, kUndoNone);
  }
  std::string Save(CMyEditDoc& d, std::int32_t encoding, std::int32_t style, std::int32_t bom,
                   const std::string& name = "out.txt") {
    d.encoding = encoding;
    d.lineStyle = static_cast<LineStyle>(style);
    WriteEnvironment env;
    env.bom = static_cast<BomPolicy>(bom);
    std::string path = dir.File(name);
    EXPECT_TRUE(WriteDocumentFile(d, path, WriteMode::Interactive, env));
    return TempDir::Read(path);
  }

  IcuCodePages icu{1252};
  TempDir dir;
  CMyEditDoc doc;
};

TEST_F(FileSaveTest, EncodingsSeparatorsAndSignatures) {
  struct Case {
    const char* name;
    std::u16string text;
    std::int32_t encoding, style, bom;
    bool signatureFlag;
    std::string bytes;
  } cases[] = {
      {"empty UTF-8, signature when needed", u"", 65001, 1, 0, false, "\xEF\xBB\xBF"},
      {"empty UTF-8, never", u"", 65001, 1, 2, false, ""},
      {"empty UTF-16 LE", u"", 1200, 1, 0, false, "\xFF\xFE"},
      {"empty UTF-16 BE", u"", 1201, 1, 0, false, "\xFE\xFF"},
      {"ASCII needs the signature to read as UTF-8", u"abc", 65001, 1, 0, false, "\xEF\xBB\xBF" "abc"},
      {"UTF-8 that detection recognises needs none", u"\u00E9", 65001, 1, 0, false, "\xC3\xA9"},
      {"emoji text is recognised too", u"\U0001F600", 65001, 1, 0, false, "\xF0\x9F\x98\x80"},
      {"always", u"\u00E9", 65001, 1, 1, false, "\xEF\xBB\xBF\xC3\xA9"},
      {"keep: the file had one", u"x", 65001, 1, 3, true, "\xEF\xBB\xBFx"},
      {"keep: the file had none", u"x", 65001, 1, 3, false, "x"},
      {"MAC: CR between lines, final break kept", u"a\r\nb\r\n", 1252, 2, 3, false, "a\rb\r"},
      {"UNIX", u"a\r\nb", 1252, 0, 3, false, "a\nb"},
      {"PC", u"a\r\n\r\nb", 1252, 1, 3, false, "a\r\n\r\nb"},
      {"UTF-16 LE", u"a\r\n\u4E2D", 1200, 0, 3, false, std::string("\xFF\xFE" "a\0\n\0\x2D\x4E", 8)},
      {"UTF-16 BE", u"a\u4E2D", 1201, 1, 3, false, std::string("\xFE\xFF\0a\x4E\x2D", 6)},
      {"code page 936", u"\u4E2D\u6587\r\n", 936, 1, 3, false, "\xD6\xD0\xCE\xC4\r\n"},
      {"ANSI (0) is the system code page", u"\u00E9", 0, 1, 3, false, "\xE9"},
      {"NUL and lone CR units are written as they are", std::u16string(u"a\0\rb", 4), 1252, 1, 3, false,
       std::string("a\0\rb", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMyEditDoc d;
    SetText(d, c.text);
    d.utf8Signature = c.signatureFlag;
    EXPECT_EQ(Save(d, c.encoding, c.style, c.bom), c.bytes);
  }
}

TEST_F(FileSaveTest, LoadedFilesSaveBackByteForByte) {
  const std::string fixtures[] = {
      "",
      "plain ascii\r\nsecond\r\n",
      "\xEF\xBB\xBFsigned\nutf-8 \xC3\xA9\n",
      "unsigned utf-8 \xE4\xB8\xAD\rmac",
      std::string("\xFF\xFE" "a\0\r\0\n\0", 6),
      std::string("\xFE\xFF\0a\0\n", 6),
      "caf\xE9\r\n\x81\x8D\x8F\x90\x9D",  // 1252, with the five bytes it leaves undefined
      "mixed\rbreaks\r\nkept\nas they are",
  };
  for (const std::string& bytes : fixtures) {
    CMyEditDoc d;
    std::string in = dir.Write("in.txt", bytes);
    ASSERT_TRUE(LoadFile(d, in, "", {}));
    WriteEnvironment env;  // BOM policy 3: keep what the file had
    ASSERT_TRUE(WriteDocumentFile(d, in, WriteMode::Interactive, env));
    EXPECT_EQ(TempDir::Read(in), bytes);
  }
}

TEST_F(FileSaveTest, UnmappableCharacterQuestion) {
  const std::string path = dir.Write("q.txt", "old");
  ScriptedChooser chooser;
  WriteEnvironment env;
  env.chooser = &chooser;
  SetText(doc, u"x\u4E2D");

  // Cancel: nothing written, the save counts as cancelled. The status bar's
  // progress is gone before the question is asked.
  struct Status final : LoadStatus {
    const FakeMessageBoxes* boxes = nullptr;
    std::vector<std::size_t> boxesAtDone;
    void ProgressDone() override { boxesAtDone.push_back(boxes->Shown().size()); }
  } status;
  status.boxes = &hp.boxes;
  env.status = &status;
  doc.encoding = 1252;
  hp.boxes.Expect({ids::kCharactersMayBeLostQuestion, Answer::Cancel, false, Buttons::YesNoCancel, Icon::Question, {}});
  EXPECT_FALSE(WriteDocumentFile(doc, path, WriteMode::Interactive, env));
  EXPECT_TRUE(doc.saveCancelled);
  EXPECT_EQ(TempDir::Read(path), "old");
  ASSERT_FALSE(status.boxesAtDone.empty());
  EXPECT_EQ(status.boxesAtDone.front(), 0u);
  env.status = nullptr;

  // No: written with the default character.
  hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::No);
  EXPECT_TRUE(WriteDocumentFile(doc, path, WriteMode::Interactive, env));
  EXPECT_EQ(TempDir::Read(path), "x?");

  // Yes, chooser cancelled.
  hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::Yes);
  EXPECT_FALSE(WriteDocumentFile(doc, path, WriteMode::Interactive, env));
  EXPECT_TRUE(doc.saveCancelled);

  // Yes, 936: written in it, and the document now has that encoding.
  chooser.answer = 936;
  hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::Yes);
  EXPECT_TRUE(WriteDocumentFile(doc, path, WriteMode::Interactive, env));
  EXPECT_EQ(TempDir::Read(path), "x\xD6\xD0");
  EXPECT_EQ(doc.encoding, 936);

  // Yes, a UTF-16 entry: the write starts again in UTF-16.
  doc.encoding = 1252;
  chooser.answer = 1200;
  hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::Yes);
  EXPECT_TRUE(WriteDocumentFile(doc, path, WriteMode::Interactive, env));
  EXPECT_EQ(TempDir::Read(path), std::string("\xFF\xFEx\0\x2D\x4E", 6));
  EXPECT_EQ(doc.encoding, 1200);

  // Silent writes never ask.
  doc.encoding = 1252;
  EXPECT_TRUE(WriteDocumentFile(doc, path, WriteMode::Silent, env));
  EXPECT_EQ(TempDir::Read(path), "x?");

  // Yes, a code page that lacks the character too (asked again), then the
  // same one once more: the save ends as cancelled instead of asking forever.
  doc.encoding = 1252;
  chooser.answer = 1251;
  hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::Yes);
  hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::Yes);
  EXPECT_FALSE(WriteDocumentFile(doc, path, WriteMode::Interactive, env));
  EXPECT_TRUE(doc.saveCancelled);
  EXPECT_EQ(TempDir::Read(path), "x?");
}

// UTF-8 and UTF-16 are written straight from the lines, without taking the
// text out first, and large texts are encoded in pieces on several threads:
// every byte and the flag of characters without a mapping must be what the
// converter gives for the text GetText joins (UTF-16: its units as they are).
TEST_F(FileSaveTest, DirectEncodingsMatchTheJoinedText) {
  const char16_t hi = 0xD83D, lo = 0xDE00;
  std::u16string ascii16(16, u'a');
  std::u16string large;
  for (int i = 0; large.size() < (std::size_t(1) << 21) + 1000; ++i)
    large += i % 97 == 0 ? std::u16string(1, hi) : i % 5 == 0 ? u"\u4E2D\u6587" : u"text ";
  // Threads claim as many lines as the lines before made a piece of: long
  // lines after many empty ones overrun a claim, whose rest is encoded as
  // it is handed on.
  std::vector<std::u16string> longAfterShort(30, u"");
  for (int i = 0; i < 6; ++i) longAfterShort.push_back(std::u16string(100, char16_t(u'a' + i)) + u"\u00E9");
  longAfterShort.resize(longAfterShort.size() + 30);
  struct Case {
    const char* name;
    std::vector<std::u16string> lines;
    std::int32_t wrap;  // rows of this many units, 0: no word wrap
  } cases[] = {
      {"one empty line", {u""}, 0},
      {"empty lines", {u"", u"", u""}, 0},
      {"ASCII longer than a block", {u"The quick brown fox jumps over the lazy dog 0123456789", u"", u"x"}, 0},
      {"two- and three-byte forms", {u"caf\u00E9 \u0080\u07FF\u0800\u4E2D\uFFFF\uE000"}, 0},
      {"runs of three-byte forms ended by pairs, lone halves and the forms around them",
       {u"\u4E2D\u6587" + std::u16string(1, hi) + u"\u0800\uFFFF\U0001F600\uD7FF\uE000" + std::u16string(1, lo) +
            u"\u4E2D\u07FF\u4E2Dx\u6587"}, 0},
      {"pairs", {u"\U0001F600a\U00010000\U0010FFFF"}, 0},
      {"a pair cut by the line break", {std::u16string(u"ab") + hi, std::u16string(1, lo) + u"cd"}, 0},
      {"lone low, reversed pair, lone high last", {std::u16string{lo, u'x', lo, hi, u'y', hi}}, 0},
      {"a lone surrogate right after sixteen ASCII units", {ascii16 + hi + ascii16 + lo + u"\u00E9" + ascii16}, 0},
      {"a pair across eight-unit blocks", {u"1234567\U0001F600" + ascii16 + u"\u00E9\u4E2D"}, 0},
      {"NUL units", {std::u16string(u"a\0b", 3), std::u16string(1, u'\0')}, 0},
      {"wrap points, one inside a pair", {u"abcd\U0001F600efgh", u"ij", u""}, 5},
      {"a wrap point at every unit", {u"abc", u"de"}, 1},
      {"wrap points on a last line that fills its rows", {u"abcdef"}, 3},
      {"more than one piece", {large, large, u"end"}, 0},
      {"long lines after many empty ones", longAfterShort, 0},
  };
  struct Pieces {
    const char* name;
    std::size_t units;
    unsigned workers;
  } const pieceSettings[] = {{"one thread", 0, 1}, {"small pieces on three threads", 7, 3}};
  struct Restore {
    ~Restore() { testing_hooks::SetEncodePieces(0, 0); }
  } restore;
  for (const Case& c : cases) {
    for (LineStyle style : {LineStyle::Unix, LineStyle::Pc, LineStyle::Mac}) {
      for (WrapPoints points : {WrapPoints::Joined, WrapPoints::Separated}) {
        TextBuffer b;
        test::Fill(b, c.lines);
        if (c.wrap > 0) test::WrapRows(b, c.wrap);
        const std::u16string joined = b.GetTextString({0, 0}, b.EndPos(), style, points);
        for (std::int32_t encoding : {65001, 1200, 1201, 936, 1252}) {
          SCOPED_TRACE(testing::Message() << c.name << ", style " << int(style) << ", points " << int(points)
                                          << ", encoding " << encoding);
          std::string want;
          bool wantDefault = false;
          if (encoding != 1200 && encoding != 1201) {
            // The converter over the whole joined text.
            want.resize(joined.size() * 4);
            ConvertResult r = icu.FromUtf16(encoding, joined.data(), joined.size(), want.data(), want.size());
            ASSERT_TRUE(r.ok);
            want.resize(r.length);
            wantDefault = r.usedDefault;
          }
          if (encoding == 65001) {
            // The signature check of a save: where the first unit beyond ASCII is.
            const auto beyond = std::find_if(joined.begin(), joined.end(), [](char16_t u) { return u >= 0x80; });
            EXPECT_EQ(AsciiUnitPrefix(joined.data(), joined.size()), std::size_t(beyond - joined.begin()));
          } else if (encoding == 1200 || encoding == 1201) {
            for (char16_t u : joined) {
              const char low = char(u & 0xFF), high = char(u >> 8);
              want += encoding == 1200 ? std::string{low, high} : std::string{high, low};
            }
          }
          for (const Pieces& p : pieceSettings) {
            SCOPED_TRACE(p.name);
            testing_hooks::SetEncodePieces(p.units, p.workers);
            // Whole, and drained piece by piece as kastrell-cli decode writes.
            EncodedText out;
            bool usedDefault = !wantDefault;
            ASSERT_EQ(EncodeText(b, style, points, encoding, out, usedDefault), Encoded::Ok);
            EXPECT_EQ(usedDefault, wantDefault);
            EXPECT_TRUE(std::string(out.block.Data(), out.size) == want);
            std::string drained;
            int pieces = 0;
            auto drain = [&](EncodedText& piece) {
              drained.append(piece.block.Data(), piece.size);
              piece.size = 0;
              ++pieces;
              return true;
            };
            ASSERT_EQ(EncodeText(b, style, points, encoding, out, usedDefault, drain), Encoded::Ok);
            EXPECT_TRUE(drained == want);
            if (c.lines.size() > 2 && c.lines[0].size() > 1000) {
              EXPECT_GT(pieces, 2);
            }
          }
        }
      }
    }
  }
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A large text goes to the file a piece at a time: a character without a
// mapping found in a late piece stops the write before that piece, and the
// question comes with the user's file untouched and no temporary file left;
// a file written in place (a second hard link) asks before it is touched.
TEST_F(FileSaveTest, TheQuestionOfALatePieceComesBeforeTheFileChanges) {
  struct Restore {
    ~Restore() { testing_hooks::SetEncodePieces(0, 0); }
  } restore;
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += u"line " + Utf8ToUtf16(std::to_string(i)) + u"\r\n";
  text += u"\u4E2D";
  SetText(doc, text);
  const std::string link = dir.File("link.txt");
  for (unsigned workers : {1u, 3u}) {
    for (bool linked : {false, true}) {
      SCOPED_TRACE(testing::Message() << workers << " workers" << (linked ? ", written in place" : ""));
      testing_hooks::SetEncodePieces(64, workers);
      const std::string path = dir.Write("late.txt", "old");
      ::unlink(link.c_str());
      if (linked) {
        ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
      }
      doc.encoding = 1252;
      hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::Cancel);
      EXPECT_FALSE(WriteDocumentFile(doc, path, WriteMode::Interactive, {}));
      EXPECT_TRUE(doc.saveCancelled);
      EXPECT_EQ(TempDir::Read(path), "old");
      const std::vector<std::string> names = {"late.txt", "link.txt"};
      EXPECT_EQ(Names(dir.Path()), std::vector<std::string>(names.begin(), names.begin() + (linked ? 2 : 1)));
      // No: the whole text, the character written as '?'.
      hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::No);
      EXPECT_TRUE(WriteDocumentFile(doc, path, WriteMode::Interactive, {}));
      std::string want = Utf16ToUtf8(text);
      want.replace(want.size() - 3, 3, "?");
      EXPECT_TRUE(TempDir::Read(path) == want);
      if (linked) {
        EXPECT_TRUE(TempDir::Read(link) == want);
      }
    }
  }
}

// The size limit holds for a save written a piece at a time too: the text
// that would pass it shows the message, and the file keeps its contents.
TEST_F(FileSaveTest, ATextBeyondTheSizeLimitIsNotWritten) {
  struct Restore {
    ~Restore() { testing_hooks::SetEncodePieces(0, 0); }
  } restore;
  SetText(doc, std::u16string(300, u'x') + u"\r\n" + std::u16string(300, u'y'));
  for (unsigned workers : {1u, 3u}) {
    for (std::int32_t encoding : {65001, 1200, 1252}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, code page " << encoding);
      const std::string path = dir.Write("big.txt", "old");
      doc.encoding = encoding;
      testing_hooks::SetEncodePieces(64, workers, 600);
      hp.boxes.Expect({ids::kFileTooLarge, Answer::Ok, false, Buttons::Ok, Icon::Stop, {}});
      EXPECT_FALSE(WriteDocumentFile(doc, path, WriteMode::Interactive, {}));
      EXPECT_EQ(TempDir::Read(path), "old");
      EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"big.txt"});
      // Below the limit the same text is written.
      testing_hooks::SetEncodePieces(64, workers, 2000);
      EXPECT_TRUE(WriteDocumentFile(doc, path, WriteMode::Interactive, {}));
    }
  }
}

// A shortage thrown while a piece is handed on leaves EncodeText with the
// workers stopped and joined (a thread left running would end the program).
TEST_F(FileSaveTest, AShortageThrownByADrainStopsTheWorkers) {
  struct Restore {
    ~Restore() { testing_hooks::SetEncodePieces(0, 0); }
  } restore;
  testing_hooks::SetEncodePieces(16, 3);
  TextBuffer b;
  test::Fill(b, std::vector<std::u16string>(500, u"a line of text"));
  for (std::int32_t encoding : {65001, 1252}) {
    SCOPED_TRACE(encoding);
    int pieces = 0;
    auto drain = [&](EncodedText& piece) -> bool {
      if (++pieces == 3) throw std::bad_alloc();
      piece.size = 0;
      return true;
    };
    EncodedText out;
    bool usedDefault = false;
    EXPECT_THROW(EncodeText(b, LineStyle::Pc, WrapPoints::Joined, encoding, out, usedDefault, drain), std::bad_alloc);
    EXPECT_EQ(pieces, 3);
  }
}

TEST_F(FileSaveTest, FailedExtractionNeverWritesAnEmptyFile) {
  const std::string path = dir.Write("keep.txt", "precious");
  SetText(doc, u"new text");
  testing_hooks::SetExtractAllocator([](std::size_t) -> void* { return nullptr; });
  hp.boxes.Expect({ids::kFileOperationFailed, Answer::Ok, false, Buttons::Ok, {}, {}});
  bool ok = WriteDocumentFile(doc, path, WriteMode::Interactive, {});
  testing_hooks::SetExtractAllocator(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TempDir::Read(path), "precious");
}

TEST_F(FileSaveTest, KeepsModeAndWritesThroughLinks) {
  const std::string real = dir.Write("real.txt", "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  const std::string link = dir.File("link.txt");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  SetText(doc, u"new");
  doc.encoding = 1252;
  ASSERT_TRUE(WriteDocumentFile(doc, link, WriteMode::Interactive, {}));
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (::geteuid() == 0) {
    // The owner and group stay those of the old file (only root can check it).
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(WriteDocumentFile(doc, link, WriteMode::Interactive, {}));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  EXPECT_EQ(TempDir::Read(real), "new");
  // Nothing else is left in the folder.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.is_regular_file() || e.is_symlink();
  EXPECT_EQ(entries, 2);
}

// Runs fn in a child process and returns its exit status (or -signal).
template <typename Fn>
int InChild(Fn fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST_F(FileSaveTest, WriteFailingPartWayLeavesTheFileIntact) {
  const std::string original(4096, 'o');
  const std::string path = dir.Write("big.txt", original);
  std::u16string text(1 << 20, u'n');
  SetText(doc, text);
  doc.encoding = 1252;
  int status = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};  // the write stops after 64 KB
    ::setrlimit(RLIMIT_FSIZE, &limit);
    hp.boxes.Expect(
        {ids::kFileOperationFailed, Answer::Ok, false, Buttons::Ok, Icon::Stop, "\r\n" + path + "\r\n\r\n"});
    bool ok = WriteDocumentFile(doc, path, WriteMode::Interactive, {});
    return ok ? 1 : hp.boxes.Failures().empty() ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(TempDir::Read(path), original);
}

TEST_F(FileSaveTest, ReadOnlyDirectoryFailsTheSaveAndKeepsTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string sub = dir.File("ro");
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  const std::string path = sub + "/a.txt";
  test::WriteBytes(path, "old");
  ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
  SetText(doc, u"new");
  doc.encoding = 1252;
  hp.boxes.Expect({ids::kFileOperationFailed, Answer::Ok, false, Buttons::Ok, Icon::Stop, "\r\n" + path});
  EXPECT_FALSE(WriteDocumentFile(doc, path, WriteMode::Interactive, {}));
  ::chmod(sub.c_str(), 0755);
  EXPECT_EQ(TempDir::Read(path), "old");
}

TEST_F(FileSaveTest, KilledDuringALargeSaveLeavesOldOrNewNeverTorn) {
  const std::string oldText(1 << 20, 'o');
  const std::string path = dir.Write("big.txt", oldText);
  pid_t pid = ::fork();
  if (pid == 0) {
    CMyEditDoc d;
    d.Edits().InsertText({0, 0}, std::u16string(std::size_t(64) << 20, u'n'), kUndoNone);
    d.encoding = 1252;
    for (;;) WriteDocumentFile(d, path, WriteMode::Silent, {});
  }
  ::usleep(400 * 1000);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  std::string now = TempDir::Read(path);
  EXPECT_TRUE(now == oldText || now == std::string(std::size_t(64) << 20, 'n')) << now.size();
}

TEST_F(FileSaveTest, OutsideChangeIsAskedBeforeAnythingIsWritten) {
  const std::string path = dir.Write("a.txt", "loaded");
  ASSERT_TRUE(LoadFile(doc, path, "", {}));
  doc.SetPathName(path);
  doc.Edits().InsertText({0, 0}, u"my ", kUndoUser);
  // Another program replaces the file.
  ::usleep(20 * 1000);
  test::WriteBytes(path, "theirs");
  struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), later, 0);
  SaveEnvironment env;
  env.settings.backup = true;
  hp.boxes.Expect({ids::kChangedOnDiskSaveQuestion, Answer::No, false, Buttons::YesNo, {}, {}});
  EXPECT_FALSE(SaveDocument(doc, path, env));
  EXPECT_EQ(TempDir::Read(path), "theirs");
  EXPECT_EQ(::access((path + ".bak").c_str(), F_OK), -1);  // no backup either
  EXPECT_TRUE(doc.IsModified());

  hp.boxes.Expect(ids::kChangedOnDiskSaveQuestion, Answer::Yes);
  EXPECT_TRUE(SaveDocument(doc, path, env));
  EXPECT_EQ(TempDir::Read(path), "my loaded");
  EXPECT_EQ(TempDir::Read(path + ".bak"), "theirs");
  EXPECT_FALSE(doc.IsModified());
  // Saved again without outside changes: no question.
  doc.Edits().InsertText({0, 0}, u"!", kUndoUser);
  EXPECT_TRUE(SaveDocument(doc, path, env));
}

TEST_F(FileSaveTest, BackupNames) {
  hp.system.SetEnv("BAK", "/var/bak");
  LocalTime t{2008, 12, 31, 23, 59, 59, 0, 3};
  struct Case {
    std::string dir;
    bool dirname, datetime;
    std::string fileName, displayPath, expected;
  } cases[] = {
      {"/bak", false, false, "a.txt", "/x/a.txt", "/bak/a.txt.bak"},
      {"/bak/", false, true, "a.txt", "/x/a.txt", "/bak/a.txt.20081231_ 235959.bak"},
      {"/bak", true, true, "a.txt", "/x/a.txt", "/bak/_x/a.txt.20081231_ 235959.bak"},
      {"/bak", true, false, "a.txt", "/home/me/src/a.txt", "/bak/_home_me_src/a.txt.bak"},
      {"%BAK%", false, false, "a.txt", "/x/a.txt", "/var/bak/a.txt.bak"},
      {"%NOPE%/b", false, false, "a.txt", "/x/a.txt", "%NOPE%/b/a.txt.bak"},
      // Names that come from a server cannot climb out of the backup folder.
      {"/bak", true, false, "..", "me@host:/dir/..", "/bak/me@host__dir/_.bak"},
      {"/bak", true, false, "f", "..", "/bak/_/f.bak"},
      // "Backup Dir" empty: the default folder, always with the source's folder as subfolder.
      {"", false, false, "a.txt", "/home/me/src/a.txt", "/state/backup/_home_me_src/a.txt.bak"},
      {"", false, true, "a.txt", "/x/a.txt", "/state/backup/_x/a.txt.20081231_ 235959.bak"},
  };
  for (const Case& c : cases) {
    SaveSettings s;
    s.defaultBackupDir = "/state/backup";
    s.backupDir = c.dir;
    s.backupDirname = c.dirname;
    s.backupDatetime = c.datetime;
    EXPECT_EQ(BackupFileName(s, c.fileName, c.displayPath, ".bak", t, false), c.expected) << c.displayPath;
  }
}

TEST_F(FileSaveTest, BackupCopies) {
  const std::string src = dir.Write("a.txt", "one");
  SaveSettings s;
  EXPECT_TRUE(MakeBackup(s, src, "", "", src, false, &UserInteraction()));
  EXPECT_EQ(TempDir::Read(src + ".bak"), "one");
  test::WriteBytes(src, "two");
  EXPECT_TRUE(MakeBackup(s, src, "", "", src, false, &UserInteraction()));
  EXPECT_EQ(TempDir::Read(src + ".bak"), "two");  // replaced every time

  s.backupDir = dir.File("missing");
  hp.boxes.Expect({ids::kBackupFolderMissingQuestion, Answer::Yes, false, Buttons::YesNo, Icon::Stop, {}});
  EXPECT_TRUE(MakeBackup(s, src, "", "", src, false, &UserInteraction()));
  EXPECT_EQ(TempDir::Read(dir.File("missing/a.txt.bak")), "two");
}

TEST(AutoSave, IntervalAndPreferencesText) {
  EXPECT_EQ(AutoSaveIntervalTenths(5, 25), 59);
  EXPECT_EQ(AutoSaveIntervalTenths(150, -3), 1000);
  EXPECT_EQ(AutoSaveIntervalTenths(-1, 4), 4);
  struct Case {
    const char* text;
    std::int32_t minutes, tenths;
  } cases[] = {{"2.3", 2, 3},   {"2.39", 2, 3}, {"0.1", 0, 1},    {"5", 5, 0},     {"100.5", 100, 0},
               {"250", 100, 0}, {"-1.5", 0, 0}, {"abc", 0, 0},    {"", 0, 0},      {" 7.0", 7, 0},
               {"12345678.9", 100, 0}};
  for (const Case& c : cases) {
    std::int32_t m = -1, t = -1;
    ParseAutoSaveText(c.text, m, t);
    EXPECT_EQ(m, c.minutes) << c.text;
    EXPECT_EQ(t, c.tenths) << c.text;
  }
}

struct Docs final : DocumentSet {
  std::vector<CMyEditDoc*> docs;
  CMyEditDoc* active = nullptr;
  std::vector<CMyEditDoc*> Documents() override { return docs; }
  CMyEditDoc* Active() override { return active; }
  void Activate(CMyEditDoc* d) override { active = d; }
};

TEST_F(FileSaveTest, AutomaticSavingNeverAsks) {
  const std::string a = dir.Write("a.txt", "a"), ro = dir.Write("ro.txt", "r");
  ::chmod(ro.c_str(), 0444);
  CMyEditDoc docA, docRo, untitled, gone;
  for (auto [d, p] : {std::pair{&docA, a}, {&docRo, ro}}) {
    ASSERT_TRUE(LoadFile(*d, p, "", {}));
    d->SetPathName(p);
  }
  gone.SetPathName(dir.File("deleted.txt"));
  for (CMyEditDoc* d : {&docA, &docRo, &untitled, &gone}) d->Edits().InsertText({0, 0}, u"+", kUndoUser);
  Docs set;
  set.docs = {&docA, &docRo, &untitled, &gone};
  SaveEnvironment env;
  env.settings.backup = false;

  {
    ScopedModalOperation busy;  // a question is open: nothing happens
    AutoSaveTick(set, env);
    EXPECT_EQ(TempDir::Read(a), "a");
  }
  AutoSaveTick(set, env);
  EXPECT_EQ(TempDir::Read(a), "+a");
  EXPECT_EQ(TempDir::Read(ro), "r");
  EXPECT_FALSE(docA.IsModified());
  EXPECT_TRUE(docRo.IsModified() && untitled.IsModified() && gone.IsModified());
  EXPECT_EQ(::access(dir.File("deleted.txt").c_str(), F_OK), -1);
}

// doc holds a new file a.txt ("a"), with "+" typed; set holds doc; env
// makes automatic saving write temporary copies.
struct TemporaryCopyFixture {
  TemporaryCopyFixture(const TempDir& dir, CMyEditDoc& doc) : a(dir.Write("a.txt", "a")) {
    EXPECT_TRUE(LoadFile(doc, a, "", {}));
    doc.SetPathName(a);
    doc.Edits().InsertText({0, 0}, u"+", kUndoUser);
    set.docs = {&doc};
    env.settings.saveTempFile = true;
    env.settings.backup = false;
  }
  std::string a;
  Docs set;
  SaveEnvironment env;
};

TEST_F(FileSaveTest, TemporaryCopies) {
  dir.Write("a.txt.tmp", "a file of the user's");
  TemporaryCopyFixture f(dir, doc);
  const std::string& a = f.a;
  SaveEnvironment& env = f.env;
  AutoSaveTick(f.set, env);
  // The user's own a.txt.tmp is left alone; the copy takes the next free name.
  EXPECT_EQ(TempDir::Read(dir.File("a.txt.tmp")), "a file of the user's");
  EXPECT_EQ(doc.tempCopyPath, dir.File("a.txt.1.tmp"));
  EXPECT_EQ(TempDir::Read(doc.tempCopyPath), "+a");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(TempDir::Read(a), "a");
  // The next tick writes the same copy; a successful save removes it.
  AutoSaveTick(f.set, env);
  EXPECT_EQ(doc.tempCopyPath, dir.File("a.txt.1.tmp"));
  std::string copy = doc.tempCopyPath;
  EXPECT_TRUE(SaveDocument(doc, a, env));
  EXPECT_EQ(::access(copy.c_str(), F_OK), -1);
  EXPECT_EQ(TempDir::Read(dir.File("a.txt.tmp")), "a file of the user's");
}

struct FakeDialog final : SaveAsDialog {
  std::optional<SaveAsChoice> choice;
  SaveAsProposal seen;
  std::optional<SaveAsChoice> AskSaveAs(const SaveAsProposal& p) override {
    seen = p;
    return choice;
  }
};

TEST_F(FileSaveTest, SaveAsFlows) {
  FakeDialog dialog;
  SaveEnvironment env;
  env.dialog = &dialog;
  env.settings.backup = false;
  ScriptedChooser chooser;
  env.write.chooser = &chooser;
  SetText(doc, u"\u4E2D");
  doc.SetTitle("Noname1 *");

  // Cancelled dialog.
  EXPECT_FALSE(DoFileSave(doc, env));
  EXPECT_EQ(dialog.seen.fileName, "Noname1");

  // A failed Save As over an existing file never removes that file.
  const std::string existing = dir.Write("existing.txt", "keep me");
  dialog.choice = SaveAsChoice{existing, 1252};
  hp.boxes.Expect(ids::kCharactersMayBeLostQuestion, Answer::Cancel);
  EXPECT_FALSE(DoFileSave(doc, env));
  EXPECT_EQ(TempDir::Read(existing), "keep me");
  EXPECT_EQ(doc.encoding, 0);  // restored

  // Success: the document takes the name and the chosen encoding.
  const std::string fresh = dir.File("fresh.txt");
  dialog.choice = SaveAsChoice{fresh, 65001};
  EXPECT_TRUE(DoFileSave(doc, env));
  EXPECT_EQ(doc.PathName(), fresh);
  EXPECT_EQ(doc.encoding, 65001);
  EXPECT_EQ(TempDir::Read(fresh), "\xE4\xB8\xAD");

  // Read-only document, Save As onto its own path.
  doc.readOnly = true;
  dialog.choice = SaveAsChoice{fresh, 65001};
  hp.boxes.Expect(ids::kReadOnlyDocument, Answer::Ok);
  EXPECT_FALSE(DoFileSave(doc, env));
}

TEST_F(FileSaveTest, SaveAsLineStyleIsWrittenAndRestoredOnFailure) {
  FakeDialog dialog;
  SaveEnvironment env;
  env.dialog = &dialog;
  env.settings.backup = false;
  env.write.bom = BomPolicy::Never;
  ScriptedChooser chooser;
  env.write.chooser = &chooser;
  SetText(doc, u"a\r\nb");
  doc.encoding = 65001;
  doc.lineStyle = LineStyle::Pc;
  doc.SetTitle("Noname1");

  // The folder to write into is missing: the save fails, the style comes back.
  dialog.choice = SaveAsChoice{dir.File("no/such/x.txt"), 65001, LineStyle::Unix};
  hp.boxes.Expect(ids::kFileOperationFailed, Answer::Ok);
  EXPECT_FALSE(DoFileSave(doc, env));
  EXPECT_EQ(dialog.seen.lineStyle, LineStyle::Pc);
  EXPECT_TRUE(dialog.seen.untitled);
  EXPECT_EQ(doc.lineStyle, LineStyle::Pc);

  for (auto [style, bytes] : {std::pair{LineStyle::Unix, "a\nb"}, std::pair{LineStyle::Mac, "a\rb"}}) {
    dialog.choice = SaveAsChoice{dir.File("x.txt"), 65001, style};
    doc.readOnly = false;
    EXPECT_TRUE(DoSave(doc, std::string(), true, env));
    EXPECT_EQ(doc.lineStyle, style);
    EXPECT_EQ(TempDir::Read(dir.File("x.txt")), bytes);
  }
}

TEST_F(FileSaveTest, TrimmingIsOneUndoStep) {
  SetText(doc, u"a  \r\nb\t\r\n\u3000c\u3000\r\nd\u00A0");
  const std::string path = dir.File("t.txt");
  SaveEnvironment env;
  env.trimTrailingSpaces = true;
  env.settings.backup = false;
  doc.encoding = 65001;
  env.write.bom = BomPolicy::Never;
  ASSERT_TRUE(SaveDocument(doc, path, env));
  EXPECT_EQ(TempDir::Read(path), "a\r\nb\r\n\xE3\x80\x80" "c\r\nd\xC2\xA0");
  // One group: a single Undo brings every trimmed blank back.
  EXPECT_EQ(doc.Edits().LastGroupCount(HistoryList::Undo), doc.Edits().StepCount(HistoryList::Undo));
  ASSERT_TRUE(doc.Edits().Undo());
  EXPECT_EQ(doc.Edits().StepCount(HistoryList::Undo), 0);
  EXPECT_EQ(doc.Buffer().LineView(0), u"a  ");
  EXPECT_EQ(doc.Buffer().LineView(1), u"b\t");
  EXPECT_EQ(doc.Buffer().LineView(2), u"\u3000c\u3000");
}

// ---- Backups and copies never write through what has their name

// A save with a backup beside the file, where the backup's name is already
// something that is not a plain file of the user's: the thing is left as it
// was (and so is whatever it points to), the backup takes the next numbered
// name, and the user hears of it once.
TEST_F(FileSaveTest, BackupsNeverWriteThroughWhatHasTheirName) {
  struct Case {
    const char* name;
    std::function<void(const std::string& bak, const std::string& important)> make;
  } cases[] = {
      {"a link to a file", [](auto& bak, auto& important) { ASSERT_EQ(::symlink(important.c_str(), bak.c_str()), 0); }},
      {"a dangling link", [](auto& bak, auto& important) {
         ASSERT_EQ(::symlink((important + ".new").c_str(), bak.c_str()), 0);
       }},
      {"a link to a folder", [](auto& bak, auto& important) {
         ASSERT_EQ(::mkdir((important + ".d").c_str(), 0700), 0);
         ASSERT_EQ(::symlink((important + ".d").c_str(), bak.c_str()), 0);
       }},
      {"a FIFO", [](auto& bak, auto&) { ASSERT_EQ(::mkfifo(bak.c_str(), 0600), 0); }},
      {"a folder", [](auto& bak, auto&) { ASSERT_EQ(::mkdir(bak.c_str(), 0700), 0); }},
      {"a second name of another file", [](auto& bak, auto& important) {
         ASSERT_EQ(::link(important.c_str(), bak.c_str()), 0);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.File(std::to_string(n++));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/doc.txt", bak = path + ".bak", important = folder + "/important.txt";
    test::WriteBytes(path, "old text");
    test::WriteBytes(important, "the user's important file");
    c.make(bak, important);
    struct stat before;
    ASSERT_EQ(::lstat(bak.c_str(), &before), 0);
    CMyEditDoc d;
    ASSERT_TRUE(LoadFile(d, path, "", {}));
    d.SetPathName(path);
    d.Edits().InsertText({0, 0}, u"new ", kUndoUser);
    SaveEnvironment env;
    hp.boxes.Expect({ids::kBackupNameTaken, Answer::Ok, false, Buttons::Ok, Icon::Warning, folder + "/doc.txt.1.bak"});
    ASSERT_TRUE(SaveDocument(d, path, env));
    EXPECT_EQ(TempDir::Read(path), "new old text");
    EXPECT_EQ(TempDir::Read(folder + "/doc.txt.1.bak"), "old text");
    EXPECT_EQ(TempDir::Read(important), "the user's important file");
    EXPECT_FALSE(std::filesystem::exists(important + ".new"));
    if (std::filesystem::is_directory(important + ".d")) {
      EXPECT_TRUE(std::filesystem::is_empty(important + ".d"));
    }
    struct stat after;
    ASSERT_EQ(::lstat(bak.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Told once: the next save replaces the numbered backup without a word.
    d.Edits().InsertText({0, 0}, u"newer ", kUndoUser);
    ASSERT_TRUE(SaveDocument(d, path, env));
    EXPECT_EQ(TempDir::Read(folder + "/doc.txt.1.bak"), "new old text");
    EXPECT_EQ(TempDir::Read(important), "the user's important file");
    EXPECT_FALSE(std::filesystem::exists(folder + "/doc.txt.2.bak"));
  }
}

// With "Backup Dir" empty the backups go to the state folder, one subfolder
// per source folder, private to the user; nothing is added to the user's
// folder. A stored "Backup Dir" wins.
TEST_F(FileSaveTest, BackupsStayOutOfTheUsersFolders) {
  const std::string folder = dir.File("work");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/a.txt";
  test::WriteBytes(path, "one");
  SaveSettings s;
  s.defaultBackupDir = dir.File("state/kastrell/backup");
  ASSERT_TRUE(MakeBackup(s, path, "", "", path, false, &UserInteraction()));
  std::string sub = folder;
  std::replace(sub.begin(), sub.end(), '/', '_');
  EXPECT_EQ(TempDir::Read(s.defaultBackupDir + "/" + sub + "/a.txt.bak"), "one");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"a.txt"});
  struct stat st;
  ASSERT_EQ(::stat(s.defaultBackupDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  s.backupDir = dir.File("mine");
  ASSERT_EQ(::mkdir(s.backupDir.c_str(), 0755), 0);
  test::WriteBytes(path, "two");
  ASSERT_TRUE(MakeBackup(s, path, "", "", path, false, &UserInteraction()));
  EXPECT_EQ(TempDir::Read(s.backupDir + "/a.txt.bak"), "two");
}

// A list of copies, as the application's recovery list keeps it.
struct RecordedCopies final : CopyRecorder {
  std::vector<RecoverableCopy> written;
  std::vector<std::string> resolved;
  void CopyWritten(const RecoverableCopy& c) override { written.push_back(c); }
  void CopyResolved(const std::string& c) override { resolved.push_back(c); }
};

// Automatic saving's copy never follows a link that has its name, not even a
// dangling one; the copy is told to the list and leaves it with the save.
TEST_F(FileSaveTest, TemporaryCopiesNeverFollowALink) {
  ASSERT_EQ(::symlink(dir.File("created-by-the-copy").c_str(), dir.File("a.txt.tmp").c_str()), 0);
  TemporaryCopyFixture f(dir, doc);
  const std::string& a = f.a;
  SaveEnvironment& env = f.env;
  RecordedCopies copies;
  env.write.copies = &copies;
  AutoSaveTick(f.set, env);
  EXPECT_EQ(doc.tempCopyPath, dir.File("a.txt.1.tmp"));
  EXPECT_EQ(TempDir::Read(doc.tempCopyPath), "+a");
  EXPECT_FALSE(std::filesystem::exists(dir.File("created-by-the-copy")));
  struct stat st;
  ASSERT_EQ(::stat(doc.tempCopyPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(copies.written.size(), 1u);
  EXPECT_EQ(copies.written[0].kind, CopyKind::Automatic);
  EXPECT_EQ(copies.written[0].copy, doc.tempCopyPath);
  EXPECT_EQ(copies.written[0].document, a);
  EXPECT_EQ(copies.written[0].size, 2u);
  struct stat copyStat;
  ASSERT_EQ(::stat(doc.tempCopyPath.c_str(), &copyStat), 0);
  EXPECT_EQ(copies.written[0].timeNs, copyStat.st_mtim.tv_sec * 1000000000LL + copyStat.st_mtim.tv_nsec);
  // A name that turns into a link after it was chosen is still not followed.
  std::string placed;
  const std::string raced = dir.File("raced.tmp");
  ASSERT_EQ(::symlink(a.c_str(), raced.c_str()), 0);
  ASSERT_TRUE(WriteRecoverableCopy(doc, raced, CopyKind::Termination, 0, env.write, placed));
  EXPECT_EQ(placed, dir.File("raced.1.tmp"));
  EXPECT_EQ(TempDir::Read(a), "a");
  // The save removes the copy and tells the list.
  const std::string copy = doc.tempCopyPath;
  ASSERT_TRUE(SaveDocument(doc, a, env));
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(copies.resolved, std::vector<std::string>{copy});
}

// Another program replaced the file between the load and the save in a way
// that keeps its modification time: each is seen, and No leaves the file
// (and whatever a link now points to) as the other program left it.
TEST_F(FileSaveTest, AReplacedFileIsAskedAboutBeforeTheSave) {
  const std::string loaded = "loaded";  // the replacements below keep its size
  auto timeOf = [](const std::string& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mtim;
  };
  auto setTime = [](const std::string& p, timespec t) {
    timespec both[2] = {{0, UTIME_OMIT}, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), both, AT_SYMLINK_NOFOLLOW), 0);
  };
  // Another file with the same size and the loaded file's time.
  auto twin = [&](const std::string& path, const std::string& bytes) {
    const std::string other = path + ".other";
    test::WriteBytes(other, bytes);
    setTime(other, timeOf(path));
    return other;
  };
  // The name made a link (by make) to such a twin with the loaded bytes.
  auto relink = [&](const std::string& path, int (*make)(const char*, const char*)) {
    const std::string other = twin(path, loaded);
    EXPECT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(make(other.c_str(), path.c_str()), 0);
    return other;
  };
  struct Case {
    const char* name;
    std::function<std::string(const std::string& path)> replace;  // returns the file the name now reaches
  } cases[] = {
      {"rewritten with the same size, the time put back (touch -r)",
       [&](const std::string& path) {
         const timespec t = timeOf(path);
         test::WriteBytes(path, "theirs");
         setTime(path, t);
         return path;
       }},
      {"copied over keeping the time (cp -p)",
       [&](const std::string& path) {
         const std::string other = twin(path, "theirs");
         test::WriteBytes(path, test::ReadBytes(other));
         setTime(path, timeOf(other));
         return path;
       }},
      {"renamed over by the same bytes and time (a new inode)",
       [&](const std::string& path) {
         const std::string other = twin(path, loaded);
         EXPECT_EQ(::rename(other.c_str(), path.c_str()), 0);
         return path;
       }},
      {"a symbolic link made in the same tick", [&](const std::string& path) { return relink(path, ::symlink); }},
      {"a hard link made in the same tick", [&](const std::string& path) { return relink(path, ::link); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("r" + std::to_string(n++) + ".txt", loaded);
    DocumentEnvironment env;
    env.save.settings.backup = false;
    CMyEditDoc d;
    ASSERT_TRUE(d.OnOpenDocument(path, env));
    d.Edits().InsertText({0, 0}, u"mine ", kUndoUser);
    const std::string reached = c.replace(path);
    const std::string theirs = TempDir::Read(reached);
    hp.boxes.Expect({ids::kChangedOnDiskSaveQuestion, Answer::No, false, Buttons::YesNo, {}, path});
    EXPECT_FALSE(d.DoFileSave(env));
    EXPECT_EQ(TempDir::Read(reached), theirs);
    EXPECT_TRUE(d.IsModified());
    hp.boxes.Expect(ids::kChangedOnDiskSaveQuestion, Answer::Yes);
    EXPECT_TRUE(d.DoFileSave(env));
    EXPECT_EQ(TempDir::Read(path), "mine loaded");
    d.OnCloseDocument(env);
  }
}

// A save by automatic saving or Save All (which go around the document's
// own save) still stores the file's new identity: the next activation check
// does not take the document's own save for another program's change.
TEST_F(FileSaveTest, AnAutomaticSaveIsNotTakenForAnOutsideChange) {
  const std::string path = dir.Write("auto.txt", "text");
  DocumentEnvironment env;
  env.save.settings.backup = false;
  ASSERT_TRUE(doc.OnOpenDocument(path, env));
  doc.Edits().InsertText({0, 0}, u"more ", kUndoUser);
  Docs set;
  set.docs = {&doc};
  AutoSaveTick(set, env.save);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.CheckFileChanged(env), CMyEditDoc::kUnchanged);
  doc.OnCloseDocument(env);
}

// A hard-linked file is saved in place; the save is killed at several byte
// offsets. Reopening the file asks about the old contents: restoring gives
// them back byte for byte; deciding later keeps the copy through another
// save, until the user decides; keeping the current contents drops the copy.
TEST_F(FileSaveTest, AKilledSaveInPlaceIsOfferedBackOnOpen) {
  std::string old;
  for (int i = 0; old.size() < 200000; ++i) old += "old line " + std::to_string(i) + "\r\n";
  const std::string path = dir.File("linked.txt"), other = dir.File("other-name.txt");
  std::u16string fresh;
  for (int i = 0; fresh.size() < 150000; ++i) fresh += u"new line " + Utf8ToUtf16(std::to_string(i)) + u"\r\n";
  struct Case {
    std::uint64_t offset;
    Answer answer;  // to the question on reopening
  } cases[] = {{0, Answer::Yes}, {1, Answer::Yes}, {4096, Answer::Cancel}, {65536, Answer::Yes},
               {149999, Answer::No}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "killed at byte " << c.offset);
    ::unlink(other.c_str());
    test::WriteBytes(path, old);
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    DocumentEnvironment env;
    env.save.settings.backup = false;
    RecordedCopies copies;
    env.save.write.copies = &copies;
    {
      CMyEditDoc saving;
      ASSERT_TRUE(saving.OnOpenDocument(path, env));
      saving.Edits().ReplaceRange({0, 0}, saving.Buffer().EndPos(), fresh, kUndoUser);
      ASSERT_TRUE(test::KilledInPlace(hp, c.offset, [&] { saving.DoFileSave(env); }));
      saving.OnCloseDocument(env);
    }
    const std::string torn = TempDir::Read(path);
    if (c.offset > 0) {
      ASSERT_TRUE(torn != old);
    }
    std::vector<UnfinishedSave> unfinished = FindUnfinishedSaves(hp.files, path);
    ASSERT_EQ(unfinished.size(), 1u);
    const std::string copy = unfinished[0].copy;

    CMyEditDoc reopened;
    hp.boxes.Expect({ids::kUnfinishedSaveQuestion, c.answer, false, Buttons::YesNoCancel, {}, copy});
    ASSERT_TRUE(reopened.OnOpenDocument(path, env));
    if (c.answer == Answer::Yes) {
      EXPECT_TRUE(TempDir::Read(path) == old);
      EXPECT_TRUE(TempDir::Read(other) == old);
      EXPECT_EQ(test::Lines(reopened.Buffer()).front(), u"old line 0");
      EXPECT_FALSE(std::filesystem::exists(copy));
    } else if (c.answer == Answer::No) {
      EXPECT_TRUE(TempDir::Read(path) == torn);
      EXPECT_FALSE(std::filesystem::exists(copy));
    } else {
      // Later: a save of the torn text in place keeps the copy and its marker.
      EXPECT_TRUE(TempDir::Read(copy) == old);
      reopened.Edits().InsertText({0, 0}, u"x", kUndoUser);
      ASSERT_TRUE(reopened.DoFileSave(env));
      ASSERT_EQ(FindUnfinishedSaves(hp.files, path).size(), 1u);
      // The save's own write in place was told to the list and resolved.
      ASSERT_EQ(copies.written.size(), 1u);
      EXPECT_EQ(copies.written[0].kind, CopyKind::UnfinishedSave);
      EXPECT_EQ(copies.resolved, std::vector<std::string>{copies.written[0].copy});
      reopened.OnCloseDocument(env);
      CMyEditDoc again;
      hp.boxes.Expect({ids::kUnfinishedSaveQuestion, Answer::Yes, false, Buttons::YesNoCancel, {}, copy});
      ASSERT_TRUE(again.OnOpenDocument(path, env));
      EXPECT_TRUE(TempDir::Read(path) == old);
      EXPECT_TRUE(TempDir::Read(other) == old);
      again.OnCloseDocument(env);
    }
    reopened.OnCloseDocument(env);
    EXPECT_TRUE(FindUnfinishedSaves(hp.files, path).empty());
  }
}

}  // namespace
}  // namespace kastrell
