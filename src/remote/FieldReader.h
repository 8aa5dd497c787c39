// The scanf-like reading the listing formats are written in, over UTF-16:
// "%d" skips blanks and reads an optional sign and digits, "%Nd" at most N
// characters of them, "%Ns" skips blanks and reads at most N non-blank
// characters, a blank in the format matches any run of blanks (or none) and
// any other character matches itself. wchar_t is 32-bit here, so swscanf
// cannot read UTF-16 text.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace kastrell {

using ScanTarget = std::variant<std::int64_t*, std::u16string*>;

struct ScanResult {
  int count = 0;          // conversions stored, in order, until the first that failed
  std::size_t end = 0;    // where the reading stopped
  bool overflow = false;  // a number did not fit in 64 bits (that conversion failed)
};

// Reads `text` by `format`; each conversion stores into the next target,
// which must be of its kind (%d: int64, %s: u16string).
ScanResult ScanFields(std::u16string_view text, std::string_view format, std::initializer_list<ScanTarget> targets);

inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The position after skipping `n` fields from `pos`: n times, the characters
// up to a blank or tab and then the run of blanks and tabs that follows.
std::size_t SkipFields(std::u16string_view text, std::size_t pos, int n);

// Decimal digits with commas between them ("1,234"), from the start of
// `text` up to the first other character; false on no digit or overflow.
bool ReadGroupedNumber(std::u16string_view text, std::int64_t& value);

}  // namespace kastrell
