// The histories of the drop-down text fields (find, replace, and later the
// other dialogs' fields), kept in combobox_u.ini: one section per field with
// "Count" and the entries "#0", "#1", ..., most recent first; and the
// "Combobox" settings of the same file that limit and complete them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

struct GlobalOptions;
struct IniBuffer;

// No history keeps more entries than this, whatever the file says.
inline constexpr int kMaxComboHistory = 100;

inline constexpr std::u16string_view kFindHistory = u"Combo\\Find";
inline constexpr std::u16string_view kReplaceHistory = u"Combo\\Replace";

// [Combobox] in combobox_u.ini.
struct ComboboxSettings {
  int historySize = 20;        // "Combobox History", 0 .. kMaxComboHistory
  bool autoCompletion = true;  // "Auto Completion": typing completes from the history
};
// The values (and their clamps) are those of GlobalOptions, which reads the
// section with the program's other options.
ComboboxSettings ComboboxSettingsOf(const GlobalOptions& options);
ComboboxSettings ReadComboboxSettings(const IniBuffer* comboIni);
// The application's settings, taken from AppOptions() at start
// (LoadComboboxSettings, ApplySearchOptions).
ComboboxSettings& AppComboboxSettings();
void LoadComboboxSettings();

class ComboHistory {
 public:
  ComboHistory() = default;
  ComboHistory(std::u16string section, int maximum);

  const std::u16string& Section() const { return section_; }
  int Maximum() const { return maximum_; }
  const std::vector<std::u16string>& Entries() const { return entries_; }

  // Reads the section: "Count" clamped to 0 .. kMaxComboHistory, entries
  // that are missing, empty or repeated skipped, at most Maximum() kept.
  void Read(const IniBuffer* ini);
  // Replaces the section with "Count" and the entries, so that no surplus
  // "#%d" key of a longer list stays behind. False when the buffer is null.
  bool Write(IniBuffer* ini) const;

  // Moves text to the top (or puts it there) and drops what lies beyond
  // Maximum(). Empty texts, and texts a settings line cannot hold (a line
  // break, NUL or another control character but tab, half a surrogate pair,
  // a text near the longest line), are not kept.
  void Use(std::u16string_view text);
  // The first entry that begins with `typed`, ignoring case; nothing for an
  // empty text.
  std::optional<std::u16string> Complete(std::u16string_view typed) const;

 private:
  std::u16string section_;
  int maximum_ = 20;
  std::vector<std::u16string> entries_;
};

// A field's history from combobox_u.ini in the INI directory, limited by
// AppComboboxSettings(); Save writes it back (when the field goes away).
ComboHistory LoadComboHistory(std::u16string_view section);
bool SaveComboHistory(const ComboHistory& history);

}  // namespace kastrell
