// Keeps a document's Highlighter in step with its edits: registered first in
// the document's change fan-out, so folding and layout see the new states.
// After every change the start states are carried on from the first changed
// line, past the last changed one, until a stored state matches.
#pragma once
#include <cstdint>

#include "lang/Highlighter.h"
#include "text/DocWatchers.h"

namespace kastrell {

class HighlightWatcher : public DocWatcher {
 public:
  // Registers with list for the watcher's lifetime.
  HighlightWatcher(Highlighter& h, DocWatchers& list) : h_(h), list_(list) { list_.Add(this, WatchOrder::Scanner); }
  ~HighlightWatcher() override { list_.Remove(this); }
  HighlightWatcher(const HighlightWatcher&) = delete;
  HighlightWatcher& operator=(const HighlightWatcher&) = delete;

  void RescanLines(TextBuffer&, std::int32_t first, std::int32_t last) override {
    lastStateChanged_ = h_.PropagateScanStates(first, last);
  }
  // The last line whose start state the last edit changed (its rows must be
  // repainted too), -1 when none below the edit changed.
  std::int32_t LastStateChanged() const { return lastStateChanged_; }

 private:
  Highlighter& h_;
  DocWatchers& list_;
  std::int32_t lastStateChanged_ = -1;
};

}  // namespace kastrell
