/*
 * Runs the editor's find and replace commands on a document's buffer. Each command builds a
 * SearchQuery from the shared settings and runs a DocumentSearch with the regex program kept in
 * program_. A match it finds becomes the selection, or, when the match is empty or a line end, the
 * caret position. last_ records the document, match and caret of that selection. StartPoint uses
 * it to continue past the match, and Replace uses it to recognise a match that only the caret
 * shows. Replace All and Mark All finish every search before they change anything, so a search
 * that fails leaves the text and the marks as they were.
 */
#include "search/FindReplace.h"

#include <algorithm>

#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "search/ReplaceAll.h"
#include "text/CMyEditDoc.h"
#include "text/CharTables.h"
#include "text/FileErrors.h"

namespace kastrell {

namespace {

// The find text in the not-found message is cut here, so that a long
// multi-line text cannot make a box taller than the screen.
constexpr std::size_t kShownFindText = 200;

// Moves a position into the buffer: the line into [0, LineCount - 1] and the column into [0, line
// length]. For example, {5, 40} in a three-line buffer whose last line has 10 units becomes {2,
// 10}.
TextPos ClampPos(const TextBuffer& b, TextPos p) {
  p.line = std::clamp(p.line, 0, b.LineCount() - 1);
  p.column = std::clamp(p.column, 0, b.LineLength(p.line));
  return p;
}

// One unit on, over the whole line break at a line end.
TextPos StepOneUnit(const TextBuffer& b, TextPos p) {
  // Inside a line this steps one column. At a line end it steps to column 0 of the next line, so
  // the CR LF counts as one step. At the document end it returns p unchanged.
  if (p.column < b.LineLength(p.line)) return {p.line, p.column + 1};
  if (p.line + 1 < b.LineCount()) return {p.line + 1, 0};
  return p;
}

// A unit is part of a word when DelimiterKind reports 0 for it under the document's delimiter set.
bool IsWordUnit(char16_t u, std::u16string_view delimiters) { return DelimiterKind(u, delimiters) == 0; }

void ShowTooComplex() { ShowMessage(ids::kRegexTooComplex, Buttons::Ok, Icon::Warning); }

// Messages for a search that ended without a match; false when it failed
// rather than found nothing.
SearchOutcome Unsuccessful(SearchStatus status, SearchHooks& hooks) {
  // Stopped, TooComplex and OutOfMemory are reported here. Any other status, including BadPattern,
  // becomes NotFound, and the caller decides whether to show the not-found box.
  if (status == SearchStatus::Stopped) {
    // The user asked for it: a note, no message box.
    hooks.ShowStatus(std::string(LoadString(ids::kSearchStopped)));
    return SearchOutcome::Stopped;
  }
  if (status == SearchStatus::TooComplex) {
    ShowTooComplex();
    return SearchOutcome::Failed;
  }
  if (status == SearchStatus::OutOfMemory) {
    ReportOutOfMemory();
    return SearchOutcome::Failed;
  }
  return SearchOutcome::NotFound;
}

}  // namespace

// A CR followed by LF is copied as one break, because the LF is skipped. For example, "a\r\nb\nc"
// becomes "a\r\nb\r\nc". The output can grow past the reserved size, since each lone break becomes
// two units.
std::u16string NormalizeLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"\r\n";
    } else if (u == u'\n' || u == 0x2028 || u == 0x2029) {
      out += u"\r\n";
    } else {
      out += u;
    }
  }
  return out;
}

// Each unit in the special set gets a backslash in front of it, so "a.b" becomes "a\.b". "{" is
// escaped too, because it can start a count.
std::u16string EscapeRegex(std::u16string_view text) {
  std::u16string out;
  for (char16_t u : text) {
    if (std::u16string_view(u"^$.[()|?+*\\{").find(u) != std::u16string_view::npos) out += u'\\';
    out += u;
  }
  return out;
}

// The query is built from settings_ on every call, so a temporary change to the settings (as
// FindFunction makes) applies to the next search.
SearchQuery FindReplace::Query(const std::u16string& delimiters) const {
  SearchQuery q;
  q.text = settings_.findText;
  q.matchCase = settings_.matchCase;
  q.wholeWord = settings_.WholeWord();
  q.regex = settings_.regex;
  q.delimiters = delimiters;
  q.progress = hooks_.Progress();
  return q;
}

void FindReplace::ShowNotFound(SearchStatus status) const {
  std::u16string_view shown = settings_.findText;
  // The text is cut in UTF-16 units before conversion, and "..." is added only when something was
  // cut.
  std::string text = Utf16ToUtf8(shown.substr(0, kShownFindText));
  if (shown.size() > kShownFindText) text += "...";
  std::string message = FormatString(LoadString(ids::kStringNotFound), {text});
  // A pattern that does not compile finds nothing; the user is told why.
  if (status == SearchStatus::BadPattern) message += "\n\n" + RegexErrorText(program_.error());
  ShowMessage(ids::kStringNotFound, message, Buttons::Ok, Icon::Information);
}

TextPos FindReplace::StartPoint(const CMyEditDoc& doc, TextPos caret, SearchDirection direction) const {
  const TextBuffer& b = doc.Buffer();
  caret = ClampPos(b, caret);
  const Selection& sel = doc.Sel();
  const bool down = direction == SearchDirection::Down;
  // The last match is used only when it belongs to this document. Otherwise the search starts at
  // the clamped caret.
  if (last_.doc == &doc) {
    const DocMatch& m = last_.match;
    // The selection still covers exactly the last match. Starting after it (down) or before it
    // (up) keeps the same match from being found again.
    if (sel.IsStream() && sel.start == m.start && sel.end == m.end) return down ? sel.end : sel.start;
    if (sel.Empty() && (m.Empty() || m.lineEnd) && caret == last_.caret) {
      // The last match moved only the caret; searching on from there must
      // not find it again.
      if (!down) return m.start;
      // A line-end match spans the line break, so its end is clamped into the buffer. An empty
      // match moves one unit on from its start.
      return m.lineEnd ? ClampPos(b, m.end) : StepOneUnit(b, m.start);
    }
  }
  return caret;
}

void FindReplace::Select(CMyEditDoc& doc, TextPos& caret, const DocMatch& match) {
  // An empty or line-end match leaves no selection and puts the caret at its start, so a line
  // break is never shown selected. Any other match is selected, with the caret at its end in both
  // directions.
  if (match.Empty() || match.lineEnd) {
    doc.Sel().Clear();
    caret = match.start;
  } else {
    doc.Sel().SetStream(match.start, match.end);
    caret = match.end;
  }
  last_ = LastMatch{&doc, match, caret};
}

SearchReport FindReplace::Find(CMyEditDoc& doc, TextPos& caret, SearchDirection direction, bool messages) {
  return FindFrom(doc, caret, StartPoint(doc, caret, direction), direction, messages);
}

SearchReport FindReplace::FindFrom(CMyEditDoc& doc, TextPos& caret, TextPos start, SearchDirection direction,
                                   bool messages) {
  SearchReport report;
  // An empty find text returns the default report, whose outcome is NoText.
  if (settings_.findText.empty()) return report;
  const TextBuffer& b = doc.Buffer();
  const std::u16string delimiters = hooks_.WordDelimiters(doc);
  DocumentSearch search(b, Query(delimiters), program_);
  const TextPos docStart{}, docEnd = b.EndPos();
  const bool down = direction == SearchDirection::Down;
  DocMatch m;
  // Down searches from start to the document end for the first match. Up searches from the
  // document start to start for the last match.
  SearchStatus status = down ? search.First(start, docEnd, m) : search.Last(docStart, start, m);
  // The search wraps only on NotFound, so an error or a stop is reported at once and is not
  // searched again.
  if (status == SearchStatus::NotFound && settings_.wrap) {
    // Nothing between the start and the end (the beginning): every match of
    // the document lies on the other side, so the whole text is searched.
    status = down ? search.First(docStart, docEnd, m) : search.Last(docStart, docEnd, m);
    report.wrapped = status == SearchStatus::Found;
  }
  if (status != SearchStatus::Found) {
    report.outcome = Unsuccessful(status, hooks_);
    // When messages is false (FindFunction), nothing is shown, and the caller beeps instead.
    if (report.outcome == SearchOutcome::NotFound && messages) ShowNotFound(status);
    return report;
  }
  Select(doc, caret, m);
  // An empty text clears any wrap note left by an earlier search.
  hooks_.ShowStatus(report.wrapped ? std::string(LoadString(ids::kSearchWrapped)) : std::string());
  report.outcome = SearchOutcome::Found;
  report.match = m;
  return report;
}

SearchReport FindReplace::FindFromDialog(CMyEditDoc& doc, TextPos& caret, SearchDirection direction) {
  if (settings_.findText.empty()) return {};
  // The search is recorded before it runs, whether or not it finds anything.
  if (SearchRecorder* r = hooks_.Recorder()) r->RecordSearch(kCmdFind, FindRecordParameter(settings_, direction));
  return Find(doc, caret, direction, true);
}

SearchReport FindReplace::RepeatSearch(CMyEditDoc& doc, TextPos& caret, SearchDirection direction) {
  if (settings_.findText.empty()) {
    SearchReport report;
    // With no find text the caller is asked to open the Find dialog, and nothing is searched.
    report.outcome = SearchOutcome::OpenDialog;
    return report;
  }
  return Find(doc, caret, direction, true);
}

std::optional<std::u16string> FindReplace::SelectionFindText(const CMyEditDoc& doc) {
  const Selection& sel = doc.Sel();
  if (!sel.IsStream() || sel.start.line != sel.end.line) return std::nullopt;
  const TextBuffer& b = doc.Buffer();
  TextPos s = ClampPos(b, sel.start), e = ClampPos(b, sel.end);
  if (!(s < e) || s.line != e.line) return std::nullopt;
  return std::u16string(b.LineView(s.line).substr(std::size_t(s.column), std::size_t(e.column - s.column)));
}

SearchReport FindReplace::FindWordAtCaret(CMyEditDoc& doc, TextPos& caret, SearchDirection direction) {
  const TextBuffer& b = doc.Buffer();
  caret = ClampPos(b, caret);
  TextPos wordStart, wordEnd;
  std::u16string word;
  if (std::optional<std::u16string> selected = SelectionFindText(doc)) {
    word = std::move(*selected);
    wordStart = doc.Sel().start;
    wordEnd = doc.Sel().end;
  } else {
    const std::u16string delimiters = hooks_.WordDelimiters(doc);
    std::u16string_view line = b.LineView(caret.line);
    std::size_t s = std::size_t(caret.column);
    // The word under the caret, or the one that ends at it.
    if ((s >= line.size() || !IsWordUnit(line[s], delimiters)) && s > 0 && IsWordUnit(line[s - 1], delimiters)) --s;
    std::size_t e = s;
    // There is no word unit at the caret or just before it: the command beeps and reports NoText.
    if (s >= line.size() || !IsWordUnit(line[s], delimiters)) {
      CurrentPlatform().boxes->Beep(BeepKind::Information);
      SearchReport report;
      report.outcome = SearchOutcome::NoText;
      return report;
    }
    while (s > 0 && IsWordUnit(line[s - 1], delimiters)) --s;
    while (e < line.size() && IsWordUnit(line[e], delimiters)) ++e;
    // For example, on the line "abc def" with the caret at column 3 (the blank), s steps back to 2
    // and then widens to columns 0 to 3, giving "abc".
    word.assign(line.substr(s, e - s));
    wordStart = {caret.line, std::int32_t(s)};
    wordEnd = {caret.line, std::int32_t(e)};
  }
  // In regex mode the word is escaped, so that its units match literally.
  settings_.findText = settings_.regex ? EscapeRegex(word) : word;
  doc.Sel().Clear();
  caret = direction == SearchDirection::Down ? wordEnd : wordStart;
  // The selection is cleared and last_ forgotten, so the search starts right at the word's end
  // (down) or start (up) and skips the word itself.
  last_ = {};
  return FindFrom(doc, caret, caret, direction, true);
}

SearchReport FindReplace::FindFunction(CMyEditDoc& doc, TextPos& caret, SearchDirection direction) {
  const FunctionPatterns patterns = hooks_.DocumentFunctionPatterns(doc);
  const SearchSettings saved = settings_;
  SearchReport report;
  report.outcome = SearchOutcome::NotFound;
  // An empty pattern is skipped. If both patterns are empty, the outcome stays NotFound and the
  // command beeps.
  for (const std::u16string* pattern : {&patterns.first, &patterns.second}) {
    if (pattern->empty()) continue;
    settings_.findText = *pattern;
    settings_.SetRegex(true);
    report = Find(doc, caret, direction, false);
    // Any outcome other than NotFound ends the loop, including Failed and Stopped, so the second
    // pattern is tried only when the first found nothing.
    if (report.outcome != SearchOutcome::NotFound) break;
  }
  // The settings are restored after the loop in every case, since Query read the temporary find
  // text and regex flag.
  settings_ = saved;
  if (report.outcome == SearchOutcome::NotFound) CurrentPlatform().boxes->Beep(BeepKind::Information);
  return report;
}

SearchReport FindReplace::Replace(CMyEditDoc& doc, TextPos& caret, SearchDirection direction) {
  SearchReport report;
  if (settings_.findText.empty()) return report;
  if (doc.readOnly) {
    ShowMessage(ids::kReadOnlyDocument);
    report.outcome = SearchOutcome::Refused;
    return report;
  }
  const TextBuffer& b = doc.Buffer();
  caret = ClampPos(b, caret);
  const bool down = direction == SearchDirection::Down;
  const Selection& sel = doc.Sel();
  // The selection (or the caret at the empty match the last search found) is replaced
  // only when it is a match now, searched again here so that the
  // replacement uses this match's captures.
  std::optional<DocMatch> target;
  {
    const std::u16string delimiters = hooks_.WordDelimiters(doc);
    DocumentSearch search(b, Query(delimiters), program_);
    DocMatch m;
    SearchStatus status = SearchStatus::NotFound;
    // The match must cover the selection exactly. For example, with the selection "abc" and the
    // pattern "ab", the shorter match is not replaced, and the command only moves on to the next
    // match.
    if (sel.IsStream()) {
      status = search.First(sel.start, sel.end, m);
      if (status == SearchStatus::Found && m.start == sel.start && m.end == sel.end) target = m;
    } else if (sel.Empty() && last_.doc == &doc && (last_.match.lineEnd || last_.match.Empty()) &&
               caret == last_.caret) {
      // A line end or an empty match the last search found: only the caret shows it.
      status = search.First(last_.match.start, last_.match.end, m);
      if (status == SearchStatus::Found && m.start == last_.match.start && m.end == last_.match.end) target = m;
    }
    // BadPattern is not stopped here. FindFrom runs into it again and shows the not-found box with
    // the reason.
    if (status == SearchStatus::TooComplex || status == SearchStatus::OutOfMemory ||
        status == SearchStatus::Stopped) {
      report.outcome = Unsuccessful(status, hooks_);
      return report;
    }
  }
  // This is computed before any edit. It is used as is when the selection was not a match, so the
  // command then acts like a plain Find.
  TextPos next = StartPoint(doc, caret, direction);
  if (target) {
    std::u16string replacement = settings_.replaceText;
    // The expansion reads the captures of the search just made in program_. When expansion fails,
    // the replacement is empty.
    if (settings_.regex) replacement = RegexExpand(program_, settings_.replaceText).value_or(std::u16string());
    const TextPos start = target->start;
    const TextPos end = target->lineEnd ? target->start : target->end;  // "$" inserts before the line break
    TextPos insertedEnd = start;
    bool replaced = true;
    // An empty range with an empty replacement needs no edit but still counts as replaced, so that
    // the search moves on past it.
    if (start < end || !replacement.empty()) {
      replaced = doc.Edits().ReplaceRange(start, end, replacement, kUndoUser);
      // insertedEnd is the end of the inserted text, taken from the buffer's last change.
      if (replaced) insertedEnd = doc.Buffer().LastChange().end;
    }
    if (replaced) {
      report.replaced = 1;
      doc.Sel().Clear();
      last_ = {};
      // The next search never looks into the replacement; after an empty
      // match it goes on one unit later, so that "^" or "$" cannot be found
      // at the same place again.
      caret = down ? insertedEnd : start;
      // Going up, the caret stays at the start of the replacement, so the next upward search ends
      // before it.
      next = caret;
      if (down && (target->Empty() || target->lineEnd)) next = StepOneUnit(doc.Buffer(), insertedEnd);
    }
  }
  // The report of the following search is returned, carrying the replace count of this call.
  SearchReport found = FindFrom(doc, caret, next, direction, true);
  found.replaced = report.replaced;
  return found;
}

SearchReport FindReplace::ReplaceAll(CMyEditDoc& doc, TextPos& caret, ReplaceScope scope, SearchDirection direction,
                                     const std::vector<CMyEditDoc*>& openDocuments, bool askToDisableUndo) {
  SearchReport report;
  if (settings_.findText.empty()) return report;
  // The command is recorded before the read-only and selection checks, so a refused request is
  // recorded too.
  if (SearchRecorder* r = hooks_.Recorder()) {
    r->RecordSearch(kCmdReplace, ReplaceAllRecordParameter(settings_, direction, scope));
  }
  // For AllDocuments a read-only current document is not refused; it is skipped and counted below.
  if (scope != ReplaceScope::AllDocuments && doc.readOnly) {
    ShowMessage(ids::kReadOnlyDocument);
    report.outcome = SearchOutcome::Refused;
    return report;
  }
  const Selection& sel = doc.Sel();
  if (scope == ReplaceScope::Selection && sel.Empty()) {
    CurrentPlatform().boxes->Beep(BeepKind::Information);
    report.outcome = SearchOutcome::Refused;
    return report;
  }
  UndoMode mode = kUndoUser;
  // Answering No, or not being asked, keeps user undo records.
  if (askToDisableUndo &&
      ShowMessage(ids::kDisableUndoQuestion, Buttons::YesNo, Icon::Question).answer == Answer::Yes) {
    mode = kUndoNone;
  }
  caret = ClampPos(doc.Buffer(), caret);

  struct Job {
    CMyEditDoc* doc;
    std::vector<std::pair<TextPos, TextPos>> ranges;
    ReplacePlan plan;
  };
  std::vector<Job> jobs;
  auto whole = [](CMyEditDoc& d, TextPos from) {
    return Job{&d, {{from, d.Buffer().EndPos()}}, {}};
  };
  // Without wrap, the Document scope and the current document of AllDocuments start at the caret.
  // Other documents are always searched from their start.
  const TextPos documentFrom = settings_.wrap ? TextPos{} : caret;
  if (scope == ReplaceScope::Selection) {
    Job job{&doc, {}, {}};
    if (sel.IsStream()) {
      job.ranges.emplace_back(sel.start, sel.end);
    } else {
      const TextBuffer& b = doc.Buffer();
      // A block selection gives one range per row. Rows outside the buffer are skipped, columns
      // are clamped to the line, and empty ranges are dropped. For example, with firstLine 4 and
      // ranges[1] = {2, 9} on a line of 6 units, the range is {5, 2} to {5, 6}.
      for (std::size_t i = 0; i < sel.ranges.size(); ++i) {
        const std::int32_t line = sel.firstLine + std::int32_t(i);
        if (line < 0 || line >= b.LineCount()) continue;
        const ColumnRange& r = sel.ranges[i];
        const std::int32_t len = b.LineLength(line);
        const std::int32_t s = std::clamp(r.start, 0, len), e = std::clamp(r.end, 0, len);
        if (s < e) job.ranges.emplace_back(TextPos{line, s}, TextPos{line, e});
      }
    }
    jobs.push_back(std::move(job));
  } else if (scope == ReplaceScope::Document) {
    jobs.push_back(whole(doc, documentFrom));
  } else {
    if (doc.readOnly) {
      ++report.skippedReadOnly;
    } else {
      jobs.push_back(whole(doc, documentFrom));
    }
    for (CMyEditDoc* other : openDocuments) {
      if (!other || other == &doc) continue;
      if (other->readOnly) {
        ++report.skippedReadOnly;
      } else {
        jobs.push_back(whole(*other, TextPos{}));
      }
    }
  }

  // Every match of every document first: a search that fails changes nothing.
  for (Job& job : jobs) {
    const std::u16string delimiters = hooks_.WordDelimiters(*job.doc);
    DocumentSearch search(job.doc->Buffer(), Query(delimiters), program_);
    for (const auto& [from, limit] : job.ranges) {
      SearchStatus status =
          CollectReplacements(search, program_, settings_.regex, settings_.replaceText, from, limit, job.plan);
      // NotFound in one range is no error, and collecting goes on. BadPattern becomes NotFound in
      // Unsuccessful and is shown with its reason. Returning here leaves every document unchanged.
      if (status == SearchStatus::TooComplex || status == SearchStatus::OutOfMemory ||
          status == SearchStatus::BadPattern || status == SearchStatus::Stopped) {
        report.outcome = Unsuccessful(status, hooks_);
        if (report.outcome == SearchOutcome::NotFound) ShowNotFound(status);
        return report;
      }
    }
  }

  for (Job& job : jobs) {
    if (job.plan.items.empty()) continue;
    CMyEditDoc& d = *job.doc;
    const bool streamSelection = scope == ReplaceScope::Selection && sel.IsStream();
    // The selection end is anchored before the edits, so that PositionAfterEdits can map it into
    // the changed text. For other scopes the anchor is taken on TextPos{} and never used.
    const EndAnchor selectionEnd = AnchorBeforeEdits(d.Buffer(), streamSelection ? sel.end : TextPos{});
    std::int64_t n = 0;
    if (mode == kUndoUser) {
      // The StepGroup object spans this document's edits while it is in scope.
      StepGroup group(d.Edits());
      n = ApplyReplacements(d, job.plan, mode);
    } else {
      n = ApplyReplacements(d, job.plan, mode);
      if (n > 0) {
        // Without undo records no older step fits the text any more.
        d.Edits().History().Clear();
        d.SetModified(true);
      }
    }
    report.replaced += n;
    // Only the current document in the Selection scope keeps its selection.
    if (scope != ReplaceScope::Selection || &d != &doc) {
      // A selection made before (the last match, say) would now cover other
      // text, or reach past the ends of shortened lines.
      if (n > 0) d.Sel().Clear();
      continue;
    }
    Selection& s = d.Sel();
    if (streamSelection) {
      // The selection covers the changed text.
      const TextPos start = s.start, end = PositionAfterEdits(d.Buffer(), selectionEnd);
      // The direction of the selection is kept: the anchor and the caret end swap places when it
      // ran backwards.
      const bool forward = s.forward;
      s.SetStream(forward ? start : end, forward ? end : start);
      if (s.IsStream()) caret = s.CaretEnd();
    } else if (job.plan.movesLines) {
      s.Clear();  // rows were added or joined: the block no longer stands
    } else {
      for (const ReplacePlan::Item& item : job.plan.items) {
        // A match on a line before firstLine gives a negative difference. Converted to size_t it
        // is out of range, so that row is skipped.
        const std::size_t row = std::size_t(item.start.line - s.firstLine);
        if (row < s.ranges.size()) {
          // The row's end moves by the change in length. For example, 3 units replaced by 5 widen
          // that row's range by 2.
          s.ranges[row].end += std::int32_t(item.textLength) - (item.end.column - item.start.column);
        }
      }
    }
  }
  // The text may now be shorter, so the caret is clamped again.
  caret = ClampPos(doc.Buffer(), caret);
  // The positions of the last match no longer fit the changed text.
  last_ = {};
  const std::string count = std::to_string(report.replaced);
  if (report.skippedReadOnly > 0) {
    hooks_.ShowStatus(FormatString(LoadString(ids::kReplacedSkippedReadOnly),
                                   {count, std::to_string(report.skippedReadOnly)}));
  } else {
    hooks_.ShowStatus(FormatString(LoadString(ids::kReplacedCount), {count}));
  }
  report.outcome = SearchOutcome::Done;
  return report;
}

SearchReport FindReplace::MarkAll(CMyEditDoc& doc) {
  SearchReport report;
  if (settings_.findText.empty()) return report;
  TextBuffer& b = doc.Buffer();
  const std::u16string delimiters = hooks_.WordDelimiters(doc);
  DocumentSearch search(b, Query(delimiters), program_);
  // The lines to mark, as ranges; nothing is marked before the search ends.
  std::vector<std::pair<std::int32_t, std::int32_t>> lines;
  // lastMarked is the highest line collected so far, so the ranges stay ascending and disjoint and
  // no line is counted twice.
  std::int32_t lastMarked = -1;
  SearchStatus status = SearchStatus::NotFound;
  try {
    status = search.ForEach(TextPos{}, b.EndPos(), [&](const DocMatch& m) {
      // A match that ends at the start of a line (a line break at its end)
      // does not reach into that line.
      const std::int32_t last = m.end.line > m.start.line && m.end.column == 0 ? m.end.line - 1 : m.end.line;
      const std::int32_t first = std::max(m.start.line, lastMarked + 1);
      if (first <= last) {
        lines.emplace_back(first, last);
        lastMarked = last;
      }
      return true;
    });
  } catch (const std::bad_alloc&) {
    status = SearchStatus::OutOfMemory;
  }
  if (status != SearchStatus::Found) {
    report.outcome = Unsuccessful(status, hooks_);
    if (report.outcome == SearchOutcome::NotFound) ShowNotFound(status);
    return report;
  }
  // Each range is marked and counted only after the whole search has succeeded.
  for (const auto& [first, last] : lines) {
    for (std::int32_t l = first; l <= last; ++l) b.SetMark(l, true);
    report.markedLines += last - first + 1;
  }
  report.outcome = SearchOutcome::Done;
  return report;
}

}  // namespace kastrell
