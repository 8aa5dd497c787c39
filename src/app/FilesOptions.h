// The "Files" options as the files page of the preferences edits them: read
// from the main settings file, checked, and written back key by key (only the
// keys whose value changed, so that a value another instance or a menu
// toggle wrote meanwhile stays).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kastrell {

struct IniBuffer;

struct FilesOptions {
  std::int32_t autoSave = 0;     // "Auto Save", whole minutes 0..100
  std::int32_t autoSaveDec = 0;  // "Auto Save Dec", tenths 0..9
  bool saveTempFile = false;     // "Save Temp File"
  std::int32_t pcFormat = 1;     // "PC format": 1 PC, 0 UNIX, 2 MAC
  std::int32_t encoding = 0;     // "Encoding" (0: ANSI)
  std::int32_t bom = 3;          // "BOM"
  bool backup = true;            // "Backup"
  std::u16string backupDir;      // "Backup Dir"
  std::u16string backupExtension = u".bak";  // "Backup Extension"
  bool backupRemote = true;      // "Backup Remote"
  bool backupDirname = false;    // "Backup Dirname"
  bool backupDatetime = false;   // "Backup Datetime"
  bool checkModify = true;       // "Check Mofify"
  bool reload = false;           // "Reload"
  bool jscript = false;          // "JScript"
  bool preventEditing = false;   // "Prevent Editing"
  bool checkInvalidCrLf = false; // "Check invalid CR/LF"
  bool noMru = false;            // "No MRU" (next start)
  friend bool operator==(const FilesOptions&, const FilesOptions&) = default;
};

FilesOptions ReadFilesOptions(const IniBuffer* mainIni);
// Writes the keys whose value differs from before; false when the buffer
// refused one.
bool WriteFilesOptions(IniBuffer* mainIni, const FilesOptions& before, const FilesOptions& now);

// The interval as the page shows it: one decimal ("%.1f").
std::string AutoSaveText(std::int32_t autoSave, std::int32_t autoSaveDec);
// The page's field: at most its first 9 characters read as a decimal number,
// clamped to 0..100; the whole minutes and the tenths (truncated).
std::pair<std::int32_t, std::int32_t> ParseAutoSave(std::string_view text);
// The backup extension as stored: ".bak" when empty, a leading "." added;
// nothing when it holds "/", CR, LF or NUL (it would name another folder or
// break the settings line).
std::optional<std::u16string> NormalizeBackupExtension(std::u16string_view text);

}  // namespace kastrell
