/*
 * Maps the members of GlobalOptions to keys of the main settings file and of the combobox file,
 * through tables of section, key and member pointer that every read and write loop walks.
 * ReadGlobalOptions fills a default-constructed object, clamps each integer to its row's range and
 * cuts the delimiters. The writers differ in scope: WriteGlobalOptions writes every key,
 * WriteChangedOptions writes only the keys that differ between two snapshots, and WriteExitOptions
 * writes a fixed subset together with the recording names. Recording names are stored under keys
 * "0", "1" and so on of section "Keystroke Recordings".
 */
#include "app/GlobalOptions.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/PreferenceValues.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kOptions = u"Options";
constexpr std::u16string_view kToolOption = u"Tool Option";
constexpr std::u16string_view kPrinting = u"Printing";
constexpr std::u16string_view kRecordings = u"Keystroke Recordings";
constexpr std::u16string_view kCombobox = u"Combobox";
// Longer delimiter text is cut to this length on reading.
constexpr std::size_t kMaxDelimiters = 32;

// One table of keys serves reading and writing; the defaults are those of a
// default-constructed GlobalOptions.
struct FlagKey {
  std::u16string_view section, key;
  bool GlobalOptions::*member;
};
struct IntKey {
  std::u16string_view section, key;
  std::int32_t GlobalOptions::*member;
  // The range is applied only on reading; the writers store the member as it is.
  int lo, hi;
};
struct TextKey {
  std::u16string_view section, key;
  std::u16string GlobalOptions::*member;
};

using O = GlobalOptions;

// Main settings file, in the order a full write puts them.
constexpr FlagKey kFlags[] = {
    {kOptions, u"Allow Multiple Instances", &O::allowMultipleInstances},
    {kOptions, u"Blank", &O::blank},
    {kOptions, u"Save Workspace", &O::saveWorkspace},
    {kOptions, u"Restore", &O::restore},
    {kOptions, u"Savedir", &O::saveDir},
    {kOptions, u"Maximize", &O::maximize},
    {kOptions, u"Case", &O::matchCase},
    {kOptions, u"Close bracket", &O::closeBracket},
    {kOptions, u"Lower Tag", &O::lowerTag},
    {kOptions, u"XHTML", &O::xhtml},
    {kOptions, u"External", &O::external},
    {kOptions, u"Alt Home", &O::altHome},
    {kOptions, u"Lock Insert", &O::lockInsert},
    {kOptions, u"Virtual Space", &O::virtualSpace},
    {kOptions, u"Invisibles", &O::invisibles},
    {kOptions, u"Line Breaks", &O::lineBreaks},
    {kOptions, u"URL Hilite", &O::urlHilite},
    {kOptions, u"Matching Brace", &O::matchingBrace},
    {kOptions, u"Indicator", &O::indicator},
    {kOptions, u"Ruler", &O::ruler},
    {kOptions, u"Line Number", &O::lineNumber},
    {kOptions, u"Folding", &O::folding},
    {kOptions, u"DragDrop", &O::dragDrop},
    {kOptions, u"Lock Files", &O::lockFiles},
    {kOptions, u"Drive Names", &O::driveNames},
    {kOptions, u"Wrap find", &O::wrapFind},
    {kOptions, u"Subfolder", &O::subfolder},
    {kOptions, u"Sort Function", &O::sortFunction},
    {kOptions, u"Font Function", &O::fontFunction},
    {kOptions, u"FtpCheck", &O::ftpCheck},
    {kOptions, u"Disconnect", &O::disconnect},
    {kOptions, u"Show hidden", &O::showHidden},
    {kOptions, u"Timeout", &O::timeout},
    {kOptions, u"FtpV2", &O::ftpV2},
    {kOptions, u"Cache Dir", &O::cacheDir},
    {kToolOption, u"Double-column", &O::doubleColumn},
    {kToolOption, u"Wrap", &O::htmlToolbarWrap},
    {kToolOption, u"Status Click", &O::statusClick},
    {kToolOption, u"Temp File", &O::tempFile},
    {kToolOption, u"Theme", &O::theme},
    {kToolOption, u"Top Selector", &O::topSelector},
    {kToolOption, u"Right Cliptext", &O::rightCliptext},
    {u"Files", u"No MRU", &O::noMru},
    {kPrinting, u"Draw Margin", &O::drawMargin},
    {kPrinting, u"Ignore Color", &O::ignoreColor},
    {kPrinting, u"Print Wrap", &O::printWrap},
    {kPrinting, u"Separator", &O::separator},
};
// E.g. a stored "Tab" of 0 reads as 1, and "Line Space" of 500 reads as 100.
constexpr IntKey kInts[] = {
    {kOptions, u"Line Space", &O::lineSpace, 0, 100},
    {kOptions, u"Width", &O::width, 0, 1 << 20},
    {kOptions, u"Tab", &O::outputTab, 1, 100},
};
constexpr TextKey kTexts[] = {
    {kOptions, u"Workspace Path", &O::workspacePath},
    {kOptions, u"Delimiters", &O::delimiters},
    {kOptions, u"Date", &O::dateFormat},
    {kOptions, u"Date Long", &O::dateLongFormat},
    {kOptions, u"Time", &O::timeFormat},
    {kOptions, u"Time Long", &O::timeLongFormat},
};
// combobox_u.ini
constexpr IntKey kComboInts[] = {{kCombobox, u"Combobox History", &O::comboboxHistory, 0, 100}};
// These rows read and write the combobox buffer, not the main one.
constexpr FlagKey kComboFlags[] = {{kCombobox, u"Auto Completion", &O::comboboxAutoCompletion}};

// The options written back at every exit.
constexpr std::u16string_view kExitFlags[] = {u"FtpCheck", u"Disconnect", u"Show hidden", u"Timeout",
                                              u"FtpV2",    u"Cache Dir",  u"Case",        u"Maximize"};

// E.g. i = 0 gives "0" and i = 3 gives "3".
std::u16string RecordingKey(std::size_t i) { return std::u16string(1, char16_t(u'0' + i)); }

const GlobalOptions& Defaults() {
  // Built once; its members supply the fallback for each key.
  static const GlobalOptions defaults;
  return defaults;
}

void ReadFlag(const IniBuffer* ini, const FlagKey& k, GlobalOptions& o) {
  // The default is passed as 1 or 0 because the flag is stored as an integer.
  o.*k.member = IniStore::GetInt(ini, k.section, k.key, Defaults().*k.member ? 1 : 0) != 0;
}
void ReadInt(const IniBuffer* ini, const IntKey& k, GlobalOptions& o) {
  // The clamp applies to the default as well as to a stored value.
  o.*k.member = std::clamp(IniStore::GetInt(ini, k.section, k.key, Defaults().*k.member), k.lo, k.hi);
}
bool WriteFlag(IniBuffer* ini, const FlagKey& k, const GlobalOptions& o) {
  return IniStore::SetInt(ini, k.section, k.key, o.*k.member ? 1 : 0);
}
bool WriteInt(IniBuffer* ini, const IntKey& k, const GlobalOptions& o) {
  return IniStore::SetInt(ini, k.section, k.key, o.*k.member);
}

}  // namespace

GlobalOptions ReadGlobalOptions(const IniBuffer* mainIni, const IniBuffer* comboboxIni) {
  GlobalOptions o;
  for (const FlagKey& k : kFlags) ReadFlag(mainIni, k, o);
  for (const IntKey& k : kInts) ReadInt(mainIni, k, o);
  for (const TextKey& k : kTexts) {
    const std::u16string& def = Defaults().*k.member;
    // When GetString yields nothing, the member keeps its default text.
    o.*k.member = IniStore::GetString(mainIni, k.section, k.key, def).value_or(def);
  }
  if (o.delimiters.size() > kMaxDelimiters) o.delimiters.resize(kMaxDelimiters);
  for (std::size_t i = 0; i < o.recordingNames.size(); ++i)
    o.recordingNames[i] = IniStore::GetString(mainIni, kRecordings, RecordingKey(i), u"").value_or(u"");
  for (const IntKey& k : kComboInts) ReadInt(comboboxIni, k, o);
  for (const FlagKey& k : kComboFlags) ReadFlag(comboboxIni, k, o);
  return o;
}

GlobalOptions ReadGlobalOptions() {
  std::unique_ptr<IniBuffer> main = IniStore::Open(IniPath(kMainIni));
  std::unique_ptr<IniBuffer> combo = IniStore::Open(IniPath(kComboboxIni));
  GlobalOptions o = ReadGlobalOptions(main.get(), combo.get());
  // Both buffers are closed after the read.
  IniStore::Close(std::move(combo));
  IniStore::Close(std::move(main));
  return o;
}

bool WriteGlobalOptions(IniBuffer* mainIni, IniBuffer* comboboxIni, const GlobalOptions& o) {
  bool ok = true;
  // The call comes before && ok, so every key is still written after one failure.
  for (const FlagKey& k : kFlags) ok = WriteFlag(mainIni, k, o) && ok;
  for (const IntKey& k : kInts) ok = WriteInt(mainIni, k, o) && ok;
  for (const TextKey& k : kTexts) ok = IniStore::SetString(mainIni, k.section, k.key, o.*k.member) && ok;
  for (std::size_t i = 0; i < o.recordingNames.size(); ++i)
    ok = IniStore::SetString(mainIni, kRecordings, RecordingKey(i), o.recordingNames[i]) && ok;
  // A null combobox buffer skips only the combobox keys; the main buffer is used unchecked.
  if (comboboxIni) {
    for (const IntKey& k : kComboInts) ok = WriteInt(comboboxIni, k, o) && ok;
    for (const FlagKey& k : kComboFlags) ok = WriteFlag(comboboxIni, k, o) && ok;
  }
  return ok;
}

bool WriteChangedOptions(IniBuffer* mainIni, IniBuffer* comboboxIni, const GlobalOptions& before,
                         const GlobalOptions& after) {
  bool ok = true;
  // A generic lambda, so the same body serves both kFlags and kComboFlags; a null buffer writes
  // nothing.
  auto flags = [&](IniBuffer* ini, const auto& table) {
    if (!ini) return;
    for (const FlagKey& k : table)
      if (before.*k.member != after.*k.member) ok = WriteFlag(ini, k, after) && ok;
  };
  auto ints = [&](IniBuffer* ini, const auto& table) {
    if (!ini) return;
    for (const IntKey& k : table)
      if (before.*k.member != after.*k.member) ok = WriteInt(ini, k, after) && ok;
  };
  flags(mainIni, kFlags);
  ints(mainIni, kInts);
  for (const TextKey& k : kTexts)
    if (mainIni && before.*k.member != after.*k.member)
      ok = IniStore::SetString(mainIni, k.section, k.key, after.*k.member) && ok;
  // With no main buffer the loop does not run, matching the check on the text keys above.
  for (std::size_t i = 0; mainIni && i < after.recordingNames.size(); ++i)
    if (before.recordingNames[i] != after.recordingNames[i])
      ok = IniStore::SetString(mainIni, kRecordings, RecordingKey(i), after.recordingNames[i]) && ok;
  flags(comboboxIni, kComboFlags);
  ints(comboboxIni, kComboInts);
  return ok;
}

GlobalOptions& AppOptions() {
  // Starts with the defaults of a default-constructed GlobalOptions.
  static GlobalOptions options;
  return options;
}

// Writes one integer of "Options" straight into the main settings file, apart from AppOptions and
// the tables.
bool WriteOption(std::u16string_view key, int value) { return SetIniInt(kMainIni, kOptions, key, value); }

bool WriteOptionText(std::u16string_view key, std::u16string_view value) {
  return SetIniString(kMainIni, kOptions, key, value);
}

bool WriteExitOptions(IniBuffer* ini, const GlobalOptions& o) {
  bool ok = IniStore::SetString(ini, kOptions, u"Workspace Path", o.workspacePath);
  for (std::u16string_view key : kExitFlags) {
    // Every name in kExitFlags has a row in kFlags, so the row found is always valid; the lookup
    // matches on the key alone.
    const auto k = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const FlagKey& f) { return f.key == key; });
    ok = WriteFlag(ini, *k, o) && ok;
  }
  // The recording names are written at every exit, whether or not they changed.
  for (std::size_t i = 0; i < o.recordingNames.size(); ++i)
    ok = IniStore::SetString(ini, kRecordings, RecordingKey(i), o.recordingNames[i]) && ok;
  return ok;
}

}  // namespace kastrell
