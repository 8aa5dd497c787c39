#include "text/FileErrors.h"
#include "text/DocumentSave.h"

#include "platform/Busy.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

SaveHooks g_noHooks;
SaveHooks& Hooks(const SaveEnvironment& env) { return env.hooks ? *env.hooks : g_noHooks; }

FileInfo StatOf(const std::string& path) {
  FileInfo info;
  if (CurrentPlatform().files->Stat(path, info)) info = {};
  return info;
}

bool Exists(const std::string& path) { return StatOf(path).kind != FileKind::Missing; }

// Whether the file a save of path would write (its links resolved as the
// save resolves them) is no longer the one loaded or last saved: another
// modification time, size, inode, device or status change time.
bool ChangedSinceStamp(const CMyEditDoc& doc, const std::string& path) {
  if (!doc.HasFileStamp()) return false;
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo now;
  if (fs.Stat(fs.ResolveLinks(path), now) || now.kind == FileKind::Missing) return false;
  return !doc.StampMatches(now, true);
}

// The C library's wide space test in a Unicode locale, fixed here so that the
// result does not depend on the process locale: the ASCII blanks and the
// Unicode spaces, but not the no-break ones (U+00A0, U+2007, U+202F).
bool IsWideSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
         (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

}  // namespace

void RemoveTemporaryCopy(CMyEditDoc& doc, const SaveEnvironment& env) {
  if (doc.tempCopyPath.empty()) return;
  FileSystem& fs = *CurrentPlatform().files;
  // A copy opened from an interrupted write in place goes with its marker.
  UnfinishedSave marked;
  if (!ReadUnfinishedSave(fs, doc.tempCopyPath + std::string(kUnfinishedMarkerSuffix), marked))
    DiscardUnfinishedSave(fs, marked);
  fs.Remove(doc.tempCopyPath);
  if (env.write.copies) env.write.copies->CopyResolved(doc.tempCopyPath);
  doc.tempCopyPath.clear();
}


bool TrimTrailingBlanks(CMyEditDoc& doc) {
  TextBuffer& buf = doc.Buffer();
  EditOps& edits = doc.Edits();
  bool changed = false;
  StepGroup group(edits);
  for (std::int32_t line = 0; line < buf.LineCount(); ++line) {
    std::u16string_view text = buf.LineView(line);
    std::size_t end = text.size();
    while (end > 0 && IsWideSpace(text[end - 1])) --end;
    if (end == text.size()) continue;
    changed |= edits.DeleteRange({line, std::int32_t(end)}, {line, std::int32_t(text.size())}, kUndoUser);
  }
  return changed;
}

bool SaveDocument(CMyEditDoc& doc, const std::string& path, const SaveEnvironment& env) {
  InteractionOrUser asked(env.write.interaction, env.write.status);
  Interaction& ui = *asked;
  // Memory that runs out on the way is reported and fails the call.
  return ReportingShortage(ui, [&]() -> bool {
    ScopedModalOperation busy;
    Platform& platform = CurrentPlatform();
    FileSystem& fs = *platform.files;
    SaveHooks& hooks = Hooks(env);
    const SaveSettings& settings = env.settings;
    Interaction* const asking = env.interactive ? &ui : nullptr;

    hooks.BeforeSaveTools(doc);
    if (env.trimTrailingSpaces && TrimTrailingBlanks(doc)) hooks.RefreshViews(doc);

    if (!doc.remote) {
      // Someone else changed or replaced the file since it was loaded or
      // saved: ask before anything is backed up or written.
      if (path == doc.PathName() && ChangedSinceStamp(doc, path)) {
        if (!env.interactive) return false;
        std::string q = FormatString(LoadString(ids::kChangedOnDiskSaveQuestion), {path});
        if (ui.Message(ids::kChangedOnDiskSaveQuestion, q, Buttons::YesNo, Icon::Warning).answer != Answer::Yes)
          return false;
      }
      hooks.ReleaseLock(doc);
      if (settings.backup) MakeBackup(settings, path, path::FileName(path), settings.backupExtension, path, false,
                                      asking);
      bool written = WriteDocumentFile(doc, path, WriteMode::Interactive, env.write);
      hooks.TakeLock(doc);
      if (!written) return false;
    } else {
      // Every save writes a fresh copy that only this process can have made
      // (nobody can plant a file or link under its name); the copy kept from
      // the last load or save, if any, is what the backup is made of.
      std::string cache;
      if (!CreateRemoteCopy(ui, cache)) return false;
      const std::string previous = doc.remoteCachePath;
      if (settings.backupRemote && !previous.empty())
        MakeBackup(settings, previous, NamePart(path), ".bak", path, true, asking);
      const bool written = WriteDocumentFile(doc, cache, WriteMode::Interactive, env.write);
      const bool ok = written && hooks.Upload(doc, cache);
      if (ok) {
        if (!previous.empty() && previous != cache) fs.Remove(previous);
        doc.remoteCachePath.clear();
        if (settings.backupRemote) doc.remoteCachePath = cache;
        else fs.Remove(cache);
      } else if (!written) {
        fs.Remove(cache);
      }
      // A failed upload leaves the written copy where the upload named it.
      if (settings.disconnect) hooks.Disconnect(doc);
      if (!ok) return false;
    }

    doc.Edits().MarkSaved();
    doc.readOnly = false;
    doc.readOnlyBecauseUnwritable = false;
    // Whatever path the save took (a new inode after a rename), the next
    // checks compare against the file as it is now.
    const FileInfo written = StatOf(path);
    if (!doc.remote && settings.checkModify && written.kind != FileKind::Missing) doc.SetFileStamp(written);
    else doc.ForgetFileStamp();
    if (env.fileTypeChosenAutomatically) hooks.ChooseFileTypeAgain(doc);
    doc.encodingBeforeChange = doc.encoding;
    RemoveTemporaryCopy(doc, env);
    hooks.AfterSaveTools(doc);
    return true;
  });
}

bool DoSave(CMyEditDoc& doc, const std::string& path, bool replace, const SaveEnvironment& env) {
  Platform& platform = CurrentPlatform();
  std::string name = path;
  const std::int32_t encodingBefore = doc.encoding;
  const LineStyle lineStyleBefore = doc.lineStyle;
  bool usedDialog = false;
  if (name.empty() || doc.readOnly) {
    if (!env.interactive || !env.dialog) return false;
    SaveAsProposal proposal;
    if (doc.remote) {
      proposal.fileName = NamePart(doc.PathName());
    } else if (doc.PathName().empty()) {
      proposal.fileName = TitleWithoutMarker(doc.Title());
    } else {
      proposal.fileName = path::FileName(doc.PathName());
      proposal.initialDirectory = path::DirName(doc.PathName());
    }
    proposal.encoding = doc.encoding;
    proposal.fileType = doc.FileType();
    proposal.untitled = doc.PathName().empty();
    proposal.lineStyle = doc.lineStyle;
    std::optional<SaveAsChoice> choice = env.dialog->AskSaveAs(proposal);
    if (!choice) return false;
    if (doc.readOnly && path::Same(choice->path, doc.PathName())) {
      InteractionOrUser(env.write.interaction, env.write.status)->Message(ids::kReadOnlyDocument);
      return false;
    }
    name = choice->path;
    doc.encoding = choice->encoding;
    if (choice->lineStyle) doc.lineStyle = *choice->lineStyle;
    usedDialog = true;
  }
  const bool existed = Exists(name);
  const bool wasRemote = doc.remote;
  // A remote document saved under a local name becomes a local document.
  if (usedDialog && wasRemote) doc.remote = false;
  if (SaveDocument(doc, name, env)) {
    if (replace || usedDialog) {
      doc.SetPathName(name);
      doc.SetTitle(name);
      Hooks(env).AddToRecentFiles(name);
    }
    return true;
  }
  doc.remote = wasRemote;
  // Only a file this save created may go; an existing file is never removed.
  if (usedDialog && !doc.saveCancelled && !existed && Exists(name)) platform.files->Remove(name);
  doc.encoding = encodingBefore;
  doc.lineStyle = lineStyleBefore;
  return false;
}

bool DoFileSave(CMyEditDoc& doc, const SaveEnvironment& env) {
  if (doc.remote) return DoSave(doc, doc.PathName(), true, env);
  FileInfo info = StatOf(doc.PathName());
  const bool missing = doc.PathName().empty() || info.kind != FileKind::Regular;
  const bool readOnlyAttribute = !missing && (info.mode & 0222) == 0;
  if (missing || readOnlyAttribute) return DoSave(doc, std::string(), true, env);
  return DoSave(doc, doc.PathName(), true, env);
}

void SaveAll(DocumentSet& docs, bool includeUntitled, const SaveEnvironment& env) {
  CMyEditDoc* active = docs.Active();
  for (CMyEditDoc* doc : docs.Documents()) {
    if (!doc->IsModified()) continue;
    const bool untitled = doc->PathName().empty();
    if (includeUntitled && untitled) docs.Activate(doc);
    if (doc->readOnly && !includeUntitled) continue;
    if (doc->remote ? !includeUntitled : (untitled && !includeUntitled)) continue;
    if (!includeUntitled) {
      // A quiet save never opens a dialog: a missing file or one with the
      // read-only attribute would need Save As.
      FileInfo info = StatOf(doc->PathName());
      if (info.kind != FileKind::Regular || (info.mode & 0222) == 0) continue;
    }
    DoFileSave(*doc, env);
  }
  if (active) docs.Activate(active);
}

void AutoSaveTick(DocumentSet& docs, const SaveEnvironment& env) {
  if (ModalOperationInProgress()) return;
  SaveEnvironment quiet = env;
  quiet.interactive = false;
  if (env.settings.saveTempFile) {
    for (CMyEditDoc* doc : docs.Documents()) {
      if (doc->remote || !doc->IsModified()) continue;
      if (doc->PathName().empty()) PrepareBackupDirectory(env.settings);
      std::string name = TempFileName(*doc, env.settings);
      if (name.empty()) continue;
      ScopedModalOperation busy;
      std::string placed;
      if (WriteRecoverableCopy(*doc, name, CopyKind::Automatic, 0, env.write, placed)) doc->tempCopyPath = placed;
    }
    return;
  }
  SaveAll(docs, false, quiet);
}

}  // namespace kastrell
