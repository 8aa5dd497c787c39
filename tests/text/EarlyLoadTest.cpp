// The load started before the window: the open takes its text only when a
// load of its own would give the same, and loads the file itself otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/CMyEditDoc.h"
#include "text/EarlyLoad.h"
#include "text/FileLoader.h"

namespace kastrell {
namespace {

// Copies every line of the document's buffer into a vector, so two documents' texts can be
// compared with one EXPECT_EQ.
std::vector<std::u16string> LinesOf(const CMyEditDoc& doc) {
  std::vector<std::u16string> out;
  for (std::int32_t i = 0; i < doc.Buffer().LineCount(); ++i) out.emplace_back(doc.Buffer().LineView(i));
  return out;
}

class EarlyLoadTest : public test::PlatformTest {
 protected:
  // Drops any early load still pending before the platform is torn down, so a load started by one
  // test can never be taken by the next.
  void TearDown() override {
    DropEarlyLoad();
    test::PlatformTest::TearDown();
  }
  // Reads the file's current info through the platform file system. The test expects Stat to
  // return false here. The info is what TakeEarlyLoad receives as the file's state at the time of
  // the open.
  FileInfo Stat(const std::string& path) {
    FileInfo info;
    EXPECT_FALSE(CurrentPlatform().files->Stat(path, info));
    return info;
  }
  // The settings every test starts from. The cases below change one field of them at a time, so
  // each refusal is tied to one difference.
  LoadEnvironment Env() {
    LoadEnvironment env;
    env.settings.encoding = 65001;
    env.activeDocument = false;
    return env;
  }
  test::TempDir dir;
};

TEST_F(EarlyLoadTest, TheOpenTakesTheSameTextAndPropertiesAsItsOwnLoadWouldGive) {
  // A UTF-8 signature, a two-byte character and CR LF breaks give the load an encoding, a line
  // style and a signature to detect. The reference document `own` is loaded directly first, so the
  // early load is compared with a real result.
  const std::string path = dir.Write("big.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\r\nline two\r\n.LOG\r\n");
  const LoadEnvironment env = Env();
  CMyEditDoc own;
  ASSERT_TRUE(LoadFile(own, path, "", env));

  StartEarlyLoad({path, env.settings, env.encoding});
  CMyEditDoc doc;
  doc.SetModified(true);
  ASSERT_TRUE(TakeEarlyLoad(doc, path, Stat(path), env));
  EXPECT_EQ(LinesOf(doc), LinesOf(own));
  EXPECT_EQ(doc.encoding, own.encoding);
  EXPECT_EQ(doc.lineStyle, own.lineStyle);
  EXPECT_TRUE(doc.utf8Signature);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(TakeEarlyLoad(doc, path, Stat(path), env)) << "taken once";
}

TEST_F(EarlyLoadTest, AnythingThatDiffersLeavesTheLoadToTheOpen) {
  struct Case {
    const char* name;
    void (*change)(LoadEnvironment& env, std::string& path, const test::TempDir& dir);
  };
  const Case cases[] = {
      {"the file changed", [](LoadEnvironment&, std::string& path, const test::TempDir&) {
         test::WriteBytes(path, "new text\n");
       }},
      {"another file", [](LoadEnvironment&, std::string& path, const test::TempDir& dir) { path = dir / "other.txt"; }},
      {"another line style setting", [](LoadEnvironment& env, std::string&, const test::TempDir&) {
         env.settings.pcFormat = LineStyle::Pc;
       }},
      {"another default encoding", [](LoadEnvironment& env, std::string&, const test::TempDir&) {
         env.settings.encoding = 1252;
       }},
      {"an encoding override", [](LoadEnvironment& env, std::string&, const test::TempDir&) {
         env.encoding = CodePage(1252);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten on each pass because the first case overwrites a.txt and the second case moves the
    // path to other.txt.
    std::string path = dir.Write("a.txt", "first\nsecond\n");
    dir.Write("other.txt", "other\n");
    LoadEnvironment env = Env();
    StartEarlyLoad({path, env.settings, env.encoding});
    // Lets the early load finish before the case makes its change, so every refusal comes from the
    // difference seen when the text is taken.
    testing_hooks::FinishEarlyLoad();
    c.change(env, path, dir);
    CMyEditDoc doc;
    EXPECT_FALSE(TakeEarlyLoad(doc, path, Stat(path), env));
    // Dropped at the end of each pass because the refused load is still pending. Without this, the
    // next StartEarlyLoad would meet the old one.
    DropEarlyLoad();
  }
}

TEST_F(EarlyLoadTest, AFileThatNeedsAQuestionIsLeftToTheOpenWhichAsks) {
  // Mixed line breaks with the check on: the load asks whether to repair them.
  const std::string path = dir.Write("mixed.txt", "a\r\nb\nc\rd\r\n");
  LoadEnvironment env = Env();
  env.settings.checkInvalidCrLf = true;
  StartEarlyLoad({path, env.settings, env.encoding});
  CMyEditDoc doc;
  // The load is refused, and the document keeps the single line it started with: nothing of the
  // file was put into it.
  EXPECT_FALSE(TakeEarlyLoad(doc, path, Stat(path), env));
  EXPECT_EQ(doc.Buffer().LineCount(), 1);
}

}  // namespace
}  // namespace kastrell
