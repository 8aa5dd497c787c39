#include "app/Workbench.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

class WorkbenchTest : public test::PlatformTest {
 protected:
  WorkbenchTest() {
    bench.AddObserver(&first);
    bench.AddObserver(&second);
  }
  static std::string NameOf(const DocumentSession* s) {
    if (!s) return "none";
    const std::string& path = s->Doc().PathName();
    return path.substr(path.find_last_of('/') + 1);
  }
  // Hears of every change and writes it into the shared log with its tag.
  struct Recorder : WorkbenchObserver {
    Recorder(std::vector<std::string>& log, std::string tag) : log(log), tag(std::move(tag)) {}
    void DocumentAdded(const std::shared_ptr<DocumentSession>& s) override { log.push_back(tag + " added " + NameOf(s.get())); }
    void ActiveChanged(DocumentSession* s) override { log.push_back(tag + " active " + NameOf(s)); }
    void DocumentRemoved(DocumentSession& s) override { log.push_back(tag + " removed " + NameOf(&s)); }
    std::vector<std::string>& log;
    std::string tag;
  };
  static void Type(DocumentSession& s) { s.Doc().Edits().InsertText({0, 0}, u"z", kUndoUser); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& s : bench.Sessions()) out.push_back(NameOf(s.get()));
    return out;
  }

  test::TempDir dir;
  Workbench bench{[] {
    DocumentEnvironment env;
    env.save.settings.backup = false;
    return env;
  }};
  std::vector<std::string> log;
  Recorder first{log, "1"}, second{log, "2"};
};

// A file open under one spelling of its path is found under every other:
// the same document, activated, never a second one on the same file.
TEST_F(WorkbenchTest, AFileIsOneDocumentWhateverTheSpellingOfItsPath) {
  const std::string a = dir.Write("a.txt", "alpha\n");
  dir.Write("b.txt", "beta\n");
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(a.c_str(), dir.File("link.txt").c_str()), 0);
  ASSERT_EQ(::link(a.c_str(), dir.File("hard.txt").c_str()), 0);

  DocumentSession* doc = bench.Open(a);
  ASSERT_TRUE(doc);
  ASSERT_TRUE(bench.Open(dir.File("b.txt")));
  for (const std::string& spelling :
       {a, dir.File("./a.txt"), dir.File("sub/../a.txt"), dir.File("link.txt"), dir.File("hard.txt")}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(bench.FindOpen(spelling), doc);
    EXPECT_EQ(bench.Open(spelling), doc);
    EXPECT_EQ(bench.ActiveSession(), doc);
  }
  EXPECT_EQ(bench.Count(), 2u);
  EXPECT_EQ(bench.FindOpen(dir.File("c.txt")), nullptr);
  // Saved under a new name, the document is that file's, under all its names,
  // and no longer the old file's.
  DocumentEnvironment env = bench.Environment();
  ASSERT_TRUE(doc->Doc().DoSave(dir.File("renamed.txt"), true, env));
  ASSERT_EQ(::symlink(dir.File("renamed.txt").c_str(), dir.File("to-renamed.txt").c_str()), 0);
  EXPECT_EQ(bench.FindOpen(dir.File("to-renamed.txt")), doc);
  EXPECT_EQ(bench.FindOpen(dir.File("link.txt")), nullptr);
  // A document with no file yet is found by the name it was given, not by
  // another document's file.
  EXPECT_EQ(bench.FindOpen(dir.File("sub")), nullptr);
}

TEST_F(WorkbenchTest, ObserversAreToldInOrderAndTheActiveDocumentFollowsHistory) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) ASSERT_TRUE(bench.Open(dir.Write(name, "x\n")));
  DocumentSession& a = *bench.Sessions()[0];
  bench.Activate(a);
  bench.Activate(a);  // no change, nobody told
  ASSERT_TRUE(bench.Close(a));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "c.txt"}));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "1 added a.txt", "2 added a.txt", "1 active a.txt", "2 active a.txt",  //
                     "1 added b.txt", "2 added b.txt", "1 active b.txt", "2 active b.txt",  //
                     "1 added c.txt", "2 added c.txt", "1 active c.txt", "2 active c.txt",  //
                     "1 active a.txt", "2 active a.txt",                                    //
                     "1 removed a.txt", "2 removed a.txt",
                     // The document active before the closed one comes back.
                     "1 active c.txt", "2 active c.txt"}));
  log.clear();
  // A file that cannot be opened adds nothing.
  hp.boxes.Expect(ids::kFileOperationFailed, Answer::Ok);
  EXPECT_EQ(bench.Open(dir.File("sub/missing/none.txt")), nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(bench.Count(), 2u);
}

TEST_F(WorkbenchTest, CloseAllAsksAsOneBatchAndStopsAtCancel) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) ASSERT_TRUE(bench.Open(dir.Write(name, "x\n")));
  for (const auto& s : bench.Sessions()) Type(*s);
  // Cancel on the second question: the first is closed, the rest stay.
  hp.boxes.Expect(ids::kSaveChangesQuestion, Answer::No);
  hp.boxes.Expect(ids::kSaveChangesQuestion, Answer::Cancel);
  EXPECT_FALSE(bench.CloseAll());
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "c.txt"}));
  // No with Shift answers for the rest of the batch; nothing is saved.
  hp.boxes.Expect(ids::kSaveChangesQuestion, Answer::No, /*shift=*/true);
  EXPECT_TRUE(bench.CloseAll());
  EXPECT_EQ(bench.Count(), 0u);
  EXPECT_EQ(bench.ActiveSession(), nullptr);
  EXPECT_EQ(log.back(), "2 active none");
  EXPECT_EQ(test::ReadBytes(dir.File("b.txt")), "x\n");
}

// Every registered hook hears a call, in order; a question is answered by
// the first that knows.
TEST_F(WorkbenchTest, DocumentHooksGoToEveryListener) {
  struct Hooks : DocumentHooks {
    Hooks(std::vector<std::string>& log, std::string tag, bool knows) : log(log), tag(std::move(tag)), knows(knows) {}
    void UpdateTab(CMyEditDoc&) override { log.push_back(tag + " tab"); }
    std::optional<RememberedState> FindRememberedState(const std::string& path) override {
      log.push_back(tag + " asked");
      if (!knows) return std::nullopt;
      RememberedState r;
      r.path = path;
      return r;
    }
    std::vector<std::string>& log;
    std::string tag;
    bool knows;
  } h1(log, "a", false), h2(log, "b", true), h3(log, "c", true);
  bench.AddHooks(&h1);
  bench.AddHooks(&h2);
  bench.AddHooks(&h3);
  CMyEditDoc doc;
  bench.UpdateTab(doc);
  EXPECT_TRUE(bench.FindRememberedState("/x"));
  EXPECT_EQ(log, (std::vector<std::string>{"a tab", "b tab", "c tab", "a asked", "b asked"}));
  bench.RemoveHooks(&h2);
  log.clear();
  bench.UpdateTab(doc);
  EXPECT_EQ(log, (std::vector<std::string>{"a tab", "c tab"}));
}

TEST_F(WorkbenchTest, NewDocumentsAreNumberedAndJoinTheList) {
  DocumentSession* one = bench.New();
  DocumentSession* two = bench.New();
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->Doc().Title(), std::string(LoadString(ids::kUntitled)) + "1");
  EXPECT_EQ(two->Doc().Title(), std::string(LoadString(ids::kUntitled)) + "2");
  EXPECT_EQ(bench.Documents(), (std::vector<CMyEditDoc*>{&one->Doc(), &two->Doc()}));
  EXPECT_EQ(bench.Active(), &two->Doc());
  // Untitled documents have no file to be found by.
  EXPECT_EQ(bench.FindOpen(""), nullptr);
}

}  // namespace
}  // namespace kastrell
