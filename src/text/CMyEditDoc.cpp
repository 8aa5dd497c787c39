/*
 * Carries a document through its file lifecycle: naming, open, detection of outside changes,
 * reload, save, close, the read-only state and lock, encoding, line style and file type. Every
 * step reaches the rest of the program through DocumentEnvironment: its hooks, with a do-nothing
 * set when none are given, the load and save settings, and the file types. StoreFileTime records a
 * stamp of times, size, inode and device after an open, reload or save, and CheckFileChanged
 * compares the file against it and against declined_, the version the user chose not to reload.
 * LockFile keeps the file open in lock_ and is called again after every save.
 */
#include "text/CMyEditDoc.h"

#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/SystemInfo.h"
#include "text/DocumentEnvironment.h"
#include "text/FileErrors.h"
#include "text/FileLoader.h"
#include "text/FileWriter.h"

namespace kastrell {

namespace {

// Used whenever env.hooks is null, so callers can call hooks without checking.
DocumentHooks g_noHooks;

DocumentHooks& HooksOf(const DocumentEnvironment& env) { return env.hooks ? *env.hooks : g_noHooks; }

bool IsRemote(const CMyEditDoc& doc, const std::string& path, const DocumentEnvironment& env) {
  // A path counts as remote by the document's own flag or by the environment's remote resolver,
  // when it has one.
  return doc.remote || (env.load.remote && env.load.remote->IsRemotePath(path));
}

// "ftp(n):path" or "login@server:path": kept as given.
bool LooksRemote(std::string_view p) {
  if (p.starts_with("ftp(") && p.find("):") != std::string_view::npos) return true;
  // A login form needs a "@" that is not first and comes before the first ":", with no "/" before
  // that colon: "me@host:/x" qualifies, "/a@b:c" does not.
  std::size_t at = p.find('@'), colon = p.find(':'), slash = p.find('/');
  return at != std::string_view::npos && colon != std::string_view::npos && at < colon && at > 0 &&
         (slash == std::string_view::npos || slash > colon);
}

// Save hooks that route the save flow's calls back to the document's own
// lifecycle: tools, the lock and the recent list.
class LifecycleSaveHooks final : public SaveHooks {
 public:
  LifecycleSaveHooks(DocumentEnvironment& env, SaveHooks* outer) : env_(env), outer_(outer) {}
  void BeforeSaveTools(CMyEditDoc& d) override { HooksOf(env_).RunTools(d, DocumentEvent::BeforeSave); }
  void AfterSaveTools(CMyEditDoc& d) override { HooksOf(env_).RunTools(d, DocumentEvent::AfterSave); }
  // The lock is dropped before the save writes to the file.
  void ReleaseLock(CMyEditDoc& d) override { d.UnlockFile(); }
  // The lock is taken again on the name the document has after the save.
  void TakeLock(CMyEditDoc&) override {}
  // A new match follows a successful save under a new name (see DoSave).
  void ChooseFileTypeAgain(CMyEditDoc&) override {}
  void RefreshViews(CMyEditDoc& d) override {
    if (outer_) outer_->RefreshViews(d);
  }
  void AddToRecentFiles(const std::string& p) override { HooksOf(env_).AddToRecentFiles(p); }
  // Without outer hooks an upload fails.
  bool Upload(CMyEditDoc& d, const std::string& cache) override { return outer_ && outer_->Upload(d, cache); }
  void Disconnect(CMyEditDoc& d) override {
    if (outer_) outer_->Disconnect(d);
  }

 private:
  DocumentEnvironment& env_;
  SaveHooks* outer_;
};

}  // namespace

CMyEditDoc::~CMyEditDoc() = default;

// ---- Names

void CMyEditDoc::SetPathName(std::string p, bool addToRecent, DocumentHooks* hooks) {
  // An empty name leaves name and title as they were.
  if (p.empty()) return;
  if (!remote && !LooksRemote(p)) {
    // Local names are made absolute against the current directory, "/" when the platform has no
    // system service.
    p = path::Absolute(p, CurrentPlatform().system ? CurrentPlatform().system->CurrentDirectory() : "/");
  }
  path_ = p;
  // A modified document's title gets the " *" marker.
  title_ = IsModified() ? p + " *" : p;
  if (addToRecent && hooks) hooks->AddToRecentFiles(p);
  if (hooks) hooks->UpdateTab(*this);
}

std::string CMyEditDoc::TabText() const { return path_.empty() ? title_ : path::FileName(path_); }

std::string CMyEditDoc::DisplayName() const {
  if (!path_.empty()) return path_;
  if (!title_.empty()) return TitleWithoutMarker(title_);
  return std::string(LoadString(ids::kUntitled));
}

std::vector<std::int32_t> CMyEditDoc::MarkedLines() const {
  std::vector<std::int32_t> out;
  // Skips the scan of every line when nothing is marked.
  if (buffer_.MarkedLineCount() == 0) return out;
  for (std::int32_t i = 0; i < buffer_.LineCount(); ++i)
    if (buffer_.IsMarked(i)) out.push_back(i);
  return out;
}

// ---- New and open

bool CMyEditDoc::OnNewDocument(const std::string& title, DocumentEnvironment& env) {
  title_ = title;
  encoding = env.load.settings.encoding;
  encodingBeforeChange = encoding;
  lineStyle = env.load.settings.pcFormat;
  ApplyFileType(0, env);
  HooksOf(env).UpdateTab(*this);
  return true;
}

bool CMyEditDoc::OnOpenDocument(const std::string& p, DocumentEnvironment& env) {
  DocumentHooks& hooks = HooksOf(env);
  // Kept so a failed load can put the old name and title back.
  const std::string oldPath = path_, oldTitle = title_;
  SetPathName(p);
  hooks.RunTools(*this, DocumentEvent::BeforeOpen);
  // Unfinished saves are offered before the load, so a copy restored here is what gets loaded.
  if (!IsRemote(*this, path_, env)) OfferUnfinishedSaves(path_);

  std::optional<RememberedState> remembered;
  // A workspace being reopened brings its own state, so none is looked up then.
  if (env.settings.restore && !env.reopeningWorkspace) remembered = hooks.FindRememberedState(path_);
  CodePage forced = EncodingOverride();
  // An explicit encoding override wins; the remembered encoding is used only when the override's
  // number is 0.
  if (remembered && forced.number == 0) forced = CodePage(remembered->encoding);

  bool ok;
  {
    ScopedEncodingOverride scoped(forced);
    ok = LoadFile(*this, path_, std::string(), env.load);
  }
  if (!ok) {
    path_ = oldPath;
    title_ = oldTitle;
    return false;
  }
  MatchFileType(env);
  // Stamps the file even when outside-change checks are off, which would skip the stamp in
  // StoreFileTime.
  StoreFileTime(path_, false, env);
  if (!IsRemote(*this, path_, env)) hooks.AddToRecentFiles(path_);
  if (readOnly) buffer_.SetEditingPrevented(env.settings.preventEditing);
  hooks.UpdateTab(*this);
  LockFile(path_, env);
  if (remembered) {
    // Marks are set, never toggled, and only on lines the text has.
    for (std::int32_t line : remembered->markedLines) buffer_.SetMark(line - 1, true);
    // The remembered caret is clamped to the text just loaded.
    if (!env.suppressCaret) hooks.PostCaret(*this, buffer_.ClampPos(remembered->caret));
  }
  hooks.RunTools(*this, DocumentEvent::AfterOpen);
  return true;
}

void CMyEditDoc::OfferUnfinishedSaves(const std::string& p) {
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo now;
  // Only an existing regular file is looked at; a failing Stat ends it.
  if (fs.Stat(p, now) || now.kind != FileKind::Regular) return;
  for (const UnfinishedSave& save : FindUnfinishedSaves(fs, p)) {
    // A write into a file that is no longer at this name concerns another
    // file; the list of recoverable copies offers it at the next start.
    if (save.device != now.device || save.inode != now.inode) continue;
    const std::string q = FormatString(LoadString(ids::kUnfinishedSaveQuestion), {p, save.copy});
    // Yes restores the copy, No discards it, Cancel leaves it in place.
    const Answer a = ShowMessage(ids::kUnfinishedSaveQuestion, q, Buttons::YesNoCancel, Icon::Warning).answer;
    FileError e;
    if (a == Answer::Yes) e = RestoreUnfinishedSave(fs, save);
    else if (a == Answer::No) e = DiscardUnfinishedSave(fs, save);
    // A failure is reported for this copy and the loop goes on with the next.
    if (e) ReportFileError(p, e);
  }
}

// ---- Outside changes

void CMyEditDoc::SetFileStamp(const FileInfo& info) {
  stamp_ = FileStamp{true, info.mtimeNs, info.ctimeNs, info.size, info.inode, info.device};
  // A new stamp makes any earlier decline obsolete.
  declined_ = {};
  lastWriteTimeNs = info.mtimeNs;
}

void CMyEditDoc::ForgetFileStamp() {
  stamp_ = {};
  lastWriteTimeNs = 0;
}

bool CMyEditDoc::StampMatches(const FileInfo& info, bool withChangeTime) const {
  return SameFile(stamp_, info) && (!withChangeTime || stamp_.ctimeNs == info.ctimeNs);
}

void CMyEditDoc::ApplyReadOnlyAttribute(bool attribute, const DocumentEnvironment& env) {
  // Nothing happens when the attribute is unchanged, so repeated checks do not touch the editing
  // state or the tab.
  if (attribute == readOnlyAttribute_) return;
  readOnlyAttribute_ = attribute;
  readOnly = attribute;
  // Clearing the attribute also clears the unwritable flag.
  if (!attribute) readOnlyBecauseUnwritable = false;
  buffer_.SetEditingPrevented(attribute && env.settings.preventEditing);
  HooksOf(env).UpdateTab(*this);
}

void CMyEditDoc::StoreFileTime(const std::string& p, bool onlyWhenChecking, const DocumentEnvironment& env) {
  if (IsRemote(*this, p, env)) return;
  // The old stamp goes first, so a failed Stat or a skipped check leaves none.
  ForgetFileStamp();
  if (onlyWhenChecking && !env.settings.checkModify) return;
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo info;
  if (fs.Stat(p, info) || info.kind == FileKind::Missing) return;
  SetFileStamp(info);
  // CheckWritable's result is truthy when the file cannot be written, which becomes the read-only
  // attribute.
  ApplyReadOnlyAttribute(static_cast<bool>(fs.CheckWritable(p)), env);
}

CMyEditDoc::FileChange CMyEditDoc::CheckFileChanged(const DocumentEnvironment& env) {
  if (path_.empty() || IsRemote(*this, path_, env)) return kUnchanged;
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo info;
  if (fs.Stat(path_, info) || info.kind == FileKind::Missing) {
    // Forgetting the stamp makes a file that comes back count as changed.
    stamp_ = {};
    // Every call reports kMissing while the file is gone.
    stamp_.known = true;
    stamp_.mtimeNs = -1;
    lastWriteTimeNs = 0;
    return kMissing;
  }
  // The file exists again, so the name noted as missing is forgotten.
  lastMissingName.clear();
  ApplyReadOnlyAttribute(static_cast<bool>(fs.CheckWritable(path_)), env);
  // Without a stamp the first look becomes the stamp and counts as unchanged.
  if (!stamp_.known) {
    SetFileStamp(info);
    return kUnchanged;
  }
  // A version the user declined is not reported again: declined at mtime T2, later checks seeing
  // T2 say unchanged, while a further write to T3 is reported.
  return StampMatches(info) || (declined_.known && SameFile(declined_, info)) ? kUnchanged : kChanged;
}

void CMyEditDoc::DeclineReload() {
  FileInfo info;
  // Nothing is recorded for an unnamed document or a file that cannot be reached.
  if (path_.empty() || CurrentPlatform().files->Stat(path_, info) || info.kind == FileKind::Missing) return;
  declined_ = FileStamp{true, info.mtimeNs, info.ctimeNs, info.size, info.inode, info.device};
}

// ---- Reload

bool CMyEditDoc::Reload(DocumentEnvironment& env, CodePage forcedEncoding) {
  if (path_.empty()) return false;
  // A modified text is reloaded as an undo step so the user's edits are not lost for good.
  if (IsModified()) return ReloadAsUndoStep(env, forcedEncoding);
  DropSelection();
  // Marks are taken by line number before the load replaces the text, then set again on the same
  // numbers.
  std::vector<std::int32_t> marks = MarkedLines();
  bool ok;
  {
    ScopedEncodingOverride scoped(forcedEncoding);
    ok = LoadFile(*this, path_, std::string(), env.load);
  }
  if (!ok) return false;
  SetPathName(path_);
  StoreFileTime(path_, false, env);
  if (readOnly) buffer_.SetEditingPrevented(env.settings.preventEditing);
  for (std::int32_t line : marks) buffer_.SetMark(line, true);
  SetModified(false);
  HooksOf(env).TextReplaced(*this);
  HooksOf(env).UpdateTab(*this);
  return true;
}

bool CMyEditDoc::ReloadAsUndoStep(DocumentEnvironment& env, CodePage forcedEncoding) {
  // The file is read into a document of its own: a load that fails or is
  // cancelled leaves this one as it was.
  CMyEditDoc fresh;
  bool ok;
  {
    ScopedEncodingOverride scoped(forcedEncoding);
    ok = LoadFile(fresh, path_, path_, env.load);
  }
  if (!ok) return false;
  // The new text is taken with PC line breaks and wrap points joined.
  const ExtractedText text = fresh.Buffer().GetAllText(LineStyle::Pc, WrapPoints::Joined);
  if (!text.ok) {
    ReportOutOfMemory();
    return false;
  }
  DropSelection();
  std::vector<std::int32_t> marks = MarkedLines();
  // Closing the typing step keeps the reload apart from the last typed edit in the undo history.
  edits_.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  // The whole text is swapped in one ReplaceRange, a single user undo step; a failure leaves file
  // properties and name as they were.
  if (!edits_.ReplaceRange(TextPos{0, 0}, buffer_.EndPos(),
                           std::u16string_view(text.units.get(), std::size_t(text.length)), kUndoUser))
    return false;
  encoding = fresh.encoding;
  encodingBeforeChange = fresh.encoding;
  lineStyle = fresh.lineStyle;
  mixedLineBreaks = fresh.mixedLineBreaks;
  utf8Signature = fresh.utf8Signature;
  logFile = fresh.logFile;
  // The unwritable state is only ever set here, never cleared.
  if (fresh.readOnlyBecauseUnwritable) {
    readOnly = true;
    readOnlyBecauseUnwritable = true;
  }
  SetPathName(path_);
  StoreFileTime(path_, false, env);
  if (readOnly) buffer_.SetEditingPrevented(env.settings.preventEditing);
  for (std::int32_t line : marks)
    if (line < buffer_.LineCount()) buffer_.SetMark(line, true);
  // The text is the file's again: unmodified, and Undo leads back to the
  // unsaved text, modified.
  edits_.MarkSaved();
  HooksOf(env).TextReplaced(*this);
  HooksOf(env).UpdateTab(*this);
  return true;
}

// ---- Saving through the document

bool CMyEditDoc::DoSave(const std::string& p, bool replace, DocumentEnvironment& env) {
  const std::string before = path_;
  // The save flow runs with lifecycle hooks that wrap the environment's own hooks.
  LifecycleSaveHooks hooks(env, env.save.hooks);
  SaveEnvironment save = env.save;
  save.hooks = &hooks;
  save.fileTypeChosenAutomatically = !fileTypeChosen;
  bool ok = kastrell::DoSave(*this, p, replace, save);
  if (ok) {
    // After a save the attribute and editing prevention are cleared; StoreFileTime may set the
    // attribute again, and with checks off leaves no stamp.
    readOnlyAttribute_ = false;
    buffer_.SetEditingPrevented(false);
    StoreFileTime(path_, true, env);
    // A new name whose type the user did not choose gets a type matched again.
    if (path_ != before && !fileTypeChosen) MatchFileType(env);
    HooksOf(env).UpdateTab(*this);
  }
  // The save may have replaced the file (a new inode): lock what is there now.
  LockFile(path_, env);
  return ok;
}

bool CMyEditDoc::DoFileSave(DocumentEnvironment& env) {
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo info;
  // Remote documents skip the Stat; a local one counts as missing without a name, on a failed Stat
  // or when the file is gone.
  const bool missing = !remote && (path_.empty() || fs.Stat(path_, info) || info.kind == FileKind::Missing);
  // A missing or unwritable local file goes to DoSave with an empty name instead of its current
  // one.
  if (!remote && (missing || fs.CheckWritable(path_))) return DoSave(std::string(), true, env);
  return DoSave(path_, true, env);
}

// ---- Close

bool CMyEditDoc::SaveModified(DocumentEnvironment& env) {
  if (!IsModified()) return true;
  std::string text = std::string(LoadString(ids::kSaveChangesQuestion));
  // Only the first "%1" is replaced by the name.
  std::size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, DisplayName());
  LoadBatch& batch = CurrentLoadBatch();
  std::optional<Answer> answer;
  // Within a batch an answer already stored is reused without asking.
  if (batch.active && batch.closeAnswer) {
    answer = batch.closeAnswer;
  } else {
    if (batch.active) text += LoadString(ids::kShiftRepeatsAnswerHint);
    MessageResult r = ShowMessage(ids::kSaveChangesQuestion, text, Buttons::YesNoCancel, Icon::Warning);
    answer = r.answer;
    // Holding Shift within a batch stores the answer for the rest of the batch.
    if (batch.active && r.shift) batch.closeAnswer = r.answer;
  }
  if (*answer == Answer::Cancel) return false;
  // Yes closes only when the save succeeds; No closes without saving.
  if (*answer == Answer::Yes) return DoFileSave(env);
  return true;
}

void CMyEditDoc::OnCloseDocument(DocumentEnvironment& env) {
  DocumentHooks& hooks = HooksOf(env);
  UnlockFile();
  ReleaseFileType(env);
  hooks.WriteMaximized(*this);
  hooks.RemoveTab(*this);
  hooks.DeletePreviewFiles(*this);
  RemoveTemporaryCopy(*this, env.save);
  // State is remembered only for a named, unmodified document, with restore on and no batch
  // running.
  if (env.settings.restore && !env.batchRunning && !IsModified() && !path_.empty()) {
    RememberedState s;
    s.path = path_;
    s.caret = hooks.CaretOfFirstView(*this);
    // Stored 1-based; OnOpenDocument subtracts one.
    for (std::int32_t line : MarkedLines()) s.markedLines.push_back(line + 1);
    s.encoding = encoding;
    hooks.RememberState(s);
  }
  hooks.DocumentClosed(*this);
}

// ---- Read-only state and the lock

void CMyEditDoc::SetReadOnly(bool on, const DocumentEnvironment& env) {
  // While the file's read-only attribute is set the user cannot change the state.
  if (readOnlyAttribute_) return;
  readOnly = on;
  buffer_.SetEditingPrevented(on && env.settings.preventEditing);
  HooksOf(env).UpdateTab(*this);
}

// Editing is prevented only for a read-only document.
void CMyEditDoc::ApplyPreventEditing(bool preventEditing) { buffer_.SetEditingPrevented(readOnly && preventEditing); }

void CMyEditDoc::LockFile(const std::string& p, const DocumentEnvironment& env) {
  // No lock for an unwritable file, with locking off, without a name or for a remote file.
  if (readOnlyBecauseUnwritable || !env.settings.lockFiles || p.empty() || IsRemote(*this, p, env)) return;
  // The old lock is released first; when opening fails, lock_ stays empty.
  lock_.reset();
  std::unique_ptr<File> handle;
  if (!CurrentPlatform().files->OpenLocked(p, handle)) lock_ = std::move(handle);
}

// ---- Encoding and line style

bool CMyEditDoc::SetEncoding(CodePage codePage, DocumentEnvironment& env) {
  // No change while editing is prevented or when the code page is already in use.
  if (buffer_.EditingPrevented() || codePage.number == encoding) return false;
  // The previous encoding is kept in encodingBeforeChange.
  encodingBeforeChange = encoding;
  encoding = codePage.number;
  edits_.SetModified(true);
  HooksOf(env).RefreshStatus(*this);
  return true;
}

bool CMyEditDoc::SetLineSeparatorStyle(LineStyle style, DocumentEnvironment& env, bool asciiTransfer) {
  if (buffer_.EditingPrevented() || style == lineStyle) return false;
  // A remote file with ASCII transfer keeps its line style: the user is told and nothing changes.
  if (remote && asciiTransfer) {
    ShowMessage(ids::kAsciiTransferKeepsLineStyle, FormatString(LoadString(ids::kAsciiTransferKeepsLineStyle), {path_}),
                Buttons::Ok, Icon::Information);
    return false;
  }
  lineStyle = style;
  edits_.SetModified(true);
  HooksOf(env).RefreshStatus(*this);
  return true;
}

// ---- File type

void CMyEditDoc::ApplyFileType(int type, DocumentEnvironment& env, bool automatic) {
  // Only a type applied by hand counts as chosen.
  fileTypeChosen = !automatic;
  if (env.fileTypes) env.fileTypes->ApplyFileType(*this, type);
}

void CMyEditDoc::MatchFileType(DocumentEnvironment& env) {
  // A matched type never counts as chosen, so a later save under a new name matches again.
  fileTypeChosen = false;
  if (env.fileTypes) env.fileTypes->MatchAndApplyFileType(*this);
}

void CMyEditDoc::ReleaseFileType(DocumentEnvironment& env) {
  if (env.fileTypes) env.fileTypes->ReleaseFileType(*this);
}

}  // namespace kastrell
