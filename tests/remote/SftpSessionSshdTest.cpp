// FtpSession's SFTP branch and the remote documents against OpenSSH's sshd
// on loopback (started by sftp_session_sshd_test.sh, re-keying every MiB):
// the login prompts and the host key question, transfers of several sizes
// both ways, listings with a link to a folder, the small operations (replace
// by rename, chmod 4755, a refused mode), failures with the status name; a
// remote document opened, edited and saved through the seams, its local
// copies, the modified-on-server question and a failed upload's kept copy.
// Skipped unless the script set SFTP_TEST_PORT.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/UserValues.h"
#include "platform/PlatformInteraction.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "platform/posix/IcuCodePages.h"
#include "platform/posix/PosixSockets.h"
#include "remote/FtpSession.h"
#include "remote/RemoteDocuments.h"
#include "remote/SshHostKeys.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"

namespace kastrell {
namespace {

namespace fs = std::filesystem;

struct Server {
  int port = 0;
  std::string user, password, home;
};

// All four variables are needed, and any missing one skips the tests. The home folder is made
// canonical so it matches the paths the server reports.
std::optional<Server> ServerFromEnvironment() {
  const char* port = std::getenv("SFTP_TEST_PORT");
  const char* user = std::getenv("SFTP_TEST_USER");
  const char* password = std::getenv("KASTRELL_PASSWORD");
  const char* home = std::getenv("SFTP_TEST_HOME");
  if (!port || !user || !password || !home) return std::nullopt;
  return Server{std::atoi(port), user, password, fs::canonical(home).string()};
}

// Answers the password prompt with a fixed text and counts the prompts.
struct CountingPrompts final : FtpPrompts {
  std::u16string password;
  bool remember = true;
  int asked = 0;
  // The user-name prompt is declined.
  std::optional<std::u16string> AskUserName() override { return std::nullopt; }
  // The flag is ignored; each call counts and returns the stored text with remember.
  std::optional<PasswordAnswer> AskPassword(bool) override {
    ++asked;
    return PasswordAnswer{password, remember};
  }
  // A stall is answered with Cancel, so a hung server ends the call instead of waiting again.
  WaitAnswer NotResponding(int) override { return WaitAnswer::Cancel; }
};

// Repeatable from its seed, so a failing size can be run again.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen());
  return s;
}

class SftpSessionSshdTest : public test::PlatformTest {
 protected:
  // The skip comes first; the waits get 20 s, and the timeout warning is off so no extra box
  // appears.
  void SetUp() override {
    std::optional<Server> s = ServerFromEnvironment();
    if (!s) GTEST_SKIP() << "needs the sshd of sftp_session_sshd_test.sh";
    server = *s;
    hp.platform.codePages = &icu;
    account.host = u"127.0.0.1";
    account.port = server.port;
    account.login = Utf8ToUtf16(server.user);
    account.sftp = true;
    account.utf8 = true;
    prompts.password = Utf8ToUtf16(server.password);
    options.waitMs = 20000;
    options.timeoutWarning = false;
  }
  // A session whose first connection trusts the new host key.
  std::unique_ptr<FtpSession> Connected() {
    // Known hosts and interaction are set before Connect, which uses both.
    auto session = std::make_unique<FtpSession>(sockets, account, options);
    session->UseKnownHosts(knownHosts);
    session->UseInteraction(UserInteraction(), prompts);
    // The host-key question is queued only when no key for this host and port is stored yet, so a
    // later Connect in the same test expects no box.
    if (!knownHosts.Find(HostKeyName(u"127.0.0.1", server.port))) hp.boxes.Expect(ids::kSshNewHostQuestion, Answer::Yes);
    EXPECT_TRUE(session->Connect()) << session->ErrorText(ids::kFtpConnectFailed);
    return session;
  }
  // Paths on the server are the canonical home joined with a name.
  std::string Home(const std::string& name) const { return server.home + "/" + name; }
  void Own(const std::string& path) const {
    // Files the test makes directly belong to the test user, as if uploaded.
    const std::string command = "chown -h " + server.user + " '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  Server server;
  // Handed to the platform as its code pages in SetUp.
  IcuCodePages icu{1252};
  PosixSocketService sockets;
  test::TempDir dir;
  // The values file lives in this test's temporary folder, so known hosts start empty in each
  // test.
  UserValues values{dir.Path() + "/registry_u.ini"};
  SshKnownHosts knownHosts{values};
  FtpAccount account;
  FtpOptions options;
  CountingPrompts prompts;
};

// With no stored password the prompt is the only source. The answer is remembered, so reconnecting
// after Disconnect asks nothing.
TEST_F(SftpSessionSshdTest, ConnectAsksThePasswordOnceAndStartsInTheLoginFolder) {
  account.password.clear();
  auto session = Connected();
  EXPECT_EQ(prompts.asked, 1);
  EXPECT_EQ(Utf16ToUtf8(session->CurrentDirectory()), server.home);
  EXPECT_TRUE(session->IsAlive());
  session->Disconnect();
  EXPECT_FALSE(session->IsAlive());
  // Remembered for this run, and the stored host key asks nothing.
  ASSERT_TRUE(session->Connect()) << session->ErrorText(ids::kFtpConnectFailed);
  EXPECT_EQ(prompts.asked, 1);
  session->Disconnect();
}

// Only one host-key answer is queued for two Connect calls; the password is asked once per
// attempt, hence 2.
TEST_F(SftpSessionSshdTest, AWrongPasswordFailsAndIsAskedAgain) {
  prompts.password = u"not the password";
  auto session = std::make_unique<FtpSession>(sockets, account, options);
  session->UseKnownHosts(knownHosts);
  session->UseInteraction(UserInteraction(), prompts);
  hp.boxes.Expect(ids::kSshNewHostQuestion, Answer::Yes);
  EXPECT_FALSE(session->Connect());
  EXPECT_NE(session->ErrorText(ids::kFtpConnectFailed).find(LoadString(ids::kSshAuthFailed)), std::string::npos);
  prompts.password = Utf8ToUtf16(server.password);
  EXPECT_TRUE(session->Connect()) << session->ErrorText(ids::kFtpConnectFailed);
  EXPECT_EQ(prompts.asked, 2);
}

// After No the session is not alive and no key is stored.
TEST_F(SftpSessionSshdTest, RefusingANewHostKeyConnectsNothing) {
  FtpSession session(sockets, account, options);
  session.UseKnownHosts(knownHosts);
  session.UseInteraction(UserInteraction(), prompts);
  hp.boxes.Expect(ids::kSshNewHostQuestion, Answer::No);
  EXPECT_FALSE(session.Connect());
  EXPECT_FALSE(session.IsAlive());
  EXPECT_FALSE(knownHosts.Find(HostKeyName(u"127.0.0.1", server.port)));
}

// progress is reset for each size, so it must equal that size in each direction. The "~/" form is
// resolved against the login folder. announced and known report the size learned before the
// transfer.
TEST_F(SftpSessionSshdTest, TransfersComeBackByteForByte) {
  auto session = Connected();
  std::int64_t progress = 0;
  session->SetProgressCallback([&](int, std::int64_t n) { progress += n; });
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(32768), std::size_t(3000001)}) {
    SCOPED_TRACE(size);
    const std::string bytes = RandomBytes(size, unsigned(size));
    const std::string up = dir.Path() + "/up.bin", down = dir.Path() + "/down.bin";
    test::WriteBytes(up, bytes);
    const std::u16string name = u"f" + Utf8ToUtf16(std::to_string(size)) + u".bin";
    progress = 0;
    ASSERT_TRUE(session->Upload(up, name, true)) << session->ErrorText(ids::kFtpTransferFailed);
    EXPECT_EQ(progress, std::int64_t(size));
    EXPECT_EQ(test::ReadBytes(Home(Utf16ToUtf8(name))), bytes);
    std::int64_t announced = -1;
    bool known = false;
    progress = 0;
    ASSERT_TRUE(session->Download(u"~/" + name, down, true, &announced, &known));
    EXPECT_EQ(test::ReadBytes(down), bytes);
    EXPECT_EQ(progress, std::int64_t(size));
    EXPECT_TRUE(known);
    EXPECT_EQ(announced, std::int64_t(size));
    ListingDate date;
    std::int64_t listed = -1;
    ASSERT_TRUE(session->RemoteTimeAndSize(name, date, listed));
    EXPECT_EQ(listed, std::int64_t(size));
  }
  // A document's download stops at its limit instead of filling the disk.
  session->SetDownloadLimit(100000);
  // 3000001 bytes exceed the 100000-byte limit, so the download fails with kFileTooLarge.
  EXPECT_FALSE(session->Download(u"f3000001.bin", dir.Path() + "/limited.bin", true));
  EXPECT_EQ(session->LastError(), int(ids::kFileTooLarge));
  EXPECT_TRUE(session->IsAlive()) << "the connection stays usable";
}

// The links use relative targets, so they resolve inside the folder on the server.
TEST_F(SftpSessionSshdTest, ListingsMarkLinksToFoldersAndSortByName) {
  fs::create_directory(Home("sub"));
  fs::create_directory(Home("sub/Folder"));
  test::WriteBytes(Home("sub/b.txt"), "bb");
  test::WriteBytes(Home("sub/a.txt"), "a");
  fs::create_directory_symlink("Folder", Home("sub/link"));
  fs::create_symlink("a.txt", Home("sub/file-link"));
  for (const char* p : {"sub", "sub/Folder", "sub/b.txt", "sub/a.txt", "sub/link", "sub/file-link"}) Own(Home(p));
  auto session = Connected();
  std::vector<RemoteDirEntry> entries;
  ASSERT_TRUE(session->List(u"sub", false, entries)) << session->ErrorText(ids::kFtpListingFailed);
  std::vector<std::string> names;
  for (const RemoteDirEntry& e : entries) names.push_back(Utf16ToUtf8(e.name));
  // Sorted by name only: the link to a folder comes last even though it lists as a folder.
  EXPECT_EQ(names, (std::vector<std::string>{"Folder", "a.txt", "b.txt", "file-link", "link"}));
  EXPECT_TRUE(entries[0].IsDirectory());
  EXPECT_EQ(entries[2].size, 2);
  EXPECT_EQ(Utf16ToUtf8(entries[2].permissions).substr(0, 1), "-");
  EXPECT_TRUE(entries[3].IsLink());
  EXPECT_FALSE(entries[3].IsDirectory());
  EXPECT_TRUE(entries[4].IsLink());
  EXPECT_TRUE(entries[4].IsDirectory()) << "a link to a folder lists as a folder";
  // Listing a folder makes it the current one.
  EXPECT_EQ(Utf16ToUtf8(session->CurrentDirectory()), Home("sub"));
  // Relative names now start from the listed folder.
  ASSERT_TRUE(session->ChangeDirectory(u"link"));
  // Changing into the link reports the folder it points to.
  EXPECT_EQ(Utf16ToUtf8(session->CurrentDirectory()), Home("sub/Folder"));
  EXPECT_FALSE(session->ChangeDirectory(u"a.txt")) << "a file is no folder";
  EXPECT_FALSE(session->ChangeDirectory(u"missing"));
}

TEST_F(SftpSessionSshdTest, SmallOperationsAndTheirFailures) {
  auto session = Connected();
  ASSERT_TRUE(session->MakeDirectory(u"made"));
  EXPECT_TRUE(fs::is_directory(Home("made")));
  // Making an existing folder fails, with the server's status in LastReply.
  EXPECT_FALSE(session->MakeDirectory(u"made"));
  EXPECT_FALSE(session->LastReply().empty());

  test::WriteBytes(Home("old.txt"), "old");
  test::WriteBytes(Home("target.txt"), "target");
  Own(Home("old.txt"));
  Own(Home("target.txt"));
  // Onto an existing name: No leaves both, Yes replaces.
  hp.boxes.Expect(ids::kReplaceFileQuestion, Answer::No);
  EXPECT_FALSE(session->Rename(u"old.txt", u"target.txt"));
  EXPECT_EQ(test::ReadBytes(Home("target.txt")), "target");
  hp.boxes.Expect(ids::kReplaceFileQuestion, Answer::Yes);
  ASSERT_TRUE(session->Rename(u"old.txt", u"target.txt")) << session->ErrorText(ids::kRenameFailed);
  EXPECT_EQ(test::ReadBytes(Home("target.txt")), "old");
  EXPECT_FALSE(fs::exists(Home("old.txt")));
  // A rename into a subfolder moves the file.
  ASSERT_TRUE(session->Rename(u"target.txt", u"made/moved.txt"));
  EXPECT_EQ(test::ReadBytes(Home("made/moved.txt")), "old");

  ASSERT_TRUE(session->ChangeMode(u"made/moved.txt", u"4755")) << session->ErrorText(ids::kFtpListingFailed);
  struct stat st {};
  ASSERT_EQ(::stat(Home("made/moved.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
  // The new mode keeps the file's type: it is still a regular file.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The texts cover an empty one, a non-octal digit, five digits, letters and an inner space.
  for (const char16_t* bad : {u"", u"9", u"12345", u"rwx", u"75 5"}) {
    EXPECT_FALSE(session->ChangeMode(u"made/moved.txt", bad)) << Utf16ToUtf8(bad);
  }
  ASSERT_EQ(::stat(Home("made/moved.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u) << "a refused mode sends nothing";

  EXPECT_FALSE(session->RemoveDirectory(u"made")) << "not empty";
  ASSERT_TRUE(session->Delete(u"made/moved.txt"));
  ASSERT_TRUE(session->RemoveDirectory(u"made"));
  EXPECT_FALSE(fs::exists(Home("made")));

  const std::string local = dir.Path() + "/keep.txt";
  test::WriteBytes(local, "keep");
  // A missing remote file fails the download with the status name, as the delete below does.
  EXPECT_FALSE(session->Download(u"missing.txt", local, false));
  EXPECT_EQ(Utf16ToUtf8(session->LastReply()), "NO_SUCH_FILE");
  EXPECT_FALSE(session->Delete(u"missing.txt"));
  EXPECT_EQ(Utf16ToUtf8(session->LastReply()), "NO_SUCH_FILE");
  EXPECT_TRUE(session->IsAlive()) << "a failing request keeps the connection";
  // A path that does not fit is refused, never cut.
  EXPECT_FALSE(session->Delete(std::u16string(600, u'x')));
  EXPECT_EQ(session->LastError(), int(ids::kRemotePathRefused));
}

// Transfers on the headless loop through the same runner the dialog uses.
class LoopTransfers final : public RemoteTransferHost, public FtpTransferView {
 public:
  LoopTransfers(HeadlessPlatform& hp, FtpPrompts& prompts) : hp_(hp), prompts_(prompts) {}
  // result_ is cleared first so an earlier run's result cannot end the wait at once. The loop runs
  // until TransferFinished stores a result, then the runner's thread is joined. A default result
  // is returned if none came.
  FtpTransferResult RunTransfer(FtpSession& session, const FtpTransferRequest& request) override {
    result_.reset();
    ++runs;
    FtpTransferRunner runner(hp_.loop, UserInteraction(), prompts_, session, request, *this);
    runner.Start();
    EXPECT_TRUE(hp_.loop.RunUntil([&] { return result_.has_value(); }));
    runner.Join();
    return result_.value_or(FtpTransferResult{});
  }
  void TransferStatus(const std::string&) override {}
  void TransferProgress(std::int64_t, std::int64_t) override {}
  void TransferFinished(const FtpTransferResult& r) override { result_ = r; }
  // Counts transfers, for the upload test to check.
  int runs = 0;

 private:
  HeadlessPlatform& hp_;
  FtpPrompts& prompts_;
  std::optional<FtpTransferResult> result_;
};

class RemoteDocumentSshdTest : public SftpSessionSshdTest {
 protected:
  // The base SetUp may skip, and then nothing else is set up. The one account is number 0, the
  // "ftp(0):" name. The environment's load and save hooks route remote documents through remote. A
  // single host-key Yes is queued for the documents' session.
  void SetUp() override {
    SftpSessionSshdTest::SetUp();
    if (IsSkipped()) return;
    // The sessions check host keys against the per-user values.
    AppUserValues().SetPath(dir.Path() + "/registry_u.ini");
    FtpAccountList list;
    list.entries.push_back({u"ssh", u"", account});
    remote.SetAccounts(list, options);
    remote.UsePrompts(UserInteraction(), prompts);
    RemoteSettings settings;
    settings.ftpCheck = true;
    settings.backupRemote = false;
    remote.SetSettings(settings);
    env.load.remote = &remote.Loading();
    env.save.hooks = &remote.Saving();
    env.hooks = &remote.Hooks();
    env.load.settings.backupRemote = false;
    env.save.settings.backupRemote = false;
    env.save.settings.backup = false;
    hp.boxes.Expect(ids::kSshNewHostQuestion, Answer::Yes);
  }
  // The whole buffer with Unix line ends.
  static std::string Text(const CMyEditDoc& d) {
    return Utf16ToUtf8(d.Buffer().GetTextString({0, 0}, d.Buffer().EndPos(), LineStyle::Unix, WrapPoints::Joined));
  }
  // Local copies are found by the "rmt" prefix in the temporary folder and compared before and
  // after.
  std::vector<std::string> RemoteCopies() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      if (e.path().filename().string().rfind("rmt", 0) == 0) out.push_back(e.path().string());
    return out;
  }

  // Members are built in declaration order, so transfers and the base's sockets exist before
  // remote takes them.
  LoopTransfers transfers{hp, prompts};
  RemoteDocuments remote{sockets, transfers};
  DocumentEnvironment env;
};

TEST_F(RemoteDocumentSshdTest, OpenEditSaveAndClose) {
  test::WriteBytes(Home("doc.txt"), "line one\nline two\n");
  Own(Home("doc.txt"));
  const auto copiesBefore = RemoteCopies();
  CMyEditDoc doc;
  // "ftp(0):" plus an absolute path names account 0.
  const std::string name = "ftp(0):" + Home("doc.txt");
  ASSERT_TRUE(doc.OnOpenDocument(name, env));
  EXPECT_TRUE(doc.remote);
  EXPECT_EQ(Text(doc), "line one\nline two\n");
  // Shown under the login form while "FtpV2" is off.
  EXPECT_EQ(doc.PathName(), server.user + "@127.0.0.1:" + Home("doc.txt"));
  EXPECT_TRUE(doc.remoteCachePath.empty()) << "no copy kept without Backup Remote";

  doc.Edits().InsertText({0, 0}, u"NEW ", kUndoUser);
  ASSERT_TRUE(doc.DoFileSave(env));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(test::ReadBytes(Home("doc.txt")), "NEW line one\nline two\n");

  // Changed on the server meanwhile: the save asks first; No keeps the server's text.
  test::WriteBytes(Home("doc.txt"), "someone else's longer text\n");
  doc.Edits().InsertText({0, 0}, u"X", kUndoUser);
  // The boxes are queued in order: the save question, then the message naming the kept copy.
  hp.boxes.Expect(ids::kChangedOnDiskSaveQuestion, Answer::No);
  hp.boxes.Expect(ids::kRemoteCopyKept, Answer::Ok);
  EXPECT_FALSE(doc.DoFileSave(env));
  EXPECT_EQ(test::ReadBytes(Home("doc.txt")), "someone else's longer text\n");
  // The copy named after the failure holds the text.
  const std::vector<MessageRequest>& shown = hp.boxes.Shown();
  // The copy's path is taken from the first '/' of the last message's text to its end.
  const std::string kept = shown.back().text.substr(shown.back().text.find('/'));
  EXPECT_EQ(test::ReadBytes(kept), "XNEW line one\nline two\n");
  // The copy is removed by hand.
  std::remove(kept.c_str());
  // Cleared so that closing does not ask to save.
  doc.SetModified(false);
  doc.OnCloseDocument(env);
  EXPECT_EQ(RemoteCopies(), copiesBefore) << "no local copy is left behind";
}

TEST_F(RemoteDocumentSshdTest, TheLoginFormOpensAndFtpV2ShowsTheAccountForm) {
  test::WriteBytes(Home("login.txt"), "by login\n");
  Own(Home("login.txt"));
  RemoteSettings settings = remote.Settings();
  // With ftpV2 on, a document opened by the login form is shown under the account form.
  settings.ftpV2 = true;
  remote.SetSettings(settings);
  CMyEditDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(server.user + "@127.0.0.1:" + Home("login.txt"), env));
  EXPECT_EQ(doc.PathName(), "ftp(0):" + Home("login.txt"));
  doc.Edits().InsertText({0, 0}, u"saved ", kUndoUser);
  ASSERT_TRUE(doc.DoFileSave(env));
  EXPECT_EQ(test::ReadBytes(Home("login.txt")), "saved by login\n");
  doc.OnCloseDocument(env);
  // A name no account matches opens nothing, and asks nothing.
  CMyEditDoc other;
  // Neither an unmatched login nor account 7 opens, and no box is queued for either.
  EXPECT_FALSE(other.OnOpenDocument("nobody@elsewhere.example:/x.txt", env));
  EXPECT_FALSE(other.OnOpenDocument("ftp(7):/x.txt", env));
}

// Each save writes a fresh copy and deletes the one before, and closing the document deletes the
// last.
TEST_F(RemoteDocumentSshdTest, BackupRemoteKeepsOneFreshCopyUntilTheDocumentCloses) {
  RemoteSettings settings = remote.Settings();
  settings.backupRemote = true;
  remote.SetSettings(settings);
  env.load.settings.backupRemote = true;
  env.save.settings.backupRemote = true;
  env.save.settings.backupDir = dir.Path();
  test::WriteBytes(Home("kept.txt"), "v1\n");
  Own(Home("kept.txt"));
  CMyEditDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument("ftp(0):~/kept.txt", env));
  const std::string firstCopy = doc.remoteCachePath;
  ASSERT_FALSE(firstCopy.empty());
  EXPECT_EQ(test::ReadBytes(firstCopy), "v1\n");
  doc.Edits().InsertText({0, 0}, u"v2 ", kUndoUser);
  ASSERT_TRUE(doc.DoFileSave(env));
  EXPECT_EQ(test::ReadBytes(Home("kept.txt")), "v2 v1\n");
  EXPECT_NE(doc.remoteCachePath, firstCopy) << "each save writes a fresh copy";
  EXPECT_FALSE(fs::exists(firstCopy));
  EXPECT_EQ(test::ReadBytes(doc.remoteCachePath), "v2 v1\n");
  const std::string copy = doc.remoteCachePath;
  doc.OnCloseDocument(env);
  EXPECT_FALSE(fs::exists(copy)) << "the copy goes with its document";
}

TEST_F(RemoteDocumentSshdTest, SaveAsRemoteMakesTheDocumentRemote) {
  CMyEditDoc doc;
  doc.OnNewDocument("untitled1", env);
  doc.Edits().InsertText({0, 0}, u"fresh text", kUndoUser);
  // Saves to account 0 in the home folder; the document becomes remote, unmodified, and takes the
  // given encoding.
  ASSERT_TRUE(remote.SaveDocumentAsRemote(doc, 0, server.home, "new.txt", CodePage(65001), env));
  EXPECT_TRUE(doc.remote);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.encoding, 65001);
  EXPECT_EQ(doc.PathName(), server.user + "@127.0.0.1:" + Home("new.txt"));
  EXPECT_EQ(test::ReadBytes(Home("new.txt")), "fresh text");
  // And it saves again under that name.
  doc.Edits().InsertText({0, 0}, u"more ", kUndoUser);
  ASSERT_TRUE(doc.DoFileSave(env));
  EXPECT_EQ(test::ReadBytes(Home("new.txt")), "more fresh text");
  doc.OnCloseDocument(env);
}

// Answers are used front first, one per failure, and asked records each failing file.
struct ScriptedUploadQuestion final : UploadQuestion {
  std::vector<UploadFailureAnswer> answers;
  std::vector<std::string> asked;
  UploadFailureAnswer TransferFailed(const std::string& file) override {
    asked.push_back(file);
    UploadFailureAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

// Files under localRoot keep their relative path (css/a.css goes to www/css); a file outside it
// goes straight into the remote folder. All 3 succeed without a question.
TEST_F(RemoteDocumentSshdTest, UploadKeepsPathsUnderTheLocalRootAndAsksOnFailure) {
  fs::create_directories(dir.Path() + "/site/css");
  test::WriteBytes(dir.Path() + "/site/css/a.css", "a{}");
  test::WriteBytes(dir.Path() + "/site/index.html", "<p>");
  test::WriteBytes(dir.Path() + "/other.txt", "other");
  fs::create_directory(Home("www"));
  fs::create_directory(Home("www/css"));
  Own(Home("www"));
  Own(Home("www/css"));
  RemoteUploadRequest request;
  request.account = 0;
  request.remoteDirectory = Home("www");
  request.localRoot = dir.Path() + "/site";
  request.files = {dir.Path() + "/site/css/a.css", dir.Path() + "/site/index.html", dir.Path() + "/other.txt"};
  ScriptedUploadQuestion question;
  EXPECT_EQ(remote.UploadFiles(request, question), 3);
  EXPECT_TRUE(question.asked.empty());
  EXPECT_EQ(test::ReadBytes(Home("www/css/a.css")), "a{}");
  EXPECT_EQ(test::ReadBytes(Home("www/index.html")), "<p>");
  EXPECT_EQ(test::ReadBytes(Home("www/other.txt")), "other");

  // Into a folder that is not there: each failure asks; Retry repeats, Ignore goes on, Abort stops.
  request.remoteDirectory = Home("none");
  question.answers = {UploadFailureAnswer::Retry, UploadFailureAnswer::Ignore, UploadFailureAnswer::Abort};
  for (int i = 0; i < 3; ++i) hp.boxes.Expect(ids::kFtpTransferFailed, Answer::Ok);
  transfers.runs = 0;
  EXPECT_EQ(remote.UploadFiles(request, question), 0);
  EXPECT_EQ(transfers.runs, 3);
  EXPECT_EQ(question.asked, (std::vector<std::string>{request.files[0], request.files[0], request.files[1]}));
}

}  // namespace
}  // namespace kastrell
