// How the lines of one document become display rows: the layout values every
// pane of the document shares (word wrap, wrap width or column, tab stops,
// auto indent of continuation rows, the gutter width, the horizontal extent),
// the width and column rules of single units, the word-wrap cutter, and the
// rebuilding of the row table. Registered in the document's change fan-out as
// its Layout party: edits ask it to cut the rows of a changed line.
//
// Costs: a line is cut in one pass over its units, adding cached widths; a
// full rebuild cuts every visible line once into a scratch list and moves it
// into the row table in one step (no growth by small steps).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "text/DocWatcher.h"
#include "text/RowTable.h"
#include "text/TextPos.h"
#include "view/ViewPainter.h"
#include "view/WrapCutter.h"

namespace kastrell {

class CMyEditDoc;
class EditorFont;
class ScanProgress;
class TextBuffer;
struct DocumentTypeValues;

// A pane of the document, as the layout tells it about a rebuild.
class LayoutClient {
 public:
  virtual ~LayoutClient() = default;
  // Before the rows change: the pane notes the caret's place in its window.
  virtual void RowsWillChange() {}
  // After: the pane puts its caret back at the same place in its window.
  virtual void RowsChanged() {}
  // The gutter width changed (the line count gained or lost a digit).
  virtual void MarginsChanged() {}
};

class DocumentLayout final : public DocWatcher, public PaintLayout, public WrapMeasure {
 public:
  DocumentLayout(CMyEditDoc& doc, EditorFont& font);
  ~DocumentLayout() override;
  DocumentLayout(const DocumentLayout&) = delete;
  DocumentLayout& operator=(const DocumentLayout&) = delete;

  CMyEditDoc& Doc() { return doc_; }
  TextBuffer& Buffer();
  const TextBuffer& Buffer() const;
  const EditorFont& Font() const { return font_; }

  // ---- The values a file type gives (applied when the type is applied)
  // Takes the type's wrap, tab and marker values, the "Line Number" and
  // "Folding" options (switching the document's folding on or off); resets
  // the horizontal extent. Does not rebuild: the caller follows with
  // SetWordWrap(current, force).
  void ApplyTypeValues(const DocumentTypeValues& v, bool showLineNumbers, bool folding);
  // Re-reads the font's widths (a font or line-space change) and rebuilds.
  void FontChanged();

  bool WordWrap() const { return wordWrap_; }
  bool WrapAtColumn() const { return wrapAtColumn_; }
  bool WrapsAtWindow() const { return wordWrap_ && !wrapAtColumn_; }
  std::int32_t WrapColumn() const { return wrapColumn_; }
  std::int64_t WrapWidth() const { return wrapWidth_; }
  bool AutoIndent() const { return autoIndent_; }
  void SetAutoIndent(bool on) { autoIndent_ = on; }
  std::int32_t TabSize() const { return tabSize_; }
  // Sets the tab size (at least 1) and rebuilds a wrapped document.
  void SetTabSize(std::int32_t columns);
  std::int32_t TabWidth() const { return tabWidth_; }
  bool ShowLineNumbers() const { return showLineNumbers_; }
  void SetShowLineNumbers(bool on);
  std::int32_t GutterWidth() const { return gutterWidth_; }
  bool FoldingActive() const { return foldingActive_; }
  bool ShowColumnMarkers() const { return showMarkers_; }
  const std::array<std::int32_t, 10>& ColumnMarkers() const { return markers_; }
  // The horizontal extent in pixels: 2000 average widths after a type is
  // applied, then only grows (GrowRowWidth) as the caret goes further right.
  std::int64_t MaxRowWidth() const { return maxRowWidth_; }
  void GrowRowWidth(std::int64_t x);
  // Changes whenever unit widths or tab stops change.
  std::uint64_t Stamp() const { return stamp_; }

  // ---- Widths and columns
  // The advance of text[i] (of n units) at pen x from the row origin.
  std::int32_t Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t x) const override;
  std::int32_t UnitWidth(char16_t unit) const override;
  // The columns of text[i] at column col: a tab to the next stop, a wide unit
  // 2, the low half of a surrogate pair 0, others 1.
  std::int32_t ColumnAdvance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t col) const override;
  // The leading blanks of a line in pixels or in columns.
  std::int32_t LeadingPixels(std::int32_t line) const override;
  std::int32_t LeadingColumns(std::int32_t line) const override;
  // The x of the row's first unit from the row origin: a continuation row of
  // an auto-indented wrapped line starts at the line's indent (when that is
  // below the wrap width).
  std::int64_t RowStartX(const RowEntry& row) const override;
  // The x of unit `column` within its row (clamped to the row).
  std::int64_t UnitX(const RowEntry& row, std::int32_t column) const;
  // The x just past the row's last unit.
  std::int64_t RowEndX(const RowEntry& row) const { return UnitX(row, row.start + row.count); }
  // The columns from the line's start to pos (the status bar and the ruler).
  std::int64_t DisplayColumn(TextPos pos) const;

  // ---- Rows
  std::int64_t RowCount() const override;
  RowEntry Row(std::int64_t row) const override;
  // The row of pos, with a unit at a row boundary on the later row unless
  // preferPrevious; a line hidden in a fold gives the row before it, not visible.
  struct RowOfResult {
    std::int64_t row = 0;
    bool visible = true;
  };
  RowOfResult LocateRow(TextPos pos, bool preferPrevious = false) const;
  std::int64_t RowOf(TextPos pos) const override { return LocateRow(pos).row; }
  // Cuts one line into rows by rules (the rows' line is `line`).
  void CutLine(std::int32_t line, const WrapRules& rules, std::vector<RowEntry>& out) const;
  WrapRules ScreenRules() const;

  // Word wrap on or off; does nothing when unchanged unless forced.
  // paneTextWidth is the active pane's text width (window mode).
  void SetWordWrap(bool on, bool force, std::int64_t paneTextWidth);
  void SetWrapAtColumn(bool on) { wrapAtColumn_ = on; }
  // Window mode: a new wrap width; rebuilds when it changed or forced.
  void SetWrapWidth(std::int64_t pixels, bool force);
  // Column mode: a new wrap column; rebuilds when it changed or forced.
  void SetWrapColumn(std::int32_t column, bool force);
  // Rebuilds the row table for the current mode (wrap or folding or none).
  void RebuildRows();
  // Folding on or off for the document (its Folding makes the rows).
  void SetFoldingActive(bool on);

  // The status bar during a long rebuild (null: none).
  void SetProgress(ScanProgress* progress) { progress_ = progress; }
  void AddClient(LayoutClient* c);
  void RemoveClient(LayoutClient* c);

  // ---- DocWatcher
  bool CutRows(const TextBuffer& b, std::int32_t line, std::vector<RowEntry>& out) override;
  void RebuildRows(TextBuffer&) override;
  void LineCountChanged(TextBuffer&) override;
  void TextChanged(CMyEditDoc& doc, const ChangeReport& report) override;
  void RescanLines(TextBuffer&, std::int32_t first, std::int32_t last) override;
  // The document's folding made the rows current itself; the layout only
  // follows its on/off state.
  void FoldsChanged(CMyEditDoc& doc, const ChangeReport& report) override;

 private:
  void UpdateTabMetrics();
  void UpdateGutterWidth();
  void Rebuild(bool notifyClients);

  CMyEditDoc& doc_;
  EditorFont& font_;
  bool wordWrap_ = false;
  bool wrapAtColumn_ = false;
  std::int32_t wrapColumn_ = 80;
  std::int64_t wrapWidth_ = 0;
  bool autoIndent_ = true;
  std::int32_t tabSize_ = 8;
  std::int32_t tabWidth_ = 64;
  bool showLineNumbers_ = true;
  std::int32_t gutterWidth_ = 10;
  std::int64_t maxRowWidth_ = 16000;
  bool foldingActive_ = false;
  bool showMarkers_ = false;
  std::array<std::int32_t, 10> markers_{};
  std::uint64_t stamp_ = 1;
  std::uint64_t fontGeneration_ = 0;
  bool rebuilding_ = false;
  bool gutterStale_ = false;  // the line count changed since the gutter was sized
  ScanProgress* progress_ = nullptr;
  std::vector<LayoutClient*> clients_;
  std::vector<RowEntry> scratch_;

  // The pen x (or the column) at every kCheckpointEvery-th unit of the last
  // long row (or line) asked about, so that caret placement and the status
  // bar at the end of a line of millions of units walk one stretch, not the line.
  struct Checkpoints {
    std::int32_t line = -1, start = 0, count = 0, length = 0;
    const char16_t* text = nullptr;
    std::uint64_t stamp = 0;
    std::vector<std::int64_t> values;
  };
  const Checkpoints& XCheckpoints(const RowEntry& row, std::u16string_view text) const;
  const Checkpoints& ColumnCheckpoints(std::int32_t line, std::u16string_view text) const;
  mutable Checkpoints xMarks_, columnMarks_;
};

}  // namespace kastrell
