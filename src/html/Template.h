// The markup of inserted templates (auto-completion expansions, cliptext,
// document templates, the HTML toolbar): "^!" marks where the caret or the
// wrapped selection goes, "^" escapes the character after it, and every line
// break is followed by the indentation of the line the text goes into.
#pragma once
#include <string>
#include <string_view>

namespace kastrell {

// The split marker and the escape character.
inline constexpr std::u16string_view kTemplateMarker = u"^!";
inline constexpr char16_t kTemplateEscape = u'^';
// The indentation a template's lines take is cut at this many units.
inline constexpr std::size_t kMaxTemplateIndent = 99;

struct ExpandedTemplate {
  std::u16string head;  // before the first "^!" (all of it without one)
  std::u16string tail;  // after it; later markers are dropped
  bool split = false;   // a "^!" was present
  friend bool operator==(const ExpandedTemplate&, const ExpandedTemplate&) = default;
};

// Expands a template: "^x" is x, a final "^" ends the text, and CR LF, LF and
// a lone CR each become CR LF followed by indent, so no CR or LF unit ever
// lands inside a line.
ExpandedTemplate ExpandTemplate(std::u16string_view text, std::u16string_view indent);

// The blanks (spaces and tabs) a line starts with, at most kMaxTemplateIndent.
std::u16string_view TemplateIndent(std::u16string_view line);

// A literal text (a file name, a dropped path) made safe to put into template
// text: each "^" is doubled, so none of it is read as markup.
std::u16string EscapeTemplateText(std::u16string_view text);

}  // namespace kastrell
