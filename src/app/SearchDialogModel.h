// What the Find and Replace dialogs do besides showing widgets: the helper
// menus beside the text fields, taking the fields into the search settings
// and the histories, the multi-line toggle and the state the dialogs keep
// for the session. The dialogs themselves (front end) only show this.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "app/ComboHistory.h"
#include "search/SearchSettings.h"

namespace kastrell {

enum class SearchDialogKind : int { Find = 0, Replace = 1 };

// One entry of a helper menu: its label (string number, with `number` put
// into a "%d" when it is not 0), the text it inserts and where the caret
// lands in it.
struct HelperEntry {
  unsigned label;
  int number;
  std::u16string_view text;
  std::size_t caret;
};
// Menu 2012 beside the find field and menu 2013 beside the replace field.
std::span<const HelperEntry> FindHelperEntries();
std::span<const HelperEntry> ReplaceHelperEntries();
std::string HelperLabel(const HelperEntry& entry);

// A field's text and caret after an edit.
struct FieldEdit {
  std::u16string text;
  std::size_t caret = 0;
};
// Choosing a helper entry: the regular-expression box is checked first, then
// the entry's text replaces the field's selection [selStart, selEnd).
FieldEdit InsertHelperText(SearchSettings& settings, std::u16string_view field, std::size_t selStart,
                           std::size_t selEnd, const HelperEntry& entry);

// The state of the dialogs that lasts for the session: the multi-line mode
// of each kind, the Replace dialog's direction and Replace All scope.
struct SearchDialogSession {
  bool multiLine[2] = {false, false};
  SearchDirection replaceDirection = SearchDirection::Down;
  ReplaceScope replaceScope = ReplaceScope::Document;
};
SearchDialogSession& AppSearchDialogSession();
// The toggle button's caption: 21631 "↑↑" while the multi-line edits are
// shown, 21630 "↓↓" otherwise.
unsigned MultiLineToggleCaption(bool multiLine);

// The histories of the two fields, read when a dialog opens and written
// back when it closes.
struct SearchHistories {
  ComboHistory find;
  ComboHistory replace;
};
SearchHistories LoadSearchHistories();
bool SaveSearchHistories(const SearchHistories& histories);

// Every request of a dialog first takes its fields: the texts (line breaks
// made CR LF) go into the settings and, outside multi-line mode, to the top
// of their histories. replaceText is null for the Find dialog.
void TakeSearchFields(SearchSettings& settings, SearchHistories& histories, std::u16string_view findText,
                      const std::u16string_view* replaceText, bool multiLine);

}  // namespace kastrell
