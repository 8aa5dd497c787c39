// Hooks a document's Highlighter to its edit operations: after every change
// the start states are carried on from the first changed line, past the last
// changed one, until a stored state matches.
#pragma once
#include <cstdint>

#include "lang/Highlighter.h"
#include "text/EditHooks.h"

namespace kastrell {

class HighlightEditHooks : public EditHooks {
 public:
  explicit HighlightEditHooks(Highlighter& h) : h_(h) {}
  void RescanLines(TextBuffer&, std::int32_t first, std::int32_t last) override {
    lastStateChanged_ = h_.PropagateScanStates(first, last);
  }
  // The last line whose start state the last edit changed (its rows must be
  // repainted too), -1 when none below the edit changed.
  std::int32_t LastStateChanged() const { return lastStateChanged_; }

 private:
  Highlighter& h_;
  std::int32_t lastStateChanged_ = -1;
};

}  // namespace kastrell
