/*
 * Turns highlighted lines into the HTML text of copy-as-HTML. AppendHtmlLine writes one line as
 * FONT COLOR spans, one per colour run, with table characters as entity names. HtmlLinesOpening
 * and kHtmlLinesClosing bracket the lines in PRE and a FONT FACE element, either all at once
 * through WrapHtmlLines or around lines written one at a time.
 */
#include "html/CopyAsHtml.h"

#include <cstdio>

#include "html/EntityTable.h"

namespace kastrell {

namespace {

void AppendAscii(std::u16string& out, const char* s) {
  while (*s) out.push_back(char16_t(static_cast<unsigned char>(*s++)));
}

void OpenFont(std::u16string& out, std::uint32_t colour) {
  char buf[40];
  // The low byte is written first as the red digits, so colour is laid out 0xBBGGRR: 0x0000FF
  // gives "#ff0000".
  std::snprintf(buf, sizeof buf, "<FONT COLOR=\"#%02x%02x%02x\">", colour & 0xFF, (colour >> 8) & 0xFF,
                (colour >> 16) & 0xFF);
  AppendAscii(out, buf);
}

}  // namespace

void AppendHtmlLine(std::u16string& out, std::u16string_view line, const ColourRun* runs, std::int32_t runCount,
                    std::uint32_t textColour) {
  bool open = false;
  std::int32_t r = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    // Each run whose start has been reached closes the open span and opens its own; runs starting
    // at or past the line's end open nothing.
    while (r < runCount && runs[r].start <= std::int32_t(i) && i < line.size()) {
      if (open) AppendAscii(out, "</FONT>");
      std::uint32_t c = runs[r].colour == 0xFFFFFF ? textColour : runs[r].colour;
      OpenFont(out, c);
      open = true;
      ++r;
    }
    if (i == line.size()) break;
    std::u16string_view entity = EntityNameOf(line[i]);
    if (entity.empty()) out.push_back(line[i]);
    else out += entity;
  }
  if (open) AppendAscii(out, "</FONT>");
}

std::u16string HtmlLinesOpening(std::u16string_view face) {
  std::u16string out = u"<PRE>\r\n<FONT FACE=\"";
  // A face name is a value inside quotes: markup characters in it are escaped.
  for (char16_t c : face) {
    if (c == u'"' || c == u'&' || c == u'<' || c == u'>') out += EntityNameOf(c);
    else out.push_back(c);
  }
  out += u"\">\r\n";
  return out;
}

std::u16string WrapHtmlLines(std::u16string_view face, std::u16string_view lines) {
  std::u16string out = HtmlLinesOpening(face);
  out += lines;
  out += kHtmlLinesClosing;
  return out;
}

}  // namespace kastrell
