/*
 * Runs the whole-line transforms of a document: sorting, reformatting or joining, aligning, and
 * converting blanks. Each picks a span of lines from the selection, or from the caret or whole
 * document when there is none, and reads those lines as views into the buffer. It builds the
 * replacement text from them and replaces the range as one undo step through
 * doc.Edits().ReplaceRange. The views point into line stores, so every comparison with them
 * happens before the replacement. Afterwards the selection and caret are set from the buffer's
 * LastChange().end.
 */
#include "text/TextTransforms.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/CMyEditDoc.h"

namespace kastrell {

namespace {

struct LineSpan {
  // An empty span has Count 0, so LineViews reserves nothing.
  std::int32_t first = 0, last = -1;  // inclusive; last < first: none
  std::int32_t Count() const { return last - first + 1; }
};

std::vector<std::u16string_view> LineViews(const TextBuffer& b, LineSpan span) {
  std::vector<std::u16string_view> out;
  out.reserve(std::size_t(std::max(span.Count(), 0)));
  for (std::int32_t l = span.first; l <= span.last; ++l) out.push_back(b.LineView(l));
  return out;
}

// Whether text equals the lines joined with CR LF.
bool SameAsLines(std::u16string_view text, const std::vector<std::u16string_view>& lines) {
  // Example: lines "ab" and "c" match only "ab\r\nc"; any text beyond fails the final length
  // check.
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) {
      if (text.substr(at, 2) != u"\r\n") return false;
      at += 2;
    }
    if (text.substr(at, lines[i].size()) != lines[i]) return false;
    at += lines[i].size();
  }
  return at == text.size();
}

TextPos LineEnd(const TextBuffer& b, std::int32_t line) { return TextPos{line, b.LineLength(line)}; }

TextPos ClampToText(const TextBuffer& b, TextPos p) {
  // Keeps positions from outside inside the text before they are used to pick lines.
  p.line = std::clamp(p.line, 0, b.LineCount() - 1);
  p.column = std::clamp(p.column, 0, b.LineLength(p.line));
  return p;
}

// Replaces whole lines [span.first, span.last] (or up to `end`) with text as
// one undo step; false when the text is what is there.
bool ReplaceLines(CMyEditDoc& doc, LineSpan span, TextPos end, const std::u16string& text,
                  const std::vector<std::u16string_view>& old) {
  // Nothing is replaced when the new text equals the lines and the range ends at the last line's
  // end, so a no-op sort adds no undo step.
  if (SameAsLines(text, old) && end == LineEnd(doc.Buffer(), span.last)) return false;
  return doc.Edits().ReplaceRange(TextPos{span.first, 0}, end, text, kUndoUser);
}

// The selected lines of sorting: the last left out when the selection ends at its column 0.
LineSpan SelectedLines(const Selection& sel) {
  if (sel.IsColumn()) return {sel.firstLine, sel.lastLine};
  std::int32_t last = sel.end.line;
  if (sel.end.column == 0 && last > sel.start.line) --last;
  return {sel.start.line, last};
}

}  // namespace

TransformResult SortDocumentLines(CMyEditDoc& doc, TextPos caret, const SortOptions& options,
                                  const LineCollator* collator, std::int32_t tabSize) {
  TextBuffer& b = doc.Buffer();
  Selection& sel = doc.Sel();
  caret = ClampToText(b, caret);
  TransformResult result{false, caret, 0};
  LineSpan span;
  if (sel.IsStream() || sel.IsColumn()) {
    span = SelectedLines(sel);
  } else {
    span = {0, b.LineCount() - 1};
    // The final line break stays at the end: an empty last line is not sorted.
    if (span.last > 0 && b.LineLength(span.last) == 0) --span.last;
  }
  // Fewer than two lines cannot change order.
  if (span.Count() < 2) return result;
  const std::vector<std::u16string_view> lines = LineViews(b, span);
  std::vector<std::u16string_view> keys(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (sel.IsColumn()) {
      const ColumnRange& r = sel.ranges[i];
      // The key is this line's part of the column selection; ranges must be parallel to lines. An
      // empty range gives an empty key.
      keys[i] = r.start < r.end ? lines[i].substr(std::size_t(r.start), std::size_t(r.end - r.start))
                                : std::u16string_view();
    } else {
      keys[i] = lines[i].substr(std::size_t(SortKeyStart(lines[i], options.startColumn, tabSize)));
    }
  }
  const SortedLines sorted = SortLineTexts(lines, keys, options, collator);
  result.kept = sorted.kept;
  if (!ReplaceLines(doc, span, LineEnd(b, span.last), sorted.text, lines)) return result;
  result.changed = true;
  const TextPos end = b.LastChange().end;
  if (sel.IsColumn()) {
    // The lines left out leave the selection from its end.
    sel.lastLine = span.first + sorted.kept - 1;
    sel.ranges.resize(std::size_t(sorted.kept));
  } else if (sel.IsStream()) {
    sel.SetStream(TextPos{span.first, 0}, end);
    result.caret = end;
  }
  // Non-stream selections keep the caret, clamped into the possibly shorter text.
  if (!sel.IsStream()) result.caret = ClampToText(b, caret);
  return result;
}

TransformResult ReformatDocumentLines(CMyEditDoc& doc, TextPos caret, const TransformRules& rules) {
  TextBuffer& b = doc.Buffer();
  Selection& sel = doc.Sel();
  caret = ClampToText(b, caret);
  TransformResult result{false, caret, 0};
  LineSpan span;
  if (sel.IsColumn()) {
    span = {sel.firstLine, sel.lastLine};
  } else if (sel.IsStream()) {
    // A stream selection covers its start and end lines whole, whatever their columns.
    span = {sel.start.line, sel.end.line};
  } else {
    span = {caret.line, caret.line};
    while (span.first > 0 && b.LineLength(span.first - 1) > 0) --span.first;
    while (span.last + 1 < b.LineCount() && b.LineLength(span.last + 1) > 0) ++span.last;
  }
  const std::vector<std::u16string_view> lines = LineViews(b, span);
  ReformatRules fill{rules.wrapColumn, rules.autoIndent};
  const std::u16string text =
      rules.wordWrap ? JoinParagraphTexts(lines) : ReformatLineTexts(lines, fill, rules.measure);
  if (!ReplaceLines(doc, span, LineEnd(b, span.last), text, lines)) return result;
  result.changed = true;
  const TextPos start{span.first, 0}, end = b.LastChange().end;
  // The soft wrap shows a joined paragraph from its start; a refilled one is
  // followed to its end.
  if (rules.wordWrap) sel.SetStream(end, start);
  else sel.SetStream(start, end);
  result.caret = rules.wordWrap ? start : end;
  return result;
}

TransformResult AlignDocumentLines(CMyEditDoc& doc, TextPos caret, AlignKind kind, const TransformRules& rules) {
  TextBuffer& b = doc.Buffer();
  Selection& sel = doc.Sel();
  caret = ClampToText(b, caret);
  TransformResult result{false, caret, 0};
  const bool stream = sel.IsStream();
  LineSpan span{caret.line, caret.line};
  TextPos end = LineEnd(b, caret.line);
  bool endsAtColumn0 = false;
  if (stream) {
    span = {sel.start.line, sel.end.line};
    // Only a selection spanning lines can drop a last line it touches at column 0.
    endsAtColumn0 = sel.end.column == 0 && span.last > span.first;
    // A last line the selection only touches at its start is left as it is.
    if (endsAtColumn0) --span.last;
    end = endsAtColumn0 ? TextPos{sel.end.line, 0} : LineEnd(b, span.last);
  }
  const std::vector<std::u16string_view> lines = LineViews(b, span);
  std::u16string text = AlignLineTexts(lines, kind, rules.wrapColumn, rules.measure);
  // The range runs to column 0 of the dropped line, so the replaced line break must be written
  // back.
  if (endsAtColumn0) text += u"\r\n";
  if (endsAtColumn0) {
    // Compares without the appended break. ReplaceLines cannot be used here because its end test
    // expects the last span line's end.
    if (SameAsLines(std::u16string_view(text).substr(0, text.size() - 2), lines)) return result;
    if (!doc.Edits().ReplaceRange(TextPos{span.first, 0}, end, text, kUndoUser)) return result;
  } else if (!ReplaceLines(doc, span, end, text, lines)) {
    return result;
  }
  result.changed = true;
  const TextPos newEnd = b.LastChange().end;
  if (stream) {
    sel.SetStream(TextPos{span.first, 0}, newEnd);
    result.caret = newEnd;
  } else {
    result.caret = ClampToText(b, caret);
  }
  return result;
}

TransformResult ConvertDocumentBlanks(CMyEditDoc& doc, TextPos caret, BlankConversion conversion,
                                      const ColumnMeasure& measure) {
  TextBuffer& b = doc.Buffer();
  Selection& sel = doc.Sel();
  caret = ClampToText(b, caret);
  TransformResult result{false, caret, 0};
  // A column selection becomes a stream over its whole lines.
  if (sel.IsColumn()) sel.SetStream(TextPos{sel.firstLine, 0}, LineEnd(b, sel.lastLine));
  const bool stream = sel.IsStream();
  const TextPos start = stream ? sel.start : TextPos{0, 0};
  const TextPos end = stream ? sel.end : LineEnd(b, b.LineCount() - 1);
  const bool forward = sel.forward;
  std::vector<LineSlice> slices;
  slices.reserve(std::size_t(end.line - start.line + 1));
  for (std::int32_t l = start.line; l <= end.line; ++l)
    slices.push_back(LineSlice{b.LineView(l), l == start.line ? start.column : 0,
                               l == end.line ? end.column : b.LineLength(l)});
  const std::optional<std::u16string> text = ConvertBlanks(slices, conversion, measure);
  // No text means there is nothing to convert, so the document stays unchanged.
  if (!text) return result;
  std::vector<std::int32_t> marked;
  // The marked lines in the range are noted and cleared before the replacement. They are set again
  // on the same line numbers afterwards, whether it succeeds or fails, so marks stay on their
  // lines whatever the replacement does with them; SetMark ignores numbers past the new end.
  for (std::int32_t l = start.line; l <= end.line; ++l)
    if (b.IsMarked(l)) marked.push_back(l);
  for (std::int32_t l : marked) b.SetMark(l, false);
  if (!doc.Edits().ReplaceRange(start, end, *text, kUndoUser)) {
    for (std::int32_t l : marked) b.SetMark(l, true);
    return result;
  }
  for (std::int32_t l : marked) b.SetMark(l, true);
  result.changed = true;
  const TextPos newEnd = b.LastChange().end;
  if (stream) {
    // Keeps the selection's direction: the caret stays at the end it was on.
    sel.SetStream(forward ? start : newEnd, forward ? newEnd : start);
    result.caret = forward ? newEnd : start;
  } else {
    result.caret = ClampToText(b, caret);
  }
  return result;
}

}  // namespace kastrell
