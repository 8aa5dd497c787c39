/*
 * Chooses and installs the interface language at start. StartLanguage runs ChooseLanguage, which
 * first resets to the built-in texts and reads the stored language, seeding it from the locale on
 * the first start. For any other language it tries LoadLanguageTable in the program's own data
 * folder, then in installDir. The result is kept in activeLanguage for ActiveLanguage.
 * LoadLanguageTable reads the file through the current platform, parses it and checks its version.
 */
#include "app/Language.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "app/Directories.h"
#include "app/UserValues.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringTableFile.h"
#include "platform/SystemInfo.h"
#include "text/FileErrors.h"
#include "platform/StringIds.h"

#ifndef KASTRELL_VERSION
// Without a build version the program version is empty, so only a table whose version is also
// empty will load.
#define KASTRELL_VERSION ""
#endif

namespace kastrell {

std::string_view ProgramVersion() { return KASTRELL_VERSION; }

int LanguageForLocale(SystemInfo& system) {
  std::optional<std::string> locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = system.GetEnv(name);
    // The first variable that is set and non-empty decides; if none is, the locale stays empty and
    // gives English.
    if (locale && !locale->empty()) break;
  }
  // The built-in texts are Chinese; every other language reads English
  // better than Chinese.
  const std::string l = locale.value_or(std::string());
  // rfind at 0 is a prefix test, so "zh", "zh_CN.UTF-8", "zh.UTF-8" and "zh@x" count as Chinese,
  // but "zhx" does not.
  const bool chinese = l.rfind("zh", 0) == 0 && (l.size() == 2 || l[2] == '_' || l[2] == '.' || l[2] == '@');
  return chinese ? kBuiltInLanguage : kEnglishLanguage;
}

int StoredLanguage(UserValues& values, SystemInfo& system) {
  // Presence is tested through GetString, so a stored 0 is told apart from no value at all.
  if (values.GetString(user_values::kInstall, user_values::kLanguage))
    return values.GetInt(user_values::kInstall, user_values::kLanguage, kBuiltInLanguage);
  int language = LanguageForLocale(system);
  // A failed write only means the locale is asked again at the next start.
  values.SetInt(user_values::kInstall, user_values::kLanguage, language);
  return language;
}

std::string LanguageTablePath(const std::string& dir, int codePage) {
  return path::Join(path::Join(path::Join(dir, "lang"), std::to_string(codePage)), "strings.txt");
}

LanguageLoad LoadLanguageTable(const std::string& path, std::string_view version, LanguageStrings& out,
                               std::string& error) {
  std::string bytes;
  FileError read = ReadWholeFile(*CurrentPlatform().files, path, bytes);
  // A missing file, or a path through a non-folder, counts as Missing so that the caller tries the
  // next folder; any other read error is Malformed and carries its message.
  if (read.code == ENOENT || read.code == ENOTDIR) return LanguageLoad::Missing;
  if (read) {
    error = read.message;
    return LanguageLoad::Malformed;
  }
  StringTableFile table;
  if (!ParseStringTable(bytes, table, error)) return LanguageLoad::Malformed;
  if (table.version != version) {
    error = "version \"" + table.version + "\", the program is " + std::string(version);
    return LanguageLoad::WrongVersion;
  }
  // out is changed only after parsing and the version check have both succeeded.
  out.texts.clear();
  out.texts.reserve(table.rows.size());
  for (StringTableRow& row : table.rows) out.texts.emplace_back(row.id, std::move(row.text));
  // Sorts the rows with id as the first key.
  std::sort(out.texts.begin(), out.texts.end());
  return LanguageLoad::Loaded;
}

namespace {

int activeLanguage = kBuiltInLanguage;

int ChooseLanguage(UserValues& values, const std::string& installDir) {
  Platform& p = CurrentPlatform();
  // The built-in texts are installed first, so every early return leaves them in use.
  SetLanguageStrings(nullptr);
  int language = StoredLanguage(values, *p.system);
  // The number only names the table's folder: on this system the language
  // does not depend on the code page files are read in.
  if (language == kBuiltInLanguage) return kBuiltInLanguage;
  std::string own = DefaultInstallDirectory(*p.system, *p.files);
  std::string dirs[] = {own, installDir};
  // When installDir names the same folder as the program's own, ignoring a trailing separator, the
  // second try is dropped so the same file is not read twice.
  if (StripTrailingSeparator(installDir) == StripTrailingSeparator(own)) dirs[1].clear();
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    std::string path = LanguageTablePath(dir, language);
    auto strings = std::make_unique<LanguageStrings>();
    std::string error;
    switch (LoadLanguageTable(path, ProgramVersion(), *strings, error)) {
      case LanguageLoad::Loaded:
        SetLanguageStrings(std::move(strings));
        return language;
      case LanguageLoad::Missing:
        // Only Missing moves on to the next folder; a wrong version or a malformed table stops the
        // search after one message.
        continue;
      case LanguageLoad::WrongVersion:
        UserInteraction().Message(ids::kLanguageVersionMismatch);
        return kBuiltInLanguage;
      case LanguageLoad::Malformed:
        ReportFileError(UserInteraction(), path, FileError{EINVAL, error});
        return kBuiltInLanguage;
    }
  }
  // Reached when neither folder holds the table.
  return kBuiltInLanguage;
}

}  // namespace

int StartLanguage(UserValues& values, const std::string& installDir) {
  activeLanguage = ChooseLanguage(values, installDir);
  return activeLanguage;
}

int ActiveLanguage() { return activeLanguage; }

}  // namespace kastrell
