/*
 * Ties one open document to its highlighter, its layout and the panes that show it, and holds the
 * one paint style the whole program shares. Applying a type, replacing the text and toggling wrap
 * follow the same order. Highlighting is reconfigured or rescanned first, then the layout rebuilds
 * its rows for the active pane's width. After that each pane's margins, scroll bars or caret are
 * updated, and the session ends with a full repaint. Panes are registered both here and as layout
 * clients, so row rebuilds reach them.
 */
#include "view/DocumentSession.h"

#include <algorithm>

#include "app/GlobalOptions.h"
#include "lang/DocumentHighlight.h"
#include "lang/FileTypes.h"
#include "view/CMyEditView.h"
#include "view/FontMetrics.h"

namespace kastrell {

namespace {

// Lines scanned for highlighting before a document is first shown, and in
// each idle slice after that (some milliseconds of work).
constexpr std::int32_t kFirstScanLines = 4000;
constexpr std::int32_t kScanSliceLines = 20000;

}  // namespace

// The derived objects depend on the colours and on the app font's line height, spacing, descent
// and underline position, so they are derived again after either changes.
void ViewStyle::Derive() {
  const FontMetrics& m = AppEditorFont().Metrics();
  derived = DerivePaintObjects(colours, m.lineHeight, m.extraSpacing, m.descent, m.underlinePosition);
}

ViewStyle& AppViewStyle() {
  // Built once on first use with the default colours and their derived values; later changes edit
  // this one object in place.
  static ViewStyle style = [] {
    ViewStyle s;
    s.colours = DefaultColourSlots(nullptr);
    s.Derive();
    return s;
  }();
  return style;
}

// doc_ is declared before layout_, so it is constructed before the layout takes a reference to it.
DocumentSession::DocumentSession() : layout_(doc_, AppEditorFont()) {}

DocumentSession::~DocumentSession() {
  // A document closed without its close path (the program ending) still
  // gives back its syntax and auto-completion references.
  ReleaseFileType(doc_);
}

void DocumentSession::AddView(CMyEditView* v) {
  if (std::find(views_.begin(), views_.end(), v) == views_.end()) views_.push_back(v);
  layout_.AddClient(v);
  // The first pane added becomes the active one.
  if (!active_) active_ = v;
}

void DocumentSession::RemoveView(CMyEditView* v) {
  std::erase(views_, v);
  layout_.RemoveClient(v);
  // Removing the active pane hands activity to the first remaining pane, or to none.
  if (active_ == v) active_ = views_.empty() ? nullptr : views_.front();
}

CMyEditView* DocumentSession::ActiveView() const { return active_ ? active_ : views_.empty() ? nullptr : views_.front(); }

void DocumentSession::TypeApplied(const FileTypeTable* table, const GlobalOptions& options, bool jscriptSetting) {
  // Without a type table the highlighter gets empty syntaxes; only the first 4000 lines are
  // scanned now and the rest in idle slices.
  if (table) ConfigureHighlighter(highlighter_, *table, doc_.FileType(), doc_.descriptionFile, jscriptSetting);
  else highlighter_.Configure(HighlightSyntaxes{});
  highlighter_.RecomputeFirst(kFirstScanLines);
  layout_.ApplyTypeValues(doc_.typeValues, options.lineNumber, options.folding);
  CMyEditView* active = ActiveView();
  // Forced with the unchanged wrap state so rows are rebuilt under the new values; with no pane
  // the width is 0 and the layout falls back to a default width.
  layout_.SetWordWrap(layout_.WordWrap(), true, active ? active->TextWidth() : 0);
  for (CMyEditView* v : views_) v->RecalcMargins(false);
  InvalidateViews();
}

void DocumentSession::TypeValuesChanged(const GlobalOptions& options) {
  layout_.ApplyTypeValues(doc_.typeValues, options.lineNumber, options.folding);
  CMyEditView* active = ActiveView();
  layout_.SetWordWrap(layout_.WordWrap(), true, active ? active->TextWidth() : 0);
  for (CMyEditView* v : views_) v->RecalcMargins(false);
  InvalidateViews();
}

void DocumentSession::TextReplaced() {
  highlighter_.RecomputeFirst(kFirstScanLines);
  layout_.RebuildRows();
  // Setting each caret to its own position places it again on the rebuilt rows.
  for (CMyEditView* v : views_) v->SetCaretPos(v->CaretPos());
  InvalidateViews();
}

void DocumentSession::SetWordWrap(bool on, bool force) {
  if (on) {
    // A column selection cannot live under word wrap.
    if (doc_.Sel().mode == SelectionMode::Column) doc_.Sel().Clear();
    // Every pane scrolls back to its first column when wrap turns on.
    for (CMyEditView* v : views_) v->ScrollToColumn(0);
  }
  CMyEditView* active = ActiveView();
  layout_.SetWordWrap(on, force, active ? active->TextWidth() : 0);
  for (CMyEditView* v : views_) {
    v->UpdateScrollBars();
    v->SetCaretPos(v->CaretPos());
  }
  InvalidateViews();
}

bool DocumentSession::ContinueBackgroundWork() { return highlighter_.ContinueScan(kScanSliceLines); }

void DocumentSession::InvalidateViews() {
  for (CMyEditView* v : views_) v->Host().InvalidateAll();
}

}  // namespace kastrell
