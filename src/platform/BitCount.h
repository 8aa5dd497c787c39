// Bit counting for the SIMD scans, without the popcount instruction that the
// baseline x86-64 target does not have.
#pragma once

namespace kastrell {

// The set bits of a 16-bit mask (a movemask of sixteen lanes).
inline int SetBits16(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return int((x + (x >> 8)) & 0x1Fu);
}

}  // namespace kastrell
