// The new texts of the line transformations (sort, reformat, align, tabs and
// spaces), built from the lines alone: no document, no selection. Each result
// is one text with CR LF between lines, built once, so that the caller
// replaces its range with one edit and one undo step. A shortage of memory
// throws std::bad_alloc before anything has changed.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

// How many display columns a unit takes: a tab to the next multiple of the
// tab size, the low half of a surrogate pair 0, a wide character 2, others 1.
// This base class calls East Asian wide and fullwidth characters wide; the
// editor's views measure with their font instead.
class ColumnMeasure {
 public:
  explicit ColumnMeasure(std::int32_t tabSize) : tabSize_(tabSize < 1 ? 1 : tabSize) {}
  virtual ~ColumnMeasure() = default;
  std::int32_t TabSize() const { return tabSize_; }
  // The columns of text[i] (of n units) at display column col.
  virtual std::int32_t Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t col) const;
  // The display column after text[from, to) when text[from] sits at col.
  std::int64_t ColumnAfter(std::u16string_view text, std::int32_t from, std::int32_t to, std::int64_t col) const;

 protected:
  std::int32_t TabAdvance(std::int64_t col) const { return std::int32_t(tabSize_ - col % tabSize_); }
  // East Asian width of a character.
  static bool IsWideCodePoint(char32_t cp);

 private:
  std::int32_t tabSize_;
};

inline bool IsBlank(char16_t u) { return u == u' ' || u == u'\t'; }

// ---- Sort

struct SortOptions {
  bool ascending = true;
  std::int32_t startColumn = 0;  // 0-based display column where keys start
  bool caseSensitive = true;
  bool removeDuplicates = false;
  bool localeOrder = false;
};

// A comparison of two texts by the rules of a language.
class LineCollator {
 public:
  virtual ~LineCollator() = default;
  // < 0, 0, > 0 as a sorts before, with or after b.
  virtual int Compare(std::u16string_view a, std::u16string_view b) const = 0;
};
// The collator of the user's locale (LC_ALL, LC_COLLATE, LANG; C and POSIX
// give the root order), or of `locale` when it is not empty; ignoring case
// compares at secondary strength. Null when the locale has no collator.
std::unique_ptr<LineCollator> MakeLocaleCollator(bool ignoreCase, const std::string& locale = {});
// The name of the user's collation locale as the environment gives it.
std::string UserCollationLocale();

// The unit where a sort key starts: the first one whose column reaches
// startColumn, a tab advancing to its stop and every other unit by 1. The
// line's length when the line ends before that column.
std::int32_t SortKeyStart(std::u16string_view line, std::int32_t startColumn, std::int32_t tabSize);

struct SortedLines {
  std::u16string text;  // the kept lines in their new order, CR LF between them
  std::int32_t kept = 0;
};
// Sorts lines by keys (keys[i] the key of lines[i]), stable: equal keys keep
// their order in either direction. Texts compare with their lengths (a
// U+0000 is a unit like another); ignoring case folds units to upper case;
// localeOrder uses collator (required then). With removeDuplicates a line
// equal to the line kept before it, compared whole, is left out.
SortedLines SortLineTexts(const std::vector<std::u16string_view>& lines,
                          const std::vector<std::u16string_view>& keys, const SortOptions& options,
                          const LineCollator* collator);

// ---- Reformat

struct ReformatRules {
  std::int32_t wrapColumn = 80;  // at least 1
  bool autoIndent = true;
};
// Refills the paragraphs of lines to wrapColumn. Empty and blank lines are
// copied as they are and end a paragraph; the lines of a paragraph are
// joined by one blank (their leading and trailing blanks dropped, the first
// line's indentation kept); a word moves to the next line when it would end
// beyond the column, leaving the blanks before it behind; a word wider than a
// line is cut at the column, never inside a surrogate pair. Continuation
// lines repeat the indentation with autoIndent, when a character fits after
// it. A second run over the result changes nothing (for words that fit).
std::u16string ReformatLineTexts(const std::vector<std::u16string_view>& lines, const ReformatRules& rules,
                                 const ColumnMeasure& measure);
// The same paragraphs each joined into one line, for soft word wrap to show.
std::u16string JoinParagraphTexts(const std::vector<std::u16string_view>& lines);

// ---- Align

enum class AlignKind { Left, Center, Right };
// Each line without its trailing blanks and with pad spaces before its text
// (from its first non-blank unit), every tab in the text made the spaces to
// its stop counted from the new start. target is the width the text is
// aligned in; a right-aligned line ends at target or as near before it as
// the tab stops allow. A line longer than target gets no pad.
std::u16string AlignLine(std::u16string_view line, AlignKind kind, std::int64_t target, const ColumnMeasure& measure);
// Lines aligned to target, CR LF between them.
std::u16string AlignLineTexts(const std::vector<std::u16string_view>& lines, AlignKind kind, std::int64_t target,
                              const ColumnMeasure& measure);
// The rows of a column block, each aligned within the block's width (the
// columns of the whole row, its leading blanks a full tab each) and ending
// with CR LF; a row with padRight[i] set is padded with spaces to that
// width, so that text after the block keeps its columns.
std::u16string AlignBlockRows(const std::vector<std::u16string_view>& rows, const std::vector<bool>& padRight,
                              AlignKind kind, const ColumnMeasure& measure);

// ---- Tabs and spaces

enum class BlankConversion { TabsToSpaces, SpacesToTabs, LeadingSpacesToTabs };
// A line of a range: its whole text and the units [begin, end) in the range.
// Columns count from the line's start, so tab stops stay where they are.
struct LineSlice {
  std::u16string_view text;
  std::int32_t begin = 0, end = 0;
};
// The new text of the slices joined with CR LF; nothing when it would equal
// the old text.
std::optional<std::u16string> ConvertBlanks(const std::vector<LineSlice>& slices, BlankConversion conversion,
                                            const ColumnMeasure& measure);

}  // namespace kastrell
