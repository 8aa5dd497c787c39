/*
 * Resolves and checks the directories the application works with at start and locates files of the
 * syntax directory. Defaults come from the XDG base-directory variables, with the home folder as
 * fallback. The resolved set lives in one shared Directories object. ResolveDirectories fills the
 * install directory first, because both the INI fallback and the shipped syntax folder are derived
 * from it. The read, write and list helpers later consult d.syntax, where the user's own copies
 * live, before d.shippedSyntax.
 */
#include "app/Directories.h"

#include <algorithm>

#include "app/UserValues.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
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
  // A relative value is ignored rather than joined. For example, XDG_CONFIG_HOME=config with
  // HOME=/home/u gives /home/u/.config.
  std::optional<std::string> xdg = system.GetEnv(variable);
  if (xdg && path::IsAbsolute(*xdg)) return *xdg;
  std::optional<std::string> home = system.GetEnv("HOME");
  // An unset or empty HOME falls back to the root, so the result is always absolute, for example
  // "/.config".
  return path::Join(home && !home->empty() ? *home : "/", underHome);
}

// A file or folder of the program's own state: $XDG_STATE_HOME/kastrell/name.
std::string StateFile(SystemInfo& system, const char* name) {
  return path::Join(path::Join(XdgDirectory(system, "XDG_STATE_HOME", ".local/state"), "kastrell"), name);
}

bool IsRegularFile(FileSystem& fs, const std::string& path) {
  FileInfo info;
  // Stat returns zero on success, so a missing path or a failed Stat both count as not a regular
  // file.
  return !fs.Stat(path, info) && info.kind == FileKind::Regular;
}

// Whether a relative name stays inside the folder it is joined to.
bool StaysInside(std::string_view name) {
  // Splits on the separator and rejects any segment that is exactly "..". So "a/../b" is refused,
  // while "a/..b" and "a/b/" pass; a trailing separator yields a final empty segment, which is
  // allowed.
  if (name.empty() || path::IsAbsolute(name)) return false;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = std::min(name.find(path::kSeparator, start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool HasExtension(std::string_view name, std::string_view extension) {
  std::string ext = path::Extension(name);
  // Compares with ASCII-only lowercasing, so non-ASCII letters must match exactly.
  return ext.size() == extension.size() &&
         std::equal(ext.begin(), ext.end(), extension.begin(), [](char a, char b) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(a) == lower(b);
         });
}

std::string ReadDirectoryValue(const UserValues& values, std::u16string_view name, const std::string& def) {
  std::optional<std::u16string> v = values.GetString(user_values::kInstall, name);
  // An empty value means "not set" so that it falls back instead of failing the check.
  return v && !v->empty() ? Utf16ToUtf8(*v) : def;
}

}  // namespace

Directories& AppDirectories() {
  // A function-local static, built on first use; every caller shares and may modify this one
  // instance.
  static Directories dirs;
  return dirs;
}

std::optional<std::string> ExpandEnvironment(std::string_view value, SystemInfo& system) {
  std::string out = ExpandEnvironmentReferences(value, system);
  // The limit counts UTF-16 units, so a character outside the Basic Multilingual Plane counts
  // twice.
  if (Utf8ToUtf16(out).size() > kMaxDirectoryUnits) return std::nullopt;
  return out;
}

std::string StripTrailingSeparator(std::string p) {
  while (p.size() > 1 && p.back() == path::kSeparator) p.pop_back();
  return p;
}

std::string WithTrailingSeparator(std::string p) {
  // An empty path becomes "/".
  if (p.empty() || p.back() != path::kSeparator) p += path::kSeparator;
  return p;
}

std::string DefaultIniDirectory(SystemInfo& system) {
  return path::Join(XdgDirectory(system, "XDG_CONFIG_HOME", ".config"), "kastrell");
}

std::string DefaultSyntaxDirectory(SystemInfo& system) {
  return path::Join(XdgDirectory(system, "XDG_DATA_HOME", ".local/share"), "kastrell");
}

std::string DefaultRecoveryDirectory(SystemInfo& system) { return StateFile(system, "recovered"); }

std::string DefaultBackupDirectory(SystemInfo& system) { return StateFile(system, "backup"); }

std::string RecoveryListPath(SystemInfo& system) { return StateFile(system, "recovery.list"); }

std::string DefaultInstallDirectory(SystemInfo& system, FileSystem& fs) {
  std::string exe = system.ExecutablePath();
  if (!exe.empty()) {
    // The executable's sibling share folder, so an install under a prefix finds its data as
    // prefix/share/kastrell.
    std::string share = path::Normalize(path::Join(path::DirName(exe), "../share/kastrell"));
    FileInfo info;
    if (!fs.Stat(share, info) && info.kind == FileKind::Directory) return WithTrailingSeparator(share);
  }
  return WithTrailingSeparator(KASTRELL_SOURCE_DATA_DIR);
}

std::optional<std::string> CheckDirectory(std::string_view value, SystemInfo& system, FileSystem& fs,
                                          bool report) {
  // Separators are stripped before expansion, so a trailing separator produced by a variable's
  // value survives.
  std::string stripped = StripTrailingSeparator(std::string(value));
  std::optional<std::string> expanded = ExpandEnvironment(stripped, system);
  // An empty expansion, an overlong one, or a directory that fails the access check all fall
  // through to the report.
  if (expanded && !expanded->empty() && !fs.CheckDirectoryAccess(*expanded)) return expanded;
  if (!report) return std::nullopt;
  // When expansion failed for being too long, the unexpanded value is shown instead.
  std::string shown = expanded ? *expanded : stripped;
  ShowMessage(ids::kInvalidDirectory, FormatString(LoadString(ids::kInvalidDirectory), {shown}), Buttons::Ok,
              Icon::Warning);
  return std::nullopt;
}

std::string ResolveInstallDirectory(const UserValues& values) {
  Platform& p = CurrentPlatform();
  std::string install = ReadDirectoryValue(values, user_values::kInstallPath, {});
  // An install value that expands past the length limit becomes empty and so takes the default
  // below.
  if (!install.empty()) install = ExpandEnvironment(install, *p.system).value_or(std::string());
  return install.empty() ? DefaultInstallDirectory(*p.system, *p.files) : WithTrailingSeparator(install);
}

void ResolveSyntaxDirectory(Directories& d, const UserValues& values, std::string_view override, bool report) {
  Platform& p = CurrentPlatform();
  std::string users = DefaultSyntaxDirectory(*p.system);
  // The default folder need not exist yet, so it is never checked; a value
  // naming it ends the search as the default.
  auto chosen = [&](std::string_view value) -> std::optional<std::string> {
    if (value.empty()) return std::nullopt;
    std::string stripped = StripTrailingSeparator(std::string(value));
    // The default folder is matched by its expanded text before any check, because it may not
    // exist yet and would otherwise be refused.
    if (ExpandEnvironment(stripped, *p.system) == users) return users;
    return CheckDirectory(stripped, *p.system, *p.files, report);
  };
  // An invalid override is reported and then the stored value is tried; only if both fail do the
  // default folders apply.
  std::optional<std::string> explicitDir = chosen(override);
  if (!explicitDir) explicitDir = chosen(ReadDirectoryValue(values, user_values::kSyntaxDirectory, {}));
  if (explicitDir && *explicitDir != users) {
    d.syntax = *explicitDir;
    d.shippedSyntax.clear();
  } else {
    d.syntax = users;
    // Depends on d.install having been set by the caller; ResolveDirectories sets it first.
    d.shippedSyntax = StripTrailingSeparator(d.install);
  }
}

Directories ResolveDirectories(const UserValues& values, const DirectoryOverrides& overrides, bool report) {
  Platform& p = CurrentPlatform();
  SystemInfo& system = *p.system;
  FileSystem& fs = *p.files;
  Directories d;

  // Must come first: fallback and ResolveSyntaxDirectory both read it.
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
    // The default INI folder is created before its check, so a first run passes the check instead
    // of falling back to the install directory.
    if (StripTrailingSeparator(stored) == iniDefault) fs.MakeDirectories(iniDefault);
    ini = CheckDirectory(stored, system, fs, report);
  }
  // When both the override and the stored value fail, INI files go to the install directory.
  d.ini = ini.value_or(fallback);

  ResolveSyntaxDirectory(d, values, overrides.syntax, report);

  // An invalid workspace directory leaves the field empty and is not reported.
  if (!overrides.workspace.empty()) d.workspace = CheckDirectory(overrides.workspace, system, fs, false).value_or("");
  return d;
}

std::string SyntaxFileToRead(std::string_view name, const Directories& d) {
  if (name.empty()) return {};
  FileSystem& fs = *CurrentPlatform().files;
  auto inSyntaxDirectory = [&](std::string_view relative) -> std::optional<std::string> {
    std::string users = path::Join(d.syntax, relative);
    if (IsRegularFile(fs, users)) return users;
    if (!d.shippedSyntax.empty()) {
      std::string shipped = path::Join(d.shippedSyntax, relative);
      if (IsRegularFile(fs, shipped)) return shipped;
    }
    return std::nullopt;
  };
  if (!path::IsAbsolute(name)) return inSyntaxDirectory(name).value_or(path::Join(d.syntax, name));
  std::string absolute(name);
  FileInfo info;
  // An existing entry of any kind is returned as given, even one that is not a regular file.
  if (!fs.Stat(absolute, info) && info.kind != FileKind::Missing) return absolute;
  std::string base = path::FileName(absolute);
  // A missing absolute path falls back by final name. For example, a missing /old/place/c.stx
  // becomes d.syntax/c.stx when that is a regular file.
  return base.empty() ? absolute : inSyntaxDirectory(base).value_or(absolute);
}

std::string SyntaxFileToWrite(std::string_view name, const Directories& d) {
  if (!StaysInside(name) || d.syntax.empty()) return {};
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo info;
  // Only a path that Stat reports as missing is created; the 0700 mode keeps the user's folder
  // private.
  if (!fs.Stat(d.syntax, info) && info.kind == FileKind::Missing) {
    if (fs.MakeDirectories(d.syntax)) return {};
    fs.SetMode(d.syntax, 0700);
  }
  // Also refuses a syntax directory that is not a folder.
  std::string file = path::Join(d.syntax, name);
  // Also makes any subfolders named in name, such as "sub" for "sub/x.ctl".
  return fs.MakeDirectories(path::DirName(file)) ? std::string() : file;
}

std::vector<std::string> ListSyntaxFiles(std::string_view extension, const Directories& d) {
  FileSystem& fs = *CurrentPlatform().files;
  std::vector<std::string> names;
  // A folder that is empty or cannot be listed is skipped without failing the whole list.
  for (const std::string& folder : {d.syntax, d.shippedSyntax}) {
    std::vector<DirEntry> entries;
    if (folder.empty() || fs.ListDirectory(folder, entries)) continue;
    for (const DirEntry& e : entries)
      if (e.kind == FileKind::Regular && HasExtension(e.name, extension)) names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  // Sorting first brings a name found in both folders together, so unique keeps it once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace kastrell
