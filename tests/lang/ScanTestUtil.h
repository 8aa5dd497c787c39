// Helpers of the highlighting tests: syntaxes parsed from inline text with a
// palette of 17 distinct colours, and runs written inline as {slot}text so
// that a failure shows which unit got which slot ({d} is the default colour).
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ColourRuns.h"
#include "lang/Highlighter.h"
#include "lang/SyntaxDef.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "lang/HighlightWatcher.h"

namespace kastrell::test {

// Slot s is drawn as 0x00A0A000 + s, so a colour tells its slot apart.
inline std::uint32_t TestSlotColour(int slot) { return 0x00A0A000u + std::uint32_t(slot); }

inline std::unique_ptr<SyntaxDef> MakeSyntax(std::u16string_view stx) {
  auto def = std::make_unique<SyntaxDef>();
  ParseSyntaxText(*def, stx);
  def->refCount = 1;
  for (int i = 0; i < kTypeColorCount; ++i) def->colors[std::size_t(i)] = TestSlotColour(i);
  return def;
}

inline std::string SlotName(std::uint32_t colour) {
  if (colour == kDefaultTextColour) return "d";
  if (colour >= TestSlotColour(0) && colour <= TestSlotColour(16)) return std::to_string(colour - TestSlotColour(0));
  return "?" + std::to_string(colour);
}

using ScanHooks = HighlightWatcher;

// One line with its runs inline.
inline std::string Styled(std::u16string_view line, const ColourRun* runs, std::int32_t n) {
  std::string out;
  std::size_t at = 0;
  for (std::int32_t i = 0; i <= n; ++i) {
    std::size_t start = i < n ? std::size_t(std::max(runs[i].start, 0)) : line.size();
    start = std::min(start, line.size());
    if (start > at) out += Utf16ToUtf8(line.substr(at, start - at));
    at = std::max(at, start);
    if (i < n) out += "{" + SlotName(runs[i].colour) + "}";
  }
  return out;
}

inline std::string Styled(std::u16string_view line, const RunList& runs) {
  RunList compact;
  for (const ColourRun& r : runs) {
    if (compact.empty() || compact.back().colour != r.colour) compact.push_back(r);
  }
  return Styled(line, compact.data(), std::int32_t(compact.size()));
}

// A document of lines joined by LF in `text`.
inline void FillDocument(CMyEditDoc& doc, std::u16string_view text) {
  TextBuffer& b = doc.Buffer();
  b.SetLineCount(0);
  std::size_t from = 0;
  for (;;) {
    std::size_t nl = text.find(u'\n', from);
    std::u16string_view line = text.substr(from, nl == std::u16string_view::npos ? text.npos : nl - from);
    b.AppendLine(MakeLineRecord(line.data(), std::int32_t(line.size())));
    if (nl == std::u16string_view::npos) break;
    from = nl + 1;
  }
}

// Every line of the document with its runs, lines joined by LF.
inline std::string StyledDocument(const Highlighter& h, const TextBuffer& b) {
  std::string out;
  RunList runs;
  for (std::int32_t i = 0; i < b.LineCount(); ++i) {
    h.LineRuns(i, runs);
    if (i > 0) out += "\n";
    out += Styled(b.LineView(i), runs);
  }
  return out;
}

// The colour of each of the first n units by the runs (0 before the first run).
inline std::vector<std::uint32_t> UnitColours(const RunList& runs, std::int32_t n) {
  std::vector<std::uint32_t> out(std::size_t(std::max(n, 0)), 0);
  std::size_t r = 0;
  std::uint32_t colour = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    while (r < runs.size() && runs[r].start <= i) colour = runs[r++].colour;
    out[std::size_t(i)] = colour;
  }
  return out;
}

// Scans every line again with a limit at every step-th unit (and at its
// end); the scan must leave off at or after the limit and colour every unit
// before that as the whole scan of the line does. Returns the first case
// that does not ("" when none).
inline std::string LeftOffScanDisagreement(const Highlighter& h, const TextBuffer& b, std::int32_t step = 1) {
  RunList whole, part;
  for (std::int32_t line = 0; line < b.LineCount(); ++line) {
    const std::int32_t n = b.LineLength(line);
    h.LineRuns(line, whole);
    for (std::int32_t stop = 0;; stop = std::min(stop + std::max(step, 1), n)) {
      ScanLimit limit;
      limit.stopAt = stop;
      h.LineRuns(line, part, &limit);
      const std::string where =
          "line " + std::to_string(line) + ", limit " + std::to_string(stop) + ": ";
      if (limit.leftOff < stop || limit.leftOff > n)
        return where + "left off at " + std::to_string(limit.leftOff);
      if (UnitColours(part, limit.leftOff) != UnitColours(whole, limit.leftOff))
        return where + "coloured differently before " + std::to_string(limit.leftOff);
      if (stop == n) break;
    }
  }
  return "";
}

// The start states of every line.
inline std::vector<std::int32_t> States(const TextBuffer& b) {
  std::vector<std::int32_t> s;
  for (std::int32_t i = 0; i < b.LineCount(); ++i) s.push_back(b.Line(i).scanState);
  return s;
}

}  // namespace kastrell::test
