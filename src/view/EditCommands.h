// The pieces of the editing commands that need no pane: word bounds, the
// blanks that fill a number of columns, case changes, joining lines, the
// decoding of an inserted file, the character-code message, and the seams to
// the rest of the program (the keystroke recorder, auto-completion, the
// dialogs the commands ask through).
#pragma once
#include "platform/CommandId.h"
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

class CMyEditDoc;
class CMyEditView;

// Editing command ids.
namespace cmd {
inline constexpr CommandId kToggleInsert{32926}, kEnter{32831}, kBackspace{32972}, kDeleteWordBack{33149};
inline constexpr CommandId kDelete{57632}, kDeleteLine{32942}, kDeleteWord{32941}, kDeleteToWordEnd{33082};
inline constexpr CommandId kDeleteToLineEnd{33083}, kIndent{12774}, kUnindent{12775}, kPreviousTab{33157};
inline constexpr CommandId kUpperCase{32927}, kLowerCase{32928}, kInvertCase{33063}, kCapitalize{32929};
inline constexpr CommandId kTranspose{12771}, kDuplicateLine{33089}, kDuplicateChar{33280}, kJoinLines{33020};
inline constexpr CommandId kSplitLines{33120}, kMoveLinesUp{33385}, kMoveLinesDown{33384};
inline constexpr CommandId kCommentAtStart{33241}, kCommentIndented{33377}, kUncomment{33260};
inline constexpr CommandId kDeleteTrailingSpaces{33127}, kFillLines{33263};
inline constexpr CommandId kDate{32935}, kDateLong{32936}, kTime{33003}, kTimeLong{32938}, kDateFormats{33097};
inline constexpr CommandId kPageBreak{33242}, kCharacterCode{33360}, kInsertFile{33062};
inline constexpr CommandId kExpandFromCliptext{32977}, kExpandFromDocument{33342}, kExpandFromAllDocuments{33343};
inline constexpr CommandId kUndo{57643}, kRedo{57644};
// The tab dialog "制表符与缩进" (tab and indent sizes, spaces, auto indent,
// the indent characters) of the Document menu.
inline constexpr CommandId kTabSettings{33150};
}  // namespace cmd

// Command codes of typed keys that have rules of their own (Tab, Enter, "<"):
// a recording replays them through the view's key handling.
inline constexpr int kRecordedTab = 9, kRecordedEnter = 13, kRecordedLessThan = 60;

// Auto-completion: offered after a space, Enter, "(" or "." is typed.
class CompletionHook {
 public:
  virtual ~CompletionHook() = default;
  virtual void Offer(CMyEditView& view, char16_t typed) = 0;
};

// The tab dialog's values.
struct TabSettings {
  std::int32_t tabSize = 8;     // 1-64
  std::int32_t indentSize = 8;  // 1-64
  bool useSpaces = false;
  bool tabIndent = false;
  bool autoIndent = true;
  char16_t indentOpen = 0, indentClose = 0, endOfStatement = 0;
};
inline constexpr std::int32_t kMinTabSize = 1, kMaxTabSize = 64;

// The fill dialog's request.
struct FillRequest {
  enum class Mode { Insert, Replace, Repeat, Remove };
  std::u16string text;
  Mode mode = Mode::Insert;
};

// The four user formats of the date and time commands ("Date", "Date Long",
// "Time", "Time Long" of [Options]); empty means the system's format.
struct DateFormats {
  std::u16string date, dateLong, time, timeLong;
};

// What the editing commands ask of the user. Without an installed
// implementation the commands that need a dialog are disabled.
class EditDialogs {
 public:
  virtual ~EditDialogs() = default;
  // The line-comment string when the file type has none ("行注释").
  virtual std::optional<std::u16string> AskLineComment() = 0;
  virtual std::optional<FillRequest> AskFill() = 0;
  // Dialog 283 "搜索结果": the chosen word.
  virtual std::optional<std::size_t> ChooseWord(const std::vector<std::u16string>& words) = 0;
  // The file of "插入文件".
  virtual std::optional<std::string> AskInsertFile() = 0;
  virtual bool EditDateFormats(DateFormats& formats) = 0;
  virtual bool EditTabSettings(TabSettings& settings) = 0;
  // The open editor documents in the order of the editor's list.
  virtual std::vector<CMyEditDoc*> OpenDocuments() = 0;
};
// The program's dialogs (null: none); not owned.
EditDialogs* AppEditDialogs();
void SetAppEditDialogs(EditDialogs* dialogs);

// The program-wide insert mode (on at start; the Insert key toggles it).
bool InsertMode();
void SetInsertMode(bool on);

// ---- Words
struct UnitRange {
  std::int32_t start = 0, end = 0;
  friend bool operator==(const UnitRange&, const UnitRange&) = default;
};
bool IsBlankUnit(char16_t u);
// A unit that ends a word: listed in delimiters (units below U+0100 only),
// CR or LF. Blanks are not delimiters.
bool IsDelimiterUnit(char16_t u, std::u16string_view delimiters);
bool IsWordUnit(char16_t u, std::u16string_view delimiters);
// The word at unit of a line: a delimiter alone; a run of blanks whole; a
// run of word units (every unit from U+0100 on is one). At the line end the
// range is empty.
UnitRange WordBounds(std::u16string_view line, std::int32_t unit, std::u16string_view delimiters);

// ---- Blanks
struct BlankRules {
  std::int32_t tabSize = 8;     // columns, at least 1
  std::int32_t tabWidth = 64;   // pixels
  std::int32_t spaceWidth = 8;  // pixels, at least 1
  bool useSpaces = false;
};
// Blanks filling `columns` columns from pixel x: spaces only with useSpaces;
// otherwise spaces when the next tab stop is not reached, else a tab to it,
// further tabs and the remaining spaces.
std::u16string MakeBlanks(std::int32_t columns, std::int64_t x, const BlankRules& rules);

// ---- Case
enum class CaseChange { Upper, Lower, Invert };
// Maps every character (a surrogate pair as one); others stay.
std::u16string ChangeCase(std::u16string_view text, CaseChange change);
// The first word unit after a delimiter, blank, CR or LF upper case, the
// other word units lower case; an apostrophe does not start a word.
std::u16string Capitalize(std::u16string_view text, std::u16string_view delimiters);

// ---- Lines
// The joined text of lines: a space before a line's text unless the text so
// far ends in a blank; an empty line ends the joined line (lines joined by
// CR LF in the result).
std::u16string JoinLineTexts(const std::vector<std::u16string_view>& lines);
// The units of a surrogate pair at i count 2, others 1 (at i, or before i).
std::int32_t UnitsAt(std::u16string_view text, std::int32_t i);
std::int32_t UnitsBefore(std::u16string_view text, std::int32_t i);

// ---- Inserted files
// A file's bytes as text: UTF-16 LE after FF FE, UTF-8 when the bytes are
// UTF-8, else the ANSI code page; lone CR, lone LF and CR CR LF become CR LF
// and NUL a space; a leading U+FEFF is dropped.
std::u16string DecodeInsertedBytes(const char* bytes, std::size_t size);
// Reads a regular file of at most maxBytes (after the loader's checks; a
// FIFO or a device is refused) and decodes it. Shows the file's error and
// returns nothing on failure.
std::optional<std::u16string> ReadInsertedFile(const std::string& path, std::size_t maxBytes);

// ---- Character code
// The message text "Unicode: %02X\n%s: %s" for a character (a surrogate
// pair's code point) in the document's encoding, up to four bytes (a UTF-16
// document shows the ANSI code page's bytes).
std::string CharacterCodeText(char32_t codePoint, std::int32_t encoding);

}  // namespace kastrell
