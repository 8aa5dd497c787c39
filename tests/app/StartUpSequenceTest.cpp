// The start-up sequence: its steps in order, what the switches and settings
// change, the instance check over a real link, and unregistering.
#include "app/StartUpSequence.h"

#include "app/CodePageList.h"
#include "app/CommandHandler.h"
#include "app/DesktopEntry.h"
#include "app/GlobalOptions.h"
#include "app/RestoreList.h"
#include "app/SessionState.h"
#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniRoundTrip.h"
#include "app/IniStore.h"
#include "app/RecordingTarget.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <sys/stat.h>
#include <thread>
#include "app/UserValues.h"
#include "platform/posix/PosixInstanceLink.h"
#include "support/ForwardingFileSystem.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Start-up hooks that record each step's name in steps, in call order, so the tests can compare
// whole sequences. LoadGlobalOptions also keeps the options and converters it read,
// CreateMainWindow returns windowOk, and BetweenSteps runs onBetween when it is set.
class RecordingHooks final : public StartUpHooks {
 public:
  void LoadToolbarLayouts(const IniBuffer*) override { steps.push_back("toolbars"); }
  bool CreateMainWindow() override {
    steps.push_back("window");
    return windowOk;
  }
  void LoadRecentLists() override { steps.push_back("recent"); }
  void LoadFontSlots(const IniBuffer*) override { steps.push_back("fonts"); }
  void LoadColours(const IniBuffer*) override { steps.push_back("colours"); }
  void LoadUserTools() override { steps.push_back("tools"); }
  void LoadFileTypes() override { steps.push_back("types"); }
  void LoadTemplates() override { steps.push_back("templates"); }
  void LoadGlobalOptions(const IniBuffer* main) override {
    steps.push_back("options");
    // Keeps what start-up read from the main file, so the damaged-file tests can check whether Tab
    // and Blank were read.
    options = ReadGlobalOptions(main, nullptr);
    converters = ReadConverters(main);
  }
  void LoadFtpAccounts() override { steps.push_back("ftp"); }
  void LoadKeyBindings() override { steps.push_back("keys"); }
  void ApplyKeyNames() override { steps.push_back("key names"); }
  void RestoreWindowPlacement() override { steps.push_back("placement"); }
  void ShowMainWindow() override { steps.push_back("show"); }
  void RestoreWorkspace() override { steps.push_back("workspace"); }
  void SelectProject(const std::string& name) override { steps.push_back("project " + name); }
  void RefreshDirectoryWindow() override { steps.push_back("directory window"); }
  // Records the completion file name itself, htmlbar.acp or xhtmlbar.acp, as its step.
  void LoadHtmlToolbarCompletion(const std::string& file) override { steps.push_back(file); }
  void ShowDirectory(const std::string& folder) override { steps.push_back("show " + folder); }
  void BetweenSteps() override {
    if (onBetween) onBetween();
  }

  std::vector<std::string> steps;
  GlobalOptions options;
  std::vector<ConverterEntry> converters;
  bool windowOk = true;
  std::function<void()> onBetween;
};

class StartUpTest : public test::PlatformTest {
 protected:
  StartUpTest() {
    // AppDirectories is shared program state, so it is saved here and put back in the destructor;
    // otherwise later tests would see this test's folders.
    saved_ = AppDirectories();
    AppDirectories().ini = dir / "ini";
    AppDirectories().start = dir.Path() + "/";
    AppDirectories().current = dir.Path();
    hp.files.MakeDirectories(AppDirectories().ini);
    AppUserValues().SetPath(dir / "ini/registry_u.ini");
    desktop.dataHome = dir / "data";
    desktop.dataDirs = {dir / "nothing"};
    desktop.installDirectory = std::string(KASTRELL_SOURCE_DATA_DIR) + "/";
    // This path has to appear in the Exec line of the desktop entry registered at the first start.
    desktop.executable = "/opt/k/kastrell";
  }
  ~StartUpTest() override {
    AppDirectories() = saved_;
    AppUserValues().SetPath("");
  }

  // Parses as if the program were started in the temp folder. Any action other than Run fails the
  // test and shows the parser's error.
  CommandLineInfo Parse(std::vector<std::string> args) {
    ParsedCommandLine p = ParseCommandLine(args, dir.Path());
    EXPECT_EQ(p.action, ParsedCommandLine::Action::Run) << p.error;
    return p.info;
  }
  void SetMain(std::u16string_view section, std::u16string_view key, int value) {
    ASSERT_TRUE(SetIniInt(kMainIni, section, key, value));
  }
  StartUpEnd Run(const CommandLineInfo& info) { return RunStartUpSequence(info, hooks, target, handler, desktop); }

  test::TempDir dir;
  RecordingHooks hooks;
  test::RecordingTarget target;
  CommandHandler handler{target, dir.Path()};
  DesktopPlaces desktop;

 private:
  Directories saved_;
};

TEST_F(StartUpTest, StepsRunInTheirOrder) {
  // -pr P1 adds the project step right after workspace.
  EXPECT_EQ(Run(Parse({"-pr", "P1"})), StartUpEnd::Running);
  EXPECT_EQ(hooks.steps,
            (std::vector<std::string>{"toolbars", "window", "recent", "fonts", "colours", "tools", "types",
                                      "templates", "options", "ftp", "keys", "key names", "placement", "show",
                                      "workspace", "project P1", "directory window", "htmlbar.acp"}));
  // Registered for the user at the first start.
  EXPECT_NE(test::ReadBytes(desktop.UserEntryPath()).find("Exec=/opt/k/kastrell -e %F"), std::string::npos);
  EXPECT_TRUE(target.calls.empty());  // Blank is 0 by default: no new document
}

TEST_F(StartUpTest, SwitchesAndSettingsSkipSteps) {
  // No MRU removes the recent step and XHTML picks xhtmlbar.acp as the completion file.
  SetMain(u"Files", u"No MRU", 1);
  SetMain(u"Options", u"XHTML", 1);
  EXPECT_EQ(Run(Parse({"-w", "-dde", "-d", "."})), StartUpEnd::Running);
  // With these switches and settings, the recent lists, the main-window show and the workspace are
  // gone, and the sequence ends by showing the folder given by -d.
  EXPECT_EQ(hooks.steps,
            (std::vector<std::string>{"toolbars", "window", "fonts", "colours", "tools", "types", "templates",
                                      "options", "ftp", "keys", "key names", "placement", "directory window",
                                      "xhtmlbar.acp", "show " + dir.Path()}));
  // -d . resolves to the temp folder that Parse starts in, so the current folder stays the same.
  EXPECT_EQ(AppDirectories().current, dir.Path());
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(StartUpTest, BlankOptionOrSwitchMakesANewDocument) {
  // Three runs. -n makes a new document. With no switch, Blank=1 makes one only while the target
  // reports no open documents.
  Run(Parse({"-n"}));
  target.documents = 0;
  SetMain(u"Options", u"Blank", 1);
  Run(Parse({}));
  target.documents = 1;  // the workspace brought one: no blank document then
  Run(Parse({}));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"new", "new"}));
}

TEST_F(StartUpTest, NoWindowEndsTheProgram) {
  // When the main window cannot be created, the sequence stops right after that step and the named
  // file a is never opened.
  hooks.windowOk = false;
  EXPECT_EQ(Run(Parse({"a"})), StartUpEnd::Ended);
  EXPECT_EQ(hooks.steps, (std::vector<std::string>{"toolbars", "window"}));
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(StartUpTest, OpensTheNamedFilesThenAppliesTheCursorThenRunsWaitingCommands) {
  test::WriteBytes(dir / "a b.txt", "");
  test::WriteBytes(dir / "c.txt", "");
  // A later start hands a command over while this one is still starting.
  hooks.onBetween = [&] {
    // Queued after the toolbars and window steps, so the command waits until the named files have
    // been opened.
    if (hooks.steps.size() == 2) handler.Queue({ReceivedCommand{1, "[new]", ""}});
  };
  // missing.txt brings up the question about creating it. The answer No skips it, so only the two
  // existing files are opened.
  hp.boxes.Expect(ExpectedBox{ids::kCreateMissingFileQuestion, Answer::No, false, {}, {},
                              std::string(LoadString(ids::kShiftRepeatsAnswerHint))});
  // -r opens the files read-only, which gives the open_read calls. The waiting [new] runs after
  // the files and the cursor step.
  EXPECT_EQ(Run(Parse({"-r", "a b.txt", "missing.txt", "c.txt", "-cursor", "2"})), StartUpEnd::Running);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"open_read " + (dir / "a b.txt"), "open_read " + (dir / "c.txt"),
                                                    "new"}));
  // Nothing stays queued once start-up has finished.
  EXPECT_FALSE(handler.Pending().Any());
}

TEST_F(StartUpTest, PrintEndsTheProgramAfterPrinting) {
  // A start only to print prints x.txt on lp and ends, and it registers no desktop entry;
  // ReadBytes gives <missing> for a file that does not exist.
  EXPECT_EQ(Run(Parse({"-pt", "lp", "d", "o", "x.txt"})), StartUpEnd::Ended);
  EXPECT_EQ(target.calls, std::vector<std::string>{"print " + (dir / "x.txt") + " on lp"});
  EXPECT_EQ(test::ReadBytes(desktop.UserEntryPath()), "<missing>");
}

TEST_F(StartUpTest, APrintThatPrintsNothingFailsTheRun) {
  // Makes the target report that nothing was printed, so each print fails.
  target.printed = false;
  EXPECT_EQ(Run(Parse({"-p", "x.txt", "y.txt"})), StartUpEnd::Failed);
  // Every file is tried; a start only to print shows no window and restores no workspace.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"print " + (dir / "x.txt"), "print " + (dir / "y.txt")}));
  EXPECT_EQ(std::count(hooks.steps.begin(), hooks.steps.end(), "show"), 0);
  EXPECT_EQ(std::count(hooks.steps.begin(), hooks.steps.end(), "workspace"), 0);
}

TEST_F(StartUpTest, WorkspacePathBecomesTheCurrentFolder) {
  ASSERT_TRUE(SetIniString(kMainIni, u"Options", u"Workspace Path", u"/srv/work/"));
  Run(Parse({}));
  // The stored Workspace Path loses its trailing slash when it becomes the current folder.
  EXPECT_EQ(AppDirectories().current, "/srv/work");
}

TEST_F(StartUpTest, UnregisterRemovesTheRegistrationAndTheSettingsFiles) {
  ASSERT_EQ(RegisterDesktopEntry(desktop, hp.files), RegisterResult::Registered);
  // The program's settings files plus two files that must stay. keep.txt stays, and default_mac
  // stays while default0_mac and default12_mac are removed.
  for (const char* name : {"kastrell_u.ini", "tool_u.ini", "restore_u.ini", "default0_mac", "default12_mac",
                           "registry_u.ini", "keep.txt", "default_mac"}) {
    test::WriteBytes(dir / ("ini/" + std::string(name)), "x");
  }
  // The box confirming the unregistration is expected once.
  hp.boxes.Expect(ExpectedBox{ids::kUnregisterDone, Answer::Ok, false, Buttons::Ok, Icon::Information, {}});
  EXPECT_EQ(Run(Parse({"-Unregister"})), StartUpEnd::Ended);
  for (const char* gone : {"kastrell_u.ini", "tool_u.ini", "restore_u.ini", "default0_mac", "default12_mac",
                           "registry_u.ini"}) {
    EXPECT_EQ(test::ReadBytes(dir / ("ini/" + std::string(gone))), "<missing>") << gone;
  }
  EXPECT_EQ(test::ReadBytes(dir / "ini/keep.txt"), "x");
  EXPECT_EQ(test::ReadBytes(dir / "ini/default_mac"), "x");
  EXPECT_EQ(test::ReadBytes(desktop.UserEntryPath()), "<missing>");
  // Neither shown nor the workspace restored.
  EXPECT_EQ(std::count(hooks.steps.begin(), hooks.steps.end(), "show"), 0);
  EXPECT_EQ(std::count(hooks.steps.begin(), hooks.steps.end(), "workspace"), 0);
}

// A file system that fails every Remove with EACCES and forwards everything else to the fixture's
// files.
class NoRemoving final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  FileError Remove(const std::string&) override { return FileError{EACCES, "Permission denied"}; }
};

TEST_F(StartUpTest, UnregisterSaysWhenSomethingStayed) {
  test::WriteBytes(dir / "ini/tool_u.ini", "x");
  NoRemoving files(hp.files);
  // Installed for these runs and put back at the end, so that tool_u.ini cannot be removed.
  hp.platform.files = &files;
  // Because a file stayed, the incomplete box is shown once, for the first run only.
  hp.boxes.Expect(ids::kUnregisterIncomplete, Answer::Ok);
  EXPECT_EQ(Run(Parse({"-Unregister"})), StartUpEnd::Ended);
  // Started for embedding: nothing is shown.
  EXPECT_EQ(Run(Parse({"-Unregister", "-Embedding"})), StartUpEnd::Ended);
  hp.platform.files = &hp.files;
}

// A start with a broken main settings file, then a normal exit: the start-up
// reads what can be read; the exit keeps the original bytes (".broken-" when
// lines could not be read, ".bak" when the file was readable in another
// form) and writes the normal form with the settings that were read.
struct BrokenSettingsCase {
  const char* name;
  // Produces the file's contents; null means a folder is put in the file's place instead.
  std::string (*bytes)();
  bool settingsRead;      // [Options] Tab=7 and Blank=1 were read
  const char* keptAs;     // the suffix of the copy of the original bytes; null: none
};

constexpr const char* kBroken = ".broken-20260102-030405";

class BrokenSettingsStart : public StartUpTest, public ::testing::WithParamInterface<BrokenSettingsCase> {};

TEST_P(BrokenSettingsStart, ReadsWhatCanBeReadAndKeepsTheRest) {
  const BrokenSettingsCase& c = GetParam();
  const std::string main = IniPath(kMainIni);
  const std::string original = c.bytes ? c.bytes() : std::string();
  // With bytes the file is written; otherwise a directory takes its name, so the file can be
  // neither read nor replaced.
  if (c.bytes) {
    test::WriteBytes(main, original);
  } else {
    ASSERT_EQ(::mkdir(main.c_str(), 0700), 0);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run(Parse({})), StartUpEnd::Running);
  const std::string notes = ::testing::internal::GetCapturedStderr();
  EXPECT_LE(std::count(notes.begin(), notes.end(), '\n'), 1) << notes;
  // Tab is 7 when [Options] was read and the default 4 otherwise.
  EXPECT_EQ(hooks.options.outputTab, c.settingsRead ? 7 : 4);
  // Blank=1 in the readable cases makes exactly one new document.
  EXPECT_EQ(target.calls, c.settingsRead ? std::vector<std::string>{"new"} : std::vector<std::string>{});

  // Only the .broken- cases show a box, and it names the kept copy.
  if (c.keptAs && std::string_view(c.keptAs) == kBroken)
    hp.boxes.Expect(ExpectedBox{ids::kSettingsFileKept, Answer::Ok, false, {}, {}, main + kBroken});
  CloseSettings close;
  close.currentDirectory = dir.Path();
  RestoreList restore;
  // The exit writes the options back with what was read. In the folder case it cannot, so options
  // reports false.
  const CloseSettingsResult written = WriteCloseSettings(close, hooks.options, restore, SettingsFiles::App());
  EXPECT_EQ(written.options, c.bytes != nullptr);

  std::vector<DirEntry> entries;
  // ListDirectory returns something false on success, hence ASSERT_FALSE.
  ASSERT_FALSE(hp.files.ListDirectory(AppDirectories().ini, entries));
  std::vector<std::string> copies;
  for (const DirEntry& e : entries)
    if (e.name.starts_with("kastrell_u.ini.")) copies.push_back(e.name);
  if (c.keptAs) {
    EXPECT_EQ(copies, std::vector<std::string>{std::string("kastrell_u.ini") + c.keptAs});
    // The copy must hold the original bytes exactly, even the random ones or the sixty-megabyte
    // line.
    EXPECT_TRUE(test::ReadBytes(main + c.keptAs) == original) << "the copy is not the original";
  } else {
    EXPECT_TRUE(copies.empty());
  }
  if (!c.bytes) return;  // the folder in the file's place stays as it is
  const std::string now = test::ReadBytes(main);
  // The rewritten file starts with the UTF-16LE byte order mark.
  ASSERT_TRUE(now.starts_with("\xFF\xFE"));
  IniReadReport report;
  // Reparsing with a report makes any damage in the rewritten file visible.
  IniBuffer back = ParseIniBytes(now, &report);
  EXPECT_FALSE(report.damaged);
  EXPECT_EQ(IniStore::GetInt(&back, u"Options", u"Tab", 4), c.settingsRead ? 7 : 4);
  EXPECT_EQ(IniStore::GetString(&back, u"Options", u"Workspace Path"), Utf8ToUtf16(dir.Path()));
}

TEST_F(StartUpTest, AbsurdCountsReadOnlyWhatIsThere) {
  ASSERT_TRUE(IniStore::Edit(IniPath(kMainIni), [](IniBuffer* b) {
    // A converter Count of INT_MAX with only one section present, plus a negative Tab.
    return IniStore::SetInt(b, u"Converters", u"Count", 2147483647) &&
           IniStore::SetInt(b, u"Converters\\0", u"Code", 932) && IniStore::SetInt(b, u"Options", u"Tab", -5);
  }));
  EXPECT_EQ(Run(Parse({})), StartUpEnd::Running);
  // Only the converter that exists is read, and the start still runs.
  ASSERT_EQ(hooks.converters.size(), 1u);
  EXPECT_EQ(hooks.converters[0].code, 932);
}

// Builds a file whose fourth line alone is 60 << 20 bytes of x. Its case expects Tab and Blank
// before it still to be read, and the original to be kept as broken.
std::string Line60MB() { return "[Options]\nTab=7\nBlank=1\nHuge=" + std::string(60 << 20, 'x') + "\n"; }

// UTF-8 with or without a mark and big-endian UTF-16 are readable in another form and kept as
// .bak. A NUL, a cut surrogate pair, a huge line or random bytes keep a .broken- copy, with the
// settings still read except for the random bytes. A folder in the file's place keeps nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSettingsStart,
    ::testing::Values(
        BrokenSettingsCase{"Utf8WithMark", [] { return std::string("\xEF\xBB\xBF[Options]\nTab=7\nBlank=1\n"); }, true,
                           ".bak"},
        BrokenSettingsCase{"Utf8WithoutMark", [] { return std::string("[Options]\r\nTab=7\r\nBlank=1\r\n"); }, true,
                           ".bak"},
        BrokenSettingsCase{"Utf8WithNul", [] { return std::string("[Options]\nTab=7\nName=a\0b\nBlank=1\n", 33); },
                           true, kBroken},
        BrokenSettingsCase{"Utf16BigEndian",
                           [] { return test::Utf16BeBytes(u"\uFEFF[Options]\r\nTab=7\r\nBlank=1\r\nName=\u4E2D\r\n"); }, true,
                           ".bak"},
        BrokenSettingsCase{"RandomBytes",
                           [] {
                             // The fixed seed 5 gives the same random bytes on every run.
                             std::mt19937 rng(5);
                             std::string bytes(4096, '\0');
                             for (char& b : bytes) b = char(rng());
                             return bytes;
                           },
                           false, kBroken},
        BrokenSettingsCase{"CutInsideAUtf16Pair",
                           [] { return EncodeIniText(u"\uFEFF[Options]\r\nTab=7\r\nBlank=1\r\nName=\xD83D"); }, true,
                           kBroken},
        BrokenSettingsCase{"SixtyMegabyteLine", Line60MB, true, kBroken},
        BrokenSettingsCase{"DirectoryInItsPlace", nullptr, false, nullptr}),
    [](const ::testing::TestParamInfo<BrokenSettingsCase>& i) { return std::string(i.param.name); });

class InstanceCheckTest : public test::PlatformTest {
 protected:
  // What the running copy receives while another start hands over.
  static std::vector<ReceivedCommand> Receive(CommandListener& listener, std::size_t count) {
    // Polls up to 1000 times, 2 ms apart, until count commands have arrived, then returns what
    // came, which may be fewer.
    std::vector<ReceivedCommand> got;
    for (int i = 0; i < 1000 && got.size() < count; ++i) {
      listener.Poll(got);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  test::TempDir dir;
  // Two links to the same lock and socket stand for two starts of the program.
  PosixInstanceLink link{LinkPlace{dir / "k", dir / "k/instance.lock", dir / "k/commands.socket"}};
  PosixInstanceLink second{LinkPlace{dir / "k", dir / "k/instance.lock", dir / "k/commands.socket"}};
};

TEST_F(InstanceCheckTest, FirstListensOthersRunBesideOrHandOver) {
  CommandLineInfo none;
  int asked = 0;
  // The lambda counts how often the Allow Multiple Instances setting is asked for; the first
  // holder never asks.
  InstanceCheck first = CheckInstance(none, link, [&] { return ++asked, true; }, "");
  ASSERT_EQ(first.role, InstanceRole::First) << first.note;
  ASSERT_TRUE(first.listener);
  EXPECT_EQ(asked, 0);

  // A second start asks once, and the answer true lets it run beside the first.
  EXPECT_EQ(CheckInstance(none, second, [&] { return ++asked, true; }, "").role, InstanceRole::Another);
  EXPECT_EQ(asked, 1);

  ParsedCommandLine p = ParseCommandLine({"-e", "/x/a b"}, "/");
  InstanceRole role = InstanceRole::First;
  // The hand-over runs on its own thread while this thread polls the listener that receives it.
  std::thread starting([&] { role = CheckInstance(p.info, second, [&] { return ++asked, true; }, "token-1").role; });
  std::vector<ReceivedCommand> got = Receive(*first.listener, 2);
  starting.join();
  EXPECT_EQ(role, InstanceRole::HandedOver);
  EXPECT_EQ(asked, 1);  // -e: the setting is not even read
  ASSERT_EQ(got.size(), 2u);
  // The path is sent quoted inside an open command, followed by activate carrying the activation
  // token.
  EXPECT_EQ(got[0].text, R"([open("/x/a b")])");
  EXPECT_EQ(got[1].text, "[activate]");
  EXPECT_EQ(got[1].activationToken, "token-1");

  // With "Allow Multiple Instances" off the same happens without -e.
  std::thread again([&] { role = CheckInstance(none, second, [] { return false; }, "").role; });
  // Answering false to the setting makes a start without -e hand over the same two commands.
  got = Receive(*first.listener, 2);
  again.join();
  EXPECT_EQ(role, InstanceRole::HandedOver);
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(InstanceCheckTest, AHolderThatDoesNotListenCannotBeReached) {
  std::string error;
  // Holds the lock without listening, so a start that wants to hand over finds no one to send to.
  std::unique_ptr<InstanceMarker> held = link.TryAcquire(error);
  ASSERT_TRUE(held) << error;
  CommandLineInfo e;
  // Asks to use the running instance; the result is NotHandedOver with a note explaining why.
  e.useRunningInstance = true;
  InstanceCheck check = CheckInstance(e, second, [] { return true; }, "");
  EXPECT_EQ(check.role, InstanceRole::NotHandedOver);
  EXPECT_FALSE(check.note.empty());
}

TEST_F(InstanceCheckTest, AllowMultipleInstancesIsReadQuietlyFromTheIniDirectoryOfTheCommandLine) {
  hp.system.SetEnv("XDG_CONFIG_HOME", dir / "config");
  CommandLineInfo info;
  // With no settings file in the default folder, multiple instances are allowed.
  EXPECT_TRUE(ReadAllowMultipleInstancesQuietly(info));
  hp.files.MakeDirectories(dir / "other");
  ASSERT_TRUE(IniStore::WriteInt(dir / "other/kastrell_u.ini", u"Options", u"Allow Multiple Instances", 0));
  // iniDirectory sends the read to the other folder, where the stored 0 forbids multiple
  // instances.
  info.iniDirectory = dir / "other";
  EXPECT_FALSE(ReadAllowMultipleInstancesQuietly(info));
  // A bad directory shows nothing here (the fixture fails on any box).
  info.iniDirectory = dir / "missing";
  info.syntaxDirectory = dir / "missing";
  // A missing folder falls back to allowing multiple instances without showing anything.
  EXPECT_TRUE(ReadAllowMultipleInstancesQuietly(info));
}

TEST_F(InstanceCheckTest, ActivationTokenComesFromTheEnvironment) {
  EXPECT_EQ(ActivationTokenFromEnvironment(), "");
  hp.system.SetEnv("DESKTOP_STARTUP_ID", "x11-id");
  EXPECT_EQ(ActivationTokenFromEnvironment(), "x11-id");
  // XDG_ACTIVATION_TOKEN wins over DESKTOP_STARTUP_ID when both are set; with neither set, the
  // token is empty.
  hp.system.SetEnv("XDG_ACTIVATION_TOKEN", "wl-token");
  EXPECT_EQ(ActivationTokenFromEnvironment(), "wl-token");
}

}  // namespace
}  // namespace kastrell
