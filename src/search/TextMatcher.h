// The matcher of one search over texts held as UTF-16 views: plain text (with
// or without case, as whole words or not) or the editor's regular
// expressions, forwards and backwards between two offsets. A document search
// hands it the windows of its lines; find in files the pieces of a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "search/RegexProgram.h"

namespace kastrell {

class SearchProgress;

struct SearchQuery {
  std::u16string_view text;  // the find text, line breaks as CR LF
  bool matchCase = false;
  bool wholeWord = false;  // plain text only
  bool regex = false;
  // The units besides the blanks (tab, LF, CR, space) that end a word for
  // the whole-word test; empty: only the blanks.
  std::u16string_view delimiters;
  // Told how far a search got, and asked whether it goes on; null: a search
  // runs to its end.
  SearchProgress* progress = nullptr;
};

// OutOfMemory: the text of a window or of the range could not be taken out.
// Stopped: the search was told to stop.
enum class SearchStatus { Found, NotFound, BadPattern, TooComplex, OutOfMemory, Stopped };

struct TextHit {
  SearchStatus status = SearchStatus::NotFound;
  std::size_t start = 0;
  std::size_t length = 0;
  // The empty match of a trailing "$" before a line break (it covers the CR LF).
  bool lineEnd = false;
};

// Every regular-expression match the matcher tries draws from one step
// budget (RegexBudget), so that many matches cannot multiply the work of one.
class TextMatcher {
 public:
  // A regular expression is compiled into program when its source differs;
  // after each match the program holds that match's captures.
  TextMatcher(SearchQuery query, RegexProgram& program);

  // False when the find text is empty or does not compile.
  bool Prepare();
  // Whether a match can contain a line break (after Prepare).
  bool Spanning() const { return spanning_; }
  const SearchQuery& query() const { return query_; }

  // The first match in text that starts at or after `from` and ends at or
  // before `limit`; the units around them are context. Position 0 of text
  // counts as a line start.
  TextHit FindIn(std::u16string_view text, std::size_t from, std::size_t limit);
  // The last such match; an empty match at `limit` itself does not count.
  TextHit FindLastIn(std::u16string_view text, std::size_t from, std::size_t limit);

  // Asked between start positions of a long regular-expression search; false
  // stops it (SearchStatus::Stopped). Set before the first search.
  void SetKeepGoing(std::function<bool()> keepGoing) { keepGoing_ = std::move(keepGoing); }
  RegexBudget& Budget();

 private:
  bool MatchesAt(std::u16string_view text, std::size_t p) const;
  bool IsBlankOrDelimiter(char16_t u) const;
  std::size_t FindPlain(std::u16string_view text, std::size_t from, std::size_t limit) const;

  SearchQuery query_;
  RegexProgram& program_;
  std::optional<RegexBudget> budget_;
  std::function<bool()> keepGoing_;
  bool prepared_ = false;
  bool usable_ = false;
  bool spanning_ = false;
  // Plain text: the units that upper-case like the first (the last) unit of
  // the find text, up to four each for the SSE2 scan; 0 when there are more.
  char16_t firsts_[4] = {};
  int firstCount_ = 0;
  char16_t lasts_[4] = {};
  int lastCount_ = 0;
  std::uint64_t delimiterBits_[4] = {};
};

// The upper case of every unit (64 K entries), built once.
const char16_t* UpperCaseTable();

}  // namespace kastrell
