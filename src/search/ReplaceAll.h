// Replace All over a range of one document, in two steps: every match and its
// replacement are found first, then the document is changed, so a search
// that stops early (too complex, out of memory) changes nothing. The edits
// go from the last match to the first, so each one leaves the positions of
// the matches still to do as they were, even when a replacement adds or
// removes lines; one edit covers the matches that share a line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/DocumentSearch.h"
#include "text/UndoHistory.h"

namespace kastrell {

class CMyEditDoc;

struct ReplacePlan {
  struct Item {
    TextPos start, end;        // the text replaced
    std::uint32_t textStart;   // the replacement: texts[textStart, textStart + textLength)
    std::uint32_t textLength;
  };
  std::vector<Item> items;  // in document order, never overlapping
  std::u16string texts;
  // Whether a match spans lines or a replacement holds a line break: the
  // edits change which line the text after them is on.
  bool movesLines = false;

  std::u16string_view Replacement(const Item& item) const {
    return std::u16string_view(texts).substr(item.textStart, item.textLength);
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
