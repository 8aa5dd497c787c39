/*
 * Cuts a UTF-16 text into spell-check words. IsSpellWordUnit decides per unit what belongs to a
 * word; NextWordStart skips everything else, in HTML mode through a state machine over tags,
 * quoted values, comments and entity names, and WordEnd extends a word over word units. UrlEnd and
 * StartsUrl let the caller skip an address that follows a word. The markup state lives in the
 * cutter between calls, so one text must be scanned forward with a single cutter.
 */
#include "spell/WordCutter.h"

#include <unicode/uchar.h>

#include <array>

namespace kastrell {

namespace {

bool IsAlnumCodePoint(char32_t c) {
  // Below 0x80 only ASCII digits and letters count.
  if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  // In Latin-1: the feminine and masculine ordinals, the micro sign and 0xC0 to 0xFF except the
  // multiplication and division signs.
  if (c < 0x100) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  // Everything above Latin-1 is decided by ICU's u_isalnum.
  return u_isalnum(static_cast<UChar32>(c)) != 0;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

char16_t AsciiLower(char16_t u) { return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u; }

// Only a is lowered, so b must already be lower case: "HTTP" matches "http" but "http" does not
// match "HTTP".
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != b[i]) return false;
  return true;
}

bool IsBlank(char16_t u) { return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n'; }

}  // namespace

bool IsSpellWordUnit(std::u16string_view text, std::size_t i) {
  const char16_t u = text[i];
  // The apostrophe joins a word, so "don't" is cut as one word.
  if (u == u'\'') return true;
  // A valid pair is judged by its code point: D835 DC00 gives 0x10000 + (0x35 << 10) + 0 =
  // 0x1D400.
  if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1]))
    return IsAlnumCodePoint(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
  // The low half of a pair gets the verdict of its high half, so both units of a pair always
  // agree.
  if (IsLow(u) && i > 0 && IsHigh(text[i - 1])) return IsSpellWordUnit(text, i - 1);
  return IsAlnumCodePoint(u);
}

bool HasLatinLetter(std::u16string_view word) {
  for (char16_t u : word) {
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) return true;
    // Latin-1 letters and Latin Extended-A and -B, without the multiplication and division signs.
    if (u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7) return true;
    if (u >= 0x1E00 && u <= 0x1EFF) return true;  // Latin Extended Additional
  }
  return false;
}

std::size_t WordCutter::NextWordStart(std::u16string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  std::size_t i = pos;
  while (i < n) {
    const char16_t u = text[i];
    switch (state_) {
      case State::Text:
        if (!skipHtml_ || (u != u'<' && u != u'&')) {
          if (IsSpellWordUnit(text, i)) return i;
          ++i;
        } else if (u == u'<') {
          // "<!--" opens a comment, any other "<" a tag; substr clamps, so a "<" near the end
          // becomes a tag.
          const bool comment = text.substr(i, 4) == u"<!--";
          state_ = comment ? State::Comment : State::Tag;
          i += comment ? 4 : 1;
        } else {
          // Skips the "&" and the ASCII letters of an entity name; for "&#" only the ampersand is
          // skipped here.
          ++i;
          if (i < n && text[i] != u'#')
            while (i < n && ((text[i] >= u'A' && text[i] <= u'Z') || (text[i] >= u'a' && text[i] <= u'z'))) ++i;
        }
        break;
      case State::Tag:
        // Quotes are tracked so a ">" inside an attribute value does not end the tag.
        if (u == u'"') state_ = State::DoubleQuoted;
        else if (u == u'\'') state_ = State::SingleQuoted;
        else if (u == u'>') state_ = State::Text;
        ++i;
        break;
      case State::DoubleQuoted:
      case State::SingleQuoted:
        if (u == (state_ == State::DoubleQuoted ? u'"' : u'\'')) state_ = State::Tag;
        ++i;
        break;
      case State::Comment: {
        // Inside a comment only a "--" can lead to its end.
        if (u != u'-' || i + 1 >= n || text[i + 1] != u'-') {
          ++i;
          break;
        }
        std::size_t j = i + 2;
        while (j < n && IsBlank(text[j])) ++j;
        if (j < n && text[j] == u'>') {
          state_ = State::Text;
          i = j + 1;
        } else {
          ++i;  // "--->" ends the comment one unit later
        }
        break;
      }
    }
  }
  // A tag or comment still open at the end of the text stays open in state_ for the next call.
  return n;
}

std::size_t WordCutter::WordEnd(std::u16string_view text, std::size_t start) {
  std::size_t i = start;
  while (i < text.size() && IsSpellWordUnit(text, i)) ++i;
  return i;
}

std::size_t WordCutter::UrlEnd(std::u16string_view text, std::size_t pos) {
  std::size_t i = pos;
  while (i < text.size()) {
    const char16_t u = text[i];
    // Anything else, punctuation included, stays part of the address.
    if (u == u'\t' || u == u' ' || u == u'"' || u == u'<' || u == u'>' || u == u'\r' || u == u'\n') break;
    ++i;
  }
  return i;
}

bool WordCutter::StartsUrl(std::u16string_view text, std::u16string_view word, std::size_t after) {
  if (after >= text.size()) return false;
  // A "@" right after any word marks an e-mail address.
  if (text[after] == u'@') return true;
  if (text[after] != u':') return false;
  // A ":" counts only after one of these schemes, the word compared without regard to ASCII case.
  static constexpr std::array<std::u16string_view, 7> kSchemes = {u"http",  u"https", u"ftp",   u"mailto",
                                                                  u"news",  u"snews", u"gopher"};
  for (auto scheme : kSchemes)
    if (EqualsIgnoringCase(word, scheme)) return true;
  return false;
}

}  // namespace kastrell
