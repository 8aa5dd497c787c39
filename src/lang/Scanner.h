// The ordinary highlighting scanner: one pass over a line (or a part of one)
// that yields colour runs and the state the next line starts in, driven by a
// ScanSyntax. ScanLineState is its twin that runs the same rules without
// producing runs; the per-line states of a document are kept with it.
#pragma once
#include <cstdint>
#include <string_view>

#include "lang/ColourRuns.h"
#include "lang/ScanState.h"
#include "lang/ScanSyntax.h"

namespace kastrell {

struct ScanContext {
  const ScanSyntax* syntax = nullptr;
  // The plain-text colour inside an embedded block (the HTML syntax's slot 4).
  std::uint32_t embeddedColour = kDefaultTextColour;
  // The part ends at a position inside the line, not at its end: an open
  // quotation and a line comment are reported as in force there (bits 0x1,
  // 0x2 and the quotation bits), for the state-at query.
  bool toPosition = false;
};

// A scan of runs that may leave off before the end: it stops at the first
// token that starts at or after stopAt and sets leftOff to that unit (to the
// end of the part when it got there). Every run starts at or after the scan's
// place when it is emitted, so the runs made are those of the whole scan
// before leftOff, whatever follows; the state returned after an early stop
// means nothing. A frame near the start of a line of millions of units
// colours only what it shows.
struct ScanLimit {
  std::int32_t stopAt = INT32_MAX;
  std::int32_t leftOff = 0;
  // Whether a scan at unit p leaves off there (noted in leftOff).
  bool StopsAt(std::int32_t p) {
    if (p < stopAt) return false;
    leftOff = p;
    return true;
  }
};

// Scans units [start, length) of text, the line whose first unit is text[0];
// "at line start" means at unit lineStart. Runs start at indices into text.
ScanState ScanLine(const ScanContext& cx, const char16_t* text, std::int32_t length, std::int32_t start,
                   std::int32_t lineStart, ScanState state, RunList& runs, ScanLimit* limit = nullptr);
ScanState ScanLineState(const ScanContext& cx, const char16_t* text, std::int32_t length, std::int32_t start,
                        std::int32_t lineStart, ScanState state);

// Whether the n units at word form a number of the C family (0x1F, 10UL, 017,
// 1e10, 3.14f); afterDot when the word directly follows a ".".
bool IsCppNumber(const char16_t* word, std::int32_t n, bool afterDot);

// Whether a line comment marker of length k found at p of [0, end) starts a
// comment: k is 1, or its last unit is a blank or delimiter, or the unit
// after it is the end of the part, a blank or a delimiter.
bool LineCommentDelimited(const ScanSyntax& sx, std::int32_t k, const char16_t* text, std::int32_t p,
                          std::int32_t end);

// The first p >= from where marker lies wholly inside [from, end), compared
// unit by unit or ignoring case, or -1. An empty marker is never found.
std::int32_t FindMarker(std::u16string_view marker, const char16_t* text, std::int32_t from, std::int32_t end,
                        bool caseSensitive);
// Whether marker lies at text[0 .. available), compared as above.
bool MarkerAtIgnoringCase(std::u16string_view marker, const char16_t* text);
inline bool MarkerAt(std::u16string_view marker, const char16_t* text, std::int32_t available, bool caseSensitive) {
  std::size_t k = marker.size();
  if (k == 0 || std::int64_t(k) > available) return false;
  if (!caseSensitive) return MarkerAtIgnoringCase(marker, text);
  for (std::size_t i = 0; i < k; ++i) {
    if (marker[i] != text[i]) return false;
  }
  return true;
}

}  // namespace kastrell
