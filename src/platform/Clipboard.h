// The system clipboard and, where the desktop has one, the primary selection
// (the text a middle click pastes). Text travels with LF line breaks, the
// convention of the desktop; a column block is marked by a private format
// next to the text, so it survives a copy between two running editors.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

// The private format that marks the text as a column block; it carries no text.
inline constexpr std::string_view kColumnBlockMimeType = "application/x-kastrell-column-selection";

// Text to put on the clipboard without an intermediate copy: `length` units
// that `write` stores into a buffer the backend owns (which holds one unit more).
struct ClipboardFill {
  std::int64_t length = 0;
  std::function<void(char16_t* dest)> write;
};

// The text of the primary selection, made only when another program asks.
class SelectionSource {
 public:
  virtual ~SelectionSource() = default;
  // False when there is nothing to give (the source went away or changed).
  virtual bool Make(ClipboardFill& fill) = 0;
};

class Clipboard {
 public:
  // What changed the clipboard: the token given to SetText, or null when it
  // was another program (or another token's copy was replaced since).
  using Listener = std::function<void(const void* origin)>;

  virtual ~Clipboard() = default;

  // True when the clipboard holds text.
  virtual bool HasText() = 0;
  // Calls use(text, columnBlock) with the clipboard's text while it is held;
  // false (use not called) when the clipboard holds no text.
  virtual bool ReadText(const std::function<void(std::u16string_view text, bool columnBlock)>& use) = 0;
  // Replaces the clipboard's content; origin is told to the listeners.
  virtual bool SetText(const ClipboardFill& fill, bool columnBlock, const void* origin) = 0;
  bool SetText(std::u16string_view text, bool columnBlock, const void* origin) {
    return SetText(ClipboardFill{std::int64_t(text.size()),
                                 [text](char16_t* d) { std::char_traits<char16_t>::copy(d, text.data(), text.size()); }},
                   columnBlock, origin);
  }

  // ---- The primary selection; a desktop without one ignores these.
  virtual bool HasPrimarySelection() { return false; }
  // Offers the source as the primary selection: its text is made when asked.
  virtual void OfferPrimarySelection(std::shared_ptr<SelectionSource> /*source*/) {}
  virtual bool ReadPrimarySelection(const std::function<void(std::u16string_view text, bool columnBlock)>& /*use*/) {
    return false;
  }

  // ---- Watching the clipboard (never the primary selection)
  // Returns an id for RemoveListener.
  std::int32_t AddListener(Listener listener) {
    listeners_.push_back({++lastId_, std::move(listener)});
    return lastId_;
  }
  void RemoveListener(std::int32_t id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }

 protected:
  bool HasListeners() const { return !listeners_.empty(); }
  void NotifyChanged(const void* origin) {
    // A listener may add or remove listeners (a paste that turns monitoring off).
    const std::vector<Entry> now = listeners_;
    for (const Entry& e : now)
      if (std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& x) { return x.id == e.id; }))
        e.listener(origin);
  }

 private:
  struct Entry {
    std::int32_t id;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  std::int32_t lastId_ = 0;
};

}  // namespace kastrell
