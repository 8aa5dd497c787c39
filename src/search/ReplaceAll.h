// Replace All over a range of one document, in two steps: every match and its
// replacement are found first, then the document is changed, so a search
// that stops early (too complex, out of memory) changes nothing. The edits
// go from the last match to the first, so each one leaves the positions of
// the matches still to do as they were, even when a replacement adds or
// removes lines; one edit covers the matches that share a line.
#pragma once
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "platform/LargeBuffer.h"
#include "search/DocumentSearch.h"
#include "text/UndoHistory.h"

namespace kastrell {

class CMyEditDoc;

// An array of plain elements that grows inside a LargeBuffer: once large it
// grows by moving its pages rather than copying them, and lives in huge
// pages, so millions of matches cost neither copies nor page faults.
// push_back and append throw std::bad_alloc when memory runs out.
template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() const { return block_.As<T>(); }
  T& operator[](std::size_t i) const { return data()[i]; }
  T& back() const { return data()[size_ - 1]; }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }
  void push_back(const T& value) {
    Reserve(size_ + 1);
    data()[size_++] = value;
  }
  void append(const T* values, std::size_t n) {
    Reserve(size_ + n);
    std::copy(values, values + n, data() + size_);
    size_ += n;
  }
  // Only ever shrinks.
  void resize(std::size_t n) { size_ = std::min(size_, n); }

 private:
  void Reserve(std::size_t n) {
    if (n <= capacity_) return;
    const std::size_t capacity = std::max({n, capacity_ * 2, std::size_t(1024)});
    if (capacity > SIZE_MAX / sizeof(T) || !block_.Resize(capacity * sizeof(T))) throw std::bad_alloc();
    capacity_ = capacity;
  }
  LargeBuffer block_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct ReplacePlan {
  struct Item {
    TextPos start, end;        // the text replaced
    std::uint32_t textStart;   // the replacement: texts[textStart, textStart + textLength)
    std::uint32_t textLength;
  };
  GrowingArray<Item> items;  // in document order, never overlapping
  GrowingArray<char16_t> texts;
  // Whether a match spans lines or a replacement holds a line break: the
  // edits change which line the text after them is on.
  bool movesLines = false;

  std::u16string_view Replacement(const Item& item) const {
    return std::u16string_view(texts.data() + item.textStart, item.textLength);
  }
};

// Adds the matches of [from, limit] and their replacements to plan: the
// replace text as it stands, or for a regular expression its expansion with
// the match's captures (RegexExpand). The empty match of a trailing "$"
// becomes an insertion at the end of its line, which leaves the line break
// alone. Anything but Found and NotFound leaves plan without the matches of
// this range.
SearchStatus CollectReplacements(DocumentSearch& search, const RegexProgram& program, bool regex,
                                 std::u16string_view replaceText, TextPos from, TextPos limit, ReplacePlan& plan);

// Makes the replacements of plan in doc in `mode`. When every match stays in
// its line, the changed lines get their new texts in one ReplaceLineTexts;
// otherwise, from the last match backwards, each group of matches that share
// a line is one ReplaceRange. Returns how many matches were replaced; fewer
// than planned only when memory ran out (the message has been shown).
std::int64_t ApplyReplacements(CMyEditDoc& doc, const ReplacePlan& plan, UndoMode mode);

// Where a position at or after every replaced range ends up: the text after
// it did not change, so it keeps its distance from the document's end.
struct EndAnchor {
  std::int32_t linesAfter = 0;
  std::int32_t unitsAfterOnLine = 0;
};
EndAnchor AnchorBeforeEdits(const TextBuffer& buf, TextPos pos);
TextPos PositionAfterEdits(const TextBuffer& buf, EndAnchor anchor);

}  // namespace kastrell
