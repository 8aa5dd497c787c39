// An in-memory clipboard for tests: what the program put, a primary
// selection that is made only when read, and a way to play another program
// that copies something.
#pragma once
#include <cstdlib>
#include <new>
#include <string>

#include "platform/Clipboard.h"

namespace kastrell {

// Memory from malloc: a shortage is a std::bad_alloc, as the desktop
// clipboard's own copy reports it, also under the address checker, whose
// operator new ends the program instead of throwing.
template <typename T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <typename U>
  MallocAllocator(const MallocAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  friend bool operator==(const MallocAllocator&, const MallocAllocator&) { return true; }
};
using ClipboardText = std::basic_string<char16_t, std::char_traits<char16_t>, MallocAllocator<char16_t>>;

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

  ClipboardText text;
  bool hasText = false;
  bool columnBlock = false;
  bool refuse = false;  // the clipboard cannot be opened
  int writes = 0;
  std::shared_ptr<SelectionSource> primary;
  int offers = 0;
  int primaryMade = 0;
};

}  // namespace kastrell
