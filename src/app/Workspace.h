// The workspace: the documents that were open at the last exit, kept in
// workspace_u.ini and opened again at start when "Save Workspace" is on.
//
// Saving takes the document windows in window-list order (OpenWindow) and
// keeps the text documents that have a path. Restoring goes through a
// WorkspaceTarget, the front end's way of opening a document by name into a
// new window, so that the rules here (clamping, markers, read-only state,
// which window ends up active) hold for any front end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "text/DocumentHooks.h"
#include "text/FileLoader.h"

namespace kastrell {

struct IniBuffer;
class CMyEditDoc;

struct WorkspaceEntry {
  RememberedState document;  // path, caret (line, index), marked lines (1-based), "Converter"
  bool readOnly = false;     // read-only by the user's choice (not merely an unwritable file)
  std::string placement;     // the document window's saved geometry; empty: the default one
  friend bool operator==(const WorkspaceEntry&, const WorkspaceEntry&) = default;
};

struct Workspace {
  std::vector<WorkspaceEntry> entries;
  std::int32_t active = -1;  // index into entries of the window that was active; -1: none of them
  friend bool operator==(const Workspace&, const Workspace&) = default;
};

// One document window of the main window, as the close sequence sees it.
struct OpenWindow {
  CMyEditDoc* doc = nullptr;  // null: not a text document (a browser window)
  TextPos caret;              // the caret of the document's first view
  std::string placement;      // the window's saved geometry
  bool active = false;
};

// The entries of the text documents that have a storable path, in order.
Workspace MakeWorkspace(const std::vector<OpenWindow>& windows);

// At most this many entries are read: more document windows than anyone can
// work with, and a bound on what a damaged "Count" can make the start-up do.
inline constexpr std::int32_t kMaxWorkspaceEntries = 65536;

// Section "Workspace" ("Count", "Active") and "Workspace\0", ... Reading
// stops at the first missing entry (or at kMaxWorkspaceEntries) and skips
// entries without a file; Active is clamped to the entries read.
Workspace ReadWorkspace(const IniBuffer* ini);
// Writes the entries without gaps, then removes the sections of longer
// workspaces written before.
bool WriteWorkspace(IniBuffer* ini, const Workspace& workspace);

// How the front end opens the documents of a workspace.
class WorkspaceTarget {
 public:
  virtual ~WorkspaceTarget() = default;
  // Opens the file by name into a new document window (or finds the window
  // that already shows it), with env.reopeningWorkspace set so that the
  // restore list is not consulted, encoding as the load's override and
  // batch as its batch (null: none). placement, when not empty, is the new
  // window's saved geometry. Null when nothing was opened.
  virtual CMyEditDoc* OpenForWorkspace(const std::string& path, const std::string& placement, CodePage encoding,
                                       LoadBatch* batch) = 0;
  // Puts the caret of the document's view at pos (already clamped).
  virtual void PlaceCaret(CMyEditDoc& doc, TextPos pos) = 0;
  // Puts the document in read-only mode (CMyEditDoc::SetReadOnly).
  virtual void MakeReadOnly(CMyEditDoc& doc) = 0;
  virtual void Activate(CMyEditDoc& doc) = 0;
};

// Opens the entries in order, each with its encoding as the override; a
// file that does not open is skipped. With more than one entry the batch
// answers (Shift held) apply to the following documents. The window of the
// active entry is activated; when it did not open, the last one opened
// before it, else the first one opened. Returns how many documents opened.
int RestoreWorkspace(const Workspace& workspace, WorkspaceTarget& target);

// The same on workspace_u.ini of AppDirectories().
Workspace ReadWorkspace();
bool WriteWorkspace(const Workspace& workspace);

}  // namespace kastrell
