/*
 * Converts between the open document windows, the stored workspace sections and a front end's way
 * of opening documents. MakeWorkspace captures the windows, WriteWorkspace stores each entry under
 * its own numbered section, and ReadWorkspace reads them back, remapping Active to the entries it
 * kept. RestoreWorkspace opens the entries through a WorkspaceTarget and chooses the window to
 * activate. The overloads without a buffer run the same code on the workspace ini file.
 */
#include "app/Workspace.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/DocumentRecords.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/CodePages.h"
#include "text/CMyEditDoc.h"
#include "text/FileLoader.h"

namespace kastrell {

namespace {
constexpr std::u16string_view kWorkspace = u"Workspace";
}  // namespace

Workspace MakeWorkspace(const std::vector<OpenWindow>& windows) {
  Workspace w;
  for (const OpenWindow& win : windows) {
    if (!win.doc || !StorablePath(win.doc->PathName())) continue;
    const CMyEditDoc& doc = *win.doc;
    WorkspaceEntry e;
    e.document = DocumentState(doc, win.caret);
    // Read-only only because the file cannot be written is not the user's choice.
    e.readOnly = doc.readOnly && !doc.ReadOnlyAttribute();
    e.placement = win.placement;
    // Taken before the push, so it indexes kept entries: windows [browser, A active] give active
    // 0.
    if (win.active) w.active = std::int32_t(w.entries.size());
    w.entries.push_back(std::move(e));
  }
  return w;
}

Workspace ReadWorkspace(const IniBuffer* ini) {
  Workspace w;
  // A negative or damaged Count becomes a number from 0 to kMaxWorkspaceEntries.
  const int count = std::clamp(IniStore::GetInt(ini, kWorkspace, u"Count", 0), 0, kMaxWorkspaceEntries);
  const int active = IniStore::GetInt(ini, kWorkspace, u"Active", -1);
  for (int i = 0; i < count; ++i) {
    const std::u16string section = NumberedSection(kWorkspace, i);
    std::optional<RememberedState> r = ReadDocumentRecord(ini, section);
    // A missing record ends the reading; an empty path only skips its entry.
    if (!r) break;
    if (r->path.empty()) continue;
    // The active index counts the entries as saved; skipped ones shift it.
    if (i == active) w.active = std::int32_t(w.entries.size());
    WorkspaceEntry e;
    e.document = std::move(*r);
    e.readOnly = IniStore::GetInt(ini, section, u"Read Only", 0) != 0;
    e.placement = IniStore::GetBlob(ini, section, u"Placement").value_or(std::string());
    w.entries.push_back(std::move(e));
  }
  // Reached when the active entry was skipped or lay past the records read. The saved index is
  // only capped: Active 5 with three entries read gives 2.
  if (active >= 0 && w.active < 0 && !w.entries.empty())
    w.active = std::min(active, std::int32_t(w.entries.size()) - 1);
  return w;
}

bool WriteWorkspace(IniBuffer* ini, const Workspace& w) {
  const int count = int(w.entries.size());
  bool ok = IniStore::SetInt(ini, kWorkspace, u"Count", count);
  // Each write is still tried after a failure; ok reports whether all succeeded.
  ok = IniStore::SetInt(ini, kWorkspace, u"Active", w.active >= 0 && w.active < count ? w.active : -1) && ok;
  for (int i = 0; i < count; ++i) {
    const WorkspaceEntry& e = w.entries[std::size_t(i)];
    const std::u16string section = NumberedSection(kWorkspace, i);
    // Rewritten whole, so no key of an earlier entry with this number stays.
    IniStore::DeleteSection(ini, section);
    ok = WriteDocumentRecord(ini, section, e.document) && ok;
    ok = IniStore::SetInt(ini, section, u"Read Only", e.readOnly ? 1 : 0) && ok;
    if (!e.placement.empty()) ok = IniStore::SetBlob(ini, section, u"Placement", e.placement) && ok;
  }
  // Removes the sections numbered count and up, left by a longer workspace.
  DeleteNumberedSectionsFrom(ini, kWorkspace, count);
  return ok;
}

int RestoreWorkspace(const Workspace& w, WorkspaceTarget& target) {
  LoadBatch batch;
  // A lone document gets no batch, so no answer is carried over.
  LoadBatch* const several = w.entries.size() > 1 ? &batch : nullptr;
  // Indexed like entries, with null for files that did not open.
  std::vector<CMyEditDoc*> opened(w.entries.size(), nullptr);
  int count = 0;
  for (std::size_t i = 0; i < w.entries.size(); ++i) {
    const WorkspaceEntry& e = w.entries[i];
    CMyEditDoc* doc = target.OpenForWorkspace(e.document.path, e.placement, CodePage(e.document.encoding), several);
    if (!doc) continue;
    opened[i] = doc;
    ++count;
    // The file may have shrunk since it was saved, so the caret is clamped to the loaded text.
    target.PlaceCaret(*doc, doc->Buffer().ClampPos(e.document.caret));
    if (e.readOnly && !doc->readOnly) target.MakeReadOnly(*doc);
    MarkLines(doc->Buffer(), e.document.markedLines);
  }
  if (count == 0 || w.active < 0) return count;
  CMyEditDoc* active = nullptr;
  // Keeps the last document opened at or before the active entry.
  const std::size_t last = std::min(std::size_t(w.active), w.entries.size() - 1);
  for (std::size_t i = 0; i <= last; ++i)
    if (opened[i]) active = opened[i];
  // count > 0 guarantees a non-null entry, so find_if never returns end.
  if (!active) active = *std::find_if(opened.begin(), opened.end(), [](CMyEditDoc* d) { return d != nullptr; });
  target.Activate(*active);
  return count;
}

Workspace ReadWorkspace() {
  return IniStore::ReadFile(IniPath(kWorkspaceIni), [](const IniBuffer* ini) { return ReadWorkspace(ini); });
}

bool WriteWorkspace(const Workspace& w) {
  return IniStore::Edit(IniPath(kWorkspaceIni), [&](IniBuffer* ini) { return WriteWorkspace(ini, w); });
}

}  // namespace kastrell
