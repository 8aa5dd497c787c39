// The texts a selection gives the clipboard, a drag and the other
// subsystems, and the line-break rules of text coming back: a stream
// selection is its text with breaks between lines; a column selection is
// every row's units (padded with spaces for the band's part beyond the line
// when asked), each row ending with a break; marked lines are each line with
// a break. Inside the program lines are joined with CR LF, on the desktop's
// clipboard with LF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clipboard.h"
#include "text/Selection.h"
#include "text/TextBuffer.h"

namespace kastrell {

// The selection's text as a fill: its length and a writer. The writer reads
// the buffer when called; positions and lines the buffer no longer has are
// clamped, never read past.
ClipboardFill SelectionFill(const TextBuffer& b, const Selection& sel, LineStyle breaks, bool padColumns);
std::u16string SelectionText(const TextBuffer& b, const Selection& sel, LineStyle breaks, bool padColumns);
// Every marked line's text followed by a break, in document order.
ClipboardFill MarkedLinesFill(const TextBuffer& b, LineStyle breaks);
// Runs the fill into a string.
std::u16string FillText(const ClipboardFill& fill);

// Text with CR LF, lone CR or lone LF breaks with every break made CR LF.
std::u16string ToCrLf(std::u16string_view text);
// The rows of a column block given with CR LF breaks; a break at the very end
// closes the last row instead of starting an empty one.
std::vector<std::u16string_view> BlockRows(std::u16string_view text);

// The word at `unit` of a line: a delimiter (units below U+0100 listed in
// delimiters), CR or LF alone; a run of blanks whole; otherwise the run of
// word units around it (every unit from U+0100 on is a word unit). At the
// line's end the unit before it counts; an empty line gives an empty span.
struct UnitSpan {
  std::int32_t start = 0, end = 0;
  friend bool operator==(const UnitSpan&, const UnitSpan&) = default;
};
UnitSpan WordSpanAt(std::u16string_view line, std::int32_t unit, std::u16string_view delimiters);

}  // namespace kastrell
