// Finding URLs and e-mail addresses in a piece of row text, for underlining
// them when the "URL Hilite" option is on. The painter scans one chunk of a
// row at a time (at most 4096 units), so a scan never reaches beyond what is
// drawn.
#pragma once
#include <cstdint>

namespace kastrell {

struct LinkSpan {
  std::int32_t start = 0;  // first unit
  std::int32_t end = 0;    // one past the last unit
  friend bool operator==(const LinkSpan&, const LinkSpan&) = default;
};

// Address characters: U+0001..U+00FF except white space and " ' ( ) < >.
bool IsAddressChar(char16_t u);

// The first URL or e-mail address that starts at or after `from` in
// text[0, n): a URL begins with a scheme ("http", "https", "ftp", "mailto",
// "news", "snews", "gopher", "mms", case-sensitive) that begins a run of 3 to 6
// ASCII letters directly before ":"; an address is the text around "@" with an
// address character before it and an address character after it (or "." or ","
// and then a non-blank unit below U+0100). Both extend forwards over address
// characters, taking "." and "," only when a non-blank unit below U+0100
// follows (so a full stop ending a sentence is not part of the link); an
// address extends backwards over address characters. Returns false when there
// is none.
bool FindNextLink(const char16_t* text, std::int32_t n, std::int32_t from, LinkSpan& span);

}  // namespace kastrell
