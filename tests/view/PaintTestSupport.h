// The painting tests' setting: a document, a fixed-width layout (8 pixels a
// unit, 16 for a wide unit or a surrogate pair, tab stops every 32 pixels),
// a recording canvas and a frame of ten 16-pixel rows.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lang/Highlighter.h"
#include "lang/SyntaxDef.h"
#include "platform/headless/RecordingCanvas.h"
#include "support/PlatformTest.h"
#include "text/TextBuffer.h"
#include "view/ViewPainter.h"

namespace kastrell::test {

// Every ordinary unit advances 8 pixels, so column k of a plain row starts at textLeft + 8k.
inline constexpr std::int32_t kUnit = 8;
// Tab stops fall every 32 pixels, four ordinary units apart.
inline constexpr std::int32_t kTab = 32;
// Row height in pixels; the frame's client area holds ten such rows.
inline constexpr std::int32_t kRow = 16;

// A layout with fixed widths, so tests can compute every expected x. Rows come straight from the
// buffer's row table, and each row starts at x 0.
class FixedPaintLayout final : public PaintLayout {
 public:
  explicit FixedPaintLayout(TextBuffer& b) : b_(b) {}
  std::int64_t RowCount() const override { return b_.RowCount(); }
  RowEntry Row(std::int64_t row) const override { return b_.RowToLine(std::int32_t(row)); }
  std::int64_t RowOf(TextPos pos) const override { return b_.LineToRow(pos.line, pos.column).row; }
  std::int64_t RowStartX(const RowEntry&) const override { return 0; }
  // A tab advances to the next multiple of 32 and never by zero: at x 40 it adds 32 - 8 = 24, and
  // at x 64 a full 32. A high surrogate followed by a low one takes 16 and that low one 0, so the
  // pair together is one wide unit. Unpaired surrogates fall through to UnitWidth and take 8.
  std::int32_t Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t x) const override {
    const char16_t u = text[i];
    if (u == u'\t') return std::int32_t(kTab - x % kTab);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) return 2 * kUnit;
    if (u >= 0xDC00 && u <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) return 0;
    return UnitWidth(u);
  }
  // Units from 0x2E80 to 0xFAD9 are wide (16 pixels); all others are 8.
  std::int32_t UnitWidth(char16_t u) const override { return u >= 0x2E80 && u <= 0xFAD9 ? 2 * kUnit : kUnit; }

 private:
  // Held by reference, so the buffer must outlive the layout.
  TextBuffer& b_;
};

// Slot s of a test syntax is drawn as 0x00A0A000 + s.
inline Colour SyntaxSlot(int slot) { return 0x00A0A000u + Colour(slot); }

// Each colour slot i is set to SyntaxSlot(i), so a test can read from a drawn unit's colour which
// slot painted it.
inline std::unique_ptr<SyntaxDef> TestSyntax(std::u16string_view stx) {
  auto def = std::make_unique<SyntaxDef>();
  ParseSyntaxText(*def, stx);
  def->refCount = 1;
  for (int i = 0; i < kTypeColorCount; ++i) def->colors[std::size_t(i)] = SyntaxSlot(i);
  return def;
}

// A C-like syntax with two quotation characters, a backslash escape, both comment forms and the
// keywords int and return.
inline constexpr std::u16string_view kCSyntax =
    u"#DELIMITER=~!%^&*()-+=|\\/{}[]:;\"'<>,.?#\n"
    u"#QUOTATION1=\"\n#QUOTATION2='\n#ESCAPE=\\\n#LINECOMMENT=//\n#COMMENTON=/*\n#COMMENTOFF=*/\n"
    u"#CASE=y\n#KEYWORD\nint\nreturn\n";

class PaintTest : public PlatformTest {
 protected:
  // The frame points at members of this fixture, so it stays valid for the fixture's lifetime. The
  // gutter ends at x 28 and text starts at 31.
  PaintTest() {
    colours = DefaultColourSlots(nullptr);
    Derive();
    frame.buffer = &buffer;
    frame.layout = &layout;
    frame.colours = &colours;
    frame.derived = &derived;
    frame.lineHeight = kRow;
    frame.averageWidth = kUnit;
    frame.clientWidth = 400;
    frame.clientHeight = 10 * kRow;
    frame.gutterWidth = 28;
    frame.gutterRight = 28;
    frame.textLeft = 31;
    frame.caretRow = -1;
  }
  // Rerun this after changing colours, since the derived paint objects are built from them.
  void Derive() { derived = DerivePaintObjects(colours, kRow, 0, 4, 2); }
  void SetText(const std::vector<std::u16string>& lines) {
    buffer.SetLineCount(0);
    for (const std::u16string& l : lines) buffer.AppendLine(MakeLineRecord(l.data(), std::int32_t(l.size())));
  }
  // Highlights the document with a syntax.
  void Highlight(std::u16string_view stx = kCSyntax) {
    // Each call replaces the syntax and the highlighter, and repoints frame.highlighter at the new
    // one.
    syntax = TestSyntax(stx);
    highlighter = std::make_unique<Highlighter>(buffer);
    highlighter->Configure(HighlightSyntaxes{syntax.get()});
    highlighter->Recompute();
    frame.highlighter = highlighter.get();
    frame.highlighted = true;
  }
  PixelRect Paint() { return Paint(PixelRect{0, 0, frame.clientWidth, frame.clientHeight}); }
  PixelRect Paint(const PixelRect& update) {
    // The canvas is cleared first, so its records hold only this pass.
    canvas.Clear();
    return painter.PaintRows(canvas, frame, update);
  }
  // With no ruler height and firstRow 0, row 3 starts at y 48.
  std::int32_t Top(std::int64_t row) const { return frame.rulerHeight + std::int32_t(row - frame.firstRow) * kRow; }
  // The x of column k of a row without tabs or wide units.
  std::int32_t X(std::int32_t k) const { return frame.textLeft + k * kUnit; }
  // The units drawn in the text area of a row (the gutter left out), by x.
  std::vector<DrawnUnit> Units(std::int64_t row) const {
    std::vector<DrawnUnit> out;
    for (const DrawnUnit& u : canvas.RowUnits(Top(row)))
      if (u.x >= frame.gutterRight) out.push_back(u);
    return out;
  }
  std::u16string Text(std::int64_t row) const {
    std::u16string s;
    for (const DrawnUnit& u : Units(row)) s.push_back(u.unit);
    return s;
  }
  DrawnUnit Unit(std::int64_t row, std::size_t k) const {
    std::vector<DrawnUnit> u = Units(row);
    // An index out of range gives an empty DrawnUnit, so a short row fails an expectation instead
    // of reading past the end.
    return k < u.size() ? u[k] : DrawnUnit{};
  }
  std::vector<Colour> RowColours(std::int64_t row) const {
    std::vector<Colour> out;
    for (const DrawnUnit& u : Units(row)) out.push_back(u.colour);
    return out;
  }
  std::vector<std::int32_t> RowXs(std::int64_t row) const {
    std::vector<std::int32_t> out;
    for (const DrawnUnit& u : Units(row)) out.push_back(u.x);
    return out;
  }

  // Declared before layout and painter, which take it by reference while the fixture is built.
  TextBuffer buffer;
  FixedPaintLayout layout{buffer};
  ColourSlots colours;
  DerivedPaintObjects derived;
  std::unique_ptr<SyntaxDef> syntax;
  std::unique_ptr<Highlighter> highlighter;
  PaintFrame frame;
  ViewPainter painter{buffer};
  RecordingCanvas canvas{kUnit, kRow};
};

}  // namespace kastrell::test
