/*
 * Tests the Cliptext library format functions and the CliptextPage that edits libraries on disk.
 * The format tests parse byte strings into a CliptextLibrary, sort and write it, and compare the
 * result with the input bytes. The page tests point the app's user and shipped syntax folders at
 * two temporary directories and drive the page through its calls. Before each call that asks the
 * user something, they queue the expected message box and its answer on the harness, then read the
 * saved files back. Every fixture shares one IcuCodePages, and tests switch its ANSI code page as
 * they need.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>

#include "app/Directories.h"
#include "platform/Trash.h"
#include "platform/Utf.h"
#include "platform/PlatformInteraction.h"
#include "platform/posix/IcuCodePages.h"
#include "side/CliptextFormat.h"
#include "side/CliptextPage.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

using test::TempDir;

// Widens each byte to one UTF-16 unit, so it suits ASCII text only; "ab" gives u"ab".
std::u16string U(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The bytes of a UTF-16 LE library: the mark, then the units.
std::string Utf16File(std::u16string_view text) {
  std::string s = "\xFF\xFE";
  for (char16_t u : text) {
    // Low byte first, then high: the unit 0x0A41 becomes 0x41 then 0x0A.
    s += char(u & 0xFF);
    s += char(u >> 8);
  }
  return s;
}

// The fixture installs an ICU-backed code-page table on the harness, starting at code page 1252,
// so ANSI libraries can be converted.
class CliptextFormatTest : public test::PlatformTest {
 protected:
  // Set before each test body runs, so every ANSI conversion in these tests goes through icu.
  void SetUp() override { hp.platform.codePages = &icu; }
  IcuCodePages icu{1252};
};

// One parse case: a trace name, the input bytes, whether ParseCliptext must accept them, the
// expected items and the expected sort flag.
struct ParseRow {
  const char* name;
  std::string bytes;
  bool library;
  std::vector<std::pair<std::string, std::string>> items;  // title, body, in list order after sorting
  // True unless a row says otherwise, which matches a library with no #SORT line, as the first row
  // shows.
  bool sort = true;
};

TEST_F(CliptextFormatTest, ParsesTheItemsOfEachLayout) {
  // A body runs from its #T= line up to the next line that starts with '#', and its lines are
  // joined with CR LF. An item with no lines takes its title as its body, as item b shows.
  // Directive names and values like "Y" match in any case, and a file without a #TITLE line or
  // with an empty title is rejected.
  const std::vector<ParseRow> rows = {
      {"two items sorted, body of a on two lines, b its title",
       "#TITLE=Demo\r\n#T=b\r\n#T=a\r\none\r\ntwo\r\n", true, {{"a", "one\r\ntwo\r\n"}, {"b", "b"}}},
      {"sort n keeps file order", "#TITLE=D\r\n#SORT=n\r\n#T=b\r\nB\r\n#T=a\r\nA\r\n#", true,
       {{"b", "B"}, {"a", "A"}}, false},
      {"sort Y in any case sorts", "#title=D\r\n#sort=Y\r\n#T=b\r\nB\r\n#T=a\r\nA\r\n#", true,
       {{"a", "A"}, {"b", "B"}}},
      {"sort ignores case", "#TITLE=D\r\n#T=b\r\nB\r\n#T=A\r\nA\r\n#", true, {{"A", "A"}, {"b", "B"}}},
      {"empty item title skips its lines", "#TITLE=D\r\n#T=\r\nstray\r\n#T=x\r\nX\r\n#", true, {{"x", "X"}}},
      {"stray lines before the first item", "#TITLE=D\r\njunk\r\n#T=x\r\nX\r\n#", true, {{"x", "X"}}},
      {"bare LF ends a body at a # line", "#TITLE=D\n#T=a\nl1\nl2\n#T=b\nB\n#", true,
       {{"a", "l1\r\nl2"}, {"b", "B"}}},
      {"unknown and long directives are ignored", "#TITLE=D\r\n#TITLE=E\r\n#VERYLONGNAME=1\r\n#T=a\r\nA\r\n#",
       true, {{"a", "A"}}},
      {"a lone CR stays inside a body", "#TITLE=D\r\n#T=a\r\nx\ry\r\n#", true, {{"a", "x\ry"}}},
      {"no header", "#T=a\r\nA\r\n#", false, {}},
      {"empty title", "#TITLE=\r\n#T=a\r\n#", false, {}},
      {"empty file", "", false, {}},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.name);
    CliptextLibrary lib;
    // ASSERT ends the whole test at the first wrong accept or reject, because the item checks
    // after it would mean nothing.
    ASSERT_EQ(ParseCliptext(row.bytes, lib), row.library);
    if (!row.library) continue;
    // Items are sorted here, as callers do, only when the library's sort flag is set.
    if (lib.sort) SortCliptextItems(lib.items);
    EXPECT_EQ(lib.sort, row.sort);
    ASSERT_EQ(lib.items.size(), row.items.size());
    for (std::size_t i = 0; i < row.items.size(); ++i) {
      EXPECT_EQ(lib.items[i].title, U(row.items[i].first)) << i;
      EXPECT_EQ(lib.items[i].body, U(row.items[i].second)) << i;
    }
  }
}

// Parsing and then writing must give back the exact input for two ANSI code pages and for UTF-16.
// ReadCliptextHeader must also report the same title as a full parse.
TEST_F(CliptextFormatTest, RoundTripsFixturesByteForByte) {
  // The row name says it: line splitting must work on 16-bit units, not on bytes, or a unit
  // holding a 0x0A byte would end a line.
  const std::string utf16 = Utf16File(u"#TITLE=中文\r\n#SORT=n\r\n\r\n#T=上\r\n一\r\n二\r\n#");
  struct Row {
    const char* name;
    int ansi;
    std::string bytes;
  } rows[] = {
      {"1252 with a description", 1252,
       "#TITLE=Caf\xE9\r\n#INFO\r\nline one\r\nline two\r\n#SORT=y\r\n\r\n#T=\xE9t\xE9\r\nna\xEFve ^!\r\n#T=z\r\nZ\r\n#"},
      {"936 in file order", 936, "#TITLE=\xD6\xD0\xCE\xC4\r\n#SORT=n\r\n\r\n#T=\xC9\xCF\r\n\xCF\xC2\r\n#T=a\r\nb\r\n#"},
      {"UTF-16 whose units hold 0x0A bytes", 1252, utf16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // This changes the shared icu, so each row is parsed in its own code page, and the last page
    // set stays in force after the loop.
    icu.SetAnsiCodePage(row.ansi);
    CliptextLibrary lib;
    ASSERT_TRUE(ParseCliptext(row.bytes, lib));
    EXPECT_EQ(WriteCliptext(lib), row.bytes);
    CliptextForm form;
    std::u16string title;
    ASSERT_TRUE(ReadCliptextHeader(row.bytes, form, title));
    EXPECT_EQ(title, lib.title);
  }
  // The 936 row needs this code page for its title to convert to Unicode below.
  icu.SetAnsiCodePage(936);
  CliptextLibrary lib;
  ASSERT_TRUE(ParseCliptext(rows[1].bytes, lib));
  // lib.title holds units in the library's form, and CliptextUnitsToText turns them into text
  // through that form.
  EXPECT_EQ(CliptextUnitsToText(lib.form, lib.title), u"中文");
  // Reusing lib checks that a second parse replaces the first one's form and items.
  ASSERT_TRUE(ParseCliptext(Utf16File(u"#TITLE=中文\n#T=上\n一\n二\n#"), lib));
  EXPECT_EQ(lib.form, CliptextForm::Utf16);
  EXPECT_EQ(lib.items[0].body, u"一\r\n二");  // the bare LF read as CR LF
}

// The libraries we ship are libraries, with items, and come back byte for byte.
TEST_F(CliptextFormatTest, ShippedLibrariesRoundTrip) {
  int seen = 0;
  // Only .ctl files in the source data folder count.
  for (const auto& entry : std::filesystem::directory_iterator(KASTRELL_SOURCE_DATA_DIR)) {
    if (entry.path().extension() != ".ctl") continue;
    SCOPED_TRACE(entry.path().string());
    ++seen;
    const std::string bytes = TempDir::Read(entry.path().string());
    CliptextLibrary lib;
    ASSERT_TRUE(ParseCliptext(bytes, lib));
    EXPECT_GE(lib.items.size(), 3u);
    EXPECT_EQ(WriteCliptext(lib), bytes);
    // No body may hold a line that the format would read as a directive, or writing and reading it
    // again would split the item.
    for (const CliptextItem& item : lib.items) EXPECT_EQ(CliptextBodyDirectiveLine(item.body), std::nullopt);
  }
  // This keeps an empty or wrong data folder from passing with nothing checked.
  EXPECT_GE(seen, 2);
}

TEST_F(CliptextFormatTest, RewritesHeaderlessSortAndFinalMarkAndCrLf) {
  CliptextLibrary lib;
  // The input has bare LFs, no #SORT line, no blank line and no final '#'. Writing gives CR LF
  // line ends, adds #SORT=y because sorting is on by default, adds the blank separator line and
  // ends the file with '#'.
  ASSERT_TRUE(ParseCliptext("#TITLE=D\n#T=a\nA", lib));
  EXPECT_EQ(WriteCliptext(lib), "#TITLE=D\r\n#SORT=y\r\n\r\n#T=a\r\nA\r\n#");
}

TEST_F(CliptextFormatTest, TitlesAndBodiesFromTheDialog) {
  // Each line break of any kind, CR LF, LF or CR, becomes one space in a title.
  EXPECT_EQ(CliptextTitle(u"a\r\nb\nc\rd"), u"a b c d");
  // Bodies are normalised to CR LF, whichever break they came with.
  EXPECT_EQ(CliptextBody(u"a\nb\r\nc\rd"), u"a\r\nb\r\nc\r\nd");
  // Returns the 1-based number of the first line that starts with '#'. Here the lines are "a", "
  // b" and "#c", so the result is 3.
  EXPECT_EQ(CliptextBodyDirectiveLine(u"a\r\n b\n#c"), std::optional<std::size_t>(3));
  EXPECT_EQ(CliptextBodyDirectiveLine(u"#x"), std::optional<std::size_t>(1));
  // A '#' in the middle of a line, or after a leading space, does not count.
  EXPECT_EQ(CliptextBodyDirectiveLine(u"a # b\r\n ##"), std::nullopt);
  // 1252 has é but no 中.
  EXPECT_TRUE(CliptextTextToUnits(CliptextForm::Ansi, u"é").has_value());
  // The ANSI conversion gives nullopt when a character is missing from the current code page. The
  // UTF-16 form passes text through unchanged.
  EXPECT_FALSE(CliptextTextToUnits(CliptextForm::Ansi, u"中").has_value());
  EXPECT_EQ(CliptextTextToUnits(CliptextForm::Utf16, u"中"), std::optional<std::u16string>(u"中"));
}

// Random adds, moves and removals against a plain list of titles.
TEST_F(CliptextFormatTest, ItemPositionsFollowASimpleModel) {
  const unsigned seed = 20261214;
  // The fixed seed makes any failure repeatable, and the trace prints the seed.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // When unsorted, every step inserts at a random position. When sorted, about two steps in three
  // insert at CliptextSortedPosition and the rest remove an item at random.
  for (bool sorted : {false, true}) {
    std::vector<CliptextItem> items;
    std::vector<std::u16string> model;
    for (int step = 0; step < 300; ++step) {
      // Six lowercase letters times three uppercase ones give only 18 titles, so the same title
      // comes up often.
      const std::u16string title = U(std::string(1, char('a' + rng() % 6)) + char('A' + rng() % 3));
      if (!sorted || rng() % 3) {
        std::size_t pos = sorted ? CliptextSortedPosition(items, title) : rng() % (items.size() + 1);
        items.insert(items.begin() + std::ptrdiff_t(pos), CliptextItem{title, title});
        auto at = model.begin() + std::ptrdiff_t(pos);
        if (sorted) {
          // upper_bound puts a new title after every equal one, so the check below requires
          // CliptextSortedPosition to do the same.
          at = std::upper_bound(model.begin(), model.end(), title,
                                [](const std::u16string& a, const std::u16string& b) { return CliptextTitleLess(a, b); });
        }
        model.insert(at, title);
      } else if (!items.empty()) {
        const std::size_t i = rng() % items.size();
        items.erase(items.begin() + std::ptrdiff_t(i));
        model.erase(model.begin() + std::ptrdiff_t(i));
      }
      ASSERT_EQ(items.size(), model.size());
      for (std::size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i].title, model[i]) << step;
    }
    if (sorted) {
      // A list built only by sorted inserts is already in order, so SortCliptextItems must leave
      // it unchanged.
      std::vector<CliptextItem> again = items;
      SortCliptextItems(again);
      EXPECT_EQ(again, items);
    }
  }
}

// A trash that records and can refuse.
struct RecordingTrash final : Trash {
  std::vector<std::string> moved;
  bool fail = false;
  FileError MoveToTrash(const std::string& path) override {
    if (fail) return FileError{EXDEV, "cannot move"};
    moved.push_back(path);
    return std::remove(path.c_str()) == 0 ? FileError{} : FileError{errno, "remove"};
  }
};

class CliptextPageTest : public CliptextFormatTest {
 protected:
  // Points both syntax folders at temporary directories. The saved copy restores the global
  // AppDirectories in TearDown.
  void SetUp() override {
    CliptextFormatTest::SetUp();
    saved = AppDirectories();
    AppDirectories().syntax = user.Path();
    AppDirectories().shippedSyntax = shipped.Path();
  }
  void TearDown() override {
    AppDirectories() = saved;
    CliptextFormatTest::TearDown();
  }
  std::vector<std::u16string> Titles(std::initializer_list<const char*> t) {
    std::vector<std::u16string> v;
    for (const char* s : t) v.push_back(U(s));
    return v;
  }
  Directories saved;
  TempDir user, shipped;
  PlatformInteraction ui;
  RecordingTrash trash;
  // Declared last, so ui and trash are built before the page and outlive it.
  CliptextPage page{ui, trash};
};

TEST_F(CliptextPageTest, ListsLibrariesOfAnyCaseAndSkipsOthers) {
  // The checks below show that the .ctl extension matches in any case, that a file without a
  // header and a .txt file are left out, and that the shipped library comes after the two user
  // ones.
  user.Write("b.CTL", "#TITLE=Beta\r\n#T=x\r\nX\r\n#");
  user.Write("a.ctl", "#TITLE=Alpha\r\n#T=y\r\nY\r\n#");
  user.Write("bad.ctl", "no header");
  user.Write("big.txt", "#TITLE=not a library\r\n");
  shipped.Write("c.ctl", "#TITLE=Shipped\r\n#T=z\r\n#");
  // A FIFO named like a library checks that listing never blocks on opening it.
  ASSERT_EQ(::mkfifo(user.File("fifo.ctl").c_str(), 0600), 0);  // must not hang the listing
  // An index out of range is clamped: -3 selects 0 here, and 99 selects the last library below.
  page.Start(-3);
  ASSERT_EQ(page.Libraries().size(), 3u);
  EXPECT_EQ(page.Libraries()[0].title, u"Alpha");
  EXPECT_EQ(page.Libraries()[1].title, u"Beta");
  EXPECT_EQ(page.Libraries()[2].title, u"Shipped");
  EXPECT_EQ(page.Selected(), 0);
  // Titles lists the items of the selected library only.
  EXPECT_EQ(page.Titles(), Titles({"y"}));
  page.Start(99);
  EXPECT_EQ(page.Selected(), 2);
}

TEST_F(CliptextPageTest, RemovedItemIsGoneWhenAnotherLibraryLoads) {
  const std::string a = user.Write("a.ctl", "#TITLE=A\r\n#T=one\r\n1\r\n#T=two\r\n2\r\n#");
  user.Write("b.ctl", "#TITLE=B\r\n#T=x\r\n#");
  page.Start(0);
  hp.boxes.Expect(ids::kRemoveItemQuestion, Answer::Yes);
  // The removal is kept in memory until Select saves it before loading the other library, which is
  // why the file is read only after that call.
  ASSERT_TRUE(page.Remove(0));
  ASSERT_TRUE(page.Select(1));
  EXPECT_EQ(TempDir::Read(a), "#TITLE=A\r\n#SORT=y\r\n\r\n#T=two\r\n2\r\n#");
  hp.boxes.Expect(ids::kRemoveItemQuestion, Answer::No);
  // Answering No leaves the item, returns false and marks nothing as changed.
  EXPECT_FALSE(page.Remove(0));
  EXPECT_FALSE(page.Modified());
}

TEST_F(CliptextPageTest, ShippedLibraryIsSavedToTheUserFolder) {
  // A shipped library is never rewritten. Saving it writes a file of the same name into the user
  // folder.
  const std::string original = "#TITLE=S\r\n#SORT=n\r\n\r\n#T=b\r\nB\r\n#T=a\r\nA\r\n#";
  const std::string shippedPath = shipped.Write("s.ctl", original);
  page.Start(0);
  std::size_t pos = 0;
  // In an unsorted library the given position inserts the new item before item 1, and pos reports
  // where it landed.
  ASSERT_EQ(page.Add(u"c", u"C", std::size_t(1), pos), CliptextEdit::Done);
  EXPECT_EQ(pos, 1u);  // before the selected item while unsorted
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(TempDir::Read(shippedPath), original);
  EXPECT_EQ(TempDir::Read(user.File("s.ctl")), "#TITLE=S\r\n#SORT=n\r\n\r\n#T=b\r\nB\r\n#T=c\r\nC\r\n#T=a\r\nA\r\n#");
}

TEST_F(CliptextPageTest, DialogRefusalsAndTheUnicodeQuestion) {
  const std::string path = user.Write("a.ctl", "#TITLE=A\r\n#T=m\r\nM\r\n#");
  page.Start(0);
  std::size_t pos = 0;
  // The box's extra argument "2" is the line of the body that starts with '#'.
  hp.boxes.Expect(ExpectedBox{ids::kCliptextBodyDirective, Answer::Ok, false, {}, {}, "2"});
  // StayInDialog means nothing was added and the dialog should stay open for a correction.
  EXPECT_EQ(page.Add(u"t", u"fine\n#bad", std::nullopt, pos), CliptextEdit::StayInDialog);
  // No keeps the library ANSI and returns to the dialog.
  hp.boxes.Expect(ids::kCliptextNeedsUnicode, Answer::No);
  EXPECT_EQ(page.Add(u"t", u"中", std::nullopt, pos), CliptextEdit::StayInDialog);
  EXPECT_FALSE(page.Modified());
  hp.boxes.Expect(ids::kCliptextNeedsUnicode, Answer::Yes);
  // Yes turns the whole library into UTF-16, as the saved bytes show. The title's line break is
  // saved as a space.
  ASSERT_EQ(page.Add(u"z\r\nz", u"中", std::nullopt, pos), CliptextEdit::Done);
  EXPECT_EQ(pos, 1u);  // sorted: after "m"
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(TempDir::Read(path), Utf16File(u"#TITLE=A\r\n#SORT=y\r\n\r\n#T=m\r\nM\r\n#T=z z\r\n中\r\n#"));
}

TEST_F(CliptextPageTest, ModifyResortsAndSortToggleIsSaved) {
  // The file has no #SORT line, so it is sorted, and Modify re-sorts the renamed item: "a" becomes
  // "d" and moves to index 2.
  const std::string path = user.Write("a.ctl", "#TITLE=A\r\n#T=a\r\n1\r\n#T=b\r\n2\r\n#T=c\r\n3\r\n#");
  page.Start(0);
  std::size_t pos = 0;
  ASSERT_EQ(page.Modify(0, u"d", u"4", pos), CliptextEdit::Done);
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(page.Titles(), Titles({"b", "c", "d"}));
  // Move works in a sorted library too and returns the item's new index.
  EXPECT_EQ(page.Move(2, 0), 0u);
  EXPECT_EQ(page.Titles(), Titles({"d", "b", "c"}));
  ASSERT_TRUE(page.Save());
  page.ToggleSort();
  EXPECT_TRUE(page.Modified());
  EXPECT_FALSE(page.Library().sort);
  ASSERT_TRUE(page.Save());
  // With sorting turned off, the hand-made order d, b, c is saved together with #SORT=n.
  EXPECT_EQ(TempDir::Read(path), "#TITLE=A\r\n#SORT=n\r\n\r\n#T=d\r\n4\r\n#T=b\r\n2\r\n#T=c\r\n3\r\n#");
}

TEST_F(CliptextPageTest, ChangedOnDiskIsNeverOverwrittenUnasked) {
  const std::string path = user.Write("a.ctl", "#TITLE=A\r\n#T=a\r\n1\r\n#");
  page.Start(0);
  std::size_t pos = 0;
  ASSERT_EQ(page.Add(u"b", u"2", std::nullopt, pos), CliptextEdit::Done);
  const std::string edited = "#TITLE=A\r\n#T=edited\r\nE\r\n#T=more\r\n#";
  TempDir::Read(path);
  // Another writer replaces the file after the page loaded it, while the page holds an unsaved
  // edit.
  test::WriteBytes(path, edited);
  // No keeps the disk version, drops the added item and reloads the library, yet Save still
  // returns true.
  hp.boxes.Expect(ids::kChangedOnDiskSaveQuestion, Answer::No);
  EXPECT_TRUE(page.Save());
  EXPECT_EQ(TempDir::Read(path), edited);
  EXPECT_EQ(page.Titles(), Titles({"edited", "more"}));  // No reloads
}

TEST_F(CliptextPageTest, FailedAutomaticSaveKeepsTheModifiedLibrary) {
  // The shipped library is written to the user's folder, where a folder of
  // its name is in the way (root too cannot write a file there).
  shipped.Write("a.ctl", "#TITLE=A\r\n#T=a\r\n#");
  shipped.Write("b.ctl", "#TITLE=B\r\n#T=b\r\n#");
  // The blocking folder makes the automatic save on Select fail.
  ASSERT_EQ(::mkdir(user.File("a.ctl").c_str(), 0700), 0);
  page.Start(0);
  std::size_t pos = 0;
  ASSERT_EQ(page.Add(u"new", u"N", std::nullopt, pos), CliptextEdit::Done);
  hp.boxes.Expect(ids::kFileOperationFailed, Answer::Ok);
  // Because the save failed, the selection stays put and the edit is kept instead of being lost.
  EXPECT_FALSE(page.Select(1));
  EXPECT_EQ(page.Selected(), 0);
  EXPECT_TRUE(page.Modified());
  EXPECT_EQ(page.Titles(), Titles({"a", "new"}));
  ASSERT_EQ(::rmdir(user.File("a.ctl").c_str()), 0);
  // Once the blocking folder is gone, the pending edit is written. Item "a" had no body, so its
  // title is saved as its body.
  EXPECT_TRUE(page.SaveIfModified());
  EXPECT_EQ(TempDir::Read(user.File("a.ctl")), "#TITLE=A\r\n#SORT=y\r\n\r\n#T=a\r\na\r\n#T=new\r\nN\r\n#");
}

TEST_F(CliptextPageTest, NewLibraryRefusalsAndUnicodeTitle) {
  user.Write("a.ctl", "#TITLE=A\r\n#T=a\r\n#");
  page.Start(0);
  struct Row {
    const char* name;
    std::u16string file, title;
    unsigned message;
  } rows[] = {
      {"no file name", u"", u"T", ids::kEnterFileName},
      {"no title", u"n", u"", ids::kEnterTitle},
      {"a slash", u"x/y", u"T", ids::kCannotCreateEntry},
      {"dot dot", u"..", u"T", ids::kCannotCreateEntry},
      {"a control character", u"a\tb", u"T", ids::kCannotCreateEntry},
      {"exists in another case", u"A", u"T", ids::kFileNameExists},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    hp.boxes.Expect(row.message, Answer::Ok);
    // Each refusal shows its message and keeps the dialog open. "A" is refused because a.ctl
    // exists, so file names are compared without regard to case.
    EXPECT_EQ(page.NewLibrary(row.file, row.title, true), CliptextEdit::StayInDialog);
  }
  // The title has characters outside code page 1252, and the new file starts with the UTF-16 mark.
  ASSERT_EQ(page.NewLibrary(u"n", u"中文", false), CliptextEdit::Done);
  // The new library becomes the selection. Selected() is an int, so it is cast before indexing.
  EXPECT_EQ(page.Libraries()[std::size_t(page.Selected())].title, u"中文");
  const std::string bytes = TempDir::Read(user.File("n.ctl"));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  CliptextLibrary lib;
  ASSERT_TRUE(ParseCliptext(bytes, lib));
  EXPECT_EQ(lib.description, u"New Cliptext library");
  EXPECT_FALSE(lib.sort);
}

TEST_F(CliptextPageTest, RenameAndDeleteAsk) {
  const std::string a = user.Write("a.ctl", "#TITLE=A\r\n#T=a\r\n#");
  user.Write("b.ctl", "#TITLE=B\r\n#T=b\r\n#");
  page.Start(0);
  hp.boxes.Expect(ids::kEnterTitle, Answer::Ok);
  EXPECT_EQ(page.RenameLibrary(u""), CliptextEdit::StayInDialog);
  ASSERT_EQ(page.RenameLibrary(u"Renamed"), CliptextEdit::Done);
  EXPECT_EQ(page.Libraries()[0].title, u"Renamed");
  // Renaming rewrites the #TITLE line of the file itself. 16 is the length of
  // "#TITLE=Renamed\r\n".
  EXPECT_EQ(TempDir::Read(a).substr(0, 16), "#TITLE=Renamed\r\n");
  hp.boxes.Expect(ids::kDeleteFileQuestion, Answer::No);
  EXPECT_FALSE(page.DeleteLibrary());
  trash.fail = true;
  hp.boxes.Expect(ids::kDeleteFileQuestion, Answer::Yes);
  hp.boxes.Expect(ids::kDeleteFailed, Answer::Ok);
  // When the trash refuses, the failure is reported and the file stays.
  EXPECT_FALSE(page.DeleteLibrary());
  EXPECT_NE(TempDir::Read(a), "");
  trash.fail = false;
  hp.boxes.Expect(ids::kDeleteFileQuestion, Answer::Yes);
  // On success the library leaves the list and the remaining one is selected.
  ASSERT_TRUE(page.DeleteLibrary());
  ASSERT_EQ(page.Libraries().size(), 1u);
  EXPECT_EQ(page.Titles(), Titles({"b"}));
}

}  // namespace
}  // namespace kastrell
