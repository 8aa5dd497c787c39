// Code page conversion between byte encodings and UTF-16.
// Code pages are identified by their Windows numbers (1252, 936, 65001 ...),
// because settings, dialogs and file histories store those numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kastrell {

enum class DecodeMode {
  Strict,   // invalid or unmapped input makes the conversion fail
  Lenient,  // invalid input becomes the replacement character
};

struct ConvertResult {
  bool ok = false;
  std::size_t length = 0;  // units (or bytes) written, or needed when dest is null
  bool usedDefault = false;  // encoding only: a unit had no mapping
  bool overflow = false;     // dest was too small; length is what was needed (or at least written)
};

class CodePages {
 public:
  virtual ~CodePages() = default;
  // The fixed number standing for the system's ANSI code page.
  virtual int AnsiCodePage() const = 0;
  virtual bool IsValidCodePage(int codePage) const = 0;
  // The Windows code page numbers this platform can convert, ascending.
  virtual std::vector<int> AvailableCodePages() const = 0;
  // Bytes to UTF-16. With dest null only the needed length is computed.
  virtual ConvertResult ToUtf16(int codePage, const char* bytes, std::size_t size, DecodeMode mode,
                                char16_t* dest, std::size_t destCapacity) = 0;
  // UTF-16 to bytes; unmappable units become the code page's default character
  // and set usedDefault. With dest null only the needed length is computed.
  // Several threads may call it at once (a large save encodes in parallel).
  virtual ConvertResult FromUtf16(int codePage, const char16_t* units, std::size_t count, char* dest,
                                  std::size_t destCapacity) = 0;
  // Whether FromUtf16 of consecutive pieces (none ending inside a surrogate
  // pair) gives the same bytes as one call over the whole text: the encoder
  // carries no state (no shift sequences) from one character to the next.
  virtual bool EncodesInPieces(int /*codePage*/) const { return false; }
  // Whether ToUtf16 of pieces cut after 0x0A bytes gives the units of one
  // call over the whole text: the decoder carries no state, and a 0x0A byte
  // always stands for itself (it is never part of a longer character).
  // Several threads may then decode pieces at once.
  virtual bool DecodesInPieces(int /*codePage*/) const { return false; }
};

// A Windows code page number where one crosses subsystems (the encoding
// chooser, the per-open override, the document's encoding commands), so that
// a count or an index cannot stand in for it. `number` is what settings and
// histories store: 0 the system ANSI code page (for an override: none), 1200
// UTF-16 LE, 1201 UTF-16 BE, 65001 UTF-8, anything else that code page.
struct CodePage {
  std::int32_t number = 0;
  constexpr CodePage() = default;
  constexpr explicit CodePage(std::int32_t n) : number(n) {}
  // The number to convert with: the system's ANSI code page for 0.
  std::int32_t Resolved(const CodePages& pages) const { return number == 0 ? pages.AnsiCodePage() : number; }
  friend constexpr bool operator==(CodePage, CodePage) = default;
};

}  // namespace kastrell
