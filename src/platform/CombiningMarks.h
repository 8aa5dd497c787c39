// The combining marks that a canvas draws together with the unit before them,
// as one cluster at that unit's x. Whoever cuts text into calls to the canvas
// must not start a call at one of them.
#pragma once

namespace kastrell {

// Combining Diacritical Marks and their Extended, Supplement, For Symbols and
// Half Marks blocks: the marks that sit on a Latin, Greek or Cyrillic base.
inline bool IsCombiningMark(char16_t u) {
  return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
         (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F);
}

}  // namespace kastrell
