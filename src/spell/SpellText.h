// The text a check reads: a private copy of a document range with CR LF line
// breaks, and the way back from a document offset to a line and column.
#pragma once
#include <cstdint>
#include <string>

#include <utility>

#include "text/TextPos.h"

namespace kastrell {

class TextBuffer;
struct Selection;

enum class SpellScope { Document, FromCaret, Selection, Word };

// The range a check of `scope` reads. wordStart and wordEnd are the columns
// of the word at the caret, for Word. A column selection is checked as the
// whole lines it covers: its text is not contiguous in the document.
std::pair<TextPos, TextPos> SpellRangeOf(SpellScope scope, const TextBuffer& buffer, const Selection& selection,
                                         TextPos caret, std::int32_t wordStart, std::int32_t wordEnd);

// The units from `from` to `to` with every line break as CR LF.
std::u16string SpellTextOf(const TextBuffer& buffer, TextPos from, TextPos to);
// The offset of pos from the document start, a line break counting two.
std::int64_t DocumentOffset(const TextBuffer& buffer, TextPos pos);

// Turns rising document offsets into positions, walking the lines once.
class OffsetLocator {
 public:
  explicit OffsetLocator(const TextBuffer& buffer) : buffer_(buffer) {}
  // offset must not be below the one before.
  TextPos Locate(std::int64_t offset);

 private:
  const TextBuffer& buffer_;
  std::int32_t line_ = 0;
  std::int64_t lineStart_ = 0;
};

}  // namespace kastrell
