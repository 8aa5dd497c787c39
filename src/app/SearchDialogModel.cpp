/*
 * Holds the logic of the Find and Replace dialogs that is not tied to widgets. It has the
 * helper-menu tables and their labels, the insertion of a helper's text into a field, the session
 * state, loading and saving both histories, and taking the field texts into the settings and
 * histories.
 */
#include "app/SearchDialogModel.h"

#include <array>

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "search/FindReplace.h"

namespace kastrell {

namespace {

// caret is an offset into text: "[]" with 1 leaves the caret between the brackets, and "\\t" with
// 2 leaves it after both characters.
constexpr std::array<HelperEntry, 12> kFindHelpers{{
    {ids::kHelperTab, 0, u"\\t", 2},
    {ids::kHelperLineBreak, 0, u"\\n", 2},
    {ids::kHelperAnyCharacter, 0, u".", 1},
    {ids::kHelperInRange, 0, u"[]", 1},
    {ids::kHelperNotInRange, 0, u"[^]", 2},
    {ids::kHelperLineStart, 0, u"^", 1},
    {ids::kHelperLineEnd, 0, u"$", 1},
    {ids::kHelperTaggedExpression, 0, u"()", 1},
    {ids::kHelperOr, 0, u"|", 1},
    {ids::kHelperZeroOrMore, 0, u"*", 1},
    {ids::kHelperOneOrMore, 0, u"+", 1},
    {ids::kHelperZeroOrOne, 0, u"?", 1},
}};

// The nine tagged-number entries share one label and differ only in the number HelperLabel puts
// into it.
constexpr std::array<HelperEntry, 12> kReplaceHelpers{{
    {ids::kHelperTab, 0, u"\\t", 2},
    {ids::kHelperLineBreak, 0, u"\\n", 2},
    {ids::kHelperFoundText, 0, u"\\0", 2},
    {ids::kHelperTaggedNumber, 1, u"\\1", 2},
    {ids::kHelperTaggedNumber, 2, u"\\2", 2},
    {ids::kHelperTaggedNumber, 3, u"\\3", 2},
    {ids::kHelperTaggedNumber, 4, u"\\4", 2},
    {ids::kHelperTaggedNumber, 5, u"\\5", 2},
    {ids::kHelperTaggedNumber, 6, u"\\6", 2},
    {ids::kHelperTaggedNumber, 7, u"\\7", 2},
    {ids::kHelperTaggedNumber, 8, u"\\8", 2},
    {ids::kHelperTaggedNumber, 9, u"\\9", 2},
}};

}  // namespace

std::span<const HelperEntry> FindHelperEntries() { return kFindHelpers; }
std::span<const HelperEntry> ReplaceHelperEntries() { return kReplaceHelpers; }

std::string HelperLabel(const HelperEntry& entry) {
  if (entry.number == 0) return std::string(LoadString(entry.label));
  return FormatString(LoadString(entry.label), {std::to_string(entry.number)});
}

FieldEdit InsertHelperText(SearchSettings& settings, std::u16string_view field, std::size_t selStart,
                           std::size_t selEnd, const HelperEntry& entry) {
  // The regex option is switched on whatever the field holds, since every helper text is regex
  // syntax.
  settings.SetRegex(true);
  // An out-of-range selection is clamped. For field "abc" with [5, 1), selEnd becomes 1 and
  // selStart becomes 1, so the text is inserted at 1. Inserting "[^]" there gives "a[^]bc" with
  // the caret at 1+2=3, just before ']'.
  selEnd = std::min(selEnd, field.size());
  selStart = std::min(selStart, selEnd);
  FieldEdit edit;
  edit.text.assign(field.substr(0, selStart));
  edit.text += entry.text;
  edit.text += field.substr(selEnd);
  edit.caret = selStart + entry.caret;
  return edit;
}

SearchDialogSession& AppSearchDialogSession() {
  static SearchDialogSession session;
  return session;
}

unsigned MultiLineToggleCaption(bool multiLine) { return multiLine ? ids::kMultiLineOpen : ids::kMultiLineClosed; }

SearchHistories LoadSearchHistories() {
  return SearchHistories{LoadComboHistory(kFindHistory), LoadComboHistory(kReplaceHistory)};
}

bool SaveSearchHistories(const SearchHistories& histories) {
  // Both histories are saved before the results are combined, so a failure of the first does not
  // skip the second.
  const bool find = SaveComboHistory(histories.find);
  const bool replace = SaveComboHistory(histories.replace);
  return find && replace;
}

void TakeSearchFields(SearchSettings& settings, SearchHistories& histories, std::u16string_view findText,
                      const std::u16string_view* replaceText, bool multiLine) {
  settings.findText = NormalizeLineBreaks(findText);
  if (replaceText) settings.replaceText = NormalizeLineBreaks(*replaceText);
  // Multi-line texts still reach the settings but are kept out of both histories. The histories
  // receive the normalized text.
  if (multiLine) return;
  histories.find.Use(settings.findText);
  if (replaceText) histories.replace.Use(settings.replaceText);
}

}  // namespace kastrell
