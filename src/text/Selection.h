// The selection of a document. It belongs to the document, so every pane on
// it shows the same selection; the views make and change it, the editing and
// search commands read and replace it.
#pragma once
#include <cstdint>
#include <vector>

#include "text/TextPos.h"

namespace kastrell {

enum class SelectionMode : std::int32_t { None = 0, Stream = 1, Column = 2 };

// One line of a finished column selection. When start == end no unit of the
// line lies inside the band: start then holds the band's left edge and
// virtualCols its width, both in space widths (the line ends left of the band).
struct ColumnRange {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t virtualCols = 0;  // columns of the band beyond the line's text
  friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
};

// A column band while it is being made (mouse or keyboard): x in pixels from
// the row origin with the horizontal scroll added back, y in pixels from the
// first row (row × line height; y2 is one line height below the last row).
// A finished column selection keeps it inactive: its x edges are where the
// selection is painted and replaced, its anchor where Shift+click continues.
struct ColumnBand {
  bool active = false;
  std::int64_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // x1 <= x2, y1 < y2
  std::int32_t anchor = 0;  // the fixed corner: 0 top left, 1 top right, 2 bottom left, 3 bottom right
};

struct Selection {
  SelectionMode mode = SelectionMode::None;
  // Stream: [start, end), start before end.
  TextPos start, end;
  bool forward = true;  // the caret end is `end`
  // Column: one range per line from firstLine to lastLine.
  std::int32_t firstLine = 0, lastLine = 0;
  std::vector<ColumnRange> ranges;
  ColumnBand band;
  bool dragFromHere = false;  // this document is the source of a running drag

  bool Empty() const {
    if (mode == SelectionMode::Stream) return !(start < end);
    if (mode == SelectionMode::Column) return ranges.empty();
    return true;
  }
  bool IsStream() const { return mode == SelectionMode::Stream && start < end; }
  bool IsColumn() const { return mode == SelectionMode::Column && !ranges.empty(); }
  // The caret end and the anchor end of a stream selection.
  TextPos CaretEnd() const { return forward ? end : start; }
  TextPos AnchorEnd() const { return forward ? start : end; }
  void Clear() {
    mode = SelectionMode::None;
    start = end = {};
    forward = true;
    firstLine = lastLine = 0;
    ranges.clear();
    band = {};
  }
  // A stream selection from anchor to caret (either order).
  void SetStream(TextPos anchor, TextPos caret) {
    Clear();
    if (anchor == caret) return;
    mode = SelectionMode::Stream;
    forward = anchor <= caret;
    start = forward ? anchor : caret;
    end = forward ? caret : anchor;
  }
};

}  // namespace kastrell
