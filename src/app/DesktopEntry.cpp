/*
 * Installs and removes a per-user desktop entry and icon in the XDG data directories.
 * DesktopPlacesFor resolves those directories from the environment. RegisterDesktopEntry skips
 * registration when a system data directory already has the entry. Otherwise it rewrites the
 * shipped entry through UserDesktopEntry, so that it names this executable and carries
 * kRegisteredMarker, and copies the icon. UnregisterDesktopEntry deletes only an entry with the
 * marker at a line start and an icon identical to the shipped one.
 */
#include "app/DesktopEntry.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

// Characters that force the Exec argument into double quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// True when s is non-empty, decodes as UTF-8 (a 0 length from Utf8SequenceAt counts as invalid)
// and holds no control character such as a newline.
bool Writable(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = 0;
    std::size_t len = Utf8SequenceAt(s, i, c);
    if (len == 0 || c < 0x20 || c == 0x7F) return false;
    i += len;
  }
  return !s.empty();
}

// The escapes of a string value: only the backslash can occur here.
std::string StringValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Quoted(std::string_view arg) {
  std::string out;
  bool quote = arg.find_first_of(kReserved) != std::string_view::npos;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

// A read failure counts as different.
bool SameFile(FileSystem& fs, const std::string& path, std::string_view bytes) {
  std::string existing;
  return !ReadWholeFile(fs, path, existing) && existing == bytes;
}

bool Exists(FileSystem& fs, const std::string& path) {
  FileInfo info;
  return !fs.Stat(path, info) && info.kind != FileKind::Missing;
}

// The marker counts only at a line start, so the same text inside a value does not match.
bool HasMarker(std::string_view entry) {
  std::size_t at = 0;
  while ((at = entry.find(kRegisteredMarker, at)) != std::string_view::npos) {
    if (at == 0 || entry[at - 1] == '\n') return true;
    at += kRegisteredMarker.size();
  }
  return false;
}

// Creates the parent directories first; the 0644 mode applies only to a new file.
FileError Write(FileSystem& fs, const std::string& path, std::string_view bytes) {
  if (FileError e = fs.MakeDirectories(path::DirName(path))) return e;
  FileReplaceOptions options;
  options.newFileMode = 0644;
  return ReplaceFileContents(fs, path, bytes.data(), bytes.size(), options);
}

}  // namespace

std::string DesktopPlaces::UserEntryPath() const {
  return path::Join(path::Join(dataHome, "applications"), kDesktopEntryName);
}

std::string DesktopPlaces::UserIconPath() const {
  return path::Join(path::Join(dataHome, "icons/hicolor/scalable/apps"), kIconName);
}

DesktopPlaces DesktopPlacesFor(SystemInfo& system, const std::string& installDirectory) {
  DesktopPlaces p;
  std::optional<std::string> home = system.GetEnv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored; with HOME unset or empty the fallback is /.local/share.
  if (home && path::IsAbsolute(*home)) {
    p.dataHome = *home;
  } else {
    std::optional<std::string> user = system.GetEnv("HOME");
    p.dataHome = path::Join(user && !user->empty() ? *user : "/", ".local/share");
  }
  std::string dirs = system.GetEnv("XDG_DATA_DIRS").value_or("");
  std::size_t at = 0;
  // The <= reads the field after a trailing colon; relative and empty fields are dropped, e.g.
  // ":/opt/share:rel" yields only /opt/share.
  while (at <= dirs.size()) {
    std::size_t colon = dirs.find(':', at);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(at, colon - at);
    if (path::IsAbsolute(dir)) p.dataDirs.push_back(dir);
    at = colon + 1;
  }
  if (p.dataDirs.empty()) p.dataDirs = {"/usr/local/share", "/usr/share"};
  p.installDirectory = installDirectory;
  p.executable = system.ExecutablePath();
  return p;
}

// Both escaping levels apply: a\b, quoted as "a\\b", is written as "a\\\\b".
std::string DesktopExecValue(std::string_view executable) { return StringValue(Quoted(executable)) + " -e %F"; }

std::string UserDesktopEntry(std::string_view shipped, std::string_view executable) {
  // An empty result makes RegisterDesktopEntry fail.
  if (!Writable(executable)) return {};
  std::string out;
  std::size_t at = 0;
  while (at < shipped.size()) {
    std::size_t end = shipped.find('\n', at);
    std::string_view line = shipped.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? shipped.size() : end + 1;
    // A shipped marker is dropped so it appears only where this loop inserts it, after the
    // [Desktop Entry] header.
    if (line == kRegisteredMarker) continue;
    if (line.starts_with("Exec=")) {
      // The shipped command names the program by its bare name; this copy
      // names itself, with the arguments as shipped.
      std::string_view rest = line.substr(5);
      std::size_t blank = rest.find(' ');
      out += "Exec=" + StringValue(Quoted(executable));
      // Arguments are kept from the first space on: "Exec=prog -e %F" keeps " -e %F".
      if (blank != std::string_view::npos) out += rest.substr(blank);
    } else if (line.starts_with("TryExec=")) {
      // TryExec is a plain string value: escaped, not quoted.
      out += "TryExec=" + StringValue(executable);
    } else {
      out += line;
    }
    // Every line ends in a newline, even when the shipped text lacks a final one.
    out += '\n';
    if (line == "[Desktop Entry]") out += std::string(kRegisteredMarker) + "\n";
  }
  return out;
}

RegisterResult RegisterDesktopEntry(const DesktopPlaces& places, FileSystem& fs) {
  // An entry in any system data directory wins; nothing is written for the user.
  for (const std::string& dir : places.dataDirs) {
    if (Exists(fs, path::Join(path::Join(dir, "applications"), kDesktopEntryName))) {
      return RegisterResult::InstalledEntryExists;
    }
  }
  std::string shipped;
  if (ReadWholeFile(fs, path::Join(places.installDirectory, kDesktopEntryName), shipped)) return RegisterResult::Failed;
  std::string entry = UserDesktopEntry(shipped, places.executable);
  if (entry.empty()) return RegisterResult::Failed;

  std::string entryPath = places.UserEntryPath();
  std::string existing;
  bool present = Exists(fs, entryPath);
  // An entry that cannot be read or lacks the marker belongs to the user and stays untouched.
  if (present && (ReadWholeFile(fs, entryPath, existing) || !HasMarker(existing))) return RegisterResult::UsersOwnEntry;
  RegisterResult result = RegisterResult::Unchanged;
  // Writing only on difference lets a repeat call return Unchanged.
  if (!present || existing != entry) {
    if (Write(fs, entryPath, entry)) return RegisterResult::Failed;
    result = RegisterResult::Registered;
  }
  std::string iconPath = places.UserIconPath();
  std::string icon;
  // The icon is copied only when none exists; an unreadable shipped icon is skipped without
  // changing the result.
  if (!Exists(fs, iconPath) && !ReadWholeFile(fs, path::Join(places.installDirectory, kIconName), icon)) {
    if (Write(fs, iconPath, icon)) return RegisterResult::Failed;
    result = RegisterResult::Registered;
  }
  return result;
}

bool UnregisterDesktopEntry(const DesktopPlaces& places, FileSystem& fs) {
  bool clean = true;
  std::string entryPath = places.UserEntryPath();
  std::string entry;
  if (Exists(fs, entryPath) && !ReadWholeFile(fs, entryPath, entry) && HasMarker(entry)) {
    // Remove runs before && clean, so a failure here does not stop the icon removal.
    clean = !fs.Remove(entryPath) && clean;
  }
  std::string iconPath = places.UserIconPath();
  std::string icon;
  // An icon the user replaced differs from the shipped bytes and stays.
  if (Exists(fs, iconPath) && !ReadWholeFile(fs, path::Join(places.installDirectory, kIconName), icon) &&
      SameFile(fs, iconPath, icon)) {
    clean = !fs.Remove(iconPath) && clean;
  }
  return clean;
}

}  // namespace kastrell
