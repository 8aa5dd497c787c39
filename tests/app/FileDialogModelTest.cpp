// The Open and Save As dialogs' decisions on real temporary folders: the
// filter list and which files an entry lets through, the names OK accepts,
// the name Save As writes with its questions, and the start folder.
#include "app/FileDialogModel.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/Directories.h"
#include "lang/FileTypes.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Built-in types with every common flag cleared, so each test chooses which types join the common
// entry.
FileTypeTable Builtins() {
  FileTypeTable table;
  table.SetBuiltinDefaults();
  for (FileType& t : table.types) t.common = false;
  return table;
}

// Finds the entry for a type. On a miss it records a failure and still returns the first entry, so
// the calling check can run.
const FileFilter& EntryOfType(const std::vector<FileFilter>& list, int type) {
  for (const FileFilter& f : list) {
    if (f.type == type) return f;
  }
  ADD_FAILURE() << "no entry for type " << type;
  return list.front();
}

TEST(FileFilterList, EntriesFollowTheDisplayOrderWithTheCommonEntryFirst) {
  FileTypeTable table = Builtins();
  table.types[kTypeHtml].common = true;
  table.types[kTypeCss].common = true;
  table.types[kTypeJava].extensions.clear();  // no extension, no wildcard: no entry
  table.types[kTypeCss].wildcard = u"*.less";
  // The display order is reversed so the checks can tell that the list follows table.seq, not the
  // order of table.types.
  std::vector<std::uint8_t> seq(table.seq.rbegin(), table.seq.rend());
  table.seq = seq;

  const std::vector<FileFilter> open = BuildFilterList(table, true);
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(open[0].type, kCommonFilterType);
  // Reversed order: CSS comes before HTML in the common entry too.
  EXPECT_EQ(open[0].label, std::string(LoadString(ids::kCommonFilesFilter)) +
                               " (*.css;*.less;*.html;*.htm;*.asp;*.asa;*.aspx;*.asax;*.shtml;*.stm;*.hta)");
  EXPECT_EQ(open[1].type, table.seq[0]);
  EXPECT_EQ(EntryOfType(open, kTypeCss).label, "CSS (*.css;*.less)");
  EXPECT_EQ(EntryOfType(open, 0).label, LoadString(ids::kAllFilesFilter));
  for (const FileFilter& f : open) EXPECT_NE(f.type, kTypeJava) << f.label;
  EXPECT_EQ(open.size(), std::size_t(kBuiltinTypeCount));  // 13 types - Java + common

  // The Save As list has no common entry, so it is one shorter and starts with the first type of
  // the display order.
  const std::vector<FileFilter> save = BuildFilterList(table, false);
  EXPECT_EQ(save.size(), open.size() - 1);
  EXPECT_EQ(save[0].type, table.seq[0]);

  // With no common types, the Open list also drops the common entry and matches the Save As list
  // in size.
  table.types[kTypeHtml].common = table.types[kTypeCss].common = false;
  EXPECT_EQ(BuildFilterList(table, true).size(), save.size());
}

TEST(FileFilterList, WhichFilesAnEntryLetsThrough) {
  FileTypeTable table = Builtins();
  table.types[kTypeText].wildcard = u"READ?E*";
  const std::vector<FileFilter> list = BuildFilterList(table, false);
  struct Row {
    const char* name;
    int type;
    const char* file;
    bool passes;
  };
  const Row rows[] = {
      {"all files, no dot", 0, "Makefile", true},
      {"all files, leading dot", 0, ".bashrc", true},
      {"all files, anything", 0, "a.b.c", true},
      {"c++ upper-case extension", kTypeCpp, "MAIN.CPP", true},
      {"c++ mixed case", kTypeCpp, "x.Hpp", true},
      {"c++ hidden file", kTypeCpp, ".x.c", true},
      {"c++ wrong extension", kTypeCpp, "main.cs", false},
      {"c++ extension as a prefix", kTypeCpp, "main.cc", false},
      {"c++ no dot", kTypeCpp, "c", false},
      {"text wildcard", kTypeText, "readme.md", true},
      {"text wildcard, case", kTypeText, "README", true},
      {"text wildcard misses", kTypeText, "REDME", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FilterPasses(EntryOfType(list, r.type), r.file), r.passes) << r.name;
  }
}

// For type 0, SaveAsFilterIndex proposes the text entry when the flag is true and all files when
// it is false. Other types get their own entry, or index 0 when they have none. ClampFilterIndex
// keeps an index only inside 0..count-1; anything else becomes 0.
TEST(FileFilterList, ProposalsAndRememberedIndexes) {
  FileTypeTable table = Builtins();
  const std::vector<FileFilter> list = BuildFilterList(table, false);
  EXPECT_EQ(list[SaveAsFilterIndex(list, 0, true)].type, kTypeText);
  EXPECT_EQ(list[SaveAsFilterIndex(list, 0, false)].type, 0);
  EXPECT_EQ(list[SaveAsFilterIndex(list, kTypeHtml, false)].type, kTypeHtml);
  table.types[kTypeHtml].extensions.clear();
  EXPECT_EQ(SaveAsFilterIndex(BuildFilterList(table, false), kTypeHtml, false), 0u);
  EXPECT_EQ(ClampFilterIndex(3, 4), 3u);
  EXPECT_EQ(ClampFilterIndex(4, 4), 0u);
  EXPECT_EQ(ClampFilterIndex(-1, 4), 0u);
}

// Each helper builds the filter list afresh, so table changes made in a test apply. dir is the
// folder the dialog shows and home stands for ~. Tests pair calls with hp.boxes.Expect for the
// message boxes they should show and the answers those boxes get.
class FileDialogModelTest : public test::PlatformTest {
 protected:
  std::vector<std::string> Open(std::vector<std::string> names, int type) {
    const std::vector<FileFilter> list = BuildFilterList(table, true);
    return ResolveOpenNames(dir.Path(), names, EntryOfType(list, type), table, true, home.Path(),
                            UserInteraction());
  }
  std::string SaveAs(const std::string& typed, int type, std::vector<std::string> others = {}) {
    const std::vector<FileFilter> list = BuildFilterList(table, false);
    return CheckSaveAsName(dir.Path(), typed, EntryOfType(list, type), table, others, home.Path(),
                           UserInteraction());
  }
  void MakeFolder(const std::string& name) { ASSERT_EQ(::mkdir((dir / name).c_str(), 0700), 0); }

  FileTypeTable table = Builtins();
  test::TempDir dir, home;
};

// main.c is taken while it is alone, but once main.cpp exists it wins, so the type's extensions
// are tried in order with .cpp before .c.
TEST_F(FileDialogModelTest, OpenCompletesExtensionsInTheTypesOrder) {
  const std::string c = dir.Write("main.c", "");
  EXPECT_EQ(Open({"main"}, kTypeCpp), std::vector<std::string>{c});
  const std::string cpp = dir.Write("main.cpp", "");
  EXPECT_EQ(Open({"main"}, kTypeCpp), std::vector<std::string>{cpp});
  // A folder named like the first candidate ends the search of that type.
  MakeFolder("lib.cpp");
  // lib.c exists but is never reached: the folder lib.cpp stops the search, the create question is
  // answered No, and the not-found box follows.
  dir.Write("lib.c", "");
  hp.boxes.Expect(ids::kCreateFileQuestion, Answer::No);
  hp.boxes.Expect(ids::kFilesNotFound, Answer::Ok);
  EXPECT_TRUE(Open({"lib"}, kTypeCpp).empty());
}

// The folder sub and the empty name are dropped. a*.txt and the name with a blank are taken as
// existing names, unexpanded.
TEST_F(FileDialogModelTest, OpenSkipsFoldersAndKeepsExistingNamesAsTheyAre) {
  MakeFolder("sub");
  const std::string star = dir.Write("a*.txt", "");
  const std::string blank = dir.Write("two words", "");
  EXPECT_EQ(Open({"sub", "a*.txt", "", "two words"}, 0), (std::vector<std::string>{star, blank}));
  hp.boxes.Expect(ids::kFilesNotFound, Answer::Ok);
  EXPECT_TRUE(Open({"sub"}, 0).empty());
}

TEST_F(FileDialogModelTest, EachAnswerToTheCreateQuestion) {
  struct Row {
    const char* name;
    Answer answer;
    bool accepted;
  };
  for (const Row& r : {Row{"yes", Answer::Yes, true}, Row{"no", Answer::No, false},
                       Row{"cancel", Answer::Cancel, false}}) {
    SCOPED_TRACE(r.name);
    // The typed name has no folder part, so the question names the full path in dir. Yes accepts
    // it; No and Cancel both end in the not-found box and an empty result.
    const std::string missing = dir / "new.txt";
    hp.boxes.Expect(ExpectedBox{ids::kCreateFileQuestion, r.answer, false, Buttons::YesNoCancel, Icon::Question,
                                FormatString(LoadString(ids::kCreateFileQuestion), {missing})});
    if (!r.accepted) hp.boxes.Expect(ids::kFilesNotFound, Answer::Ok);
    // The all-files entry tries no extension.
    EXPECT_EQ(Open({"new.txt"}, 0), r.accepted ? std::vector<std::string>{missing} : std::vector<std::string>{});
    EXPECT_EQ(test::ReadBytes(missing), "<missing>");  // opening creates it, not the dialog
  }
}

// An absolute name is used as it is, and ~/ is read under home. Extension completion works there
// too, so ~/y finds y.c. DialogPath maps a lone ~ to the home argument, joins a relative name to
// the folder and keeps an absolute one.
TEST_F(FileDialogModelTest, AbsoluteAndHomeNamesAreTakenAsTheyAre) {
  test::TempDir other;
  const std::string elsewhere = other.Write("x.c", "");
  const std::string inHome = home.Write("y.c", "");
  EXPECT_EQ(Open({elsewhere, "~/y.c", "~/y"}, kTypeCpp), (std::vector<std::string>{elsewhere, inHome, inHome}));
  EXPECT_EQ(DialogPath("/a", "~", "/h"), "/h");
  EXPECT_EQ(DialogPath("/a", "b/c", "/h"), "/a/b/c");
  EXPECT_EQ(DialogPath("/a", "/b", "/h"), "/b");
}

TEST_F(FileDialogModelTest, SaveAsAddsTheExtension) {
  EXPECT_EQ(SaveAs("notes", kTypeText), dir / "notes.txt");  // one extension: no question
  // With several extensions the question offers the first, html. Yes appends it, also to "notes."
  // without a second dot. No keeps the name bare, and Cancel returns an empty name.
  hp.boxes.Expect(ExpectedBox{ids::kAddExtensionQuestion, Answer::Yes, false, Buttons::YesNoCancel, Icon::Question,
                              FormatString(LoadString(ids::kAddExtensionQuestion), {"html"})});
  EXPECT_EQ(SaveAs("notes", kTypeHtml), dir / "notes.html");
  hp.boxes.Expect(ids::kAddExtensionQuestion, Answer::Yes);
  EXPECT_EQ(SaveAs("notes.", kTypeHtml), dir / "notes.html");
  hp.boxes.Expect(ids::kAddExtensionQuestion, Answer::No);
  EXPECT_EQ(SaveAs("notes", kTypeHtml), dir / "notes");
  hp.boxes.Expect(ids::kAddExtensionQuestion, Answer::Cancel);
  EXPECT_EQ(SaveAs("notes", kTypeHtml), "");
  // A name that already has an extension, even one not of the chosen type, is kept without a
  // question. So is any name under all files.
  EXPECT_EQ(SaveAs("notes.md", kTypeHtml), dir / "notes.md");
  EXPECT_EQ(SaveAs("Makefile", 0), dir / "Makefile");
}

// The replace question has only Yes and No, and No gives an empty name. "a" is first completed to
// a.txt and then meets the same question. The model only decides the name, so the file keeps its
// content.
TEST_F(FileDialogModelTest, SaveAsAsksBeforeReplacing) {
  const std::string existing = dir.Write("a.txt", "keep");
  hp.boxes.Expect(ExpectedBox{ids::kReplaceFileQuestion, Answer::No, false, Buttons::YesNo, Icon::Question,
                              FormatString(LoadString(ids::kReplaceFileQuestion), {existing})});
  EXPECT_EQ(SaveAs("a.txt", kTypeText), "");
  hp.boxes.Expect(ids::kReplaceFileQuestion, Answer::Yes);
  EXPECT_EQ(SaveAs("a", kTypeText), existing);
  EXPECT_EQ(test::ReadBytes(existing), "keep");
}

// others lists the names other documents hold, an empty entry included. A match is found through a
// symbolic link, through ./sub/../ and even for a file gone from disk. Each match ends in a Stop
// box and an empty name, after the replace question when the file exists.
TEST_F(FileDialogModelTest, SaveAsRefusesAFileAnotherDocumentHolds) {
  const std::string held = dir.Write("held.txt", "");
  const std::string link = dir / "link.txt";
  ASSERT_EQ(::symlink(held.c_str(), link.c_str()), 0);
  struct Row {
    const char* name;
    std::string typed;
    std::string other;
    bool asksReplace;
  };
  const Row rows[] = {
      {"same name", "held.txt", held, true},
      {"through a link", "link.txt", held, true},
      {"another spelling", "./sub/../held.txt", held, true},
      {"deleted from disk", "gone.txt", dir / "gone.txt", false},
  };
  // sub is created before the rows run, so the ./sub/../held.txt spelling passes through a folder
  // that exists.
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.asksReplace) hp.boxes.Expect(ids::kReplaceFileQuestion, Answer::Yes);
    hp.boxes.Expect(ExpectedBox{ids::kFileOpenElsewhere, Answer::Ok, false, Buttons::Ok, Icon::Stop, {}});
    EXPECT_EQ(SaveAs(r.typed, kTypeText, {"", r.other}), "");
  }
  // A held name that is a different file lets the save go ahead after the replace question.
  hp.boxes.Expect(ids::kReplaceFileQuestion, Answer::Yes);
  EXPECT_EQ(SaveAs("held.txt", kTypeText, {dir / "other.txt"}), held);
}

// The flag picks which memory is used: a folder stored with true is reused only by true. false
// starts from the current directory while that folder exists.
TEST_F(FileDialogModelTest, StartFolders) {
  test::TempDir start, current, stored;
  Directories dirs;
  // The start directory is given with a trailing slash; RestoreStartDirectory sets current to it
  // without the slash.
  dirs.start = start.Path() + "/";
  dirs.current = current.Path();
  FileDialogMemory memory;
  EXPECT_EQ(DialogStartFolder(memory, true, dirs, home.Path()), current.Path());  // nothing stored yet

  DialogFolderChanged(memory, false, stored.Path());
  EXPECT_EQ(DialogStartFolder(memory, false, dirs, home.Path()), current.Path());
  DialogFolderChanged(memory, true, stored.Path());
  EXPECT_EQ(DialogStartFolder(memory, true, dirs, home.Path()), stored.Path());
  EXPECT_EQ(DialogStartFolder(memory, false, dirs, home.Path()), current.Path());

  // The dialog's last folder becomes the current directory.
  DialogEnded(dirs, dir.Path());
  EXPECT_EQ(DialogStartFolder(memory, false, dirs, home.Path()), dir.Path());

  // Closing a document makes the start directory current again.
  RestoreStartDirectory(dirs);
  EXPECT_EQ(dirs.current, start.Path());

  // Vanished folders fall back to the start directory, then home.
  memory.startFolder = dir / "gone";
  dirs.current = dir / "gone too";
  EXPECT_EQ(DialogStartFolder(memory, true, dirs, home.Path()), start.Path());
  EXPECT_EQ(DialogStartFolder(memory, false, dirs, home.Path()), start.Path());
  dirs.start = dir / "gone/";
  EXPECT_EQ(DialogStartFolder(memory, false, dirs, home.Path()), home.Path());
}

}  // namespace
}  // namespace kastrell
