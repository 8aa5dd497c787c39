// The matching-brace search behind the "Matching Brace" highlight: the
// bracket the caret selects and its partner, ignoring brackets inside comments
// and strings.
//
// Costs: each line the search passes is scanned once from its start with a
// probe copy of the document's syntaxes whose colour slots are replaced by
// their own numbers, so the runs of one pass tell for every unit whether it
// lies in a comment or a string; no per-bracket state query. The search gives
// up, highlighting nothing, once it has scanned `budget` units (the caret's
// line from its start included), so an unmatched bracket in a huge file costs
// a bounded amount per caret move.
#pragma once
#include <cstdint>
#include <optional>

#include "text/TextPos.h"

namespace kastrell {

class Highlighter;
class TextBuffer;

struct BracePair {
  TextPos bracket;  // the bracket at or before the caret
  TextPos partner;
  friend bool operator==(const BracePair&, const BracePair&) = default;
};

inline constexpr std::int64_t kBraceSearchBudget = std::int64_t(1) << 20;

// The bracket is the unit at the caret when it is an opening bracket, else the
// unit before the caret when it is a closing one; ( ) [ ] { } only, and only
// outside comments and strings. Its partner is searched forward (opening) or
// backward (closing), counting the nesting of the same pair. highlighter may
// be null (nothing is then a comment or string).
std::optional<BracePair> FindBracePair(const TextBuffer& buffer, const Highlighter* highlighter, TextPos caret,
                                       std::int64_t budget = kBraceSearchBudget);

// The bracket commands (jump to and select between matching brackets): the
// bracket at the caret, else the one before it, else the nearest opening
// bracket before the caret that encloses it (balanced pairs skipped), with
// its partner, searched through the whole document. Brackets in comments and
// strings do not count. None when there is no bracket or no partner.
std::optional<BracePair> FindMatchingBracket(const TextBuffer& buffer, const Highlighter* highlighter, TextPos caret);

}  // namespace kastrell
