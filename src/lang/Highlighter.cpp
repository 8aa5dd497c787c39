#include "lang/Highlighter.h"

#include <algorithm>

#include "lang/DescriptionColouring.h"
#include "lang/SyntaxDef.h"
#include "text/TextBuffer.h"

namespace kastrell {

namespace {

// Called whenever a line's start state changes, because its cached runs were made from the old
// one.
void DropCache(LineRecord& rec) {
  if (rec.displayCache || rec.displayCacheCount != -1) ClearDisplayCache(rec);
}

}  // namespace

void Highlighter::Configure(const HighlightSyntaxes& syn) {
  own_.Build(syn.own, syn.ownIsCss);
  // Without a loaded HTML or HTML-embedded syntax of its own, the four embedded syntaxes are built
  // from null.
  html_ = own_.Loaded() && (own_.html || own_.htmlEmbedded);
  htmlSyntax_.Build(html_ ? syn.html : nullptr, false);
  js_.Build(html_ ? syn.js : nullptr, false);
  vbs_.Build(html_ ? syn.vbs : nullptr, false);
  css_.Build(html_ ? syn.css : nullptr, true);
  // Description-file colours come from the HTML syntax whenever one is given, even when the
  // document is not scanned as HTML.
  descriptionColours_ = {};
  if (syn.html) std::copy(syn.html->colors.begin(), syn.html->colors.end(), descriptionColours_.begin());
}

HtmlContext Highlighter::HtmlScanContext(bool toPosition) const {
  HtmlContext cx;
  cx.own = &own_;
  // An HTML-embedded type colours its HTML parts with the HTML type's syntax when that is loaded,
  // else with its own.
  cx.html = own_.htmlEmbedded && htmlSyntax_.Loaded() ? &htmlSyntax_ : &own_;
  cx.js = &js_;
  cx.vbs = &vbs_;
  cx.css = &css_;
  cx.serverScriptJs = page_.serverScriptJs;
  cx.clientDefaultVbs = page_.clientDefaultVbs;
  cx.toPosition = toPosition;
  return cx;
}

ScanState Highlighter::ScanRange(const char16_t* text, std::int32_t n, ScanState s, bool toPosition) const {
  if (html_) return ScanHtmlLineState(HtmlScanContext(toPosition), text, n, 0, s);
  return ScanLineState(OrdinaryContext(toPosition), text, n, 0, 0, s);
}

ScanState Highlighter::EndState(std::int32_t line) const {
  const LineRecord& rec = buffer_.Line(line);
  return ScanRange(rec.text, rec.VisibleLength(), ScanState(rec.scanState), false);
}

void Highlighter::Recompute(ScanProgress* progress) {
  // INT32_MAX means no scan is pending; countSeen_ lets PropagateScanStates tell how many lines an
  // edit removed.
  known_ = INT32_MAX;
  countSeen_ = buffer_.LineCount();
  if (!Scanning()) return;
  page_ = html_ ? DetectPageLanguage(buffer_.LineView(0), jscriptSetting_) : PageLanguage{};
  buffer_.MutableLine(0).scanState = 0;
  RecomputeScanStates(0, buffer_.LineCount() - 1, progress);
}

void Highlighter::RecomputeFirst(std::int32_t lines) {
  known_ = INT32_MAX;
  countSeen_ = buffer_.LineCount();
  if (!Scanning()) return;
  page_ = html_ ? DetectPageLanguage(buffer_.LineView(0), jscriptSetting_) : PageLanguage{};
  buffer_.MutableLine(0).scanState = 0;
  // For example, lines = 50 in a 20-line buffer gives last = 19, after which ScanPending is false.
  const std::int32_t last = std::clamp(lines, 0, buffer_.LineCount() - 1);
  RecomputeScanStates(0, last);
  // Set after the scan because RecomputeScanStates does not move known_ itself.
  known_ = last;
}

bool Highlighter::ScanPending() const { return Scanning() && known_ < buffer_.LineCount() - 1; }

bool Highlighter::ContinueScan(std::int32_t lines) {
  if (!ScanPending()) return false;
  // Always advances at least one line; the 64-bit sum keeps known_ + lines from overflowing.
  EnsureKnown(std::int32_t(std::min<std::int64_t>(std::int64_t(known_) + std::max(lines, 1), INT32_MAX - 1)));
  return ScanPending();
}

void Highlighter::EnsureKnown(std::int32_t line) const {
  // States are a cache of the text, so const is cast away to scan from known_ to the line asked
  // for; reaching the last line ends the pending scan by setting known_ back to INT32_MAX.
  if (line <= known_) return;
  auto* self = const_cast<Highlighter*>(this);
  const std::int32_t last = std::min(line, buffer_.LineCount() - 1);
  if (last > known_) self->RecomputeScanStates(known_, last);
  known_ = last >= buffer_.LineCount() - 1 ? INT32_MAX : last;
}

void Highlighter::RecomputeScanStates(std::int32_t first, std::int32_t last, ScanProgress* progress) {
  if (!Scanning()) return;
  first = std::max(first, 0);
  last = std::min(last, buffer_.LineCount() - 1);
  if (first > last) return;
  if (progress) progress->ShowMessage(kCheckingSyntaxMessage);
  DropCache(buffer_.MutableLine(first));
  // The end state of the last line is never stored, because no line follows it.
  for (std::int32_t i = first; i < last; ++i) {
    if (progress && i % kScanProgressEvery == 0 && i > 0) {
      // Rounded and capped at 99: i = 202 with last = 1000 shows 20.
      progress->ShowPercent(int(std::min<std::int64_t>((std::int64_t(i) * 100 + last / 2) / last, 99)));
    }
    LineRecord& next = buffer_.MutableLine(i + 1);
    next.scanState = std::int32_t(EndState(i));
    DropCache(next);
  }
  if (progress) progress->Done();
}

std::int32_t Highlighter::PropagateScanStates(std::int32_t line, std::int32_t lastChanged) {
  if (!Scanning() || line < 0) return -1;
  std::int32_t changed = -1;
  std::int32_t n = buffer_.LineCount();
  if (known_ != INT32_MAX) {
    // A pending scan: lines removed before its frontier move it back, and
    // nothing past it is carried (the scan will reach it).
    const std::int32_t delta = n - countSeen_;
    if (delta < 0 && line <= known_) known_ = std::max(line, known_ + delta);
    known_ = std::min(known_, n - 1);
    // An edit beyond the frontier is left for the pending scan to reach.
    if (line > known_) {
      countSeen_ = n;
      return -1;
    }
  }
  countSeen_ = n;
  for (std::int32_t i = line; i < n - 1; ++i) {
    if (i >= known_) break;
    ScanState end = EndState(i);
    LineRecord& next = buffer_.MutableLine(i + 1);
    // A matching state stops the carry only once the changed lines are passed; with the default
    // lastChanged of -1, the first match stops it.
    if (ScanState(next.scanState) == end) {
      if (i >= lastChanged) break;
      continue;
    }
    next.scanState = std::int32_t(end);
    DropCache(next);
    changed = i + 1;
  }
  return changed;
}

ScanState Highlighter::ScanStateAt(std::int32_t line, std::int32_t unit) const {
  if (!Scanning() || line < 0 || line >= buffer_.LineCount()) return 0;
  EnsureKnown(line);
  const LineRecord& rec = buffer_.Line(line);
  std::int32_t n = std::clamp(unit, 0, rec.VisibleLength());
  return ScanRange(rec.text, n, ScanState(rec.scanState), true);
}

bool Highlighter::InCommentOrString(std::int32_t line, std::int32_t unit) const {
  return Scanning() && StateInCommentOrString(ScanStateAt(line, unit));
}

bool Highlighter::InEmbeddedBlock(std::int32_t line, std::int32_t unit) const {
  return Scanning() && html_ && StateInEmbeddedBlock(ScanStateAt(line, unit));
}

ScanState Highlighter::LineRuns(std::int32_t line, RunList& runs, ScanLimit* limit) const {
  runs.clear();
  if (limit) limit->leftOff = buffer_.LineLength(line);
  if (Scanning()) EnsureKnown(line);
  const LineRecord& rec = buffer_.Line(line);
  ScanState s = ScanState(rec.scanState);
  // A description file takes its fixed colouring whenever highlighting is not disabled, whatever
  // the stored state.
  if (descriptionFile_ && !disabled_) {
    DescriptionLineRuns(buffer_.LineView(line), descriptionColours_, runs);
    return s;
  }
  if (!Scanning()) {
    EmitRun(runs, kDefaultTextColour, 0);
    return s;
  }
  if (html_) return ScanHtmlLine(HtmlScanContext(false), rec.text, rec.VisibleLength(), 0, s, runs, limit);
  return ScanLine(OrdinaryContext(false), rec.text, rec.VisibleLength(), 0, 0, s, runs, limit);
}

std::int32_t Highlighter::UpdateDisplayCaches(std::int32_t first, std::int32_t last,
                                              const std::function<std::int32_t(std::int32_t)>& reach) {
  if (!Scanning() && !(descriptionFile_ && !disabled_)) return -1;
  first = std::max(first, 0);
  last = std::min(last, buffer_.LineCount() - 1);
  if (Scanning()) EnsureKnown(last);
  std::int32_t firstChanged = -1, lastStored = -1;
  for (std::int32_t i = first; i <= last; ++i) {
    LineRecord& rec = buffer_.MutableLine(i);
    const std::int32_t n = rec.VisibleLength();
    // Only lines longer than kPartialRunsFrom, and only when reach is given, can need less than
    // the whole line.
    const std::int32_t need = reach && n > kPartialRunsFrom ? std::clamp(reach(i), 0, n) : n;
    const std::int32_t cached = CachedRunsEnd(rec);
    // A negative cached end means there is no cache; a cache reaching the needed unit is kept.
    if (cached >= 0 && cached >= need) continue;
    ScanState end;
    if (need < n) {
      ScanLimit limit;
      // For example, n = 1,000,000, cached = 65,536 and need = 70,000 give stopAt = 131,072, twice
      // the earlier cache.
      const std::int64_t stopAt = std::max<std::int64_t>({need, kPartialRunsFrom, std::int64_t(cached) * 2});
      limit.stopAt = std::int32_t(std::min<std::int64_t>(n, stopAt));
      end = LineRuns(i, scratch_, &limit);
      // A scan cut short yields no usable end state, so the next line's start is left to the state
      // scan.
      if (limit.leftOff < n) {
        StoreRuns(rec, scratch_, limit.leftOff);
        continue;
      }
    } else {
      end = LineRuns(i, scratch_);
    }
    StoreRuns(rec, scratch_);
    if (!Scanning() || i + 1 >= buffer_.LineCount()) continue;
    LineRecord& next = buffer_.MutableLine(i + 1);
    if (ScanState(next.scanState) != end) {
      next.scanState = std::int32_t(end);
      DropCache(next);
      if (firstChanged < 0) firstChanged = i + 1;
      lastStored = i + 1;
    }
  }
  if (firstChanged < 0) return -1;
  // The changed start states are carried on past the last one stored; the result is the later of
  // that carry's last change and lastStored.
  return std::max(PropagateScanStates(lastStored), lastStored);
}

}  // namespace kastrell
