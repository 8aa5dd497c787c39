// The Help commands on the real main window (offscreen): the About box and
// its keys, the manual opened through xdg-open (a stand-in first on PATH that
// notes what it was given), and the messages when the page or xdg-open is
// missing.
#include <sys/stat.h>
#include <unicode/uversion.h>
#include <unistd.h>

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <optional>
#include <sstream>

#include "app/Language.h"
#include "app/Manual.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "ui/FindDialogs.h"
#include "ui/HelpCommands.h"
#include "ui/WindowTestSupport.h"

namespace kastrell {
namespace {

namespace fs = std::filesystem;

// PATH for one test, put back afterwards.
class ScopedPath {
 public:
  // If PATH is unset, the saved value is an empty string, and that empty string is what the
  // destructor puts back.
  explicit ScopedPath(const std::string& value) : old_(::getenv("PATH") ? ::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }
  const std::string& Old() const { return old_; }

 private:
  std::string old_;
};

// Each test may put a script named xdg-open first on PATH. Opened then reads back what that script
// logged, and AnswerNextBox captures the text of message boxes.
class HelpCommandsTest : public test::WindowTest {
 protected:
  // A stand-in for xdg-open, first on PATH: it appends its arguments to a file.
  void InstallOpener() {
    // The script lives in home/bin and prints each argument on its own line, appending to the log.
    // Each URL it receives is therefore one line.
    const fs::path bin = fs::path(home.Path()) / "bin";
    fs::create_directories(bin);
    const std::string script = (bin / "xdg-open").string();
    test::WriteBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + Log() + "'\n");
    ::chmod(script.c_str(), 0755);
    const std::string old = ::getenv("PATH") ? ::getenv("PATH") : "";
    // PATH is read before emplace. emplace destroys any ScopedPath already held, which restores
    // its old PATH, before building the new one.
    path.emplace(bin.string() + ":" + old);
  }
  std::string Log() { return home / "opened.txt"; }
  // The lines the stand-in wrote, once there are at least `count` (or after 10 s).
  std::vector<std::string> Opened(std::size_t count) {
    std::vector<std::string> lines;
    // There are at most 500 passes with 20 ms sleeps, about 10 s in all. Events are processed each
    // pass so queued launches can run. The whole log is re-read every pass, and lines equal to
    // "<missing>" are not counted.
    for (int i = 0; i < 500; ++i) {
      QApplication::processEvents();
      lines.clear();
      std::istringstream in(test::ReadBytes(Log()));
      for (std::string line; std::getline(in, line);)
        if (line != "<missing>") lines.push_back(line);
      if (lines.size() >= count) break;
      ::usleep(20000);
    }
    return lines;
  }
  // The local file a URL the stand-in was given names.
  static fs::path FileOf(const std::string& url) {
    // The file must be a local-file URL; EXPECT_TRUE records a failure otherwise but still returns
    // a path.
    const QUrl u(QString::fromStdString(url));
    EXPECT_TRUE(u.isLocalFile()) << url;
    return fs::path(u.toLocalFile().toStdString());
  }
  // Answers the next message box and keeps its text.
  static void AnswerNextBox(QString& text) {
    // text is captured by reference, so the caller's QString must outlive the timer. The timer
    // fires inside the modal loop of the call that follows it.
    QTimer::singleShot(0, [&text] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
  }
  // String table entries are UTF-8 and are turned into QString for comparison with widget text.
  static QString Text(unsigned id) {
    const std::string_view s = LoadString(id);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
  }

  std::optional<ScopedPath> path;
};

TEST_F(HelpCommandsTest, AboutShowsVersionLicenceAndLibrariesAndEscapeClosesIt) {
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.CommandStateOf(cmd::kAbout).enabled);
  EXPECT_TRUE(window.CommandStateOf(cmd::kHelp).enabled);
  EXPECT_TRUE(window.CommandStateOf(cmd::kHelpTopics).enabled);
  EXPECT_FALSE(window.CommandStateOf(CommandId(57669)).enabled) << "context help is not built";

  QString title, version, licence, libraries;
  bool closedByEscape = false;
  // The zero-delay timer fires once the About dialog's modal loop runs. QPointer catches a dialog
  // deleted by Escape. If Escape left it open, reject closes it so that RouteCommand returns
  // instead of blocking.
  QTimer::singleShot(0, [&] {
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    title = dialog->windowTitle();
    version = dialog->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text();
    licence = dialog->findChild<QLabel*>(QStringLiteral("aboutLicence"))->text();
    libraries = dialog->findChild<QLabel*>(QStringLiteral("aboutLibraries"))->text();
    QTest::keyClick(dialog, Qt::Key_Escape);
    closedByEscape = dialog.isNull() || !dialog->isVisible();
    if (!closedByEscape) dialog->reject();
  });
  EXPECT_TRUE(window.RouteCommand(cmd::kAbout));
  EXPECT_TRUE(closedByEscape);
  EXPECT_EQ(title, Text(ids::kAboutTitle));
  EXPECT_TRUE(version.contains(QString::fromUtf8(ProgramVersion().data(), qsizetype(ProgramVersion().size()))))
      << version.toStdString();
  EXPECT_TRUE(licence.contains(QStringLiteral("GPL-3.0-or-later"))) << licence.toStdString();
  EXPECT_TRUE(libraries.contains(QString::fromLatin1(qVersion()))) << libraries.toStdString();
  EXPECT_TRUE(libraries.contains(QStringLiteral(U_ICU_VERSION))) << libraries.toStdString();
}

TEST_F(HelpCommandsTest, F1OpensTheManualsIndexInTheInterfacesLanguageOnceForAHeldKey) {
  InstallOpener();
  EditorWidget& pane = Open("int x;\n");
  pane.setFocus();
  QTest::keyClick(&pane, Qt::Key_F1);
  // A held F1 repeats, and Help Topics right after it is another request.
  QTest::keyClick(&pane, Qt::Key_F1);
  // Opened(1) returns as soon as one line exists. The 300 ms wait below and the re-read check that
  // neither the repeated F1 nor Help Topics launched a second time.
  window.RouteCommand(cmd::kHelpTopics);
  std::vector<std::string> opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  const fs::path page = FileOf(opened[0]);
  EXPECT_TRUE(fs::is_regular_file(page)) << page;
  EXPECT_EQ(page.filename(), "index.html");
  // The index page is in the folder that matches the active interface language.
  EXPECT_EQ(page.parent_path().filename(), ManualLanguageFolder(ActiveLanguage()));
  QTest::qWait(300);
  EXPECT_EQ(Opened(1).size(), 1u) << "a request within a second of the last one opened the manual again";
}

TEST_F(HelpCommandsTest, TheReplaceDialogsHelpButtonOpensTheSearchPage) {
  InstallOpener();
  EditorWidget& pane = Open("alpha\n");
  pane.setFocus();
  // Ctrl+H is expected to open the search module's dialog, whose help button is checked next.
  QTest::keyClick(&pane, Qt::Key_H, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_NE(window.Search().OpenDialog(), nullptr);
  auto* help = window.Search().OpenDialog()->findChild<QPushButton*>(QStringLiteral("helpButton"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isEnabled());
  QTest::mouseClick(help, Qt::LeftButton);
  std::vector<std::string> opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(FileOf(opened[0]).filename(), std::string(kManualSearchPage));
  EXPECT_TRUE(fs::is_regular_file(FileOf(opened[0])));
}

TEST_F(HelpCommandsTest, AMissingPageAndAMissingXdgOpenAreReported) {
  window.show();
  QString text;
  AnswerNextBox(text);
  // The box text starts with the first line of the kManualMissing string and ends with the page
  // path that was asked for.
  EXPECT_FALSE(OpenManualPage("no-such-page.html"));
  EXPECT_TRUE(text.startsWith(Text(ids::kManualMissing).section(u'\n', 0, 0))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("/no-such-page.html"))) << text.toStdString();

  // A PATH without xdg-open.
  const fs::path empty = fs::path(home.Path()) / "empty";
  fs::create_directories(empty);
  // PATH now holds only an empty folder, so no xdg-open can be found. emplace first restores the
  // PATH saved by any earlier ScopedPath.
  path.emplace(empty.string());
  text.clear();
  AnswerNextBox(text);
  EXPECT_FALSE(OpenManualPage(kManualIndexPage));
  EXPECT_TRUE(text.startsWith(Text(ids::kHelpLaunchFailed))) << text.toStdString();
}

}  // namespace
}  // namespace kastrell
