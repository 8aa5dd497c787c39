// The scanf-like reader of the listing parser.
#include "remote/FieldReader.h"

#include <limits>

namespace kastrell {
namespace {

// Refuses when value * 10 + digit would pass the int64 maximum: with value 922337203685477580,
// digit 7 fits and digit 8 does not.
bool AddDigit(std::int64_t& value, int digit) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (value > (kMax - digit) / 10) return false;
  value = value * 10 + digit;
  return true;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

}  // namespace

ScanResult ScanFields(std::u16string_view text, std::string_view format, std::initializer_list<ScanTarget> targets) {
  ScanResult r;
  std::size_t pos = 0;
  auto target = targets.begin();
  for (std::size_t f = 0; f < format.size(); ++f) {
    const char fc = format[f];
    // A format blank skips any run of whitespace, including none.
    if (fc == ' ') {
      while (pos < text.size() && IsSpace(text[pos])) ++pos;
      continue;
    }
    if (fc != '%') {
      // A literal that does not match stops the scan; conversions already stored stay counted.
      if (pos >= text.size() || text[pos] != char16_t(static_cast<unsigned char>(fc))) break;
      ++pos;
      continue;
    }
    std::size_t width = 0;
    while (f + 1 < format.size() && format[f + 1] >= '0' && format[f + 1] <= '9')
      width = width * 10 + std::size_t(format[++f] - '0');
    // A width with no conversion letter after it, or no target left, ends the scan.
    if (f + 1 >= format.size() || target == targets.end()) break;
    const char conv = format[++f];
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    // The width counts from after the skipped blanks: "%3d" over "  12345" reads 123, and a sign
    // takes one of the three.
    const std::size_t limit = width ? std::min(text.size(), pos + width) : text.size();
    if (conv == 'd') {
      std::size_t p = pos;
      bool negative = false;
      if (p < limit && (text[p] == u'-' || text[p] == u'+')) negative = text[p++] == u'-';
      std::int64_t value = 0;
      const std::size_t digits = p;
      while (p < limit && IsDigit(text[p])) {
        if (!AddDigit(value, text[p] - u'0')) {
          r.overflow = true;
          // On overflow, end points at the number's start, not where its digits stopped.
          r.end = pos;
          return r;
        }
        ++p;
      }
      // A sign with no digits fails the conversion without storing anything.
      if (p == digits) break;
      *std::get<std::int64_t*>(*target++) = negative ? -value : value;
      pos = p;
    } else if (conv == 's') {
      std::size_t p = pos;
      while (p < limit && !IsSpace(text[p])) ++p;
      if (p == pos) break;
      std::get<std::u16string*>(*target++)->assign(text.substr(pos, p - pos));
      pos = p;
    } else {
      // Any other conversion letter ends the scan.
      break;
    }
    ++r.count;
  }
  r.end = pos;
  return r;
}

// Fields here split on spaces and tabs only, while ScanFields also skips line ends.
std::size_t SkipFields(std::u16string_view text, std::size_t pos, int n) {
  for (int i = 0; i < n; ++i) {
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
  }
  return pos;
}

bool ReadGroupedNumber(std::u16string_view text, std::int64_t& value) {
  value = 0;
  bool any = false;
  for (char16_t c : text) {
    // Commas are skipped wherever they occur, so "1,,2" reads 12 and ",5" reads 5.
    if (c == u',') continue;
    if (!IsDigit(c)) break;
    if (!AddDigit(value, c - u'0')) return false;
    any = true;
  }
  return any;
}

}  // namespace kastrell
