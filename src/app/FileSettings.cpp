/*
 * Reads the loading, saving and document options from the main settings file into LoadSettings,
 * SaveSettings and DocumentSettings, filling in defaults and repairing values out of range. Each
 * reader has two forms: one takes a buffer that is already open, and the form without arguments
 * hands the main settings file to WithMainIni, which passes its buffer to the first form. Most
 * keys are in section "Files"; "Disconnect", "Lock Files" and "Restore" are read from "Options".
 */
#include "app/FileSettings.h"

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "text/Encoding.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kFiles = u"Files";

// Any nonzero integer reads as true; a missing key gives def, so def 1 makes the flag default to
// on.
bool Flag(const IniBuffer* ini, std::u16string_view key, int def) { return IniStore::GetInt(ini, kFiles, key, def) != 0; }

std::string Text(const IniBuffer* ini, std::u16string_view key, std::u16string_view def) {
  // When GetString yields nothing, def itself is used, and the result is converted to UTF-8.
  return Utf16ToUtf8(IniStore::GetString(ini, kFiles, key, def).value_or(std::u16string(def)));
}

template <typename Read>
auto WithMainIni(Read read) {
  // The reader is given the main settings file's buffer, and what it returns is passed back out.
  return IniStore::ReadFile(IniPath(kMainIni), read);
}

}  // namespace

LoadSettings ReadLoadSettings(const IniBuffer* ini) {
  LoadSettings s;
  // 0 is ANSI, the same meaning FilesOptions gives this key.
  s.encoding = IniStore::GetInt(ini, kFiles, u"Encoding", 0);
  // On a UTF-8 desktop the ANSI code page is only what files that are not
  // UTF-8 are read in: new documents and pure ASCII files are UTF-8 (which
  // is what 65001 means here), so a character typed later needs no question.
  SystemInfo* system = CurrentPlatform().system;
  // Only the value 0 is replaced, so an encoding chosen explicitly stays; with no SystemInfo the
  // value is left at 0.
  if (s.encoding == 0 && system && LocaleCharsetIsUtf8(*system)) s.encoding = kEncodingUtf8;
  // Text without line breaks (a new document included) is UNIX text here.
  const int pcFormat = IniStore::GetInt(ini, kFiles, u"PC format", 0);
  // The values 0..2 are cast straight to LineStyle; anything else, e.g. 5 or -1, becomes
  // LineStyle::Unix.
  s.pcFormat = pcFormat >= 0 && pcFormat <= 2 ? static_cast<LineStyle>(pcFormat) : LineStyle::Unix;
  s.checkInvalidCrLf = Flag(ini, u"Check invalid CR/LF", 0);
  s.backupRemote = Flag(ini, u"Backup Remote", 1);
  // "Disconnect" sits in "Options", not "Files", and both LoadSettings and SaveSettings carry it.
  s.disconnect = IniStore::GetInt(ini, u"Options", u"Disconnect", 0) != 0;
  return s;
}

SaveSettings ReadSaveSettings(const IniBuffer* ini) {
  SaveSettings s;
  s.backup = Flag(ini, u"Backup", 1);
  // An empty text means no directory is configured; the platform default is kept beside it in
  // defaultBackupDir.
  s.backupDir = Text(ini, u"Backup Dir", u"");
  s.defaultBackupDir = DefaultBackupDirectory(*CurrentPlatform().system);
  s.backupExtension = Text(ini, u"Backup Extension", u".bak");
  // The empty check must come first: on an empty string [0] is the terminator, so the next line
  // alone would turn "" into ".", not ".bak". "bak" becomes ".bak".
  if (s.backupExtension.empty()) s.backupExtension = ".bak";
  if (s.backupExtension[0] != '.') s.backupExtension.insert(0, 1, '.');
  s.backupDirname = Flag(ini, u"Backup Dirname", 0);
  s.backupDatetime = Flag(ini, u"Backup Datetime", 0);
  s.backupRemote = Flag(ini, u"Backup Remote", 1);
  const int bom = IniStore::GetInt(ini, kFiles, u"BOM", 3);
  // The key defaults to 3; a stored value outside 0..3 becomes BomPolicy::Keep.
  s.bom = bom >= 0 && bom <= 3 ? static_cast<BomPolicy>(bom) : BomPolicy::Keep;
  s.saveTempFile = Flag(ini, u"Save Temp File", 0);
  // Both parts are stored unclamped here; AutoSaveTimerMs combines them.
  s.autoSave = IniStore::GetInt(ini, kFiles, u"Auto Save", 0);
  s.autoSaveDec = IniStore::GetInt(ini, kFiles, u"Auto Save Dec", 0);
  // The key is read with the spelling it has in the file, and it must match the same key in
  // FilesOptions.cpp.
  s.checkModify = Flag(ini, u"Check Mofify", 1);
  s.disconnect = IniStore::GetInt(ini, u"Options", u"Disconnect", 0) != 0;
  return s;
}

DocumentSettings ReadDocumentSettings(const IniBuffer* ini) {
  DocumentSettings s;
  s.checkModify = Flag(ini, u"Check Mofify", 1);
  s.reload = Flag(ini, u"Reload", 0);
  s.preventEditing = Flag(ini, u"Prevent Editing", 0);
  s.lockFiles = IniStore::GetInt(ini, u"Options", u"Lock Files", 0) != 0;
  s.restore = IniStore::GetInt(ini, u"Options", u"Restore", 0) != 0;
  return s;
}

// If AutoSaveIntervalTenths gives 15 tenths, the timer is 15 * 6000 = 90000 ms.
std::int32_t AutoSaveTimerMs(const SaveSettings& settings) {
  // Tenths of a minute: 6000 ms each.
  return AutoSaveIntervalTenths(settings.autoSave, settings.autoSaveDec) * 6000;
}

// Each of these forms opens the file once for its own call.
LoadSettings ReadLoadSettings() {
  return WithMainIni([](const IniBuffer* ini) { return ReadLoadSettings(ini); });
}
SaveSettings ReadSaveSettings() {
  return WithMainIni([](const IniBuffer* ini) { return ReadSaveSettings(ini); });
}
DocumentSettings ReadDocumentSettings() {
  return WithMainIni([](const IniBuffer* ini) { return ReadDocumentSettings(ini); });
}

}  // namespace kastrell
