// The bits of the 32-bit scan state that the highlighting scanners carry from
// one line to the next (0 = plain text at the start of a line). The ordinary
// and the HTML scanner give some bits different meanings; the names say which.
#pragma once
#include <cstdint>

namespace kastrell {

using ScanState = std::uint32_t;

// ---- Ordinary scanner
inline constexpr ScanState kInLineComment1 = 0x1;   // only inside a line, never carried
inline constexpr ScanState kInLineComment2 = 0x2;
inline constexpr ScanState kInBlockComment1 = 0x4;
inline constexpr ScanState kInBlockComment2 = 0x8;  // also a Perl documentation block
inline constexpr ScanState kCommentBits = 0xF;
inline constexpr ScanState kInQuote1 = 0x10;
inline constexpr ScanState kInQuote2 = 0x20;
inline constexpr ScanState kInHeredoc = 0x80;
inline constexpr ScanState kQuoteMask = 0xF0;
// The same three while the ordinary scanner works inside an embedded block.
inline constexpr ScanState kInEmbeddedQuote1 = 0x1000000;
inline constexpr ScanState kInEmbeddedQuote2 = 0x2000000;
inline constexpr ScanState kInEmbeddedHeredoc = 0x8000000;
inline constexpr ScanState kEmbeddedQuoteMask = 0xF000000;
// CSS: inside a property value (after a property name and ":").
inline constexpr ScanState kInCssValue = 0x10000000;

// ---- HTML scanner
inline constexpr ScanState kInHtmlComment = 0x4;
inline constexpr ScanState kInValueDouble = 0x10;  // double-quoted attribute value
inline constexpr ScanState kInValueSingle = 0x20;
inline constexpr ScanState kInTag = 0x100;
inline constexpr ScanState kInScriptTagJs = 0x200;   // both bits: language not yet known
inline constexpr ScanState kInScriptTagVbs = 0x400;
inline constexpr ScanState kInStyleTag = 0x800;
inline constexpr ScanState kTagBits = 0xF00;
inline constexpr ScanState kSawAttribute = 0x1000;
inline constexpr ScanState kLanguageAttribute = 0x2000;
inline constexpr ScanState kAfterEquals = 0x4000;
inline constexpr ScanState kAttributeBits = 0x7000;

// ---- Embedded blocks (both scanners)
inline constexpr ScanState kInJavaScript = 0x10000;
inline constexpr ScanState kInVbScript = 0x20000;
inline constexpr ScanState kInCss = 0x40000;
inline constexpr ScanState kInServerScript = 0x80000;   // SCRIPT_BEGIN … SCRIPT_END
inline constexpr ScanState kInCommentScript = 0x100000; // <!--script … -->
inline constexpr ScanState kEmbeddedBits = 0xFF0000;

// What an HTML line keeps when an embedded block ends: the tag and attribute
// bits, so that a block that began inside a tag or a value returns there.
// Everything the block's own scanner set is dropped, the CSS value bit too,
// so that equal positions always carry equal states.
inline constexpr ScanState kAfterBlockMask = kInValueDouble | kInValueSingle | kTagBits | kAttributeBits;

// Derived tests of the editing code: inside a comment or a string, inside an
// embedded block. The second is only meaningful for HTML documents.
inline bool StateInCommentOrString(ScanState s) {
  if (s & (kCommentBits | kEmbeddedQuoteMask)) return true;
  return (s & kEmbeddedBits) == 0 && (s & kQuoteMask) != 0;
}
inline bool StateInEmbeddedBlock(ScanState s) { return (s & kEmbeddedBits) != 0; }

}  // namespace kastrell
