// The editor font as the layout sees it: one program-wide set of metrics and
// a cache of the width of every UTF-16 unit, filled from the platform's font
// measurer. Layout never measures a string; it adds up these widths.
//
// Costs: the cache is 128 KiB for the basic plane (one 16-bit width per unit)
// plus a small map for characters outside it; a width is measured once per
// unit value and font, on first use, and units 0-255 at once when a font is
// applied.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/FontMeasurer.h"

namespace kastrell {

struct FontMetrics {
  std::int32_t cellHeight = 16;    // the font's cell height, at least 1
  std::int32_t extraSpacing = 0;   // cellHeight × "Line Space" / 100
  std::int32_t lineHeight = 16;    // cellHeight + extraSpacing
  std::int32_t ascent = 12;
  std::int32_t descent = 4;
  std::int32_t averageWidth = 8;   // at least 1: the unit of horizontal scrolling and the ruler
  std::int32_t maxWidth = 8;       // the margin kept when the caret is scrolled into view
  std::int32_t overhang = 0;
  bool overhangCorrection = false; // width("a") + width("b") != width("ab")
  bool variablePitch = false;
  bool ansiCharset = true;
  std::int32_t spaceWidth = 8;     // at least 1: one column
  std::int32_t wideSampleWidth = 16;  // the width of U+AC00
  std::int32_t underlinePosition = 2;
  std::int32_t xWidth = 8;         // the width of "x" (fixed pitch: wide units are twice it)
};

inline bool IsCjkUnit(char16_t u) { return u >= 0x2E80 && u <= 0xFAD9; }
inline bool IsHighSurrogateUnit(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogateUnit(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

class EditorFont {
 public:
  EditorFont();
  EditorFont(const EditorFont&) = delete;
  EditorFont& operator=(const EditorFont&) = delete;

  // Takes a new font: refreshes the metrics, clears the cache and measures
  // units 0-255. lineSpacePercent is the "Line Space" option, clamped to
  // 0-100. The measurer must outlive its use here.
  void Apply(const FontMeasurer& measurer, std::int32_t lineSpacePercent);
  // A new "Line Space" without a new font.
  void SetLineSpace(std::int32_t lineSpacePercent);

  const FontMetrics& Metrics() const { return metrics_; }
  // Bumped by every Apply and SetLineSpace: layouts compare it to know that
  // their measured values are stale.
  std::uint64_t Generation() const { return generation_; }

  // The pixel width of one unit drawn alone (a lone surrogate as itself).
  std::int32_t UnitWidth(char16_t unit) const;
  // The width of a character outside the basic plane.
  std::int32_t CodePointWidth(char32_t codePoint) const;
  // The advance of text[i] of a run of n units: a surrogate pair's width on
  // its high unit and 0 on its low unit. Tabs are the caller's.
  std::int32_t Advance(const char16_t* text, std::int32_t i, std::int32_t n) const {
    const char16_t u = text[i];
    if (IsHighSurrogateUnit(u) && i + 1 < n && IsLowSurrogateUnit(text[i + 1]))
      return CodePointWidth(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
    if (IsLowSurrogateUnit(u) && i > 0 && IsHighSurrogateUnit(text[i - 1])) return 0;
    return UnitWidth(u);
  }
  // Column rule: a wide unit counts 2 columns.
  bool IsWide(char16_t unit) const;

 private:
  static constexpr std::uint16_t kUnmeasured = 0xFFFF;
  std::int32_t Measure(char32_t codePoint) const;

  const FontMeasurer* measurer_ = nullptr;
  FontCell cell_;
  FontMetrics metrics_;
  std::uint64_t generation_ = 1;
  std::unique_ptr<std::array<std::uint16_t, 65536>> widths_;
  mutable std::unordered_map<char32_t, std::uint16_t> astral_;
};

// The program's editor font, shared by every view and document.
EditorFont& AppEditorFont();

}  // namespace kastrell
