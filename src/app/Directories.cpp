#include "app/Directories.h"

#include "app/UserValues.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"

#ifndef KASTRELL_SOURCE_DATA_DIR
#define KASTRELL_SOURCE_DATA_DIR ""
#endif

namespace kastrell {

namespace {

// An XDG base directory: the variable when it is absolute, else its default
// under the home folder.
std::string XdgDirectory(SystemInfo& system, const char* variable, const char* underHome) {
  std::optional<std::string> xdg = system.GetEnv(variable);
  if (xdg && path::IsAbsolute(*xdg)) return *xdg;
  std::optional<std::string> home = system.GetEnv("HOME");
  return path::Join(home && !home->empty() ? *home : "/", underHome);
}

// A file or folder of the program's own state: $XDG_STATE_HOME/kastrell/name.
std::string StateFile(SystemInfo& system, const char* name) {
  return path::Join(path::Join(XdgDirectory(system, "XDG_STATE_HOME", ".local/state"), "kastrell"), name);
}

std::string ReadDirectoryValue(const UserValues& values, std::u16string_view name, const std::string& def) {
  std::optional<std::u16string> v = values.GetString(user_values::kInstall, name);
  // An empty value means "not set" so that it falls back instead of failing the check.
  return v && !v->empty() ? Utf16ToUtf8(*v) : def;
}

}  // namespace

Directories& AppDirectories() {
  static Directories dirs;
  return dirs;
}

std::optional<std::string> ExpandEnvironment(std::string_view value, SystemInfo& system) {
  std::string out = ExpandEnvironmentReferences(value, system);
  if (Utf8ToUtf16(out).size() > kMaxDirectoryUnits) return std::nullopt;
  return out;
}

std::string StripTrailingSeparator(std::string p) {
  while (p.size() > 1 && p.back() == path::kSeparator) p.pop_back();
  return p;
}

std::string WithTrailingSeparator(std::string p) {
  if (p.empty() || p.back() != path::kSeparator) p += path::kSeparator;
  return p;
}

std::string DefaultIniDirectory(SystemInfo& system) {
  return path::Join(XdgDirectory(system, "XDG_CONFIG_HOME", ".config"), "kastrell");
}

std::string DefaultRecoveryDirectory(SystemInfo& system) { return StateFile(system, "recovered"); }

std::string DefaultBackupDirectory(SystemInfo& system) { return StateFile(system, "backup"); }

std::string RecoveryListPath(SystemInfo& system) { return StateFile(system, "recovery.list"); }

std::string DefaultInstallDirectory(SystemInfo& system, FileSystem& fs) {
  std::string exe = system.ExecutablePath();
  if (!exe.empty()) {
    std::string share = path::Normalize(path::Join(path::DirName(exe), "../share/kastrell"));
    FileInfo info;
    if (!fs.Stat(share, info) && info.kind == FileKind::Directory) return WithTrailingSeparator(share);
  }
  return WithTrailingSeparator(KASTRELL_SOURCE_DATA_DIR);
}

std::optional<std::string> CheckDirectory(std::string_view value, SystemInfo& system, FileSystem& fs,
                                          bool report) {
  std::string stripped = StripTrailingSeparator(std::string(value));
  std::optional<std::string> expanded = ExpandEnvironment(stripped, system);
  if (expanded && !expanded->empty() && !fs.CheckDirectoryAccess(*expanded)) return expanded;
  if (!report) return std::nullopt;
  std::string shown = expanded ? *expanded : stripped;
  UserInteraction().Message(ids::kInvalidDirectory, FormatString(LoadString(ids::kInvalidDirectory), {shown}),
                            Buttons::Ok, Icon::Warning);
  return std::nullopt;
}

std::string ResolveInstallDirectory(const UserValues& values) {
  Platform& p = CurrentPlatform();
  std::string install = ReadDirectoryValue(values, user_values::kInstallPath, {});
  if (!install.empty()) install = ExpandEnvironment(install, *p.system).value_or(std::string());
  return install.empty() ? DefaultInstallDirectory(*p.system, *p.files) : WithTrailingSeparator(install);
}

Directories ResolveDirectories(const UserValues& values, const DirectoryOverrides& overrides, bool report) {
  Platform& p = CurrentPlatform();
  SystemInfo& system = *p.system;
  FileSystem& fs = *p.files;
  Directories d;

  d.install = ResolveInstallDirectory(values);
  std::string fallback = StripTrailingSeparator(d.install);

  std::string cwd = system.CurrentDirectory();
  d.start = WithTrailingSeparator(cwd);
  d.current = StripTrailingSeparator(cwd);

  std::optional<std::string> ini;
  if (!overrides.ini.empty()) ini = CheckDirectory(overrides.ini, system, fs, report);
  if (!ini) {
    std::string iniDefault = DefaultIniDirectory(system);
    std::string stored = ReadDirectoryValue(values, user_values::kIniDirectory, iniDefault);
    if (StripTrailingSeparator(stored) == iniDefault) fs.MakeDirectories(iniDefault);
    ini = CheckDirectory(stored, system, fs, report);
  }
  d.ini = ini.value_or(fallback);

  std::optional<std::string> syntax;
  if (!overrides.syntax.empty()) syntax = CheckDirectory(overrides.syntax, system, fs, report);
  if (!syntax) syntax = CheckDirectory(ReadDirectoryValue(values, user_values::kSyntaxDirectory, fallback), system, fs, report);
  d.syntax = syntax.value_or(fallback);

  if (!overrides.workspace.empty()) d.workspace = CheckDirectory(overrides.workspace, system, fs, false).value_or("");
  return d;
}

}  // namespace kastrell
