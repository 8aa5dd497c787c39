/*
 * Reads a <%@ … %> page directive from a line and turns the language it names into the two
 * PageLanguage flags. Cursor walks the line, matching words case-insensitively through MarkerAt
 * and skipping blanks and tabs.
 */
#include "lang/PageLanguage.h"

#include "lang/Scanner.h"

namespace kastrell {

namespace {

struct Cursor {
  std::u16string_view s;
  std::size_t i = 0;
  void Blanks() {
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  }
  bool Take(std::u16string_view w) {
    if (!MarkerAt(w, s.data() + i, std::int32_t(s.size() - i), false)) return false;
    i += w.size();
    return true;
  }
  bool TakeUnit(char16_t u) {
    if (i >= s.size() || s[i] != u) return false;
    ++i;
    return true;
  }
};

bool Equals(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && MarkerAt(a, b.data(), std::int32_t(b.size()), false);
}

}  // namespace

PageLanguage DetectPageLanguage(std::u16string_view line, bool jscriptSetting) {
  // Without a directive, jscriptSetting alone picks the server language, and script tags default
  // to JavaScript.
  PageLanguage none{jscriptSetting, false};
  // Longer lines could not be given to MarkerAt's int32_t length.
  if (line.size() > 0x7FFFFFFF) return none;
  Cursor c{line};
  if (!c.Take(u"<%")) return none;
  c.Blanks();
  if (!c.TakeUnit(u'@')) return none;
  c.Blanks();
  // "Page" must be followed by at least one blank and then "Language"; otherwise the word must be
  // "LANGUAGE" itself. Example: `<%@ Page Language="VB" %>` yields {false, true}.
  if (c.Take(u"Page")) {
    std::size_t before = c.i;
    c.Blanks();
    if (c.i == before || !c.Take(u"Language")) return none;
  } else if (!c.Take(u"LANGUAGE")) {
    return none;
  }
  c.Blanks();
  if (!c.TakeUnit(u'=')) return none;
  c.Blanks();
  // The opening and closing quotes may be of different kinds.
  bool quoted = c.TakeUnit(u'"') || c.TakeUnit(u'\'');
  std::size_t from = c.i;
  // The name ends at a quote, a blank, a tab or '%'.
  while (c.i < line.size() && line[c.i] != u'"' && line[c.i] != u'\'' && line[c.i] != u' ' && line[c.i] != u'\t' &&
         line[c.i] != u'%') {
    ++c.i;
  }
  std::u16string_view name = line.substr(from, c.i - from);
  if (quoted && !(c.TakeUnit(u'"') || c.TakeUnit(u'\''))) return none;
  c.Blanks();
  if (!c.Take(u"%>")) return none;
  if (Equals(name, u"VBScript") || Equals(name, u"VB")) return PageLanguage{false, true};
  if (Equals(name, u"JScript") || Equals(name, u"JavaScript")) return PageLanguage{true, false};
  return none;
}

}  // namespace kastrell
