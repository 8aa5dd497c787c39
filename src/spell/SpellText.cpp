/*
 * Builds the private text a spell check reads and maps positions in it back to the document.
 * SpellRangeOf picks the range for a scope, SpellTextOf copies that range with CR LF between
 * lines, and DocumentOffset counts a position the same way, a line break as two units. An offset
 * into the copy plus DocumentOffset of the range start is therefore a document offset, which
 * OffsetLocator turns back into a line and column as long as offsets only rise.
 */
#include "spell/SpellText.h"

#include "text/Selection.h"
#include "text/TextBuffer.h"

namespace kastrell {

std::pair<TextPos, TextPos> SpellRangeOf(SpellScope scope, const TextBuffer& buffer, const Selection& selection,
                                         TextPos caret, std::int32_t wordStart, std::int32_t wordEnd) {
  switch (scope) {
    case SpellScope::Document: return {TextPos{0, 0}, buffer.EndPos()};
    case SpellScope::FromCaret: return {caret, buffer.EndPos()};
    case SpellScope::Word: return {TextPos{caret.line, wordStart}, TextPos{caret.line, wordEnd}};
    case SpellScope::Selection:
      if (selection.mode == SelectionMode::Stream) return {selection.start, selection.end};
      // A column selection becomes column 0 of its first line through the end of its last line; an
      // empty column selection, like any other mode, gives the empty range at the caret.
      if (selection.mode == SelectionMode::Column && !selection.Empty())
        return {TextPos{selection.firstLine, 0}, TextPos{selection.lastLine, buffer.LineLength(selection.lastLine)}};
      return {caret, caret};
  }
  // Reached only for a scope value outside the enumerators.
  return {caret, caret};
}

std::u16string SpellTextOf(const TextBuffer& buffer, TextPos from, TextPos to) {
  std::u16string text;
  std::size_t size = 0;
  // Reserves each line's length plus two for a break, one break more than the copy holds: lines of
  // 3 and 5 units reserve 12 for at most 10.
  for (std::int32_t i = from.line; i <= to.line; ++i) size += static_cast<std::size_t>(buffer.LineLength(i)) + 2;
  text.reserve(size);
  for (std::int32_t i = from.line; i <= to.line; ++i) {
    std::u16string_view line = buffer.LineView(i);
    // The end is cut before the start, so on a one-line range to.column counts from the line
    // start; the min turns a start column past the cut into an empty piece. For "hello" from
    // column 1 to 3: "hel", then "el".
    if (i == to.line) line = line.substr(0, static_cast<std::size_t>(to.column));
    if (i == from.line) line = line.substr(std::min<std::size_t>(line.size(), static_cast<std::size_t>(from.column)));
    // A break goes before every line but the first, so the copy never ends with one.
    if (i > from.line) text += u"\r\n";
    text += line;
  }
  return text;
}

std::int64_t DocumentOffset(const TextBuffer& buffer, TextPos pos) {
  std::int64_t offset = pos.column;
  // Walks every earlier line, so the cost grows with pos.line: lines of 4 and 6 units and pos
  // {2,3} give 4+2+6+2+3 = 17.
  for (std::int32_t i = 0; i < pos.line; ++i) offset += buffer.LineLength(i) + 2;
  return offset;
}

TextPos OffsetLocator::Locate(std::int64_t offset) {
  while (line_ + 1 < buffer_.LineCount() && offset >= lineStart_ + buffer_.LineLength(line_) + 2) {
    lineStart_ += buffer_.LineLength(line_) + 2;
    ++line_;
  }
  return {line_, static_cast<std::int32_t>(offset - lineStart_)};
}

}  // namespace kastrell
