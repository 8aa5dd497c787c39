/*
 * Finds the first URL or mail address in a span of UTF-16 units, starting from a given index.
 * FindNextLink walks forwards and treats each ":" as a possible scheme end and each "@" as a
 * possible address centre. UrlAt and AddressAt decide whether a link is there and set its span.
 * Both extend the span's end with ExtendForward, which stops at a "." or "," that ends the text or
 * is followed by a blank.
 */
#include "view/UrlScanner.h"

#include <string_view>

namespace kastrell {

namespace {

// Each scheme is compared as a prefix of the letter run before ":". A run "https" matches "http",
// and any 3- to 6-letter run that begins with a scheme, such as "ftpabc", counts.
constexpr std::u16string_view kSchemes[] = {u"http", u"https", u"ftp", u"mailto", u"news", u"snews", u"gopher", u"mms"};

bool IsBlank(char16_t u) { return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f'; }

bool IsAsciiLetter(char16_t u) { return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'); }

// "." or "," counts only when a non-blank unit below U+0100 follows it.
bool PunctuationContinues(const char16_t* text, std::int32_t n, std::int32_t i) {
  // True when a next unit exists, is below U+0100 and is not blank. So the "." in "a.b" continues
  // the link, but not the one in "a. b" or a "." at the end of the text.
  return i + 1 < n && text[i + 1] < 0x100 && !IsBlank(text[i + 1]);
}

// The end of a link whose forward part starts at i.
std::int32_t ExtendForward(const char16_t* text, std::int32_t n, std::int32_t i) {
  // Stops at the first unit that is neither an address character nor a continuing "." or ",". The
  // ":" and "@" pass through as address characters.
  while (i < n) {
    const char16_t u = text[i];
    if (u == u'.' || u == u',') {
      if (!PunctuationContinues(text, n, i)) break;
    } else if (!IsAddressChar(u)) {
      break;
    }
    ++i;
  }
  return i;
}

bool SchemeAt(const char16_t* text, std::int32_t start, std::int32_t length) {
  // Only runs of 3 to 6 letters are tried, so a longer or shorter run never names a scheme.
  if (length < 3 || length > 6) return false;
  const std::u16string_view run(text + start, std::size_t(length));
  for (std::u16string_view scheme : kSchemes)
    if (run.substr(0, scheme.size()) == scheme) return true;
  return false;
}

// A URL whose ":" is at colon, or false.
bool UrlAt(const char16_t* text, std::int32_t n, std::int32_t colon, LinkSpan& span) {
  std::int32_t start = colon;
  while (start > 0 && colon - start <= 6 && IsAsciiLetter(text[start - 1])) --start;
  if (!SchemeAt(text, start, colon - start)) return false;
  // The span starts at the first letter and is extended from the ":" itself, which is an address
  // character.
  span = LinkSpan{start, ExtendForward(text, n, colon)};
  return true;
}

// An address whose "@" is at at, or false.
bool AddressAt(const char16_t* text, std::int32_t n, std::int32_t at, std::int32_t from, LinkSpan& span) {
  // An "@" at the first or last unit cannot have units on both sides.
  if (at == 0 || at + 1 >= n) return false;
  if (!IsAddressChar(text[at - 1])) return false;
  const char16_t next = text[at + 1];
  if (next == u'.' || next == u',') {
    if (!PunctuationContinues(text, n, at + 1)) return false;
  } else if (!IsAddressChar(next)) {
    return false;
  }
  std::int32_t start = at;
  while (start > from && IsAddressChar(text[start - 1])) --start;
  span = LinkSpan{start, ExtendForward(text, n, at + 1)};
  return true;
}

}  // namespace

bool IsAddressChar(char16_t u) {
  // Excludes NUL, every unit above U+00FF, blanks, U+0085 and U+00A0. The units ":", "@", "/", "."
  // and "," are address characters.
  if (u == 0 || u > 0xFF || IsBlank(u) || u == 0x85 || u == 0xA0) return false;
  switch (u) {
    case u'"': case u'\'': case u'(': case u')': case u'<': case u'>': return false;
    default: return true;
  }
}

bool FindNextLink(const char16_t* text, std::int32_t n, std::int32_t from, LinkSpan& span) {
  for (std::int32_t i = from; i < n; ++i) {
    if (text[i] == u':') {
      // Needs at least three units between from and the ":" for the shortest scheme. A URL whose
      // letters begin before from is passed over, and the scan goes on to later units.
      if (i - from >= 3 && UrlAt(text, n, i, span) && span.start >= from) return true;
    } else if (text[i] == u'@') {
      // The first "@" that AddressAt accepts ends the scan, even when a URL would follow later.
      if (AddressAt(text, n, i, from, span)) return true;
    }
  }
  return false;
}

}  // namespace kastrell
