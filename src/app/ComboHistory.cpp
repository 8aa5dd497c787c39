/*
 * Implements the drop-down histories and the shared combobox settings. Each history is read from
 * and written to its own section of a settings buffer with keys "Count", "#0", "#1", .... Use and
 * Read keep only entries that Storable accepts, with no duplicates and at most the history's
 * maximum. The Load and Save functions open combobox_u.ini around Read and Write.
 */
#include "app/ComboHistory.h"

#include <algorithm>

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "text/CharTables.h"

namespace kastrell {

namespace {

// The index is written as decimal digits widened unit by unit, e.g. 12 gives u"#12".
std::u16string EntryKey(int i) {
  std::u16string key = u"#";
  for (char c : std::to_string(i)) key += char16_t(c);
  return key;
}

bool Storable(std::u16string_view text) {
  return !text.empty() && text.size() < kMaxLineUnits / 2 && StorableIniText(text);
}

}  // namespace

ComboboxSettings ComboboxSettingsOf(const GlobalOptions& options) {
  return ComboboxSettings{std::clamp(options.comboboxHistory, 0, kMaxComboHistory), options.comboboxAutoCompletion};
}

ComboboxSettings ReadComboboxSettings(const IniBuffer* ini) {
  return ComboboxSettingsOf(ReadGlobalOptions(nullptr, ini));
}

// A function-local static gives one shared instance. It holds the struct defaults until
// LoadComboboxSettings copies the values from AppOptions().
ComboboxSettings& AppComboboxSettings() {
  static ComboboxSettings settings;
  return settings;
}

void LoadComboboxSettings() { AppComboboxSettings() = ComboboxSettingsOf(AppOptions()); }

ComboHistory::ComboHistory(std::u16string section, int maximum)
    : section_(std::move(section)), maximum_(std::clamp(maximum, 0, kMaxComboHistory)) {}

void ComboHistory::Read(const IniBuffer* ini) {
  entries_.clear();
  const int count = std::clamp(IniStore::GetInt(ini, section_, u"Count", 0), 0, kMaxComboHistory);
  // Skipped entries do not count toward the maximum; with a maximum of 0 nothing is kept.
  for (int i = 0; i < count && int(entries_.size()) < maximum_; ++i) {
    std::optional<std::u16string> entry = IniStore::GetString(ini, section_, EntryKey(i));
    if (!entry || !Storable(*entry) || std::find(entries_.begin(), entries_.end(), *entry) != entries_.end()) continue;
    entries_.push_back(std::move(*entry));
  }
}

bool ComboHistory::Write(IniBuffer* ini) const {
  if (!ini) return false;
  IniStore::DeleteSection(ini, section_);
  bool ok = IniStore::SetInt(ini, section_, u"Count", int(entries_.size()));
  // `&=` still runs every SetString after a failed one.
  for (std::size_t i = 0; i < entries_.size(); ++i) ok &= IniStore::SetString(ini, section_, EntryKey(int(i)), entries_[i]);
  return ok;
}

void ComboHistory::Use(std::u16string_view text) {
  if (!Storable(text)) return;
  auto it = std::find(entries_.begin(), entries_.end(), text);
  if (it != entries_.end()) entries_.erase(it);
  entries_.insert(entries_.begin(), std::u16string(text));
  // With a maximum of 0, each Use leaves the history empty.
  if (int(entries_.size()) > maximum_) entries_.resize(std::size_t(maximum_));
}

std::optional<std::u16string> ComboHistory::Complete(std::u16string_view typed) const {
  if (typed.empty()) return std::nullopt;
  for (const std::u16string& e : entries_) {
    if (e.size() < typed.size()) continue;
    bool same = true;
    // Compares UpperUnit of each UTF-16 unit. Entries are tried most recent first, so the newest
    // match wins.
    for (std::size_t i = 0; i < typed.size() && same; ++i) same = UpperUnit(e[i]) == UpperUnit(typed[i]);
    if (same) return e;
  }
  return std::nullopt;
}

// The maximum is taken from AppComboboxSettings() when the history is loaded, so a later change of
// the setting reaches only histories loaded after it.
ComboHistory LoadComboHistory(std::u16string_view section) {
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kComboboxIni));
  ComboHistory history(std::u16string(section), AppComboboxSettings().historySize);
  history.Read(ini.get());
  IniStore::Close(std::move(ini));
  return history;
}

// Writes nothing and returns false when the path is empty, the file cannot be opened, or Write
// fails; otherwise returns what Close with the path returns.
bool SaveComboHistory(const ComboHistory& history) {
  const std::string path = IniPath(kComboboxIni);
  if (path.empty()) return false;
  std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
  if (!ini) return false;  // unreadable: keep the file as it is
  if (!history.Write(ini.get())) {
    IniStore::Close(std::move(ini));
    return false;
  }
  return IniStore::Close(std::move(ini), path);
}

}  // namespace kastrell
