// An in-memory clipboard for tests: what the program put, a primary
// selection that is made only when read, and a way to play another program
// that copies something.
#pragma once
#include <string>

#include "platform/Clipboard.h"

namespace kastrell {

class FakeClipboard final : public Clipboard {
 public:
  bool HasText() override { return hasText; }
  bool ReadText(const std::function<void(std::u16string_view, bool)>& use) override {
    if (!hasText) return false;
    use(text, columnBlock);
    return true;
  }
  bool SetText(const ClipboardFill& fill, bool column, const void* origin) override {
    if (refuse) return false;
    text.assign(std::size_t(fill.length) + 1, u'\0');
    fill.write(text.data());
    text.resize(std::size_t(fill.length));
    hasText = true;
    columnBlock = column;
    ++writes;
    NotifyChanged(origin);
    return true;
  }
  using Clipboard::SetText;

  bool HasPrimarySelection() override { return true; }
  void OfferPrimarySelection(std::shared_ptr<SelectionSource> source) override {
    primary = std::move(source);
    ++offers;
  }
  bool ReadPrimarySelection(const std::function<void(std::u16string_view, bool)>& use) override {
    ClipboardFill fill;
    if (!primary || !primary->Make(fill)) return false;
    std::u16string made(std::size_t(fill.length) + 1, u'\0');
    fill.write(made.data());
    made.resize(std::size_t(fill.length));
    ++primaryMade;
    use(made, false);
    return true;
  }

  // Another program copied text (or something that is not text).
  void CopiedElsewhere(std::u16string_view t, bool column = false) {
    text = t;
    hasText = true;
    columnBlock = column;
    NotifyChanged(nullptr);
  }
  void CopiedNonText() {
    text.clear();
    hasText = false;
    columnBlock = false;
    NotifyChanged(nullptr);
  }

  std::u16string text;
  bool hasText = false;
  bool columnBlock = false;
  bool refuse = false;  // the clipboard cannot be opened
  int writes = 0;
  std::shared_ptr<SelectionSource> primary;
  int offers = 0;
  int primaryMade = 0;
};

}  // namespace kastrell
