#include "ui/StartUp.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>

#include "app/FatalEnd.h"
#include "app/CommandHandler.h"
#include "app/DesktopEntry.h"
#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "app/SearchSettingsIni.h"
#include "app/ToolbarLayout.h"
#include "app/Language.h"
#include "app/RestoreList.h"
#include "app/UserValues.h"
#include "lang/FileTypes.h"
#include "lang/SyntaxDef.h"
#include "lang/TemplateList.h"
#include "platform/Path.h"
#include "platform/PlatformInteraction.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "platform/posix/PosixInstanceLink.h"
#include "text/EarlyLoad.h"
#include "platform/qt/QtPlatform.h"
#include "ui/InstanceServer.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowShellTarget.h"
#include "ui/QtTranslations.h"
#include "ui/QuitOnFirstPaint.h"
#include "ui/RemoteFilesHost.h"
#include "ui/RecoveryDialog.h"
#include "ui/ScreenFonts.h"
#include "ui/SideWindow.h"
#include "ui/TerminationSignal.h"
#include "view/ColourSlots.h"
#include "view/DocumentSession.h"
#include "view/HtmlTools.h"

namespace kastrell {

namespace {

void LoadColourSettings() {
  AppViewStyle().colours = ReadColourSlots();
  AppViewStyle().Derive();
}

void LoadOptionSettings() {
  AppOptions() = ReadGlobalOptions();
  ApplySearchOptions(AppOptions());
  // Syntaxes without a delimiter set of their own end words at "Delimiters".
  SetDefaultDelimiterSet(AppOptions().delimiters);
}

// The steps the Qt program has so far; the others keep their empty defaults
// until their subsystems come.
class EditorStartUp final : public StartUpHooks {
 public:
  EditorStartUp(QtPlatform& qt, MainWindowShellTarget& target, InstanceServer& server, const CommandLineInfo& info)
      : qt_(qt), target_(target), server_(server), info_(info) {}
  ~EditorStartUp() override {
    target_.SetWindow(nullptr);
    qt_.boxes.SetParent(nullptr);
  }

  bool CreateMainWindow() override {
    window_ = std::make_unique<MainWindow>();
    window_->SetSkipWorkspace(info_.skipWorkspace);
    qt_.boxes.SetParent(window_.get());
    target_.SetWindow(window_.get());
    return true;
  }
  void LoadToolbarLayouts(const IniBuffer* ini) override { kastrell::LoadToolbarLayouts(ini); }
  void LoadFontSlots(const IniBuffer* ini) override { window_->Fonts().Load(ini); }
  void LoadColours(const IniBuffer*) override { LoadColourSettings(); }
  void LoadFileTypes() override { kastrell::LoadFileTypes(); }
  void LoadTemplates() override { kastrell::LoadTemplates(); }
  // The HTML bar's table is read by the first HTML command that needs it
  // (HtmlBarText): reading it here cost every start a few milliseconds
  // before the first frame, for a bar most starts never use.
  void LoadHtmlToolbarCompletion(const std::string&) override {}
  void LoadRecentLists() override { window_->LoadRecentLists(); }
  void LoadGlobalOptions(const IniBuffer*) override {
    LoadOptionSettings();
    // The fonts were measured before "Line Space" was read: measured again.
    if (AppOptions().lineSpace) window_->SetEditorFont(QFontOf(AppFontSlots().Screen(), ScreenDpi()));
    if (AppOptions().restore) AppRestoreList().Load();
    window_->StartAutoSaveTimer();
  }
  void LoadFtpAccounts() override {
    window_->RemoteFiles().Documents().LoadFtpAccounts(AppDirectories().ini, UserInteraction());
  }
  void RestoreWindowPlacement() override { window_->RestorePlacement(); }
  void ShowMainWindow() override { window_->show(); }
  void RestoreWorkspace() override { window_->RestoreSavedWorkspace(); }
  void RefreshDirectoryWindow() override { window_->Side().Refresh(); }
  void ShowDirectory(const std::string& folder) override { window_->Side().ShowDirectory(folder); }
  void BetweenSteps() override { server_.Receive(); }
  MainWindow* Window() const { return window_.get(); }

 private:
  QtPlatform& qt_;
  MainWindowShellTarget& target_;
  InstanceServer& server_;
  const CommandLineInfo& info_;
  std::unique_ptr<MainWindow> window_;
};

// Test hook: KASTRELL_TEST_COMMAND_LOG names a file that gets one line per
// command carried out, so that a test can see what this copy received.
void LogCommandsForTests(CommandHandler& handler) {
  std::optional<std::string> log = CurrentPlatform().system->GetEnv("KASTRELL_TEST_COMMAND_LOG");
  if (!log || log->empty()) return;
  handler.SetExecutedObserver([path = QString::fromLocal8Bit(log->c_str())](const std::string& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(text.data(), qint64(text.size()));
    file.write("\n");
  });
}

}  // namespace

void PrepareStart(const CommandLineInfo& info) {
  UserValues& values = AppUserValues();
  values.SetPath(UserValues::DefaultPath(*CurrentPlatform().system));
  InstallQtTranslation(StartLanguage(values, ResolveInstallDirectory(values)));
  AppDirectories() =
      ResolveDirectories(values, DirectoryOverrides{info.iniDirectory, info.syntaxDirectory, info.workspaceDirectory});
}

void LoadWindowSettings() {
  LoadColourSettings();
  kastrell::LoadFileTypes();
  kastrell::LoadTemplates();
  LoadOptionSettings();
}

EarlyStart StartBeforeWindows(int argc, char** argv) {
  EarlyStart start;
  SystemInfo& system = *CurrentPlatform().system;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedCommandLine parsed = ParseCommandLine(args, system.CurrentDirectory());
  switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
      std::fputs(CommandLineUsage().c_str(), stdout);
      start.exitCode = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
      return start;
    case ParsedCommandLine::Action::Version:
      std::printf("kastrell %s\n", std::string(ProgramVersion()).c_str());
      start.exitCode = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
      return start;
    case ParsedCommandLine::Action::Error:
      std::fprintf(stderr, "kastrell: %s\nTry 'kastrell --help' for more information.\n", parsed.error.c_str());
      start.exitCode = 2;
      return start;
    case ParsedCommandLine::Action::Run:
      break;
  }
  start.info = std::move(parsed.info);
  PosixInstanceLink link(ChooseLinkPlace(system));
  start.instance = CheckInstance(
      start.info, link, [&] { return ReadAllowMultipleInstancesQuietly(start.info); },
      ActivationTokenFromEnvironment());
  if (!start.instance.note.empty()) std::fprintf(stderr, "kastrell: %s\n", start.instance.note.c_str());
  if (start.instance.role == InstanceRole::HandedOver) start.exitCode = 0;
  if (start.instance.role == InstanceRole::NotHandedOver) start.exitCode = 1;
  // A large file named first is read while the window is built.
  if (!start.exitCode) StartEarlyLoadFor(start.info);
  return start;
}

int RunEditor(QtPlatform& qt, EarlyStart& early) {
  PrepareStart(early.info);
  // The program's icon for every window (the desktop's theme first), and the
  // desktop entry that names the program to the window manager.
  const QString shippedIcon = QString::fromStdString(path::Join(AppDirectories().install, kIconName));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kastrell"), QIcon(shippedIcon)));
  QGuiApplication::setDesktopFileName(QStringLiteral("kastrell"));
  MainWindowShellTarget target;
  CommandHandler handler(target, AppDirectories().start);
  LogCommandsForTests(handler);
  InstanceServer server(std::move(early.instance.listener), handler, qt.loop);
  EditorStartUp hooks(qt, target, server, early.info);
  QuitOnFirstPaint quitOnPaint;
  DesktopPlaces desktop = DesktopPlacesFor(*CurrentPlatform().system, AppDirectories().install);
  const StartUpEnd end = RunStartUpSequence(early.info, hooks, target, handler, desktop);
  // An early load the start-up did not take is not needed any more.
  DropEarlyLoad();
  if (end == StartUpEnd::Ended) return 0;
  if (end == StartUpEnd::Failed) return 1;
  // Benchmark hook: the program ends once its main window has been painted.
  if (CurrentPlatform().system->GetEnv("KASTRELL_QUIT_ON_FIRST_PAINT") && hooks.Window()) {
    hooks.Window()->installEventFilter(&quitOnPaint);
  }
  // Work kept when the program last ended is offered once the window shows.
  if (MainWindow* window = hooks.Window()) QTimer::singleShot(0, window, [window] { OfferRecoveredWork(*window); });
  // An error nothing else handled keeps the same work before the program ends.
  SetKeepWork([&hooks] {
    MainWindow* window = hooks.Window();
    return window ? ReportLines(window->KeepWorkForExit()) : std::vector<std::string>();
  });
  struct ForgetKeeper {
    ~ForgetKeeper() { SetKeepWork({}); }
  } forgetKeeper;  // the window goes with this function
  // A termination signal writes what a close would (and copies of modified
  // documents, since nobody can answer a save question) and ends.
  TerminationSignal terminate([&hooks](int signal) {
    MainWindow* window = hooks.Window();
    if (window)
      for (const std::string& line : ReportLines(window->TerminateBySignal()))
        std::fprintf(stderr, "kastrell: %s\n", line.c_str());
    QApplication::exit(128 + signal);
  });
#ifndef QT_NO_SESSIONMANAGER
  // Logging out: the documents are offered for saving; a cancel asks the
  // session to stay. Without a chance to ask, the signal's path is taken.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [&hooks](QSessionManager& manager) {
    MainWindow* window = hooks.Window();
    if (!window || !window->isVisible()) return;
    if (!manager.allowsInteraction()) {
      window->TerminateBySignal();
      return;
    }
    const bool ending = window->EndOfSession();
    manager.release();
    if (!ending) manager.cancel();
  });
#endif
  return QApplication::exec();
}

}  // namespace kastrell
