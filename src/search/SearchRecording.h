// The parameter strings that keystroke recordings store for a search from the
// Find dialog and for a Replace All, and their reading back for playback;
// plus the seam through which searches reach the recorder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "search/FindInFiles.h"
#include "search/SearchSettings.h"

namespace kastrell {

// Command ids of the search commands (menus, key bindings, recordings).
inline constexpr unsigned kCmdFind = 57636;              // "查找(&F)..."
inline constexpr unsigned kCmdReplace = 57641;           // "替换(&E)..."
inline constexpr unsigned kCmdFindNext = 12793;          // "查找下一个(&N)"
inline constexpr unsigned kCmdFindPrevious = 32820;      // "查找上一个(&P)"
inline constexpr unsigned kCmdFindNextWord = 33093;      // "查找下一个单词"
inline constexpr unsigned kCmdFindPreviousWord = 33094;  // "查找上一个单词"
inline constexpr unsigned kCmdNextFunction = 33396;      // "下一个函数(&X)"
inline constexpr unsigned kCmdPreviousFunction = 33397;  // "上一个函数(&V)"
inline constexpr unsigned kCmdFindInFiles = 32832;       // "在文件中查找(&I)..."

// Receives the records of searches while a keystroke recording runs.
class SearchRecorder {
 public:
  virtual ~SearchRecorder() = default;
  virtual void RecordSearch(unsigned command, std::u16string parameter) = 0;
};

// A find: five option digits ('0' + value: match case, whole word, regular
// expression, direction with 1 down, wrap), the length of the find text in
// UTF-16 units as eight hex digits, the find text.
std::u16string FindRecordParameter(const SearchSettings& settings, SearchDirection direction);
// A Replace All: six option digits (the five above and the scope: 0 the
// document, 1 all open documents, 2 the selection), the lengths of the find
// and the replace text, the two texts.
std::u16string ReplaceAllRecordParameter(const SearchSettings& settings, SearchDirection direction,
                                         ReplaceScope scope);

// A record read back. The settings carry the texts and options; wrap too.
struct SearchRecord {
  SearchSettings settings;
  SearchDirection direction = SearchDirection::Down;
  ReplaceScope scope = ReplaceScope::Document;
};
// Nothing when the parameter is not a well-formed record (a wrong digit, a
// length that is not eight hex digits or does not fit the texts).
std::optional<SearchRecord> ParseFindRecord(std::u16string_view parameter);
std::optional<SearchRecord> ParseReplaceAllRecord(std::u16string_view parameter);

// A find in files: seven option digits (match case, whole word, regular
// expression, show duplicate lines, save open files, include subfolders, the
// range 0-4), the lengths of find text, file types and folder, the three
// texts, the length of the exclude text and that text. Nothing when a text is
// too long for its eight hex digits.
std::optional<std::u16string> FindInFilesRecordParameter(const FindInFilesSettings& settings);
std::optional<FindInFilesSettings> ParseFindInFilesRecord(std::u16string_view parameter);

}  // namespace kastrell
