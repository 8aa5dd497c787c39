// The line transformations applied to a document: each takes its range from
// the selection (or the caret), builds the new text (text/LineTransforms.h),
// replaces the range with one ReplaceRange (one undo step) and leaves the
// selection the command shows afterwards. A transformation that would not
// change the text changes and records nothing. Editing permission, beeps,
// recording and the column blocks of alignment are the caller's.
#pragma once
#include <cstdint>

#include "text/LineTransforms.h"
#include "text/TextPos.h"

namespace kastrell {

class CMyEditDoc;

struct TransformRules {
  const ColumnMeasure& measure;  // widths and the tab size
  std::int32_t wrapColumn = 80;  // the type's "Margin"
  bool autoIndent = true;
  bool wordWrap = false;         // reformat joins paragraphs for the soft wrap
};

struct TransformResult {
  bool changed = false;
  TextPos caret;            // where the caret goes (the caller's caret when nothing changed)
  std::int32_t kept = 0;    // sort: the lines written
};

// Sort: the column selection's lines keyed by their band; else the selected
// lines (the last left out when the selection ends at its column 0), or the
// whole document without its empty last line (the final line break stays
// last). Fewer than two lines: nothing.
TransformResult SortDocumentLines(CMyEditDoc& doc, TextPos caret, const SortOptions& options,
                                  const LineCollator* collator, std::int32_t tabSize);
// Reformat: the selection's lines, or the paragraph around the caret (only
// empty lines bound it).
TransformResult ReformatDocumentLines(CMyEditDoc& doc, TextPos caret, const TransformRules& rules);
// Align within wrapColumn: the selected lines (a last line where the
// selection ends at column 0 contributes nothing) or the caret's line. Not
// for column selections, which are aligned as a block by the view.
TransformResult AlignDocumentLines(CMyEditDoc& doc, TextPos caret, AlignKind kind, const TransformRules& rules);
// Tabs and spaces: the stream selection exactly (a column selection first
// becomes its whole lines), or the whole document. Marked lines stay marked.
TransformResult ConvertDocumentBlanks(CMyEditDoc& doc, TextPos caret, BlankConversion conversion,
                                      const ColumnMeasure& measure);

}  // namespace kastrell
