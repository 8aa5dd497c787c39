// The desktop entry: the shipped file, the user's copy naming this
// executable, registration that leaves other entries alone, and unregistering
// only what was registered.
#include "app/DesktopEntry.h"

#include <sys/stat.h>

#include "platform/Path.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Build-time path of the shipped data: the desktop file and icon are read from here, and
// RegisterTest installs from it.
const std::string kDataDir = KASTRELL_SOURCE_DATA_DIR;

// Splits on '\n' and drops the separators; a final newline adds no empty line, so "a\n\nb\n" gives
// {"a", "", "b"} and "" gives nothing.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // On the last line without a newline, end is npos, and end - at is large enough that substr
    // takes the rest.
    out.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

std::string Value(const std::string& entry, const std::string& key) {
  for (const std::string& line : Lines(entry)) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return "<none>";
}

TEST(DesktopEntry, ShippedEntryHandsFilesToTheRunningCopy) {
  std::string entry = test::ReadBytes(kDataDir + "/kastrell.desktop");
  std::vector<std::string> lines = Lines(entry);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "[Desktop Entry]");
  for (const std::string& line : lines) {
    // Every line must be blank, a group header, a comment or a key=value pair.
    EXPECT_TRUE(line.empty() || line[0] == '[' || line[0] == '#' || line.find('=') != std::string::npos) << line;
  }
  EXPECT_EQ(Value(entry, "Exec"), "kastrell -e %F");
  EXPECT_EQ(Value(entry, "Icon"), "kastrell");
  // The leading ";" lets every type, the first included, be found as ";type;". So the value must
  // end in ';' after its last type.
  std::string mime = ";" + Value(entry, "MimeType");
  for (const char* type : {"text/plain", "text/html", "text/x-csrc", "text/x-c++src", "application/x-perl",
                           "application/x-php", "text/x-java", "application/javascript", "text/css",
                           "application/xml", "text/x-csharp", "text/x-python", "application/x-shellscript",
                           "text/x-makefile", "text/rust", "text/x-go", "application/json", "application/x-yaml",
                           "application/sql", "text/markdown", "text/x-lua", "application/x-ruby"}) {
    EXPECT_NE(mime.find(std::string(";") + type + ";"), std::string::npos) << type;
  }
  EXPECT_NE(test::ReadBytes(kDataDir + "/kastrell.svg").find("<svg"), std::string::npos);
}

// The string literals are C++ escaped: a space or a quote-worthy character wraps the whole path in
// double quotes, and '%' is doubled even without quotes. Inside quotes, the real text puts two
// backslashes before ", $ and `, and four in place of one backslash. This is because the quoting
// backslash is escaped once more under the Desktop Entry string rules.
TEST(DesktopEntry, ExecQuotingFollowsTheDesktopEntryRules) {
  struct Case {
    const char* exe;
    const char* exec;
  };
  for (const Case& c : {Case{"/usr/bin/kastrell", "/usr/bin/kastrell -e %F"},
                        Case{"/opt/my apps/kastrell", "\"/opt/my apps/kastrell\" -e %F"},
                        Case{"/o/100%/k", "/o/100%%/k -e %F"},
                        Case{"/o/a\"b$c`d/k", "\"/o/a\\\\\"b\\\\$c\\\\`d/k\" -e %F"},
                        Case{"/o/back\\slash/k", "\"/o/back\\\\\\\\slash/k\" -e %F"}}) {
    EXPECT_EQ(DesktopExecValue(c.exe), c.exec) << c.exe;
  }
}

// The marker moves up to right after the first header. Every Exec in every group gets the quoted
// path, while TryExec gets it bare.
TEST(DesktopEntry, UserEntryNamesThisExecutableAndCarriesTheMarker) {
  std::string shipped = "[Desktop Entry]\nName=K\nExec=kastrell -e %F\nTryExec=kastrell\n" +
                        std::string(kRegisteredMarker) + "\n[Desktop Action New]\nExec=kastrell -n\n";
  std::string entry = UserDesktopEntry(shipped, "/home/u/my bin/kastrell");
  EXPECT_EQ(entry, "[Desktop Entry]\n" + std::string(kRegisteredMarker) +
                       "\nName=K\nExec=\"/home/u/my bin/kastrell\" -e %F\nTryExec=/home/u/my bin/kastrell\n"
                       "[Desktop Action New]\nExec=\"/home/u/my bin/kastrell\" -n\n");
  // An empty result, here for a byte that is not UTF-8 or for a newline in the path, means no
  // entry can be written.
  EXPECT_EQ(UserDesktopEntry(shipped, "/bin/\xff"), "");
  EXPECT_EQ(UserDesktopEntry(shipped, "/bin/a\nb"), "");
}

// Each test gets a fresh home with a user data folder and one system data folder, both empty. The
// shipped files come from the source data folder.
class RegisterTest : public test::PlatformTest {
 protected:
  RegisterTest() {
    places.dataHome = home / "share";
    places.dataDirs = {home / "system"};
    places.installDirectory = kDataDir + "/";
    places.executable = "/opt/k/bin/kastrell";
  }
  test::TempDir home;
  DesktopPlaces places;
};

// Registering writes Exec from places.executable, copies the shipped icon byte for byte and leaves
// the entry 0644. An identical second call reports Unchanged; a moved executable rewrites the
// entry.
TEST_F(RegisterTest, RegistersOnceAndFollowsAMovedProgram) {
  EXPECT_EQ(RegisterDesktopEntry(places, hp.files), RegisterResult::Registered);
  std::string entry = test::ReadBytes(places.UserEntryPath());
  EXPECT_EQ(Value(entry, "Exec"), "/opt/k/bin/kastrell -e %F");
  EXPECT_EQ(test::ReadBytes(places.UserIconPath()), test::ReadBytes(kDataDir + "/kastrell.svg"));
  struct stat st {};
  ASSERT_EQ(::stat(places.UserEntryPath().c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits from st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(RegisterDesktopEntry(places, hp.files), RegisterResult::Unchanged);

  places.executable = "/elsewhere/kastrell";
  EXPECT_EQ(RegisterDesktopEntry(places, hp.files), RegisterResult::Registered);
  EXPECT_EQ(Value(test::ReadBytes(places.UserEntryPath()), "Exec"), "/elsewhere/kastrell -e %F");
}

TEST_F(RegisterTest, LeavesTheUsersOwnEntryAndAnInstalledOneAlone) {
  // MakeDirectories reports failure by a true result, so success is asserted false.
  ASSERT_FALSE(hp.files.MakeDirectories(path::DirName(places.UserEntryPath())));
  test::WriteBytes(places.UserEntryPath(), "[Desktop Entry]\nExec=my-wrapper %F\n");
  // A user entry without the marker is the user's own: register refuses it, and unregister still
  // returns true but leaves it byte for byte.
  EXPECT_EQ(RegisterDesktopEntry(places, hp.files), RegisterResult::UsersOwnEntry);
  EXPECT_EQ(test::ReadBytes(places.UserEntryPath()), "[Desktop Entry]\nExec=my-wrapper %F\n");
  EXPECT_TRUE(UnregisterDesktopEntry(places, hp.files));
  EXPECT_EQ(test::ReadBytes(places.UserEntryPath()), "[Desktop Entry]\nExec=my-wrapper %F\n");

  // A new, empty data home, so the only entry named kastrell.desktop is the one in a system data
  // folder.
  test::TempDir other;
  places.dataHome = other / "share";
  ASSERT_FALSE(hp.files.MakeDirectories(home / "system/applications"));
  test::WriteBytes(home / "system/applications/kastrell.desktop", "[Desktop Entry]\n");
  // An entry already in a system data folder blocks registration, and no user copy is written
  // ("<missing>").
  EXPECT_EQ(RegisterDesktopEntry(places, hp.files), RegisterResult::InstalledEntryExists);
  EXPECT_EQ(test::ReadBytes(places.UserEntryPath()), "<missing>");
}

// The first pass removes both the entry and the icon that registration wrote. The second shows
// that an icon whose bytes differ from the shipped one is kept while the entry still goes.
TEST_F(RegisterTest, UnregisterRemovesOnlyWhatWasRegistered) {
  ASSERT_EQ(RegisterDesktopEntry(places, hp.files), RegisterResult::Registered);
  EXPECT_TRUE(UnregisterDesktopEntry(places, hp.files));
  EXPECT_EQ(test::ReadBytes(places.UserEntryPath()), "<missing>");
  EXPECT_EQ(test::ReadBytes(places.UserIconPath()), "<missing>");

  // An icon the user put there (another picture) stays.
  ASSERT_EQ(RegisterDesktopEntry(places, hp.files), RegisterResult::Registered);
  test::WriteBytes(places.UserIconPath(), "<svg>mine</svg>");
  EXPECT_TRUE(UnregisterDesktopEntry(places, hp.files));
  EXPECT_EQ(test::ReadBytes(places.UserEntryPath()), "<missing>");
  EXPECT_EQ(test::ReadBytes(places.UserIconPath()), "<svg>mine</svg>");
}

// With HOME alone, dataHome is $HOME/.local/share and dataDirs are /usr/local/share then
// /usr/share.
TEST(DesktopEntry, PlacesFromTheEnvironment) {
  HeadlessPlatform hp;
  hp.system.SetEnv("HOME", "/home/u");
  DesktopPlaces p = DesktopPlacesFor(hp.system, "/usr/share/kastrell/");
  EXPECT_EQ(p.dataHome, "/home/u/.local/share");
  EXPECT_EQ(p.dataDirs, (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
  EXPECT_EQ(p.UserEntryPath(), "/home/u/.local/share/applications/kastrell.desktop");
  EXPECT_EQ(p.UserIconPath(), "/home/u/.local/share/icons/hicolor/scalable/apps/kastrell.svg");
  hp.system.SetEnv("XDG_DATA_HOME", "/x/data");
  // Relative and empty parts are dropped and a trailing slash is kept, so "/a:relative::/b/" gives
  // {"/a", "/b/"}.
  hp.system.SetEnv("XDG_DATA_DIRS", "/a:relative::/b/");
  p = DesktopPlacesFor(hp.system, "/i/");
  EXPECT_EQ(p.dataHome, "/x/data");
  EXPECT_EQ(p.dataDirs, (std::vector<std::string>{"/a", "/b/"}));
}

}  // namespace
}  // namespace kastrell
