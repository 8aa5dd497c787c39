/*
 * Builds table markup from keyed texts that the caller supplies, and converts colours to and from
 * the "#RRGGBB" form.
 */
#include "html/HtmlMarkup.h"

namespace kastrell {

std::u16string TableMarkup(int rows, int columns, const std::function<std::u16string(std::u16string_view)>& textOf) {
  // Each key's text is fetched once and reused. Zero or negative rows leave only TABLE and TABLE2,
  // and zero columns give rows without cells.
  const std::u16string row = textOf(u"TR"), rowEnd = textOf(u"TR2"), first = textOf(u"TD"), cell = textOf(u"TD2");
  std::u16string out = textOf(u"TABLE");
  for (int r = 0; r < rows; ++r) {
    out += row;
    for (int c = 0; c < columns; ++c) out += r == 0 && c == 0 ? first : cell;
    out += rowEnd;
  }
  out += textOf(u"TABLE2");
  return out;
}

std::u16string HtmlColourText(std::uint32_t rgb) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out = u"#";
  // Takes six nibbles from bit 20 down, ignoring higher bits: 0x12ABCDEF gives "#ABCDEF".
  for (int shift = 20; shift >= 0; shift -= 4) out.push_back(kHex[(rgb >> shift) & 15]);
  return out;
}

std::optional<std::uint32_t> ParseHtmlColour(std::u16string_view text) {
  if (text.size() != 7 || text[0] != u'#') return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char16_t c = text[i];
    std::uint32_t d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return std::nullopt;
    v = v << 4 | d;
  }
  return v;
}

}  // namespace kastrell
