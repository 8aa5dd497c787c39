/*
 * Checks and stores the INI and syntax directories a user chose. Both changed values are checked
 * first, and only then are they stored under Install. A syntax change is applied to the live
 * Directories at once by re-running ResolveSyntaxDirectory. Paths are compared and stored as
 * UTF-16 and checked as UTF-8.
 */
#include "app/DirectoryChoice.h"

#include "app/UserValues.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

// Whether a file can be made in dir (and removed again).
bool Writable(FileSystem& fs, const std::string& dir) {
  std::string probe;
  std::unique_ptr<File> file;
  // CreateUnique returns nonzero on failure. The file is closed before it is removed, so the probe
  // never stays open.
  if (fs.CreateUnique(dir, ".kastrell-probe", probe, file)) return false;
  file.reset();
  fs.Remove(probe);
  return true;
}

bool Listable(FileSystem& fs, const std::string& dir) {
  std::vector<DirEntry> entries;
  return !fs.ListDirectory(dir, entries);
}

}  // namespace

DirectoryChoice CurrentDirectoryChoice(const UserValues& values, const Directories& dirs) {
  DirectoryChoice c;
  // Each field uses the stored value when present, else the folder currently in use.
  c.ini = values.GetString(user_values::kInstall, user_values::kIniDirectory, Utf8ToUtf16(dirs.ini));
  c.syntax = values.GetString(user_values::kInstall, user_values::kSyntaxDirectory, Utf8ToUtf16(dirs.syntax));
  return c;
}

DirectoryChoiceResult ApplyDirectoryChoice(UserValues& values, Directories& dirs, const DirectoryChoice& before,
                                           const DirectoryChoice& now) {
  Platform& p = CurrentPlatform();
  DirectoryChoiceResult r;
  const bool iniChanged = now.ini != before.ini, syntaxChanged = now.syntax != before.syntax;
  auto refuse = [&](int field, std::u16string_view value) {
    r.ok = false;
    r.refusedField = field;
    r.refusedPath = Utf16ToUtf8(value);
    return r;
  };
  std::optional<std::string> ini, syntax;
  if (iniChanged) {
    ini = CheckDirectory(Utf16ToUtf8(now.ini), *p.system, *p.files, false);
    // Both values are checked before either is stored, so a refused INI value stores nothing.
    if (!ini || !Writable(*p.files, *ini)) return refuse(0, now.ini);
  }
  // An empty syntax value skips the check, since it means going back to the default folders.
  if (syntaxChanged && !now.syntax.empty()) {
    syntax = CheckDirectory(Utf16ToUtf8(now.syntax), *p.system, *p.files, false);
    if (!syntax || !Listable(*p.files, *syntax)) return refuse(1, now.syntax);
  }
  if (iniChanged) {
    if (!values.SetString(user_values::kInstall, user_values::kIniDirectory, now.ini)) return refuse(0, now.ini);
    r.iniChanged = true;
  }
  if (syntaxChanged) {
    if (!values.SetString(user_values::kInstall, user_values::kSyntaxDirectory, now.syntax)) return refuse(1, now.syntax);
    // With no override and no reporting, the just-stored value is re-read quietly; an empty value
    // restores the default folder over the shipped data.
    ResolveSyntaxDirectory(dirs, values, "", false);
    r.syntaxChanged = true;
  }
  return r;
}

}  // namespace kastrell
