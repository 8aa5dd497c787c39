// One open document with everything that shows it: the document itself, its
// highlighting (first in its change fan-out), its layout (rows, wrap, tabs)
// and the panes that view it. The workbench makes one per open file; the
// panes of its child window register here.
#pragma once
#include <cstdint>
#include <vector>

#include "lang/Highlighter.h"
#include "lang/HighlightWatcher.h"
#include "text/CMyEditDoc.h"
#include "view/ColourSlots.h"
#include "view/DocumentLayout.h"

namespace kastrell {

class CMyEditView;
struct FileTypeTable;
struct GlobalOptions;

// The colours every pane paints with, and what is derived from them and the
// font; one for the program.
struct ViewStyle {
  ColourSlots colours;
  DerivedPaintObjects derived;
  // Rebuilds the derived values after a colour or font change.
  void Derive();
};
ViewStyle& AppViewStyle();

class DocumentSession {
 public:
  DocumentSession();
  ~DocumentSession();
  DocumentSession(const DocumentSession&) = delete;
  DocumentSession& operator=(const DocumentSession&) = delete;

  CMyEditDoc& Doc() { return doc_; }
  const CMyEditDoc& Doc() const { return doc_; }
  Highlighter& Highlight() { return highlighter_; }
  const Highlighter& Highlight() const { return highlighter_; }
  DocumentLayout& Layout() { return layout_; }
  const DocumentLayout& Layout() const { return layout_; }
  // The last line whose start state the last edit changed (-1: none).
  std::int32_t LastStateChanged() const { return watcher_.LastStateChanged(); }

  const std::vector<CMyEditView*>& Views() const { return views_; }
  void AddView(CMyEditView* v);
  void RemoveView(CMyEditView* v);
  // The pane that was active last (the first one when none was).
  CMyEditView* ActiveView() const;
  void SetActiveView(CMyEditView* v) { active_ = v; }

  // After the document's file type was applied (open, Save As, a type
  // change, a reload): highlighting and layout take its values and the rows
  // are rebuilt. table may be null (no types: plain text).
  void TypeApplied(const FileTypeTable* table, const GlobalOptions& options, bool jscriptSetting);
  // The type's layout values changed and its syntax data did not: the rows
  // and margins are laid out again, nothing is rescanned.
  void TypeValuesChanged(const GlobalOptions& options);
  // The whole text was replaced (a reload): states, rows and panes afresh.
  void TextReplaced();
  // Word wrap on or off for the document and all its panes (command 12794).
  void SetWordWrap(bool on, bool force = true);
  // Every pane repaints everything.
  void InvalidateViews();
  // Idle-time work of the document (the highlighting scan of a large file
  // beyond its first screens), a slice at a time; true while some remains.
  bool ContinueBackgroundWork();

 private:
  CMyEditDoc doc_;
  Highlighter highlighter_{doc_.Buffer()};
  HighlightWatcher watcher_{highlighter_, doc_.Watchers()};
  DocumentLayout layout_;
  std::vector<CMyEditView*> views_;
  CMyEditView* active_ = nullptr;
};

}  // namespace kastrell
