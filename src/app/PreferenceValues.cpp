/*
 * Checks and conversions for preference fields: refusing texts that hold line breaks or NUL,
 * formatting twips as inches with two decimals, parsing typed inches back to twips, and limiting
 * offered font families by length.
 */
#include "app/PreferenceValues.h"

#include <cmath>
#include <cstdio>

#include "app/FontSlots.h"

namespace kastrell {

bool StorableFieldText(std::u16string_view text) {
  // The explicit length 3 keeps the NUL in the set of refused characters; a bare literal would end
  // the view before it.
  return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos;
}

std::string InchesOfTwips(int twips) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", twips / 1440.0);
  return buffer;
}

std::optional<int> TwipsOfInches(std::string_view text, int maxTwips) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 16) return std::nullopt;
  // Digits with at most one point; no sign, no exponent, no locale.
  double whole = 0, scale = 0;
  bool digit = false;
  for (char c : text) {
    if (c == '.') {
      if (scale != 0) return std::nullopt;
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      if (scale != 0) whole += (c - '0') * (scale /= 10);
      else whole = whole * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  // Example: "1.25" accumulates 1 and then 0.2 and 0.05, so whole is 1.25, and 1.25 times 1440 is
  // 1800 twips. "0.001" gives 1.44, which rounds to 1.
  const double twips = std::round(whole * 1440);
  if (twips > maxTwips) return std::nullopt;
  return int(twips);
}

bool OfferedFontFamily(std::u16string_view family) { return !family.empty() && family.size() <= kMaxFaceUnits; }

}  // namespace kastrell
