#include "view/AutoCompletion.h"

#include "lang/FileTypes.h"
#include "lang/Highlighter.h"
#include "platform/PlatformInteraction.h"
#include "text/CMyEditDoc.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

// The type whose table and keywords serve a position with scan state s: the
// document's own, an embedded script or style block's language, and for a
// page whose syntax embeds HTML the HTML type in its markup.
int LanguageAt(const SyntaxDef& own, int ownType, bool htmlScanner, ScanState s) {
  if (!htmlScanner) return ownType;
  const bool embedded = StateInEmbeddedBlock(s);
  if (own.htmlEmbedded) return embedded ? ownType : kTypeHtml;
  if (s & kInJavaScript) return kTypeJavaScript;
  if (s & kInVbScript) return kTypeVbScript;
  if (s & kInCss) return kTypeCss;
  return ownType;
}

}  // namespace

bool CompleteWordAtCaret(CMyEditView& view, char16_t typed) {
  CMyEditDoc& doc = view.Doc();
  FileTypeTable& types = AppFileTypes();
  const int ownType = doc.FileType();
  if (ownType < 0 || ownType >= types.Count() || !doc.typeValues.autoCompletion) return false;
  const TextBuffer& b = doc.Buffer();
  const TextPos caret = view.CaretPos();
  // The last unit of the word: before the typed character, at the end of the
  // line Enter left, or before the caret when nothing was typed. One before
  // the line's start means there is no word.
  TextPos end{caret.line, caret.column - (typed ? 2 : 1)};
  if (typed == u'\r') {
    if (caret.line == 0) return false;
    end = TextPos{caret.line - 1, b.LineLength(caret.line - 1) - 1};
  }
  if (end.column < 0 || end.column >= b.LineLength(end.line)) return false;

  const Highlighter& hl = view.Session().Highlight();
  const ScanState state = hl.Scanning() ? hl.ScanStateAt(end.line, end.column) : 0;
  const int type = LanguageAt(types.syntax[std::size_t(ownType)], ownType, hl.UsesHtmlScanner(), state);
  const SyntaxDef& syntax = types.syntax[std::size_t(type)];
  const CompletionTable& table = types.types[std::size_t(type)].completion;
  if (StateInCommentOrString(state) && !syntax.completeInQuotes) return false;
  if (table.empty() && !syntax.autoCase) return false;

  const std::u16string_view line = b.LineView(end.line);
  auto delimiter = [&](std::size_t i) { return syntax.IsDelimiter(line[i]); };
  if (delimiter(std::size_t(end.column)) == 1) return false;  // a blank: no word
  std::size_t start = std::size_t(end.column), stop = start + 1;
  if (delimiter(start) == 0) {
    while (start > 0 && delimiter(start - 1) == 0) --start;
    while (stop < line.size() && delimiter(stop) == 0) ++stop;
  }
  if (types.syntax[std::size_t(ownType)].specialMode == kSpecialCpp && start > 0 && line[start - 1] == u'#') return false;
  const std::u16string word(line.substr(start, stop - start));
  const TextPos wordStart{end.line, std::int32_t(start)};

  if (typed == u' ' || typed == u'\r' || typed == 0) {
    if (const std::u16string* expansion = FindCompletion(table, word)) {
      // The word goes with what was typed after it (a space, or the line
      // break with any indentation after it) up to the caret.
      const TextRange target{wordStart, typed ? caret : TextPos{end.line, std::int32_t(stop)}};
      view.InsertTemplate(*expansion, &target, typed == u' ' ? typed : 0, typed == u'\r');
      return true;
    }
  }
  if (!syntax.autoCase) return false;
  const std::u16string* spelling = nullptr;
  if (syntax.FindKeywordIgnoringCase(word, &spelling) < 0 || !spelling || *spelling == word) return false;
  // Same length, so the caret keeps its place.
  return doc.Edits().ReplaceRange(wordStart, TextPos{end.line, std::int32_t(stop)}, *spelling, kUndoUser);
}

CompletionHook& AppAutoCompletion() {
  static AutoCompletion completion;
  return completion;
}

bool CMyEditView::OnCompletionCommand(CommandId id) {
  if (id == cmd::kAutoCompletion) {
    Doc().typeValues.autoCompletion = !Doc().typeValues.autoCompletion;
    return true;
  }
  if (id != cmd::kCompleteWord) return false;
  if (Doc().Buffer().CheckEditable()) return true;
  if (!Doc().Sel().Empty() || !CompleteWordAtCaret(*this, 0)) UserInteraction().Beep(BeepKind::Information);
  return true;
}

std::optional<CommandState> CMyEditView::UpdateCompletionCommand(CommandId id) const {
  const CMyEditDoc& doc = session_.Doc();
  const bool typed = doc.FileType() >= 0;
  if (id == cmd::kAutoCompletion) return CommandState{typed, typed && doc.typeValues.autoCompletion};
  if (id == cmd::kCompleteWord) return CommandState{true, false};
  return std::nullopt;
}

}  // namespace kastrell
