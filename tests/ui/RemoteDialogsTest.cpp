// The FTP dialogs of the File menu on the real window, against pyftpdlib
// serving a folder on loopback (started once for the test binary): the
// open remote dialog's listing and folder operations with their questions
// and failures, the account list written to ftp2_u.ini, uploads with their
// Abort/Retry/Ignore question, Disconnect's question, and the directory
// page's FTP location. Skipped without python3-pyftpdlib.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/StringIds.h"
#include "platform/StringTableFile.h"
#include "platform/Strings.h"
#include "remote/RemoteFolders.h"
#include "ui/FtpAccountsDialog.h"
#include "ui/FtpDialogs.h"
#include "ui/OpenRemoteDialog.h"
#include "ui/RemoteCommands.h"
#include "ui/UiText.h"
#include "ui/UploadDialog.h"
#include "ui/WindowTestSupport.h"

namespace kastrell {
namespace {

namespace fs = std::filesystem;

// pyftpdlib on a free port, serving a folder of its own for the whole binary.
class FtpServer {
 public:
  // A function-local static, so the server is started on the first call only and shared by every
  // test in the binary; its destructor runs at program exit.
  static FtpServer& Get() {
    static FtpServer server;
    return server;
  }
  // port_ stays 0 whenever any step of the constructor gives up, so a zero port is the one signal
  // the fixture checks before skipping.
  bool Running() const { return port_ > 0; }
  int Port() const { return port_; }
  const std::string& Root() const { return root_; }

 private:
  // base_ is set right after mkdtemp, before the module probe, so the destructor removes the
  // folder even when the server never starts.
  FtpServer() {
    char pattern[] = "/tmp/kastrell-ftp-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    base_ = pattern;
    root_ = base_ + "/root";
    fs::create_directories(root_);
    // QProcess::execute returns the exit code, or a negative value if python3 cannot be started;
    // anything but 0 returns here with port_ still 0.
    if (QProcess::execute("/usr/bin/python3", {"-c", "import pyftpdlib"}) != 0) return;
    const std::string portFile = base_ + "/port";
    // The script writes its chosen port to portFile; that file appearing is the only readiness
    // signal the constructor waits for.
    process_.start("/usr/bin/python3", {QString(KASTRELL_TEST_SOURCE_DIR "/remote/ftp_server.py"), "--port-file",
                                         QString::fromStdString(portFile), "--root", QString::fromStdString(root_)});
    // Polls at most 1000 times at 10 ms, about ten seconds, with qWait running events meanwhile;
    // if the file never appears, the read below leaves port_ at 0.
    for (int i = 0; i < 1000 && !fs::exists(portFile); ++i) QTest::qWait(10);
    std::ifstream(portFile) >> port_;
  }
  // The process is killed and waited for before the folder goes, and the error_code overload keeps
  // a failed removal from throwing out of a destructor.
  ~FtpServer() {
    process_.kill();
    process_.waitForFinished();
    std::error_code ec;
    if (!base_.empty()) fs::remove_all(base_, ec);
  }
  // process_ owns the server, base_ holds both root_ and the port file, and port_ is 0 until a
  // port has been read.
  QProcess process_;
  std::string base_, root_;
  int port_ = 0;
};

// Runs `step` on every modal widget that shows until it says done.
void WhileModal(const std::function<bool(QWidget*)>& step) {
  // The timer has no parent and outlives this call: the modal it answers is opened by the test's
  // next call, which runs its own event loop, and the timer fires inside that loop.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    // Ticks with no modal widget are skipped; a step that returns false keeps the timer polling,
    // so one timer can walk a chain of dialogs, and deleteLater stops it once the step returns
    // true.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && step(modal)) timer->deleteLater();
  });
  timer->start(5);
}

// Answers the next modal box or input dialog with `fn`, once.
void AnswerNext(std::function<void(QWidget*)> fn, QWidget* notThis = nullptr) {
  // Passing the test's own dialog as notThis keeps it from being answered in place of the box it
  // opens, since it can be the active modal widget until that box shows.
  WhileModal([fn, notThis](QWidget* modal) {
    if (modal == notThis) return false;
    fn(modal);
    return true;
  });
}

// ASSERT_NE in a void helper returns only from this helper; the failure is still recorded against
// the running test.
void PressButton(QWidget* modal, QMessageBox::StandardButton which) {
  auto* box = qobject_cast<QMessageBox*>(modal);
  ASSERT_NE(box, nullptr);
  box->button(which)->click();
}

class RemoteDialogsTest : public test::WindowTest {
 protected:
  // Skips when the server is not running. Otherwise it rebuilds the same tree for each test,
  // because the server and its folder outlive single tests. It then writes one account and reloads
  // it, so account 0 is the local server in every test.
  void SetUp() override {
    if (!FtpServer::Get().Running()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    root = FtpServer::Get().Root();
    std::error_code ec;
    // Removes whatever earlier tests left, e.g. made/ or www/; the error_code overload keeps an
    // entry that cannot be removed from throwing.
    for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path(), ec);
    Write("a.txt", "alpha\n");
    fs::create_directories(root + "/sub");
    Write("sub/inner.txt", "inner\n");
    FtpAccountList list;
    FtpAccountEntry e;
    e.description = u"local server";
    e.account.host = u"127.0.0.1";
    e.account.port = FtpServer::Get().Port();
    e.account.login = u"joe";
    e.account.password = u"secret";
    e.account.ascii = false;
    list.entries.push_back(e);
    // The file has to be written before LoadAccounts, which reads it back into the window's remote
    // state.
    ASSERT_TRUE(SaveFtpAccountFile(IniPath(kFtp2Ini), list));
    window.Remote().LoadAccounts();
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(root + "/" + name) << text; }
  // Returns the whole file as bytes; a missing file also yields an empty string.
  std::string Read(const std::string& name) {
    std::ifstream in(root + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The dialog is shown non-modally and the helper waits up to 10 s until the first listing has
  // arrived (Folder non-empty) and nothing is busy. A timeout only records a failure and still
  // returns the dialog.
  std::unique_ptr<OpenRemoteDialog> Dialog(bool saveMode = false) {
    auto d = std::make_unique<OpenRemoteDialog>(&window, window.Remote().Sessions(), window.Remote().Prompts(),
                                                window.Remote().Accounts(), saveMode);
    d->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d->Folder().empty() && !d->Busy(); }, 10000));
    return d;
  }
  // Column 0 of each top-level row in display order; in the expectations below, folders carry a
  // trailing slash and ".." appears only below "/".
  static QStringList Names(OpenRemoteDialog& d) {
    QStringList out;
    auto* list = d.findChild<QTreeWidget*>("entries");
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
  }
  // Clears first, so only rows named exactly `name` end up selected; no match leaves the selection
  // empty.
  static void Select(OpenRemoteDialog& d, const QString& name) {
    auto* list = d.findChild<QTreeWidget*>("entries");
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == name) list->topLevelItem(i)->setSelected(true);
  }
  std::string root;
};

TEST_F(RemoteDialogsTest, TheDialogListsTheAccountsFolderAndGoesIntoSubfolders) {
  auto d = Dialog();
  EXPECT_EQ(d->Folder(), u"/");
  // The folder is listed before the file.
  EXPECT_EQ(Names(*d), (QStringList{"sub/", "a.txt"}));
  EXPECT_EQ(d->findChild<QLabel*>("status")->text(), QStringLiteral("远程目录:  /"));
  // A relative name is resolved against the current folder: "sub" from "/" gives "/sub".
  ASSERT_TRUE(d->ListFolder(u"sub"));
  EXPECT_EQ(d->Folder(), u"/sub");
  EXPECT_EQ(Names(*d), (QStringList{"..", "inner.txt"}));
  // Recent is the folder shown before the change; start the first listed.
  d->GoRecent();
  EXPECT_EQ(d->Folder(), u"/");
  // Each change makes the folder left behind the recent one, so two GoRecent calls swap between
  // "/" and "/sub".
  d->GoRecent();
  EXPECT_EQ(d->Folder(), u"/sub");
  d->GoStart();
  EXPECT_EQ(d->Folder(), u"/");
  // A folder that is not there: 21505, and the list stays.
  QString message;
  AnswerNext([&](QWidget* m) {
    message = qobject_cast<QMessageBox*>(m)->text();
    PressButton(m, QMessageBox::Ok);
  }, d.get());
  // The failure box opens inside ListFolder; the timer set up above answers it there, and the call
  // then returns false.
  EXPECT_FALSE(d->ListFolder(u"/missing"));
  EXPECT_TRUE(message.startsWith(QStringLiteral("无法更改远程目录。"))) << message.toStdString();
  EXPECT_EQ(d->Folder(), u"/");
  EXPECT_EQ(Names(*d), (QStringList{"sub/", "a.txt"}));
}

TEST_F(RemoteDialogsTest, MakeRenameAndDeleteWithTheirQuestions) {
  auto d = Dialog();
  // MakeFolder asks for the name with a QInputDialog; setting the text and accepting stands in for
  // typing it.
  AnswerNext([](QWidget* m) {
    auto* input = qobject_cast<QInputDialog*>(m);
    ASSERT_NE(input, nullptr);
    input->setTextValue("made");
    input->accept();
  }, d.get());
  d->MakeFolder();
  EXPECT_TRUE(fs::is_directory(root + "/made"));
  EXPECT_TRUE(Names(*d).contains("made/"));

  Select(*d, "a.txt");
  AnswerNext([](QWidget* m) {
    // The rename question is a custom dialog whose line edit is named "newName".
    m->findChild<QLineEdit*>("newName")->setText("b.txt");
    qobject_cast<QDialog*>(m)->accept();
  }, d.get());
  d->Rename();
  EXPECT_EQ(Read("b.txt"), "alpha\n");
  EXPECT_FALSE(fs::exists(root + "/a.txt"));

  // No keeps the file; Yes deletes the folder and the file in list order.
  Select(*d, "b.txt");
  QString question;
  AnswerNext([&](QWidget* m) {
    question = qobject_cast<QMessageBox*>(m)->text();
    PressButton(m, QMessageBox::No);
  }, d.get());
  d->Delete();
  // With one row selected, the question names that file after a blank line.
  EXPECT_EQ(question, QStringLiteral("你真的想要删除该文件吗?\n\nb.txt"));
  EXPECT_TRUE(fs::exists(root + "/b.txt"));
  // Select clears the selection before each call, so two rows are picked by hand here.
  auto* list = d->findChild<QTreeWidget*>("entries");
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0) == "made/" || list->topLevelItem(i)->text(0) == "b.txt")
      list->topLevelItem(i)->setSelected(true);
  AnswerNext([&](QWidget* m) {
    question = qobject_cast<QMessageBox*>(m)->text();
    PressButton(m, QMessageBox::Yes);
  }, d.get());
  d->Delete();
  // With two rows selected, the question gives the count instead of the names.
  EXPECT_EQ(question, QStringLiteral("你真的想要删除这 2 个文件吗?"));
  EXPECT_FALSE(fs::exists(root + "/made"));
  EXPECT_FALSE(fs::exists(root + "/b.txt"));
  // Both are gone, and at "/" no ".." row is listed, so only "sub/" is left.
  EXPECT_EQ(Names(*d), (QStringList{"sub/"}));
}

TEST_F(RemoteDialogsTest, ADeleteStopsAtItsFirstFailure) {
  Write("c.txt", "c\n");
  auto d = Dialog();
  // "sub" is not empty: removing it fails, and c.txt after it stays.
  auto* list = d->findChild<QTreeWidget*>("entries");
  // Selects every row: "sub/", then a.txt and c.txt.
  for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setSelected(true);
  std::vector<QString> texts;
  // The first box is the confirmation, answered Yes; the second is the failure, answered Ok.
  // Returning true after the second stops the timer.
  WhileModal([&](QWidget* m) {
    if (m == d.get()) return false;
    auto* box = qobject_cast<QMessageBox*>(m);
    texts.push_back(box->text());
    if (texts.size() == 1) box->button(QMessageBox::Yes)->click();
    else box->button(QMessageBox::Ok)->click();
    return texts.size() == 2;
  });
  d->Delete();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[1].startsWith(QStringLiteral("删除失败。"))) << texts[1].toStdString();
  EXPECT_TRUE(fs::exists(root + "/sub/inner.txt"));
  EXPECT_TRUE(fs::exists(root + "/a.txt"));
  EXPECT_TRUE(fs::exists(root + "/c.txt"));
}

TEST_F(RemoteDialogsTest, ChangeModeOffersTheDigitsAndRefusesOtherText) {
  ::chmod((root + "/a.txt").c_str(), 0640);
  auto d = Dialog();
  Select(*d, "a.txt");
  QString offered;
  AnswerNext([&](QWidget* m) {
    auto* input = qobject_cast<QInputDialog*>(m);
    offered = input->textValue();
    input->setTextValue("600");
    input->accept();
  }, d.get());
  d->ChangeMode();
  EXPECT_EQ(offered, QStringLiteral("640"));
  struct stat st{};
  ASSERT_EQ(::stat((root + "/a.txt").c_str(), &st), 0);
  // The 07777 mask keeps the permission and special bits and drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Text that is not 1-4 octal digits is refused with 21615, nothing sent.
  Select(*d, "a.txt");
  QString message;
  // One timer answers both dialogs: the input dialog returns false so polling goes on, and the
  // failure box that follows returns true.
  WhileModal([&](QWidget* m) {
    if (m == d.get()) return false;
    if (auto* input = qobject_cast<QInputDialog*>(m)) {
      input->setTextValue("777; rm -rf");
      input->accept();
      return false;
    }
    message = qobject_cast<QMessageBox*>(m)->text();
    PressButton(m, QMessageBox::Ok);
    return true;
  });
  d->ChangeMode();
  EXPECT_EQ(message, QStringLiteral("CHMOD 命令失败。"));
  ASSERT_EQ(::stat((root + "/a.txt").c_str(), &st), 0);
  // The mode is still 0600, so the refused text changed nothing on the server.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(RemoteDialogsTest, OpenChoosesThePathAndTheSettingsAreWrittenBack) {
  auto d = Dialog();
  // A relative name is joined to the current folder "/", giving the "/sub/inner.txt" checked
  // below.
  d->findChild<QLineEdit*>("fileName")->setText("sub/inner.txt");
  d->findChild<QCheckBox*>("closeWhenDone")->setChecked(true);
  d->findChild<QTreeWidget*>("entries")->setColumnWidth(0, 211);
  d->OpenChosen();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(d->Choice().account, 0);
  EXPECT_EQ(d->Choice().path, u"/sub/inner.txt");
  // The column width and the close-when-done box reach the file only through Settings() and
  // SaveDialogSettings; reading the file back proves both, and the single account is kept.
  window.Remote().SaveDialogSettings(d->Settings());
  const FtpAccountList read = LoadFtpAccountFile(IniPath(kFtp2Ini), "").list;
  EXPECT_EQ(read.columns[0], 211);
  EXPECT_TRUE(read.closeAfterTransfer);
  EXPECT_EQ(read.entries.size(), 1u);
  // The remote name is built as login@host:path from account 0.
  EXPECT_EQ(window.Remote().RemoteName(0, u"/sub/inner.txt"), "joe@127.0.0.1:/sub/inner.txt");
}

TEST_F(RemoteDialogsTest, TheAccountListIsEditedAndWritten) {
  FtpAccountsDialog dialog(&window, window.Remote().Accounts());
  dialog.findChild<QPushButton*>("add")->click();
  dialog.findChild<QLineEdit*>("description")->setText("Alpha site");
  dialog.findChild<QLineEdit*>("server")->setText("alpha.example");
  dialog.findChild<QCheckBox*>("defaultPort")->setChecked(false);
  dialog.findChild<QSpinBox*>("port")->setValue(2121);
  dialog.findChild<QLineEdit*>("subdir")->setText("/www");
  // Choosing SFTP disables the ASCII choice, as the next line checks.
  dialog.findChild<QCheckBox*>("sftp")->setChecked(true);
  EXPECT_FALSE(dialog.findChild<QRadioButton*>("ascii")->isEnabled());
  // The advanced settings open as a modal dialog; the answer is queued before the click that opens
  // it.
  AnswerNext([](QWidget* m) {
    m->findChild<QLineEdit*>("firewallHost")->setText("fw.example");
    m->findChild<QRadioButton*>("firewallStyle2")->setChecked(true);
    qobject_cast<QDialog*>(m)->accept();
  }, &dialog);
  dialog.findChild<QPushButton*>("advanced")->click();
  // Sorting puts "Alpha site" before "local server", and list.index 0 shows the selection moved
  // with the added entry.
  dialog.findChild<QPushButton*>("sort")->click();
  dialog.findChild<QCheckBox*>("FtpV2")->setChecked(true);
  dialog.accept();
  const FtpAccountList& list = dialog.List();
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].description, u"Alpha site");
  EXPECT_EQ(list.index, 0);
  EXPECT_EQ(list.entries[0].account.port, 2121);
  EXPECT_TRUE(list.entries[0].account.sftp);
  EXPECT_EQ(list.entries[0].account.firewallHost, u"fw.example");
  EXPECT_EQ(list.entries[0].account.firewall, FirewallStyle::UserAfterLogon);
  // Accepting writes FtpV2 both to the options in memory and to the settings file read back here.
  EXPECT_TRUE(AppOptions().ftpV2);
  EXPECT_TRUE(ReadGlobalOptions().ftpV2);
  ASSERT_TRUE(window.Remote().SaveAccounts(list));
  // Saving writes the count under [FTP] and one numbered section per account; the session list
  // grows to match.
  EXPECT_EQ(GetIniInt(kFtp2Ini, u"FTP", u"Count", 0), 2);
  EXPECT_EQ(GetIniString(kFtp2Ini, u"FTP\\0", u"Server", u""), u"alpha.example");
  EXPECT_EQ(window.Remote().Sessions().Count(), 2);

  // Removing one account deletes the section above the new count.
  FtpAccountsDialog again(&window, window.Remote().Accounts());
  again.findChild<QListWidget*>("accounts")->setCurrentRow(1);
  again.findChild<QPushButton*>("remove")->click();
  again.accept();
  ASSERT_TRUE(window.Remote().SaveAccounts(again.List()));
  EXPECT_EQ(GetIniInt(kFtp2Ini, u"FTP", u"Count", 0), 1);
  // The default "gone" comes back because section 1 was deleted when the count dropped to 1.
  EXPECT_EQ(GetIniString(kFtp2Ini, u"FTP\\1", u"Server", u"gone"), u"gone");
  // Both the in-memory option and the file are reset, so later tests start with FtpV2 off.
  AppOptions().ftpV2 = false;
  WriteOption(u"FtpV2", 0);
}

TEST_F(RemoteDialogsTest, UploadsGoUnderTheRootAndAFailureAsksAbortRetryIgnore) {
  fs::create_directories(home / "site/css");
  std::ofstream(home / "site/css/a.css") << "body{}\n";
  std::ofstream(home / "site/index.html") << "<p>\n";
  // The server folder /www/css exists beforehand, and a file under localRoot keeps its relative
  // path below remoteFolder: site/css/a.css goes to /www/css/a.css.
  fs::create_directories(root + "/www/css");
  UploadRequest r;
  // The missing file and the "ftp(0):" name are each reported in a box, in list order, and
  // skipped; the call still returns true.
  r.files = {home / "site/css/a.css", home / "site/missing.html", "ftp(0):/x.txt", home / "site/index.html"};
  r.account = 0;
  r.remoteFolder = u"/www";
  r.localRoot = home / "site";
  std::vector<QString> texts;
  // Each box is answered Ok; returning true after the second stops the timer.
  WhileModal([&](QWidget* m) {
    auto* box = qobject_cast<QMessageBox*>(m);
    if (!box) return false;
    texts.push_back(box->text());
    box->button(QMessageBox::Ok)->click();
    return texts.size() == 2;
  });
  EXPECT_TRUE(window.Remote().Upload(r));
  EXPECT_EQ(Read("www/css/a.css"), "body{}\n");
  EXPECT_EQ(Read("www/index.html"), "<p>\n");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("无法找到一个或多个文件。")));
  EXPECT_TRUE(texts[1].startsWith(QStringLiteral("不是一个本地文件。")));

  // A folder that is not on the server: 21498, Retry once, then Abort.
  UploadRequest bad;
  bad.files = {home / "site/index.html", home / "site/css/a.css"};
  bad.remoteFolder = u"/nowhere";
  int asked = 0;
  // The failure question is answered Retry, then Abort; any other box is answered Ok. Returning
  // true on the second question stops the timer, so asked == 2 means one retry and one abort.
  WhileModal([&](QWidget* m) {
    auto* box = qobject_cast<QMessageBox*>(m);
    if (!box) return false;
    if (box->text().contains(QStringLiteral("FTP 传输失败!"))) {
      ++asked;
      box->button(asked == 1 ? QMessageBox::Retry : QMessageBox::Abort)->click();
      return asked == 2;
    }
    box->button(QMessageBox::Ok)->click();  // 21493 of the failed transfer
    return false;
  });
  EXPECT_FALSE(window.Remote().Upload(bad));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(fs::exists(root + "/nowhere"));
}

TEST_F(RemoteDialogsTest, TheUploadDialogOffersTheFolderAndKeepsItsHistories) {
  UploadRequest handed;
  {
    UploadDialog dialog(&window, window.Remote().Accounts(), {home / "one.txt"}, false, ids::kUploadTitle,
                        [&](const UploadRequest& r) { handed = r; return true; });
    dialog.findChild<QComboBox*>("remoteFolder")->setEditText("/pub");
    dialog.findChild<QComboBox*>("localRoot")->setEditText(QString::fromStdString(home.Path()));
    dialog.findChild<QCheckBox*>("restoreDir")->setChecked(true);
    // The ASCII radio becomes optional<bool>(true) in the request.
    dialog.findChild<QRadioButton*>("ascii")->setChecked(true);
    dialog.Upload();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(handed.files, std::vector<std::string>{home / "one.txt"});
  EXPECT_EQ(handed.remoteFolder, u"/pub");
  EXPECT_EQ(handed.ascii, std::optional<bool>(true));
  // With "Upload Dir" the last folder is offered again.
  UploadDialog next(&window, window.Remote().Accounts(), {}, true, ids::kMultiUploadTitle, {});
  EXPECT_EQ(next.findChild<QComboBox*>("remoteFolder")->currentText(), QStringLiteral("/pub"));
  EXPECT_EQ(next.findChild<QComboBox*>("localRoot")->currentText(), QString::fromStdString(home.Path()));
  EXPECT_EQ(next.windowTitle(), QStringLiteral("多文件上传"));
}

TEST_F(RemoteDialogsTest, DisconnectAsksFirst) {
  auto d = Dialog();
  // reject only closes the dialog; the session it opened for account 0 stays alive until
  // Disconnect.
  d->reject();
  FtpSession* s = window.Remote().Sessions().Session(0);
  ASSERT_TRUE(s->IsAlive());
  QString question;
  // No dialog is open here, so no notThis is needed.
  AnswerNext([&](QWidget* m) {
    question = qobject_cast<QMessageBox*>(m)->text();
    PressButton(m, QMessageBox::No);
  });
  window.RouteCommand(cmd::kFtpDisconnect);
  EXPECT_EQ(question, QStringLiteral("该操作将会关闭所有 FTP 连接。\n你想要继续吗?"));
  EXPECT_TRUE(s->IsAlive());
  AnswerNext([&](QWidget* m) { PressButton(m, QMessageBox::Yes); });
  window.RouteCommand(cmd::kFtpDisconnect);
  EXPECT_FALSE(s->IsAlive());
}

TEST_F(RemoteDialogsTest, TheFtpMenuIsEnabledWithAccounts) {
  window.show();
  for (CommandId id : {cmd::kOpenRemote, cmd::kMultiUpload, cmd::kFtpSettings, cmd::kFtpDisconnect})
    EXPECT_TRUE(window.CommandStateOf(id).enabled) << RawId(id);
  // Upload and save as remote need a document.
  EXPECT_FALSE(window.CommandStateOf(cmd::kFtpUpload).enabled);
  EXPECT_FALSE(window.CommandStateOf(cmd::kSaveAsRemote).enabled);
}

// The window list's Upload, enabled with accounts, hands the chosen
// document's file to the multi-file upload.
TEST_F(RemoteDialogsTest, TheWindowListUploadsTheChosenDocuments) {
  window.show();
  std::ofstream(home / "listed.txt") << "x\n";
  ASSERT_TRUE(window.OpenDocumentFile(home / "listed.txt"));
  bool enabled = false;
  QStringList offered;
  // One timer handles two modals: the window list, where the button is found by its text, its
  // state recorded and clicked, returning false; then the upload dialog, whose file list is read
  // before it is rejected, returning true.
  WhileModal([&](QWidget* modal) {
    if (auto* upload = qobject_cast<UploadDialog*>(modal)) {
      auto* files = upload->findChild<QListWidget*>(QStringLiteral("files"));
      // The null check keeps a dialog without the "files" list from crashing the test.
      for (int i = 0; files && i < files->count(); ++i) offered << files->item(i)->text();
      upload->reject();
      return true;
    }
    for (QPushButton* b : modal->findChildren<QPushButton*>())
      if (b->text() == UiText(ids::kWindowListUpload)) {
        enabled = b->isEnabled();
        b->click();
      }
    return false;
  });
  // Routed by its raw id.
  window.OnCommand(CommandId{33155});
  EXPECT_TRUE(enabled);
  ASSERT_EQ(offered.size(), 1);
  EXPECT_TRUE(offered[0].endsWith(QStringLiteral("listed.txt"))) << offered[0].toStdString();
}

TEST_F(RemoteDialogsTest, TheDirectoryPageReachesTheServerThroughRemoteFolders) {
  RemoteFolders* remote = AppRemoteFolders();
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->Accounts(), std::vector<std::string>{"local server"});
  EXPECT_EQ(remote->StartFolder(0), "/");
  std::vector<RemoteEntry> entries;
  // These calls return a FileError that is false on success, so ASSERT_FALSE and EXPECT_FALSE here
  // mean the operation worked.
  ASSERT_FALSE(remote->List(0, "/sub", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "inner.txt");
  // A relative name is joined under the given folder.
  EXPECT_EQ(remote->Resolve(0, "/sub", "x/y.txt"), "/sub/x/y.txt");
  EXPECT_FALSE(remote->CreateFolder(0, "/sub/new"));
  EXPECT_FALSE(remote->CreateEmptyFile(0, "/sub/new/empty.txt"));
  EXPECT_EQ(Read("sub/new/empty.txt"), "");
  EXPECT_FALSE(remote->Rename(0, "/sub/new/empty.txt", "/sub/new/renamed.txt"));
  EXPECT_TRUE(fs::exists(root + "/sub/new/renamed.txt"));
  // Passed false for the file and true for the folder.
  EXPECT_FALSE(remote->Delete(0, "/sub/new/renamed.txt", false));
  EXPECT_FALSE(remote->Delete(0, "/sub/new", true));
  EXPECT_FALSE(fs::exists(root + "/sub/new"));
  // A failure carries the server's reason.
  const FileError e = remote->List(0, "/missing", entries);
  EXPECT_TRUE(e);
  EXPECT_FALSE(e.message.empty());
}

// The texts of the dialogs in the English table.
TEST_F(RemoteDialogsTest, TheDialogsSpeakEnglishWithTheEnglishTable) {
  // Loads and parses the English table from the source tree, then sorts the rows before installing
  // them.
  std::ifstream in(KASTRELL_TEST_SOURCE_DIR "/../data/lang/1252/strings.txt");
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  StringTableFile table;
  std::string error;
  ASSERT_TRUE(ParseStringTable(content, table, error)) << error;
  auto english = std::make_unique<LanguageStrings>();
  for (const StringTableRow& row : table.rows) english->texts.emplace_back(row.id, row.text);
  std::sort(english->texts.begin(), english->texts.end());
  SetLanguageStrings(std::move(english));
  {
    auto d = Dialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Open Remote File"));
    EXPECT_EQ(d->findChild<QLabel*>("status")->text(), QStringLiteral("Remote directory:  /"));
    // saveMode true gives the save variant, with its own title and OK text.
    OpenRemoteDialog save(&window, window.Remote().Sessions(), window.Remote().Prompts(), window.Remote().Accounts(),
                          true);
    EXPECT_EQ(save.windowTitle(), QStringLiteral("Save as Remote File"));
    EXPECT_EQ(save.findChild<QPushButton*>("ok")->text(), QStringLiteral("&Save"));
    FtpAccountsDialog accounts(&window, window.Remote().Accounts());
    EXPECT_EQ(accounts.windowTitle(), QStringLiteral("FTP Settings"));
    EXPECT_EQ(accounts.findChild<QCheckBox*>("FtpV2")->text(), QStringLiteral("Allow duplicate accounts"));
  }
  SetLanguageStrings(nullptr);
}

}  // namespace
}  // namespace kastrell

namespace kastrell {
namespace {

// The directory page on the account's location: folders and files from the
// server, a folder entered, a file created and deleted with its question.
TEST_F(RemoteDialogsTest, TheDirectoryPageBrowsesAnAccount) {
  // Refresh and the wait for the listing come first, so the location box holds the account entry
  // before it is searched.
  window.Side().Refresh();
  ASSERT_TRUE(window.Side().WaitForListing());
  QComboBox* box = window.Side().LocationBox();
  const int at = box->findText(QStringLiteral("[ftp0] local server"));
  ASSERT_GE(at, 0);
  // Emitting activated stands in for a user choosing the entry; the switch completes
  // asynchronously, so the test waits up to 5 s for account 0.
  Q_EMIT box->activated(at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Side().RemoteAccount() == 0; }, 5000));
  SideList* folders = window.Side().FolderList();
  SideList* files = window.Side().FileList();
  EXPECT_EQ(window.Side().CurrentFolder(), "/");
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->item(0)->text(), QStringLiteral("a.txt"));
  // The entered folder is the last row of the folder list.
  EXPECT_TRUE(folders->item(folders->count() - 1)->text().endsWith(QStringLiteral("sub")));
  folders->setCurrentRow(folders->count() - 1);
  QTest::keyClick(folders, Qt::Key_Return);
  EXPECT_EQ(window.Side().CurrentFolder(), "/sub");
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->item(0)->text(), QStringLiteral("inner.txt"));
  // Create file: an empty file on the server; an existing name is refused.
  AnswerNext([](QWidget* m) {
    m->findChild<QLineEdit*>("name")->setText("made.txt");
    qobject_cast<QDialog*>(m)->accept();
  });
  window.RouteCommand(CommandId{33352});
  EXPECT_TRUE(fs::exists(root + "/sub/made.txt"));
  EXPECT_EQ(files->count(), 2);
  // Delete asks 21520 first.
  files->clearSelection();
  files->findItems(QStringLiteral("made.txt"), Qt::MatchExactly).front()->setSelected(true);
  QString question;
  AnswerNext([&](QWidget* m) {
    question = qobject_cast<QMessageBox*>(m)->text();
    PressButton(m, QMessageBox::Yes);
  });
  window.RouteCommand(CommandId{33255});
  EXPECT_EQ(question, QStringLiteral("你真的想要删除该文件吗?\n\nmade.txt"));
  EXPECT_FALSE(fs::exists(root + "/sub/made.txt"));
  // A folder that is not there: 21505 with the server's reason; the lists stay.
  QString message;
  // After accepting the name, a second answer is queued for the failure box that follows; the
  // outer timer has already returned true, so a new one handles it.
  AnswerNext([&](QWidget* m) {
    m->findChild<QLineEdit*>("name")->setText("../missing");
    qobject_cast<QDialog*>(m)->accept();
    AnswerNext([&](QWidget* box2) {
      message = qobject_cast<QMessageBox*>(box2)->text();
      PressButton(box2, QMessageBox::Ok);
    });
  });
  window.RouteCommand(CommandId{33248});
  // The message shows the joined path "/sub/../missing" as it was built, without normalising.
  EXPECT_TRUE(message.startsWith(QStringLiteral("无法更改远程目录。\n/sub/../missing"))) << message.toStdString();
  EXPECT_EQ(window.Side().CurrentFolder(), "/sub");
  // Local properties make no sense on the server.
  EXPECT_FALSE(window.UpdateCommand(CommandId{33312})->enabled);
}

}  // namespace
}  // namespace kastrell
