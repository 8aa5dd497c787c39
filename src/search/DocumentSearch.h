// Searching the text of one document: plain text (with or without case, as
// whole words or not) and the editor's regular expressions, forwards and
// backwards between two positions, and every match of a range for Replace
// All and Mark All.
//
// A match is always tested against the document's own text, lines joined
// with CR LF, with the units around the searched range as context: "^", "$"
// and the whole-word test see the real line, not a line that begins at the
// caret or ends at a range border. Patterns that can match a line break are
// searched in the joined text of the whole range, so no match is cut; the
// others go through the text in windows of whole lines (each with the line
// break that follows it), which gives the same matches without holding a copy
// of a large document.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "search/RegexProgram.h"
#include "search/TextMatcher.h"
#include "text/TextBuffer.h"
#include "text/TextPos.h"

namespace kastrell {

// A long search reports how far it got and can be stopped: Continue is
// called between pieces of the work, often (it should return at once unless
// it has something to do), with the share of the range done.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;
  // False stops the search: it ends with SearchStatus::Stopped.
  virtual bool Continue(double done) = 0;
};

struct DocMatch {
  TextPos start, end;  // [start, end)
  // The empty match of a trailing "$" before a line break: start is the end
  // of the line, end the start of the next line (the match covers the break).
  bool lineEnd = false;
  bool Empty() const { return start == end; }
};

// One search operation over one buffer. Every regular-expression match it
// tries draws from one step budget (RegexBudget), so an operation of many
// matches cannot multiply the work of one search; when it is spent the
// operation ends with TooComplex. The buffer must not change while the
// object is used.
class DocumentSearch {
 public:
  // A regular expression is compiled into program when its source differs;
  // after each match the program holds that match's captures.
  DocumentSearch(const TextBuffer& buffer, SearchQuery query, RegexProgram& program);

  // The first match that starts at or after `from` and ends at or before
  // `limit` (an empty match at `limit` counts).
  SearchStatus First(TextPos from, TextPos limit, DocMatch& match);
  // The last match that starts at or after `from` and ends at or before
  // `limit`; an empty match at `limit` itself does not count, so a backward
  // search never finds the empty match it starts from.
  SearchStatus Last(TextPos from, TextPos limit, DocMatch& match);
  // Every match of [from, limit] from left to right, as First finds them:
  // each search starts where the previous match ended, one unit later after
  // an empty match. visit runs while the program holds the captures of its
  // match and returns false to stop.
  SearchStatus ForEach(TextPos from, TextPos limit, const std::function<bool(const DocMatch&)>& visit);

  // Whether a match of the query can contain a line break.
  bool Spanning();

 private:
  using Hit = TextHit;
  // Lines first..last joined with CR LF, and the line break after the last
  // line when another line follows.
  struct Window {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::u16string_view text;
  };
  bool Prepare();
  bool Extract(std::int32_t first, std::int32_t last, Window& w);
  // The lines of the next window forwards from `first` (backwards from
  // `last`), never beyond `bound`.
  std::int32_t WindowEnd(std::int32_t first, std::int32_t bound);
  std::int32_t WindowStart(std::int32_t last, std::int32_t bound);
  // Whether the search goes on, the line it reached telling how far it got
  // in [first, last] (backwards when `down` is false).
  bool KeepGoing(std::int32_t line);

  const TextBuffer& buf_;
  SearchQuery query_;
  TextMatcher matcher_;
  double done_ = 0;  // the share reported last
  std::int32_t rangeFirst_ = 0, rangeLast_ = 0;
  bool down_ = true;
  bool prepared_ = false;
  bool usable_ = false;
  bool spanning_ = false;
  ExtractedText window_;
  // Plain text without a line break is searched in the lines themselves.
  bool lineByLine_ = false;
};

}  // namespace kastrell
