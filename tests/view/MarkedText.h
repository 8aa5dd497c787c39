// Documents written as marked text for the editing tests: "|" is the caret,
// "«" and "»" the stream selection, "\n" a line break.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "text/TextBuffer.h"
#include "text/TextPos.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"

namespace kastrell::test {

struct Marked {
  std::vector<std::u16string> lines{u""};
  TextPos caret, selStart, selEnd;
  bool selection = false;
};

inline Marked Parse(std::u16string_view text) {
  Marked m;
  for (char16_t u : text) {
    const TextPos here{std::int32_t(m.lines.size()) - 1, std::int32_t(m.lines.back().size())};
    if (u == u'|') m.caret = here;
    else if (u == u'«') m.selStart = here, m.selection = true;
    else if (u == u'»') m.selEnd = here;
    else if (u == u'\n') m.lines.emplace_back();
    else m.lines.back().push_back(u);
  }
  return m;
}

// The session's text with the pane's caret and the selection marked.
inline std::u16string RenderMarked(DocumentSession& session, const CMyEditView& v) {
  const TextBuffer& b = session.Doc().Buffer();
  const Selection& sel = session.Doc().Sel();
  const bool hasSel = sel.IsStream();
  std::u16string out;
  for (std::int32_t l = 0; l < b.LineCount(); ++l) {
    if (l > 0) out.push_back(u'\n');
    const std::u16string_view text = b.LineView(l);
    for (std::int32_t c = 0; c <= std::int32_t(text.size()); ++c) {
      const TextPos here{l, c};
      const bool caretHere = v.CaretPos() == here;
      if (caretHere && hasSel && sel.end == here) out.push_back(u'|');
      if (hasSel && sel.end == here) out.push_back(u'»');
      if (hasSel && sel.start == here) out.push_back(u'«');
      if (caretHere && !(hasSel && sel.end == here)) out.push_back(u'|');
      if (c < std::int32_t(text.size())) out.push_back(text[std::size_t(c)]);
    }
  }
  return out;
}

// The session's text with LF line breaks.
inline std::u16string PlainText(DocumentSession& session) {
  const TextBuffer& b = session.Doc().Buffer();
  return b.GetTextString(TextPos{0, 0}, b.EndPos(), LineStyle::Unix, WrapPoints::Joined);
}

}  // namespace kastrell::test
