// Cuts the words to check out of a text: runs of letters, digits and
// apostrophes, optionally skipping HTML markup (tags with their quoted values,
// comments, entity names) and URLs or e-mail addresses.
#pragma once
#include <cstddef>
#include <string_view>

namespace kastrell {

// Letters and digits (the Latin-1 range by a fixed table, the rest by
// Unicode) and the apostrophe; a surrogate pair counts by its code point.
bool IsSpellWordUnit(std::u16string_view text, std::size_t i);
// Whether a word holds at least one Latin letter: only those go to the
// English dictionaries.
bool HasLatinLetter(std::u16string_view word);

class WordCutter {
 public:
  explicit WordCutter(bool skipHtml) : skipHtml_(skipHtml) {}

  // The start of the next word at or after pos; text.size() when none is
  // left. Keeps the markup state between calls, so calls must go forward.
  std::size_t NextWordStart(std::u16string_view text, std::size_t pos);
  // The end of the word that starts at start.
  static std::size_t WordEnd(std::u16string_view text, std::size_t start);
  // Where the skip of a URL or e-mail address ends: the next tab, space,
  // double quote, "<", ">" or line break at or after pos.
  static std::size_t UrlEnd(std::u16string_view text, std::size_t pos);
  // Whether the word followed by the unit at `after` opens a URL or an
  // e-mail address ("http:", "mailto:", "name@").
  static bool StartsUrl(std::u16string_view text, std::u16string_view word, std::size_t after);

 private:
  enum class State { Text, Tag, DoubleQuoted, SingleQuoted, Comment };
  bool skipHtml_;
  State state_ = State::Text;
};

}  // namespace kastrell
