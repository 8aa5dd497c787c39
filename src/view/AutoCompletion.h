// Auto-completion in an editor pane: the word before a typed space or Enter
// is replaced by its expansion from the auto-completion table of the
// language at the word, or its letter case is corrected to a keyword of that
// language's syntax (AUTOCASE).
#pragma once
#include "platform/CommandId.h"
#include "view/EditCommands.h"

namespace kastrell {

class CMyEditView;

namespace cmd {
inline constexpr CommandId kAutoCompletion{33008}, kCompleteWord{33275};
}  // namespace cmd

// Completes the word that ends before the typed character: a space or Enter
// (CR) expands it, "(" and "." only correct its case; 0 (the command 33275)
// expands the word before the caret with nothing typed. True when the text
// changed.
bool CompleteWordAtCaret(CMyEditView& view, char16_t typed);

// The pane's completion hook: CompleteWordAtCaret after each offered key.
class AutoCompletion final : public CompletionHook {
 public:
  void Offer(CMyEditView& view, char16_t typed) override { CompleteWordAtCaret(view, typed); }
};
CompletionHook& AppAutoCompletion();

}  // namespace kastrell
