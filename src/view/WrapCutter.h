// The word-wrap cutter: how one line (or a part of it) becomes display rows
// against a limit in pixels or columns, with the widths of whoever lays the
// text out. The screen's layout cuts with the editor font; a print job cuts
// with its own font and page width, so neither disturbs the other's widths.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/RowTable.h"

namespace kastrell {

// What cutting a line into rows needs: the limit, its unit, the widths.
struct WrapRules {
  bool columnMode = false;         // limit in columns, else in pixels
  std::int64_t limit = 0;          // pixels or columns, at least 1
  bool autoIndent = false;         // continuation rows start at the line's indent
  bool formFeeds = false;          // printing: a form feed ends the page
  std::int32_t linesPerPage = 0;   // printing with form feeds
};

// The widths a cut adds up.
class WrapMeasure {
 public:
  virtual ~WrapMeasure() = default;
  // The pixel advance of text[i] (of n units) at pen x from the row origin.
  virtual std::int32_t Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t x) const = 0;
  // The columns of text[i] at column col.
  virtual std::int32_t ColumnAdvance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t col) const = 0;
  // The leading blanks of a line in pixels or in columns.
  virtual std::int32_t LeadingPixels(std::int32_t line) const = 0;
  virtual std::int32_t LeadingColumns(std::int32_t line) const = 0;
};

// Appends the rows of units [from, to) of the line's text to out. An empty
// range gives one empty row {line, from, 0}.
void CutLineRows(std::u16string_view text, std::int32_t line, std::int32_t from, std::int32_t to,
                 const WrapRules& rules, const WrapMeasure& measure, std::vector<RowEntry>& out);

}  // namespace kastrell
