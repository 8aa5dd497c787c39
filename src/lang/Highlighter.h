// The highlighting of one document: which scanner and syntaxes it runs with,
// the per-line start states kept in the buffer's line records, the colour
// runs of painted lines in their display caches, and the questions the
// editing code asks about a position (in a comment or string, in an embedded
// block).
//
// Costs: a full recompute runs the state-only scanner over every line, so a
// loaded document of any size is highlighted without producing a single run;
// runs are made only for lines that are painted (or copied as HTML) and cached
// until the line or its start state changes; of a line of more than
// kPartialRunsFrom units only the part a frame reaches is coloured, so a
// frame near the start of a line of millions of units scans a few pages of
// it (the rest follows as frames reach it). After an edit the states are
// carried on from the first changed line past the last changed one, and stop
// at the first line whose stored start state is already right.
#pragma once
#include <cstdint>
#include <functional>

#include "lang/ColourRuns.h"
#include "lang/HtmlScanner.h"
#include "lang/PageLanguage.h"
#include "lang/ScanState.h"
#include "lang/ScanSyntax.h"
#include "lang/Scanner.h"

namespace kastrell {

struct SyntaxDef;
class TextBuffer;

// The syntaxes a document is highlighted with, as its file type acquired
// them; null for those it has none of.
struct HighlightSyntaxes {
  const SyntaxDef* own = nullptr;
  const SyntaxDef* html = nullptr;  // the HTML type's
  const SyntaxDef* js = nullptr;    // the JavaScript type's
  const SyntaxDef* vbs = nullptr;   // the VBScript type's
  const SyntaxDef* css = nullptr;   // the CSS type's
  bool ownIsCss = false;            // the document is of the CSS type
};

// The status bar during a long recompute.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // Shows the numbered message (the string table's "正在检查语法...").
  virtual void ShowMessage(std::uint32_t stringId) = 0;
  virtual void ShowPercent(int percent) = 0;
  virtual void Done() {}
};

inline constexpr std::uint32_t kCheckingSyntaxMessage = 20127;
// Lines longer than this are coloured only as far as painting reaches.
inline constexpr std::int32_t kPartialRunsFrom = 65536;
inline constexpr std::int32_t kScanProgressEvery = 202;

class Highlighter {
 public:
  explicit Highlighter(TextBuffer& buffer) : buffer_(buffer) {}
  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  // ---- Setup (each is followed by Recompute when the document is shown)
  // Prepares the scanners from the syntaxes; call again when the syntax data
  // or the colours change.
  void Configure(const HighlightSyntaxes& syntaxes);
  // [Settings] "Disable Syntax".
  void SetDisabled(bool disabled) { disabled_ = disabled; }
  // The document is one of the editor's own description files.
  void SetDescriptionFile(bool on) { descriptionFile_ = on; }
  // [Files] "JScript": server script is JavaScript when no directive says.
  void SetJScriptSetting(bool on) { jscriptSetting_ = on; }

  // Whether lines are scanned at all: not disabled, no description file, and
  // the document's syntax is loaded.
  bool Scanning() const { return !disabled_ && !descriptionFile_ && own_.Loaded(); }
  bool UsesHtmlScanner() const { return html_; }
  const PageLanguage& Page() const { return page_; }

  // ---- States
  // Reads the page language (HTML scanner) and recomputes every line's start
  // state with the state-only scanner.
  void Recompute(ScanProgress* progress = nullptr);
  // The same for the first `lines` lines only; the states of the rest are
  // computed by ContinueScan in idle time, or at once when a line beyond
  // them is asked about (painted, queried, edited), so a large file shows
  // its first screen without waiting for the whole scan.
  void RecomputeFirst(std::int32_t lines);
  // Scans up to `lines` more lines of a pending scan; true while some remain.
  bool ContinueScan(std::int32_t lines);
  bool ScanPending() const;
  // Makes the stored start states of lines up to `line` right (a pending scan
  // is carried that far); whoever scans lines from their stored state calls
  // it first. Const because the states are a cache of the text.
  void EnsureKnown(std::int32_t line) const;
  // For each line first … last - 1: scans it from its stored start state and
  // stores the result as the next line's, dropping the display caches.
  void RecomputeScanStates(std::int32_t first, std::int32_t last, ScanProgress* progress = nullptr);
  // After an edit that changed lines line … lastChanged: carries the states
  // on from line, at least to lastChanged, then until the first unchanged
  // one. Returns the last line whose start state changed, or -1.
  std::int32_t PropagateScanStates(std::int32_t line, std::int32_t lastChanged = -1);
  // The state in force before unit `unit` of the line (clamped to its end).
  ScanState ScanStateAt(std::int32_t line, std::int32_t unit) const;
  // Bracket matching and auto-completion: whether the unit lies in a comment
  // or a string, or in an embedded block (never in a document that is not
  // highlighted as HTML). Without a loaded syntax everything is code.
  bool InCommentOrString(std::int32_t line, std::int32_t unit) const;
  bool InEmbeddedBlock(std::int32_t line, std::int32_t unit) const;
  // The end state of the whole line from its stored start state.
  ScanState EndState(std::int32_t line) const;

  // ---- Runs
  // The runs of a line from its stored start state, as the painter draws
  // them: scanned, the fixed colouring of a description file, or one run in
  // the default colour when nothing is scanned. Returns the end state. A
  // limit lets the scan leave off early (see ScanLimit).
  ScanState LineRuns(std::int32_t line, RunList& runs, ScanLimit* limit = nullptr) const;
  // Painting: makes the display cache of lines first … last current (those
  // whose key is -1, or whose partial cache falls short), storing changed end states in the following lines, and
  // carries those changes on. Returns the last line whose start state
  // changed (its rows must be repainted), or -1. With reach, a line longer
  // than kPartialRunsFrom units needs its runs only before unit reach(line):
  // it gets a partial cache (scanned at least twice as far as the one
  // before, so that frames moving along the line rescan little), whose end
  // state is left to the state scan.
  std::int32_t UpdateDisplayCaches(std::int32_t first, std::int32_t last,
                                   const std::function<std::int32_t(std::int32_t)>& reach = {});

  ScanContext OrdinaryContext(bool toPosition) const { return ScanContext{&own_, htmlColours()[4], toPosition}; }
  HtmlContext HtmlScanContext(bool toPosition) const;

 private:
  const std::array<std::uint32_t, kScanSlotCount>& htmlColours() const {
    return own_.htmlEmbedded && htmlSyntax_.Loaded() ? htmlSyntax_.colours : own_.colours;
  }
  ScanState ScanRange(const char16_t* text, std::int32_t n, ScanState s, bool toPosition) const;

  TextBuffer& buffer_;
  // Lines 0 … known_ have their right start state; a pending scan goes on
  // from known_. Edits before it keep it (propagation makes their lines
  // right); removed lines move it back by their number.
  mutable std::int32_t known_ = INT32_MAX;
  std::int32_t countSeen_ = 0;
  ScanSyntax own_, htmlSyntax_, js_, vbs_, css_;
  std::array<std::uint32_t, kScanSlotCount> descriptionColours_{};
  bool html_ = false;
  bool disabled_ = false;
  bool descriptionFile_ = false;
  bool jscriptSetting_ = false;
  PageLanguage page_;
  mutable RunList scratch_;
};

}  // namespace kastrell
