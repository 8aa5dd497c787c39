// The text a check reads: a private copy of a document range with CR LF line
// breaks, and the way back from a document offset to a line and column.
#pragma once
#include <cstdint>
#include <string>

#include "text/TextPos.h"

namespace kastrell {

class TextBuffer;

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
