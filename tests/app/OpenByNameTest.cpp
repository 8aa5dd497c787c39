// Opening by name on real files: names that exist are opened as they are,
// missing names are patterns, then the create question with its batch rules.
#include "app/OpenByName.h"

#include <sys/stat.h>

#include "app/RecordingTarget.h"
#include "platform/Strings.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Open resolves relative names against the temporary folder and shares one OpenBatch across calls.
// That lets the batch tests see answers remembered between names. The return value is the number
// of documents opened.
class OpenByNameTest : public test::PlatformTest {
 protected:
  int Open(const std::string& name, OpenFlags flags = {}) {
    return OpenDocumentByName(name, flags, target, batch, dir.Path());
  }

  test::TempDir dir;
  test::RecordingTarget target;
  OpenBatch batch;
};

// "a*.txt" exists as a file, so it alone is opened and ab.txt is not picked up by the star. The
// same goes for "[1].c" against 1.c.
TEST_F(OpenByNameTest, ExistingNamesOpenAsTheyAreEvenWithWildcardCharacters) {
  std::string star = dir.Write("a*.txt", "x");
  dir.Write("ab.txt", "x");
  std::string brackets = dir.Write("[1].c", "x");
  dir.Write("1.c", "x");
  EXPECT_EQ(Open("a*.txt"), 1);
  EXPECT_EQ(Open(brackets), 1);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"open " + star, "open " + brackets}));
}

// b.txt is written first, yet a.txt opens first. The pattern skips the dot file, c.log and the
// folder d.txt. The read-only flag shows up as "open_read".
TEST_F(OpenByNameTest, AMissingNameIsAPatternOverFilesInNameOrder) {
  std::string b = dir.Write("b.txt", "x");
  std::string a = dir.Write("a.txt", "x");
  dir.Write(".hidden.txt", "x");
  dir.Write("c.log", "x");
  ASSERT_EQ(::mkdir((dir / "d.txt").c_str(), 0700), 0);
  OpenFlags readOnly;
  readOnly.readOnly = true;
  EXPECT_EQ(Open("*.txt", readOnly), 2);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"open_read " + a, "open_read " + b}));
}

TEST_F(OpenByNameTest, PatternClassesAndQuestionMarks) {
  std::string one = dir.Write("f1.c", "x");
  std::string two = dir.Write("f2.c", "x");
  dir.Write("f3.c", "x");
  dir.Write("f10.c", "x");
  EXPECT_EQ(Open("f[12].c"), 2);
  EXPECT_EQ(Open("f?0.c"), 1);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"open " + one, "open " + two, "open " + (dir / "f10.c")}));
}

// The question box carries the full path. Answering Yes creates the file empty and then opens it.
TEST_F(OpenByNameTest, MissingNameAsksAndCreatesOnYes) {
  std::string name = dir / "new file.txt";
  hp.boxes.Expect(ExpectedBox{ids::kCreateMissingFileQuestion, Answer::Yes, false, Buttons::YesNoCancel,
                              Icon::Question, name});
  EXPECT_EQ(Open("new file.txt"), 1);
  EXPECT_EQ(test::ReadBytes(name), "");
  EXPECT_EQ(target.calls, std::vector<std::string>{"open " + name});
  // A single name gets no hint about Shift.
  EXPECT_EQ(hp.boxes.Shown().back().text.find(LoadString(ids::kShiftRepeatsAnswerHint)), std::string::npos);
}

// A pattern with no matches leads to the same create question as a missing name. Comparing with
// "<missing>" confirms that No left no file behind.
TEST_F(OpenByNameTest, NoCreatesNothingAndAPatternWithoutMatchesAsksToo) {
  hp.boxes.Expect(ids::kCreateMissingFileQuestion, Answer::No);
  hp.boxes.Expect(ids::kCreateMissingFileQuestion, Answer::No);
  EXPECT_EQ(Open("gone.txt"), 0);
  EXPECT_EQ(Open("*.none"), 0);
  EXPECT_TRUE(target.calls.empty());
  EXPECT_EQ(test::ReadBytes(dir / "gone.txt"), "<missing>");
}

TEST_F(OpenByNameTest, SilentCreationAsksNothing) {
  OpenFlags silent;
  silent.silentCreate = true;
  EXPECT_EQ(Open("quiet.txt", silent), 1);
  EXPECT_EQ(test::ReadBytes(dir / "quiet.txt"), "");
}

// With exactName set, "a*.txt" is created literally even though ab.txt would match it as a
// pattern.
TEST_F(OpenByNameTest, AnExactNameIsCreatedAsItIsNotExpanded) {
  dir.Write("ab.txt", "x");
  OpenFlags exact;
  exact.silentCreate = true;
  exact.exactName = true;
  EXPECT_EQ(Open("a*.txt", exact), 1);
  EXPECT_EQ(target.calls, std::vector<std::string>{"open " + (dir / "a*.txt")});
  EXPECT_EQ(test::ReadBytes(dir / "a*.txt"), "");
}

// The third field of the expected box is true, so the Shift-held No is remembered for the rest of
// the three-name batch and m2 is never asked. In the second batch, Cancel ends it: even the
// existing there.txt is then not opened.
TEST_F(OpenByNameTest, ShiftAnswerCoversTheRestOfTheBatchAndCancelEndsIt) {
  batch.names = 3;
  hp.boxes.Expect(ExpectedBox{ids::kCreateMissingFileQuestion, Answer::No, true, {}, {},
                              std::string(LoadString(ids::kShiftRepeatsAnswerHint))});
  EXPECT_EQ(Open("m1"), 0);
  EXPECT_EQ(Open("m2"), 0);  // answered by the remembered No
  OpenBatch second;
  second.names = 2;
  hp.boxes.Expect(ids::kCreateMissingFileQuestion, Answer::Cancel);
  std::string existing = dir.Write("there.txt", "x");
  EXPECT_EQ(OpenDocumentByName("m3", {}, target, second, dir.Path()), 0);
  EXPECT_EQ(OpenDocumentByName(existing, {}, target, second, dir.Path()), 0);
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(OpenByNameTest, CreationNeverTruncatesAndReportsItsFailure) {
  std::string missingFolder = dir / "no/such/folder/x.txt";
  hp.boxes.Expect(ids::kCreateMissingFileQuestion, Answer::Yes);
  // The failure box uses the Stop icon and names the path that could not be created; nothing
  // reaches the target.
  hp.boxes.Expect(ExpectedBox{ids::kFileOperationFailed, Answer::Ok, false, {}, Icon::Stop, missingFolder});
  EXPECT_EQ(Open(missingFolder), 0);
  // A dangling link is no file, but creating through it would write elsewhere.
  std::string link = dir / "dangling";
  ASSERT_EQ(::symlink((dir / "target").c_str(), link.c_str()), 0);
  hp.boxes.Expect(ids::kCreateMissingFileQuestion, Answer::Yes);
  hp.boxes.Expect(ids::kFileOperationFailed, Answer::Ok);
  EXPECT_EQ(Open(link), 0);
  EXPECT_EQ(test::ReadBytes(dir / "target"), "<missing>");
  EXPECT_TRUE(target.calls.empty());
}

// Names such as "ftp(1):/a" and "me@host:/b" go to the target as they are. A Shift-held No after
// the first failure skips the rest of the batch's remote names.
TEST_F(OpenByNameTest, RemoteNamesGoToTheTargetAndAFailureAsksWhetherToGoOn) {
  batch.names = 3;
  target.failOpen = true;
  hp.boxes.Expect(ids::kRemoteTransferFailedQuestion, Answer::No, true);
  EXPECT_EQ(Open("ftp(1):/a"), 0);
  EXPECT_EQ(Open("me@host:/b"), 0);  // No for all: not even tried
  EXPECT_EQ(target.calls, std::vector<std::string>{"open ftp(1):/a"});
}

// A name that starts with "/" is always a local path, even when it contains "@host:".
TEST_F(OpenByNameTest, NameStartingWithSlashIsLocalWhateverItHolds) {
  std::string odd = dir / "me@host:x";
  test::WriteBytes(odd, "");
  EXPECT_EQ(Open(odd), 1);
  EXPECT_EQ(target.calls, std::vector<std::string>{"open " + odd});
}

}  // namespace
}  // namespace kastrell
