/*
 * Reads, checks and writes back the "Files" options that the preferences page edits, using three
 * tables that pair a key name with a pointer to a FilesOptions member. Reading starts from a
 * default-constructed FilesOptions, so each member's initializer is the default for its key.
 * Writing compares a before copy with a now copy and touches only the keys that differ. The file
 * also converts the auto-save interval between its two stored integers and the page's decimal
 * text, and normalizes a typed backup extension.
 */
#include "app/FilesOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/IniStore.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kFiles = u"Files";

// Pairing a key with a member pointer lets a single loop read and write every row of a table.
struct IntKey {
  std::u16string_view key;
  std::int32_t FilesOptions::*value;
};
struct FlagKey {
  std::u16string_view key;
  bool FilesOptions::*value;
};
struct TextKey {
  std::u16string_view key;
  std::u16string FilesOptions::*value;
};

// A new key needs a member and a row here; after that, reading, writing and comparing all pick it
// up.
constexpr IntKey kInts[] = {{u"Auto Save", &FilesOptions::autoSave},
                            {u"Auto Save Dec", &FilesOptions::autoSaveDec},
                            {u"PC format", &FilesOptions::pcFormat},
                            {u"Encoding", &FilesOptions::encoding},
                            {u"BOM", &FilesOptions::bom}};
constexpr FlagKey kFlags[] = {{u"Save Temp File", &FilesOptions::saveTempFile},
                              {u"Backup", &FilesOptions::backup},
                              {u"Backup Remote", &FilesOptions::backupRemote},
                              {u"Backup Dirname", &FilesOptions::backupDirname},
                              {u"Backup Datetime", &FilesOptions::backupDatetime},
                              {u"Check Mofify", &FilesOptions::checkModify},
                              {u"Reload", &FilesOptions::reload},
                              {u"JScript", &FilesOptions::jscript},
                              {u"Prevent Editing", &FilesOptions::preventEditing},
                              {u"Check invalid CR/LF", &FilesOptions::checkInvalidCrLf},
                              {u"No MRU", &FilesOptions::noMru}};
constexpr TextKey kTexts[] = {{u"Backup Dir", &FilesOptions::backupDir},
                              {u"Backup Extension", &FilesOptions::backupExtension}};

}  // namespace

FilesOptions ReadFilesOptions(const IniBuffer* ini) {
  FilesOptions o;
  // The default passed in is the member's current value, that is, its initializer.
  for (const IntKey& k : kInts) o.*k.value = IniStore::GetInt(ini, kFiles, k.key, o.*k.value);
  for (const FlagKey& k : kFlags) o.*k.value = IniStore::GetInt(ini, kFiles, k.key, o.*k.value ? 1 : 0) != 0;
  // When GetString yields nothing the member becomes empty rather than keeping its initializer, so
  // backupExtension can read as "".
  for (const TextKey& k : kTexts) o.*k.value = IniStore::GetString(ini, kFiles, k.key, o.*k.value).value_or(u"");
  // E.g. 250 becomes 100 and -3 becomes 0; the tenths are kept to 0..9.
  o.autoSave = std::clamp(o.autoSave, 0, 100);
  o.autoSaveDec = std::clamp(o.autoSaveDec, 0, 9);
  // pcFormat out of 0..2 falls back to 1 and bom out of 0..3 falls back to 3, the same values as
  // the initializers.
  if (o.pcFormat < 0 || o.pcFormat > 2) o.pcFormat = 1;
  if (o.bom < 0 || o.bom > 3) o.bom = 3;
  return o;
}

bool WriteFilesOptions(IniBuffer* ini, const FilesOptions& before, const FilesOptions& now) {
  bool ok = true;
  for (const IntKey& k : kInts)
    if (before.*k.value != now.*k.value) ok = IniStore::SetInt(ini, kFiles, k.key, now.*k.value) && ok;
  for (const FlagKey& k : kFlags)
    if (before.*k.value != now.*k.value) ok = IniStore::SetInt(ini, kFiles, k.key, now.*k.value ? 1 : 0) && ok;
  for (const TextKey& k : kTexts)
    if (before.*k.value != now.*k.value) ok = IniStore::SetString(ini, kFiles, k.key, now.*k.value) && ok;
  return ok;
}

std::string AutoSaveText(std::int32_t autoSave, std::int32_t autoSaveDec) {
  char buf[32];
  // E.g. (5, 9) gives "5.9". Both parts are clamped first, so (120, 12) gives "100.9", and the
  // longest text fits easily in 32 bytes.
  std::snprintf(buf, sizeof buf, "%.1f", std::clamp(autoSave, 0, 100) + std::clamp(autoSaveDec, 0, 9) / 10.0);
  return buf;
}

std::pair<std::int32_t, std::int32_t> ParseAutoSave(std::string_view text) {
  // Only the first 9 characters are looked at; anything after them is ignored.
  const std::string head(text.substr(0, 9));
  // Tenths counted in integers, so that "5.9" is 59 and never 58.99.
  std::size_t i = 0;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
  bool negative = i < head.size() && head[i] == '-';
  if (i < head.size() && (head[i] == '-' || head[i] == '+')) ++i;
  long whole = 0;
  // The cap of 1000 keeps long digit runs from growing without bound; any value of 100 or more is
  // handled the same way below.
  for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i) whole = std::min(whole * 10 + (head[i] - '0'), 1000L);
  long tenths = 0;
  // Only one digit after the point counts, so "5.97" gives tenths 9; ".5" gives (0, 5), while "5."
  // and "abc" give (5, 0) and (0, 0).
  if (i < head.size() && head[i] == '.' && i + 1 < head.size() && head[i + 1] >= '0' && head[i + 1] <= '9')
    tenths = head[i + 1] - '0';
  // A leading minus gives (0, 0) whatever follows, e.g. "-0.5". A whole part of 100 or more gives
  // (100, 0), e.g. "100.5" or "250".
  if (negative || whole >= 100) return {negative ? 0 : 100, 0};
  return {std::int32_t(whole), std::int32_t(tenths)};
}

std::optional<std::u16string> NormalizeBackupExtension(std::u16string_view text) {
  // The view's explicit length of 4 keeps the NUL in the set of characters; a bare literal would
  // end at the NUL.
  if (text.find_first_of(std::u16string_view(u"/\r\n\0", 4)) != text.npos) return std::nullopt;
  // E.g. "" gives ".bak", "bak" gives ".bak", and ".txt" is kept as it is.
  if (text.empty()) return u".bak";
  if (text.front() != u'.') return u"." + std::u16string(text);
  return std::u16string(text);
}

}  // namespace kastrell
