#include "search/ReplaceAll.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/LargeBuffer.h"
#include "platform/PlatformInteraction.h"

#include "text/CMyEditDoc.h"
#include "text/FileErrors.h"

namespace kastrell {

SearchStatus CollectReplacements(DocumentSearch& search, const RegexProgram& program, bool regex,
                                 std::u16string_view replaceText, TextPos from, TextPos limit, ReplacePlan& plan) {
  const std::size_t itemsBefore = plan.items.size();
  const std::size_t textsBefore = plan.texts.size();
  const bool movesBefore = plan.movesLines;
  SearchStatus status = SearchStatus::NotFound;
  try {
    // A plain replacement is the same text every time: stored once.
    std::uint32_t constantStart = std::uint32_t(plan.texts.size());
    if (!regex) {
      plan.texts.append(replaceText.data(), replaceText.size());
      if (replaceText.find(u"\r\n") != std::u16string_view::npos) plan.movesLines = true;
    }
    const RegexTemplate templ = regex ? PrepareRegexTemplate(replaceText) : RegexTemplate{};
    std::u16string expanded;
    bool tooLarge = false;
    status = search.ForEach(from, limit, [&](const DocMatch& m) {
      ReplacePlan::Item item{m.start, m.end, constantStart, std::uint32_t(replaceText.size())};
      if (m.lineEnd) item.end = item.start;  // insert before the line break instead of replacing it
      if (item.start.line != item.end.line) plan.movesLines = true;
      if (regex) {
        expanded.clear();
        if (!RegexExpandAppend(program, templ, expanded)) return true;  // no replacement: the match does not count
        // Replacements that repeat the one before (a template without
        // captures) share its text.
        const ReplacePlan::Item* prev = plan.items.size() > itemsBefore ? &plan.items.back() : nullptr;
        if (prev && plan.Replacement(*prev) == expanded) {
          item.textStart = prev->textStart;
        } else {
          if (plan.texts.size() + expanded.size() > UINT32_MAX) {
            tooLarge = true;
            return false;
          }
          item.textStart = std::uint32_t(plan.texts.size());
          plan.texts.append(expanded.data(), expanded.size());
          if (expanded.find(u"\r\n") != std::u16string::npos) plan.movesLines = true;
        }
        item.textLength = std::uint32_t(expanded.size());
      }
      plan.items.push_back(item);
      return true;
    });
    if (tooLarge) status = SearchStatus::OutOfMemory;
  } catch (const std::bad_alloc&) {
    status = SearchStatus::OutOfMemory;
  }
  if (status != SearchStatus::Found && status != SearchStatus::NotFound) {
    plan.items.resize(itemsBefore);
    plan.texts.resize(textsBefore);
    plan.movesLines = movesBefore;
  }
  return status;
}

namespace {

// The document's text of [a, b), lines joined with CR LF, appended to out.
void AppendText(const TextBuffer& buf, TextPos a, TextPos b, std::u16string& out) {
  if (a.line == b.line) {
    out.append(buf.LineView(a.line).substr(std::size_t(a.column), std::size_t(b.column - a.column)));
  } else {
    out += buf.GetTextString(a, b, LineStyle::Pc, WrapPoints::Joined);
  }
}

}  // namespace

namespace {

// The common case: every match lies inside one line and no replacement holds
// a line break, so each changed line gets its new text in one
// ReplaceLineTexts, whose undo puts the old line records back.
std::int64_t ApplyInLines(CMyEditDoc& doc, const ReplacePlan& plan, UndoMode mode) {
  const GrowingArray<ReplacePlan::Item>& items = plan.items;
  const TextBuffer& buf = doc.Buffer();
  std::size_t units = 0, lines = 0;
  for (std::size_t i = 0; i < items.size(); ++lines) {
    const std::int32_t line = items[i].start.line;
    std::int64_t size = buf.LineLength(line);
    for (; i < items.size() && items[i].start.line == line; ++i)
      size += std::int64_t(items[i].textLength) - (items[i].end.column - items[i].start.column);
    units += std::size_t(size);
  }
  LargeBuffer block;
  std::vector<LineText> edits;
  try {
    edits.reserve(lines);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(UserInteraction());
    return 0;
  }
  if (!block.Allocate(std::max<std::size_t>(units, 1) * sizeof(char16_t))) {
    ReportOutOfMemory(UserInteraction());
    return 0;
  }
  char16_t* out = block.As<char16_t>();
  for (std::size_t i = 0; i < items.size();) {
    const std::int32_t line = items[i].start.line;
    const std::u16string_view text = buf.LineView(line);
    char16_t* begin = out;
    std::int32_t copied = 0;
    for (; i < items.size() && items[i].start.line == line; ++i) {
      const ReplacePlan::Item& item = items[i];
      out = std::copy(text.begin() + copied, text.begin() + item.start.column, out);
      const std::u16string_view replacement = plan.Replacement(item);
      out = std::copy(replacement.begin(), replacement.end(), out);
      copied = item.end.column;
    }
    out = std::copy(text.begin() + copied, text.end(), out);
    edits.push_back(LineText{line, std::u16string_view(begin, std::size_t(out - begin))});
  }
  return doc.Edits().ReplaceLineTexts(edits, mode) ? std::int64_t(items.size()) : 0;
}

}  // namespace

std::int64_t ApplyReplacements(CMyEditDoc& doc, const ReplacePlan& plan, UndoMode mode) {
  const GrowingArray<ReplacePlan::Item>& items = plan.items;
  if (items.empty()) return 0;
  if (!plan.movesLines) return ApplyInLines(doc, plan, mode);
  const TextBuffer& buf = doc.Buffer();
  EditOps& edits = doc.Edits();
  std::int64_t done = 0;
  std::u16string text;
  edits.BeginRowBatch();
  try {
    for (std::size_t i = items.size(); i > 0;) {
      // The group that ends with item i - 1: the matches before it that
      // share a line with their successor.
      std::size_t k = i - 1;
      while (k > 0 && items[k - 1].end.line == items[k].start.line) --k;
      text.clear();
      for (std::size_t m = k; m < i; ++m) {
        if (m > k) AppendText(buf, items[m - 1].end, items[m].start, text);
        text += plan.Replacement(items[m]);
      }
      const TextPos start = items[k].start, end = items[i - 1].end;
      if (start < end || !text.empty()) {
        if (!edits.ReplaceRange(start, end, text, mode)) break;
      }
      done += std::int64_t(i - k);
      i = k;
    }
  } catch (const std::bad_alloc&) {
    // The text of a group could not be built: what is done stays done.
    ReportOutOfMemory(UserInteraction());
  }
  edits.EndRowBatch();
  return done;
}

EndAnchor AnchorBeforeEdits(const TextBuffer& buf, TextPos pos) {
  return EndAnchor{buf.LineCount() - 1 - pos.line, buf.LineLength(pos.line) - pos.column};
}

TextPos PositionAfterEdits(const TextBuffer& buf, EndAnchor anchor) {
  TextPos p;
  p.line = std::max(0, buf.LineCount() - 1 - anchor.linesAfter);
  p.column = std::max(0, buf.LineLength(p.line) - anchor.unitsAfterOnLine);
  return p;
}

}  // namespace kastrell
