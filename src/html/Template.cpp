/*
 * Expands template markup into the text before and after the caret marker. It also takes a line's
 * leading blanks as the indent for expanded lines, and escapes literal text so that ExpandTemplate
 * gives it back unchanged.
 */
#include "html/Template.h"

namespace kastrell {

ExpandedTemplate ExpandTemplate(std::u16string_view text, std::u16string_view indent) {
  ExpandedTemplate out;
  std::u16string* piece = &out.head;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == kTemplateEscape) {
      if (++i == text.size()) break;  // a final "^" ends the template
      if (text[i] == u'!') {
        if (!out.split) {
          out.split = true;
          piece = &out.tail;
        }
        continue;
      }
      piece->push_back(text[i]);
    } else if (u == u'\r' || u == u'\n') {
      // A CR LF pair is consumed as one break, so it yields one CR LF and one indent, not two.
      if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      piece->append(u"\r\n").append(indent);
    } else {
      piece->push_back(u);
    }
  }
  return out;
}

std::u16string_view TemplateIndent(std::u16string_view line) {
  std::size_t n = 0;
  while (n < line.size() && n < kMaxTemplateIndent && (line[n] == u' ' || line[n] == u'\t')) ++n;
  return line.substr(0, n);
}

std::u16string EscapeTemplateText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t u : text) {
    if (u == kTemplateEscape) out.push_back(kTemplateEscape);
    out.push_back(u);
  }
  return out;
}

}  // namespace kastrell
