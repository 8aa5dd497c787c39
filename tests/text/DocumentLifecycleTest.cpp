// The document lifecycle on real files: open, path rules, the outside-change
// check with scripted answers (Shift batch answers included), reload, the
// close question, read-only state, the advisory lock and file-type balance.
#include <gtest/gtest.h>
#include <sys/file.h>

#include "platform/Strings.h"
#include "platform/Utf.h"
#include "platform/posix/IcuCodePages.h"
#include "support/PlatformTest.h"
#include "text/DocumentCommands.h"
#include "text/DocumentTestSupport.h"
#include "text/OutsideChangeCheck.h"

namespace kastrell {
namespace {

using test::TempDir;

// Each test runs with the temporary folder as the current directory, so relative names resolve
// into it. Backups are off, the save dialog returns a set path, and the hooks and file types count
// what the documents do.
class DocumentLifecycleTest : public test::PlatformTest {
 protected:
  DocumentLifecycleTest() {
    hp.platform.codePages = &icu;
    hp.system.SetCurrentDirectory(dir.Path());
    env.hooks = &hooks;
    env.fileTypes = &types;
    env.save.dialog = &dialog;
    env.save.settings.backup = false;
  }
  // Closes every document still open, so locks and file-type references are released before the
  // folder is removed.
  ~DocumentLifecycleTest() override {
    for (auto& d : docs) d->OnCloseDocument(env);
  }

  CMyEditDoc& Open(const std::string& name, const std::string& bytes) {
    std::string p = dir.Write(name, bytes);
    docs.push_back(std::make_unique<CMyEditDoc>());
    EXPECT_TRUE(docs.back()->OnOpenDocument(p, env)) << name;
    return *docs.back();
  }
  static std::string Text(const CMyEditDoc& d) {
    // Joins the whole text with LF breaks and wraps joined, whatever the document's own line
    // style, so expectations are written with "\n".
    return Utf16ToUtf8(d.Buffer().GetTextString({0, 0}, d.Buffer().EndPos(), LineStyle::Unix, WrapPoints::Joined));
  }
  // Inserted as a user edit, which the tests rely on to mark the document modified and to let Undo
  // take it back.
  static void Type(CMyEditDoc& d, std::u16string_view s) { d.Edits().InsertText({0, 0}, s, kUndoUser); }
  // a.txt, b.txt and c.txt holding "a", "b", "c", each edited to "1a" ... "3c".
  void OpenThreeModified() {
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      CMyEditDoc& d = Open(std::string(names[i]) + ".txt", std::string(names[i]) + "\n");
      // u'1' + i gives 1, 2 and 3, so the texts become 1a, 2b and 3c.
      Type(d, std::u16string(1, char16_t(u'1' + i)));
    }
  }
  // Replaces the file's bytes behind the document's back with the same
  // modification time as before: only size or inode can tell.
  static void RewriteKeepingTime(const std::string& p, const std::string& bytes, bool byRename) {
    struct timespec before = test::MtimeOf(p);
    // Writing a new file and renaming it over the old one gives the path a new inode. Writing in
    // place keeps the inode.
    if (byRename) {
      test::WriteBytes(p + ".new", bytes);
      ::rename((p + ".new").c_str(), p.c_str());
    } else {
      test::WriteBytes(p, bytes);
    }
    test::SetMtime(p, before.tv_sec, before.tv_nsec);
  }
  void Check() {
    test::ListOfDocuments list;
    for (auto& d : docs) list.docs.push_back(d.get());
    // One run over all open documents, as when the program is activated.
    RunOutsideChangeCheck(list, env);
  }

  IcuCodePages icu{1252};
  TempDir dir;
  test::RecordingHooks hooks;
  test::CountingFileTypes types;
  test::SamePathDialog dialog;
  DocumentEnvironment env;
  std::vector<std::unique_ptr<CMyEditDoc>> docs;
};

TEST_F(DocumentLifecycleTest, PathRulesAreLexicalAndKeepDotDot) {
  struct Case {
    const char* given;
    std::string expected;
  } cases[] = {
      {"a.txt", dir.Path() + "/a.txt"},
      {"./sub/./a.txt", dir.Path() + "/sub/a.txt"},
      {"../x/a.txt", dir.Path() + "/../x/a.txt"},
      {"/srv//data/./a.txt", "/srv/data/a.txt"},
      {"ftp(2):/home/a.txt", "ftp(2):/home/a.txt"},
      {"me@host:/etc/motd", "me@host:/etc/motd"},
  };
  // Relative names are joined to the current folder, and "." and doubled slashes fold away, but
  // ".." stays as written. Names with a host or protocol part are left as given.
  for (const Case& c : cases) {
    CMyEditDoc d;
    d.SetPathName(c.given);
    EXPECT_EQ(d.PathName(), c.expected) << c.given;
    EXPECT_EQ(d.Title(), c.expected) << c.given;
  }
  CMyEditDoc d;
  d.SetPathName("/x/Read Me.TXT");
  d.SetPathName("");  // ignored
  // The tab shows the file name alone, and the title keeps the full path.
  EXPECT_EQ(d.TabText(), "Read Me.TXT");
  EXPECT_EQ(d.Title(), "/x/Read Me.TXT");
  d.SetModified(true);
  d.SetPathName("/x/b.txt");
  // A modified document's title gains " *", while DisplayName stays plain.
  EXPECT_EQ(d.Title(), "/x/b.txt *");
  EXPECT_EQ(d.DisplayName(), "/x/b.txt");
  d.SetModified(false);
  EXPECT_EQ(d.Title(), "/x/b.txt");
  CMyEditDoc untitled;
  EXPECT_EQ(untitled.DisplayName(), std::string(LoadString(ids::kUntitled)));
}

TEST_F(DocumentLifecycleTest, OpenRunsToolsRecordsRecentAppliesTypeAndRestoresMarks) {
  // A restore entry for m.c, remembered with marked lines and the encoding 65001, which the open
  // applies because restore is on.
  hooks.stored = RememberedState{dir.File("m.c"), {1, 2}, {2, 3, 99, 0}, 65001};
  env.settings.restore = true;
  test::WriteBytes(dir.File("m.c"), "a\nb\nc\n");
  docs.push_back(std::make_unique<CMyEditDoc>());
  CMyEditDoc& d = *docs.back();
  d.Buffer().SetMark(0, false);
  // A relative name: the document stores the path resolved against the current folder.
  ASSERT_TRUE(d.OnOpenDocument("m.c", env));
  EXPECT_EQ(d.PathName(), dir.File("m.c"));
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"tools0", "tools1"}));
  EXPECT_EQ(hooks.recent, std::vector<std::string>{dir.File("m.c")});
  // The .c name matches file type 2 in the counting types.
  EXPECT_EQ(d.FileType(), 2);
  EXPECT_EQ(d.encoding, 65001) << "the remembered encoding is forced";
  EXPECT_EQ(d.MarkedLines(), (std::vector<std::int32_t>{1, 2})) << "set, not toggled; only existing lines";
  ASSERT_TRUE(hooks.postedCaret);
  EXPECT_EQ(hooks.postedCaret->line, 1);
  EXPECT_TRUE(d.HasFileStamp());
  EXPECT_FALSE(d.IsModified());

  // A failed open leaves the document as it was.
  CMyEditDoc other;
  hp.boxes.Expect(ids::kFileOperationFailed, Answer::Ok);
  // The missing file brings a failure box, and the open returns false without taking the path.
  EXPECT_FALSE(other.OnOpenDocument(dir.File("missing.txt"), env));
  EXPECT_EQ(other.PathName(), "");
}

TEST_F(DocumentLifecycleTest, OutsideChangeDecisionTable) {
  enum Change { None, Touch, SameSecondRewrite, RenameReplace, Remove };
  struct Case {
    const char* name;
    Change change;
    bool modified, reloadSetting;
    std::vector<Answer> answers;
    bool reloaded;
    int flashes;
  } cases[] = {
      {"unchanged: nothing", None, false, false, {}, false, 0},
      {"touch -d: asked, Yes reloads", Touch, false, false, {Answer::Yes}, true, 0},
      {"touch -d: No keeps the text", Touch, false, false, {Answer::No}, false, 0},
      {"rewrite within the same second (size differs)", SameSecondRewrite, false, false, {Answer::Yes}, true, 0},
      {"replaced by rename, same size and time", RenameReplace, false, false, {Answer::Yes}, true, 0},
      {"Reload on, unmodified: silent with a flash", Touch, false, true, {}, true, 1},
      {"Reload on, modified: still asked", Touch, true, true, {Answer::Yes}, true, 0},
      {"removed: asked to save, No", Remove, false, false, {Answer::No}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = dir.Write("t.txt", "old\n");
    test::SetMtime(p, 1600000000, 5);
    docs.clear();
    hooks = {};
    CMyEditDoc& d = Open("t.txt", "old\n");
    // Open wrote the file again and moved its time, so the time is set once more and the stamp
    // retaken. Every case then starts from the same known stamp, with cleared hooks.
    test::SetMtime(p, 1600000000, 5);
    d.StoreFileTime(p, false, env);
    if (c.modified) Type(d, u"x");
    env.settings.reload = c.reloadSetting;
    switch (c.change) {
      case None: break;
      // A different time, with the same size and inode.
      case Touch: test::SetMtime(p, 1000000000); break;
      // The same time and inode, but 9 bytes instead of 4.
      case SameSecondRewrite: RewriteKeepingTime(p, "new text\n", false); break;
      // The same time and size ("new\n" is 4 bytes, like "old\n"), so only the inode differs.
      case RenameReplace: RewriteKeepingTime(p, "new\n", true); break;
      case Remove: ::unlink(p.c_str()); break;
    }
    // Queues one answer per expected question: a removed file is asked whether to save, and any
    // other change whether to reload.
    for (Answer a : c.answers) hp.boxes.Expect(c.change == Remove ? ids::kDeletedOutsideSaveQuestion : ids::kChangedOutsideReloadQuestion, a);
    Check();
    // The hooks count reloads in replaced, so a reload shows as exactly one.
    EXPECT_EQ(hooks.replaced == 1, c.reloaded);
    EXPECT_EQ(int(hooks.flashes.size()), c.flashes);
    if (c.reloaded) {
      EXPECT_FALSE(d.IsModified());
      // A reload takes the file's bytes, which use only LF, so they compare directly with Text.
      EXPECT_EQ(Text(d), test::ReadBytes(p));
    } else {
      EXPECT_EQ(Text(d), c.modified ? "xold\n" : "old\n");
    }
    EXPECT_TRUE(hp.boxes.Failures().empty());
    hp.boxes.Clear();
    docs.front()->OnCloseDocument(env);
    docs.clear();
  }
}

TEST_F(DocumentLifecycleTest, DeclinedQuestionsComeBackAndAMissingFileIsAskedOnce) {
  CMyEditDoc& d = Open("a.txt", "one\n");
  std::string p = d.PathName();
  test::SetMtime(p, 1000000000);
  hp.boxes.Expect(ids::kChangedOutsideReloadQuestion, Answer::No);
  Check();
  Check();  // after No, the same file asks nothing at the next activation
  test::SetMtime(p, 1100000000);
  hp.boxes.Expect(ids::kChangedOutsideReloadQuestion, Answer::No);
  Check();  // it changed again
  RewriteKeepingTime(p, "one!\n", true);
  hp.boxes.Expect(ids::kChangedOutsideReloadQuestion, Answer::No);
  Check();  // a new inode and size with the same time is a change too

  ::unlink(p.c_str());
  hp.boxes.Expect(ids::kDeletedOutsideSaveQuestion, Answer::No);
  Check();
  Check();  // not asked again for the same name
  // The name asked about is remembered, so a missing file is asked about only once per name.
  EXPECT_EQ(d.lastMissingName, p);

  // The file comes back: it is a change, never silently adopted.
  test::WriteBytes(p, "one\n");
  // With reload off, the unmodified document is asked instead of reloaded silently, as in the
  // table's Reload case.
  env.settings.reload = false;
  hp.boxes.Expect(ids::kChangedOutsideReloadQuestion, Answer::Yes);
  Check();
  // Answering Yes reloads the file and forgets the missing name, so a later removal is asked about
  // again.
  EXPECT_TRUE(d.lastMissingName.empty());
  Check();  // reloaded: the stamp is current
  ::unlink(p.c_str());
  hp.boxes.Expect(ids::kDeletedOutsideSaveQuestion, Answer::No);
  Check();
}

TEST_F(DocumentLifecycleTest, OneShiftAnswerAnswersTheRestOfTheCheck) {
  OpenThreeModified();
  CMyEditDoc &a = *docs[0], &b = *docs[1], &c = *docs[2];
  env.settings.reload = true;  // modified documents are asked anyway
  test::WriteBytes(a.PathName(), "A\n");
  test::WriteBytes(b.PathName(), "B longer\n");
  ::unlink(c.PathName().c_str());
  // The first question is answered Yes with Shift, and the box carries the hint that Shift repeats
  // the answer.
  hp.boxes.Expect(ExpectedBox{ids::kChangedOutsideReloadQuestion, Answer::Yes, true, Buttons::YesNo, Icon::Question,
                              std::string(LoadString(ids::kShiftRepeatsAnswerHint))});
  Check();
  EXPECT_EQ(hp.boxes.Shown().size(), 1u) << "the other questions take the Shift answer";
  EXPECT_EQ(Text(a), "A\n");
  EXPECT_EQ(Text(b), "B longer\n");
  // For c the same Yes answers the deleted-file question, so its edited text 3c is written back
  // and it is no longer modified.
  EXPECT_EQ(test::ReadBytes(c.PathName()), "3c\n") << "the deleted file's answer was Yes: saved";
  EXPECT_FALSE(c.IsModified());

  // Without Shift every question is shown.
  test::SetMtime(a.PathName(), 1000000000);
  test::SetMtime(b.PathName(), 1000000000);
  Type(a, u"x");
  Type(b, u"y");
  hp.boxes.Clear();
  // Without Shift, two questions come in order, a then b, each naming its path.
  hp.boxes.Expect(ExpectedBox{ids::kChangedOutsideReloadQuestion, Answer::No, false, {}, {}, a.PathName()});
  hp.boxes.Expect(ExpectedBox{ids::kChangedOutsideReloadQuestion, Answer::No, false, {}, {}, b.PathName()});
  Check();
}

// A file changed outside under unsaved changes: the question says they
// would be lost and Enter keeps them; Yes is one step that Undo takes back.
TEST_F(DocumentLifecycleTest, OutsideReloadOfModifiedDocumentIsOneUndoStep) {
  CMyEditDoc& d = Open("u.txt", "old line\nsecond\n");
  Type(d, u"typed ");
  test::WriteBytes(d.PathName(), "outside\r\nchange\r\n");
  test::SetMtime(d.PathName(), 1000000000);
  // For a modified document the question carries the note that changes would be lost.
  hp.boxes.Expect(ExpectedBox{ids::kChangedOutsideReloadQuestion, Answer::Yes, false, Buttons::YesNo, Icon::Question,
                              std::string(LoadString(ids::kReloadReplacesChangesNote))});
  Check();
  // The default answer, which Enter takes, is No.
  EXPECT_EQ(hp.boxes.Shown().back().defaultAnswer, Answer::No);
  EXPECT_EQ(Text(d), "outside\nchange\n");
  // The CR LF file gives the document PC style, though Text shows LF.
  EXPECT_EQ(d.lineStyle, LineStyle::Pc) << "the file's line style is taken";
  EXPECT_FALSE(d.IsModified());
  Check();  // the stamp is the reloaded file's: nothing more to ask
  ASSERT_TRUE(d.Edits().Undo());
  EXPECT_EQ(Text(d), "typed old line\nsecond\n");
  EXPECT_TRUE(d.IsModified());

  // An unmodified document's question has no note and no default.
  CMyEditDoc& e = Open("v.txt", "v\n");
  test::SetMtime(e.PathName(), 1000000000);
  hp.boxes.Expect(ids::kChangedOutsideReloadQuestion, Answer::No);
  Check();
  EXPECT_EQ(hp.boxes.Shown().back().text.find(LoadString(ids::kReloadReplacesChangesNote)), std::string::npos);
  EXPECT_FALSE(hp.boxes.Shown().back().defaultAnswer);
}

TEST_F(DocumentLifecycleTest, ReloadCommandAsksForModifiedDocumentsAndKeepsMarks) {
  CMyEditDoc& d = Open("r.txt", "l1\nl2\nl3\n");
  d.Buffer().SetMark(1, true);
  d.Buffer().SetMark(3, true);
  test::WriteBytes(d.PathName(), "n1\nn2\n");
  Type(d, u"x");
  // The document is modified, so the command asks first. No leaves both the text and the edit in
  // place.
  hp.boxes.Expect(ids::kReloadDiscardsChangesQuestion, Answer::No);
  EXPECT_FALSE(ReloadCommand(d, env));
  EXPECT_EQ(Text(d), "xl1\nl2\nl3\n");
  hp.boxes.Expect(ids::kReloadDiscardsChangesQuestion, Answer::Yes);
  EXPECT_TRUE(ReloadCommand(d, env));
  EXPECT_EQ(hp.boxes.Shown().back().defaultAnswer, Answer::No);
  EXPECT_EQ(Text(d), "n1\nn2\n");
  EXPECT_EQ(d.MarkedLines(), (std::vector<std::int32_t>{1})) << "line 3 no longer exists";
  EXPECT_FALSE(d.IsModified());
  // The reload of a modified document is one undo step.
  ASSERT_TRUE(d.Edits().Undo());
  EXPECT_EQ(Text(d), "xl1\nl2\nl3\n");
  EXPECT_TRUE(d.IsModified());
  // Redo applies the reload again as one step.
  ASSERT_TRUE(d.Edits().Redo());
  EXPECT_EQ(Text(d), "n1\nn2\n");
  // An unmodified document reloads with a new history.
  ASSERT_FALSE(d.IsModified());
  EXPECT_TRUE(ReloadCommand(d, env));
  EXPECT_FALSE(d.Edits().CanUndo());

  // Unmodified: no question. With another encoding: the chooser decides.
  struct Chooser final : EncodingChooser {
    std::optional<std::int32_t> answer;
    // An empty answer cancels, and a number picks that encoding.
    std::optional<CodePage> ChooseEncoding(CodePage) override {
      return answer ? std::optional<CodePage>(CodePage(*answer)) : std::nullopt;
    }
  } chooser;
  test::WriteBytes(d.PathName(), "caf\xC3\xA9\n");
  EXPECT_FALSE(ReloadWithEncodingCommand(d, env, chooser)) << "cancelled";
  chooser.answer = 0;
  EXPECT_TRUE(ReloadWithEncodingCommand(d, env, chooser));
  EXPECT_EQ(d.encoding, 1252) << "the ANSI entry means the system code page";
  // The UTF-8 bytes of é, read as 1252, become two characters, U+00C3 and U+00A9, which Text
  // writes back as four UTF-8 bytes.
  EXPECT_EQ(Text(d), "caf\xC3\x83\xC2\xA9\n");
  EXPECT_TRUE(ReloadCommand(d, env));
  EXPECT_EQ(d.encoding, 1252) << "a plain reload keeps the encoding";
}

TEST_F(DocumentLifecycleTest, CloseQuestionTable) {
  struct Case {
    const char* name;
    bool modified;
    std::optional<Answer> answer;
    bool mayClose;
    std::string file;
  } cases[] = {
      {"unmodified: no question", false, std::nullopt, true, "v\n"},
      {"Cancel keeps it open", true, Answer::Cancel, false, "v\n"},
      {"No closes without saving", true, Answer::No, true, "v\n"},
      {"Yes saves", true, Answer::Yes, true, "zv\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMyEditDoc& d = Open("q.txt", "v\n");
    if (c.modified) Type(d, u"z");
    // The save question offers Yes, No and Cancel and names the path.
    if (c.answer) hp.boxes.Expect(ExpectedBox{ids::kSaveChangesQuestion, *c.answer, false, Buttons::YesNoCancel, std::nullopt,
                                              d.PathName()});
    // SaveModified says whether the document may close, and the file's bytes show whether Yes
    // wrote the typed z.
    EXPECT_EQ(d.SaveModified(env), c.mayClose);
    EXPECT_EQ(test::ReadBytes(d.PathName()), c.file);
    d.OnCloseDocument(env);
    docs.clear();
  }
}

TEST_F(DocumentLifecycleTest, CloseBatchReusesAShiftAnswer) {
  OpenThreeModified();
  CMyEditDoc &a = *docs[0], &b = *docs[1], &c = *docs[2];
  LoadBatch batch;
  env.load.batch = &batch;
  // Answered No with Shift for a. b and c take the same answer from the batch, so none of the
  // three is saved.
  hp.boxes.Expect(ExpectedBox{ids::kSaveChangesQuestion, Answer::No, true, std::nullopt, std::nullopt,
                              std::string(LoadString(ids::kShiftRepeatsAnswerHint))});
  EXPECT_TRUE(a.SaveModified(env));
  EXPECT_TRUE(b.SaveModified(env));
  EXPECT_TRUE(c.SaveModified(env));
  EXPECT_EQ(test::ReadBytes(b.PathName()), "b\n");
  env.load.batch = nullptr;
  hp.boxes.Expect(ids::kSaveChangesQuestion, Answer::Cancel);  // no batch: asked again
  EXPECT_FALSE(a.SaveModified(env));
}

TEST_F(DocumentLifecycleTest, CloseRecordsTheRestoreEntryAndReleasesEverything) {
  env.settings.restore = true;
  env.settings.lockFiles = true;
  CMyEditDoc& d = Open("s.c", "1\n2\n3\n");
  // A marked line and a caret that the restore entry must record, together with the encoding
  // 65001.
  d.Buffer().SetMark(2, true);
  d.encoding = 65001;
  hooks.caret = {2, 1};
  // A temporary copy that closing must delete.
  d.tempCopyPath = dir.Write("s.c.tmp-copy", "x");
  // lockFiles is on, so the open took the lock.
  EXPECT_TRUE(d.HoldsLock());
  d.OnCloseDocument(env);
  EXPECT_FALSE(d.HoldsLock());
  EXPECT_EQ(test::ReadBytes(dir.File("s.c.tmp-copy")), "<missing>");
  ASSERT_EQ(hooks.remembered.size(), 1u);
  EXPECT_EQ(hooks.remembered[0].path, dir.File("s.c"));
  EXPECT_EQ(hooks.remembered[0].markedLines, std::vector<std::int32_t>{3});
  EXPECT_EQ(hooks.remembered[0].encoding, 65001);
  EXPECT_EQ(hooks.remembered[0].caret.line, 2);
  // Every file-type reference taken at open has been released.
  EXPECT_EQ(types.Outstanding(), 0);
  EXPECT_EQ(hooks.events.back(), "closed") << "the main window hears of it last";

  // Modified documents and batches record nothing.
  CMyEditDoc& m = Open("t.c", "x\n");
  Type(m, u"y");
  m.OnCloseDocument(env);
  CMyEditDoc& n = Open("u.c", "x\n");
  env.batchRunning = true;
  n.OnCloseDocument(env);
  EXPECT_EQ(hooks.remembered.size(), 1u);
  docs.clear();
}

TEST_F(DocumentLifecycleTest, FileTypeReferencesStayBalanced) {
  CMyEditDoc& d = Open("x.c", "int x;\n");
  // x.c matched type 2 and holds one reference to it.
  EXPECT_EQ(types.held[2], 1);
  // Choosing type 3 releases 2 and takes 3, and the type then counts as not chosen automatically.
  d.ApplyFileType(3, env, false);  // the user picks another type
  EXPECT_EQ(types.held[2], 0);
  EXPECT_EQ(types.held[3], 1);
  EXPECT_FALSE(d.FileTypeChosenAutomatically());
  d.ApplyFileType(2, env);
  dialog.path = dir.File("x.html");
  EXPECT_TRUE(d.DoSave(std::string(), true, env));  // Save As
  EXPECT_EQ(d.PathName(), dir.File("x.html"));
  // Save As to a new name matches again, and .html gives type 3 here.
  EXPECT_EQ(d.FileType(), 3) << "matched again after Save As";
  EXPECT_EQ(types.Outstanding(), 1);
  EXPECT_TRUE(d.DoFileSave(env));  // same name: no new match
  // Applies so far: 2 at open, 3 by hand, 2 again, 3 after Save As, which makes 4. A save under
  // the same name adds none.
  EXPECT_EQ(types.applies, 4);
  d.OnCloseDocument(env);
  EXPECT_EQ(types.Outstanding(), 0);
  EXPECT_EQ(types.applies, types.releases);
  docs.clear();

  CMyEditDoc fresh;
  EXPECT_TRUE(fresh.OnNewDocument("Noname1", env));
  EXPECT_EQ(fresh.FileType(), 0);
  fresh.OnCloseDocument(env);
  EXPECT_EQ(types.Outstanding(), 0);
}

TEST_F(DocumentLifecycleTest, AdvisoryLockIsHeldAndRetakenAfterSave) {
  env.settings.lockFiles = true;
  CMyEditDoc& d = Open("l.txt", "x\n");
  ASSERT_TRUE(d.HoldsLock());
  auto writerLockFails = [&] {
    // A second descriptor for the same file in this process: flock locks belong to the open file,
    // so this one conflicts with the document's lock.
    int fd = ::open(d.PathName().c_str(), O_RDONLY);
    bool blocked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return blocked;
  };
  EXPECT_TRUE(writerLockFails());
  Type(d, u"y");
  ASSERT_TRUE(d.DoFileSave(env));
  EXPECT_TRUE(d.HoldsLock());
  EXPECT_TRUE(writerLockFails()) << "the lock follows the file a save may have replaced";
  d.UnlockFile();
  // Once unlocked, the exclusive lock can be taken.
  EXPECT_FALSE(writerLockFails());
}

TEST_F(DocumentLifecycleTest, ReadOnlyStateAndPreventEditing) {
  env.settings.preventEditing = true;
  CMyEditDoc& d = Open("ro.txt", "x\n");
  // OnSetReadOnly toggles the state, on here, and with preventEditing set the buffer refuses
  // edits.
  d.OnSetReadOnly(env);
  EXPECT_TRUE(d.readOnly);
  EXPECT_TRUE(d.Buffer().EditingPrevented());
  EXPECT_FALSE(d.SetEncoding(CodePage(65001), env)) << "refused while editing is prevented";
  EXPECT_FALSE(d.SetLineSeparatorStyle(LineStyle::Unix, env));
  test::ListOfDocuments list;
  list.docs = {&d};
  // Turning prevention off for every document frees the buffer but leaves the read-only state.
  ApplyPreventEditingToAll(list, env, false);
  EXPECT_FALSE(d.Buffer().EditingPrevented());
  EXPECT_TRUE(d.readOnly);
  // The second toggle clears read-only.
  d.OnSetReadOnly(env);
  EXPECT_FALSE(d.readOnly);

  // A file the user cannot write: read-only at open and at the next check,
  // no lock, the set-read-only command disabled; it leaves read-only state
  // when it becomes writable.
  ::chmod(dir.Path().c_str(), 0755);
  std::string p = dir.Write("locked.txt", "x\n");
  ::chmod(p.c_str(), 0444);
  // The work runs as an unprivileged user, for whom the 0444 file is not writable. Each return
  // number names the step that went wrong, and -1 means the drop itself failed.
  int result = test::RunUnprivileged([&] {
    DocumentEnvironment e;
    e.settings.lockFiles = true;
    e.settings.preventEditing = true;
    CMyEditDoc doc;
    if (!doc.OnOpenDocument(p, e)) return 1;
    // The document is read-only both in its state and as a file attribute, with no lock taken and
    // the set-read-only command disabled.
    if (!doc.readOnly || !doc.ReadOnlyAttribute() || doc.HoldsLock() || doc.SetReadOnlyEnabled()) return 2;
    if (!doc.Buffer().EditingPrevented()) return 3;
    doc.SetReadOnly(false, e);
    if (!doc.readOnly) return 4;  // ignored while the file is not writable
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(result, 0);
  result = test::RunUnprivileged([&] {
    DocumentEnvironment e;
    CMyEditDoc doc;
    doc.SetPathName(p);
    // Taking the stamp alone already finds that the file is not writable.
    doc.StoreFileTime(p, false, e);
    if (!doc.readOnly) return 1;
    if (::chmod(p.c_str(), 0644) != 0) return 0;  // not the owner: nothing more to see
    // After chmod makes the file writable, the next check reports no change and the document
    // leaves read-only state.
    if (doc.CheckFileChanged(e) != CMyEditDoc::kUnchanged || doc.readOnly) return 2;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(DocumentLifecycleTest, EncodingAndLineStyleCommands) {
  CMyEditDoc& a = Open("a.txt", "x\r\n");
  CMyEditDoc& b = Open("b.txt", "y\n");
  // Setting the encoding the document already has changes nothing and returns false.
  EXPECT_FALSE(a.SetEncoding(CodePage(a.encoding), env)) << "unchanged";
  const std::int32_t before = a.encoding;
  EXPECT_TRUE(a.SetEncoding(CodePage(1200), env));
  EXPECT_EQ(a.encodingBeforeChange, before);
  EXPECT_TRUE(a.IsModified());
  EXPECT_EQ(test::ReadBytes(a.PathName()), "x\r\n") << "nothing is converted until saved";

  // b alone has UNIX style. a (CR LF) and b differ, so there is no common preset.
  EXPECT_EQ(PresetLineStyle({&b}), std::optional<LineStyle>(LineStyle::Unix));
  EXPECT_EQ(PresetLineStyle({&a, &b}), std::nullopt);
  // a is now 1200 and b 1252, and the preset number is 0.
  EXPECT_EQ(PresetEncoding({&a, &b}).number, 0);
  // Without a style nothing changes. Mac changes both documents, and b keeps 1252.
  EXPECT_EQ(SetLineStyleOfDocuments({&a, &b}, std::nullopt, env), 0);
  EXPECT_EQ(SetLineStyleOfDocuments({&a, &b}, LineStyle::Mac, env), 2);
  EXPECT_EQ(b.lineStyle, LineStyle::Mac);
  EXPECT_EQ(b.encoding, 1252);
  EXPECT_EQ(SetEncodingOfDocuments({&a, &b}, CodePage(0), env), 1) << "b has the encoding already";
  EXPECT_EQ(a.encoding, 1252) << "the ANSI entry means the system code page";

  a.remote = true;
  // With remote set and the last argument true, the change is refused with the ASCII-transfer
  // message.
  hp.boxes.Expect(ids::kAsciiTransferKeepsLineStyle, Answer::Ok);
  EXPECT_FALSE(a.SetLineSeparatorStyle(LineStyle::Pc, env, true));
  a.remote = false;
}

}  // namespace
}  // namespace kastrell
