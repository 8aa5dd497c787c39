// Fault-injection sweeps of the save, the load, large edits and folds: with
// the n-th allocation or file write failing, the file on disk is the old one
// or the new one, the document is unchanged or fully changed, and a fold that
// could not get its rows stays collapsed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlatformInteraction.h"
#include "support/FaultSweep.h"
#include "text/DocumentSave.h"
#include "text/EditTestUtil.h"
#include "text/FileLoader.h"
#include "text/FileWriter.h"
#include "text/TextTransforms.h"

namespace kastrell {
namespace {

using test::Fault;
using test::FaultSweepTest;
using test::ReadBytes;
using test::WriteBytes;
using Text = std::vector<std::u16string>;

Text Numbered(const char16_t* stem, int n) {
  Text lines;
  for (int i = 0; i < n; ++i) lines.push_back(stem + std::u16string(u" \u4E2D ") + char16_t(u'a' + i % 26));
  return lines;
}

std::u16string Joined(const Text& lines) {
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? u"\r\n" : u"") + lines[i];
  return out;
}

// ---------------------------------------------------------------- edits

TEST_F(FaultSweepTest, LargeEditsChangeAllOrNothing) {
  struct Case {
    const char* name;
    bool wrap;
    std::function<bool(EditOps&, const std::u16string&)> edit;
  } cases[] = {
      {"paste", false, [](EditOps& o, const std::u16string& t) { return o.InsertText({5, 2}, t, kUndoUser); }},
      {"paste under word wrap", true,
       [](EditOps& o, const std::u16string& t) { return o.InsertText({5, 2}, t, kUndoUser); }},
      {"replace", false,
       [](EditOps& o, const std::u16string& t) { return o.ReplaceRange({3, 1}, {30, 2}, t, kUndoUser); }},
      {"move", true, [](EditOps& o, const std::u16string&) { return o.MoveText({2, 1}, {30, 3}, {38, 1}, kUndoUser); }},
  };
  const std::u16string block = Joined(Numbered(u"pasted", 150));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMyEditDoc doc;
    test::FixedWrapHooks wrap(7);
    ScopedDocWatcher watch(doc.Watchers(), wrap, WatchOrder::Layout);
    const Text before = Numbered(u"line", 40);
    test::Fill(doc.Buffer(), before);
    doc.Buffer().SetWordWrap(c.wrap);
    if (c.wrap) test::LayOut(doc.Buffer());
    // The expected result, from a run without faults.
    ASSERT_TRUE(c.edit(doc.Edits(), block));
    const Text after = test::Lines(doc.Buffer());
    ASSERT_TRUE(doc.Edits().Undo());
    ASSERT_EQ(test::Lines(doc.Buffer()), before);
    doc.Edits().ResetHistory();

    long runs = Sweep(Fault::Allocation, [&] { return c.edit(doc.Edits(), block); }, [&](bool ok, long) {
      const Text now = test::Lines(doc.Buffer());
      EXPECT_EQ(now, ok ? after : before);
      EXPECT_EQ(doc.IsModified(), ok);
      if (c.wrap) {
        EXPECT_EQ(test::RowsOf(doc.Buffer()), test::FreshRows(doc.Buffer()));
      }
      if (ok) {
        EXPECT_TRUE(doc.Edits().Undo());
        EXPECT_EQ(test::Lines(doc.Buffer()), before);
      }
      EXPECT_EQ(doc.Edits().StepCount(HistoryList::Undo), 0);
      doc.Edits().ResetHistory();
      if (c.wrap) test::LayOut(doc.Buffer());
    });
    EXPECT_GT(runs, 10);
  }
}

// The line transformations build their text before they change anything: a
// shortage (shown as the dispatcher shows it) leaves the document, its marks
// and its history as they were.
TEST_F(FaultSweepTest, LineTransformationsChangeAllOrNothing) {
  const ColumnMeasure measure(4);
  const TransformRules rules{measure, 12, true, false};
  struct Case {
    const char* name;
    std::function<bool(CMyEditDoc&)> run;
  } cases[] = {
      {"sort", [](CMyEditDoc& d) { return SortDocumentLines(d, {0, 0}, {}, nullptr, 4).changed; }},
      {"reformat", [&](CMyEditDoc& d) { return ReformatDocumentLines(d, {0, 0}, rules).changed; }},
      {"align", [&](CMyEditDoc& d) { return AlignDocumentLines(d, {0, 0}, AlignKind::Right, rules).changed; }},
      {"spaces to tabs",
       [&](CMyEditDoc& d) { return ConvertDocumentBlanks(d, {0, 0}, BlankConversion::SpacesToTabs, measure).changed; }},
  };
  Text before;
  for (int i = 0; i < 60; ++i) before.push_back(u"    w" + std::u16string(1, char16_t(u'z' - i % 26)) + u" \u4E2D x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMyEditDoc doc;
    test::Fill(doc.Buffer(), before);
    doc.Sel().SetStream({0, 0}, doc.Buffer().EndPos());
    doc.Buffer().SetMark(1, true);
    ASSERT_TRUE(c.run(doc));
    const Text after = test::Lines(doc.Buffer());
    ASSERT_TRUE(doc.Edits().Undo());
    doc.Edits().ResetHistory();
    auto op = [&] {
      doc.Sel().SetStream({0, 0}, doc.Buffer().EndPos());
      try {
        return c.run(doc);
      } catch (const std::bad_alloc&) {
        UserInteraction().Message(ids::kOutOfMemory, Buttons::Ok, Icon::Stop);
        return false;
      }
    };
    const long runs = Sweep(Fault::Allocation, op, [&](bool ok, long) {
      EXPECT_EQ(test::Lines(doc.Buffer()), ok ? after : before);
      EXPECT_TRUE(doc.Buffer().IsMarked(1));
      EXPECT_EQ(doc.Edits().StepCount(HistoryList::Undo), ok ? 1 : 0);
      if (ok) {
        EXPECT_TRUE(doc.Edits().Undo());
      }
      doc.Edits().ResetHistory();
    });
    EXPECT_GT(runs, 3);
  }
}

// ---------------------------------------------------------------- folds

// Expanding needs rows (cut by the layout under word wrap); when they cannot
// be made the fold stays collapsed, and the rows match the folds either way.
// Switching folding off ends with every fold open: rows it could not make
// are laid out afresh by the layout.
TEST_F(FaultSweepTest, FoldsThatCannotGetTheirRowsStayCollapsed) {
  for (bool off : {false, true}) {
    SCOPED_TRACE(off ? "folding switched off" : "expand all");
    CMyEditDoc doc;
    TextBuffer& b = doc.Buffer();
    test::FixedWrapHooks wrap(3);
    ScopedDocWatcher watch(doc.Watchers(), wrap, WatchOrder::Layout);
    Text lines;
    for (int i = 0; i < 30; ++i) lines.push_back(i % 3 == 0 ? u"header" : u"   inside");
    test::Fill(b, lines);
    b.SetWordWrap(true);
    test::LayOut(b);
    doc.Folds().SetActive(true);
    ASSERT_TRUE(doc.Folds().CollapseAll());
    auto collapsed = [&] {
      std::int32_t n = 0;
      for (std::int32_t l = 0; l < b.LineCount(); ++l) n += b.Line(l).fold > 0;
      return n;
    };
    long runs = Sweep(
        Fault::Allocation,
        [&] {
          if (off) {
            doc.Folds().SetActive(false);
          } else {
            doc.Folds().ExpandAll();
          }
          return collapsed() == 0;
        },
        [&](bool, long) {
          EXPECT_EQ(test::RowsOf(b), test::FreshRows(b));
          std::int32_t hiddenUntil = -1;
          for (std::int32_t l = 0; l < b.LineCount(); ++l) {
            EXPECT_EQ(bool(b.Line(l).hidden), l <= hiddenUntil) << "line " << l;
            if (l > hiddenUntil && b.Line(l).fold > 0) hiddenUntil = l + b.Line(l).fold;
          }
          doc.Folds().SetActive(true);
          doc.Folds().CollapseAll();
        });
    EXPECT_GT(runs, 1);
  }
}

// ---------------------------------------------------------------- load

TEST_F(FaultSweepTest, ALoadReplacesTheLinesOrLeavesThem) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" "first \xE4\xB8\xAD\r\nsecond\r\nthird\r\n"},
      {"UTF-16 LE", std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10)},
      {"ANSI with mixed breaks", "one\r\ntwo\nthree\rfour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("load.txt");
    WriteBytes(path, c.bytes);
    LoadEnvironment env;
    CMyEditDoc fresh;
    ASSERT_TRUE(LoadFile(fresh, path, "", env));
    const Text loaded = test::Lines(fresh.Buffer());

    CMyEditDoc doc;
    const Text old = Numbered(u"old", 5);
    test::Fill(doc.Buffer(), old);
    Sweep(Fault::Allocation, [&] { return LoadFile(doc, path, "", env); }, [&](bool ok, long) {
      EXPECT_EQ(test::Lines(doc.Buffer()), ok ? loaded : old);
      if (ok) test::Fill(doc.Buffer(), old);
    });
  }
}

// ---------------------------------------------------------------- save

TEST_F(FaultSweepTest, ASaveLeavesTheOldFileOrWritesTheNewOne) {
  struct Restore {
    ~Restore() { testing_hooks::SetEncodePieces(0, 0); }
  } restore;
  // Allocations are swept on one thread; writes also with the text encoded
  // in small pieces on three threads (they are written in order on this one).
  for (auto [fault, workers] : {std::pair{Fault::Allocation, 1u}, std::pair{Fault::Write, 1u},
                                std::pair{Fault::Write, 3u}}) {
    testing_hooks::SetEncodePieces(workers > 1 ? 40 : 0, workers);
    for (std::int32_t encoding : {65001, 1200, 936}) {
      SCOPED_TRACE(std::string(test::Name(fault)) + " faults, code page " + std::to_string(encoding) + ", " +
                   std::to_string(workers) + " workers");
      const std::string path = dir.File("saved.txt");
      const std::string oldBytes = "the old file\r\n";
      CMyEditDoc doc;
      const Text text = Numbered(u"saved", 60);
      test::Fill(doc.Buffer(), text);
      doc.encoding = encoding;
      doc.SetPathName(path);
      SaveEnvironment env;
      env.settings.backup = false;       // the folder holds the file alone
      env.settings.checkModify = false;  // the test rewrites the old file between runs
      // The new bytes, from a run without faults.
      WriteBytes(path, oldBytes);
      ASSERT_TRUE(SaveDocument(doc, path, env));
      const std::string newBytes = ReadBytes(path);
      ASSERT_NE(newBytes, oldBytes);
      WriteBytes(path, oldBytes);

      Sweep(fault, [&] { return SaveDocument(doc, path, env); }, [&](bool ok, long) {
        ExpectOldOrNew(path, ok, oldBytes, newBytes);
        EXPECT_EQ(test::Lines(doc.Buffer()), text);
      });
    }
  }
}

// A save with a backup whose name is a symbolic link to another file, of a
// file with one link (renamed) and of a hard-linked one (written in place,
// marked): with any allocation or write failing, the file is old or new, the
// file the link points to is untouched, no temporary file, copy or marker is
// left, and no interrupted save is left to offer.
TEST_F(FaultSweepTest, BackupsAndWritesInPlaceLoseNothing) {
  for (Fault fault : {Fault::Allocation, Fault::Write}) {
    for (bool linked : {false, true}) {
      const std::string name = std::string(test::Name(fault)) + (linked ? "-linked" : "");
      SCOPED_TRACE(name);
      const std::string path = dir.File(name + ".txt"), other = dir.File(name + "-second-name.txt");
      const std::string important = dir.File(name + "-important.txt"), moved = path + ".1.bak";
      const std::string oldBytes = "the old file\r\n";
      WriteBytes(important, "the user's important file");
      ASSERT_EQ(::symlink(important.c_str(), (path + ".bak").c_str()), 0);
      WriteBytes(path, oldBytes);
      if (linked) {
        ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
      }
      CMyEditDoc doc;
      const Text text = Numbered(u"saved", 60);
      test::Fill(doc.Buffer(), text);
      doc.encoding = 65001;
      doc.SetPathName(path);
      SaveEnvironment env;
      env.settings.checkModify = false;  // the test rewrites the old file between runs
      // The run without faults gives the new bytes, and tells once that the backup went elsewhere.
      hp.boxes.Expect(ids::kBackupNameTaken, Answer::Ok);
      ASSERT_TRUE(SaveDocument(doc, path, env));
      hp.boxes.Clear();
      const std::string newBytes = ReadBytes(path);
      ASSERT_EQ(ReadBytes(moved), oldBytes);
      WriteBytes(path, oldBytes);

      const long runs = Sweep(fault, [&] { return SaveDocument(doc, path, env); }, [&](bool ok, long) {
        if (linked) {
          EXPECT_EQ(ReadBytes(other), ReadBytes(path));
        }
        EXPECT_TRUE(FindUnfinishedSaves(hp.files, path).empty());
        ExpectOldOrNew(path, ok, oldBytes, newBytes);
        EXPECT_EQ(ReadBytes(important), "the user's important file");
        struct stat st;
        ASSERT_EQ(::lstat((path + ".bak").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(TemporaryFilesBeside(path + ".bak"), std::vector<std::string>{});
        EXPECT_EQ(TemporaryFilesBeside(moved), std::vector<std::string>{});
        // A backup is replaced whole or not at all.
        EXPECT_EQ(ReadBytes(moved), oldBytes);
      });
      EXPECT_GT(runs, 10);
    }
  }
}

}  // namespace
}  // namespace kastrell
