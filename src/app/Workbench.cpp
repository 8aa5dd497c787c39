#include "app/Workbench.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/RecoveryList.h"
#include "lang/FileTypes.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "text/FileLoader.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

// [Files] "JScript": server script is JavaScript when a page does not say.
bool JScriptSetting() { return GetIniInt(kMainIni, u"Files", u"JScript", 0) != 0; }

// The identity of the file at path (device and inode), when it exists.
std::optional<Workbench::FileId> FileIdentity(const std::string& path) {
  if (path.empty() || !CurrentPlatform().files) return std::nullopt;
  FileInfo info;
  if (CurrentPlatform().files->Stat(path, info) || info.kind == FileKind::Missing)
    return std::nullopt;
  return Workbench::FileId{info.device, info.inode};
}

}  // namespace

Workbench::Workbench(std::function<DocumentEnvironment()> environment) : environment_(std::move(environment)) {
  FileTypeHooks hooks;
  hooks.applied = [this](CMyEditDoc& doc) { TypeAppliedTo(doc); };
  hooks.redrawAll = [this] { RedrawAll(); };
  hooks.valuesChanged = [this](CMyEditDoc& doc) {
    if (DocumentSession* s = SessionOf(doc)) {
      s->TypeValuesChanged(AppOptions());
      EachObserver([&](WorkbenchObserver& o) { o.TypeApplied(*s); });
    }
  };
  SetFileTypeHooks(std::move(hooks));
}

Workbench::~Workbench() { SetFileTypeHooks({}); }

void Workbench::AddObserver(WorkbenchObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}
void Workbench::RemoveObserver(WorkbenchObserver* observer) { std::erase(observers_, observer); }
void Workbench::AddHooks(DocumentHooks* hooks) {
  if (std::find(hooks_.begin(), hooks_.end(), hooks) == hooks_.end()) hooks_.push_back(hooks);
}
void Workbench::RemoveHooks(DocumentHooks* hooks) { std::erase(hooks_, hooks); }

// Calls on a copy of the list, so that a listener may leave while it is told.
template <class F>
void Workbench::EachHooks(F f) {
  const std::vector<DocumentHooks*> list = hooks_;
  for (DocumentHooks* h : list) f(*h);
}
template <class F>
void Workbench::EachObserver(F f) {
  const std::vector<WorkbenchObserver*> list = observers_;
  for (WorkbenchObserver* o : list) f(*o);
}

DocumentEnvironment Workbench::Environment() {
  DocumentEnvironment env = environment_ ? environment_() : DocumentEnvironment();
  env.hooks = this;
  env.fileTypes = &fileTypes_;
  env.batchRunning = env.batchRunning || closingAll_;
  if (batch_) env.load.batch = batch_;
  return env;
}

// ---------------------------------------------------------------- the list

DocumentSession* Workbench::SessionOf(const CMyEditDoc& doc) const {
  for (const auto& s : sessions_)
    if (&s->Doc() == &doc) return s.get();
  return nullptr;
}

DocumentSession* Workbench::FindOpen(const std::string& path) const {
  if (path.empty()) return nullptr;
  for (const auto& s : sessions_)
    if (s->Doc().PathName() == path) return s.get();
  const std::optional<FileId> identity = FileIdentity(path);
  if (!identity) return nullptr;
  for (const auto& s : sessions_)
    if (IdentityOf(*s) == identity) return s.get();
  return nullptr;
}

bool Workbench::Reorder(const std::vector<int>& order) {
  if (order.size() != sessions_.size()) return false;
  std::vector<bool> seen(sessions_.size(), false);
  std::vector<std::shared_ptr<DocumentSession>> next;
  next.reserve(sessions_.size());
  for (int o : order) {
    if (o < 0 || std::size_t(o) >= sessions_.size() || seen[std::size_t(o)]) return false;
    seen[std::size_t(o)] = true;
    next.push_back(sessions_[std::size_t(o)]);
  }
  sessions_ = std::move(next);
  return true;
}

std::optional<Workbench::FileId> Workbench::IdentityOf(const DocumentSession& session) const {
  // Kept per document with the path it was taken for, so that opening many
  // files asks the file system once per open document, not once per pair;
  // a new name, a save or a reload takes it again.
  const std::string& path = session.Doc().PathName();
  if (path.empty()) return std::nullopt;
  KnownId& known = identities_[&session];
  if (!known.taken || known.path != path) known = KnownId{path, FileIdentity(path), true};
  return known.id;
}

DocumentSession* Workbench::Insert(std::shared_ptr<DocumentSession> session) {
  DocumentSession* s = session.get();
  sessions_.push_back(session);
  EachObserver([&](WorkbenchObserver& o) { o.DocumentAdded(session); });
  // The type is applied once the document's views exist, so that wrapping
  // at the window width measures the window it is shown in.
  TakeType(*s);
  SetActive(s);
  return s;
}

DocumentSession* Workbench::Add(const std::function<bool(CMyEditDoc&, DocumentEnvironment&)>& fill) {
  auto session = std::make_shared<DocumentSession>();
  DocumentEnvironment env = Environment();
  if (!fill(session->Doc(), env)) return nullptr;
  return Insert(std::move(session));
}

DocumentSession* Workbench::Open(const std::string& path, CodePage encoding, LoadBatch* batch) {
  // An open document of that file is activated instead of opened twice.
  if (DocumentSession* open = FindOpen(path)) {
    Activate(*open);
    return open;
  }
  return Add([&](CMyEditDoc& doc, DocumentEnvironment& env) {
    env.load.encoding = encoding;
    if (batch) env.load.batch = batch;
    return doc.OnOpenDocument(path, env);
  });
}

DocumentSession* Workbench::New() {
  const std::string title = std::string(LoadString(ids::kUntitled)) + std::to_string(++untitledCount_);
  return Add([&](CMyEditDoc& doc, DocumentEnvironment& env) { return doc.OnNewDocument(title, env); });
}

DocumentSession* Workbench::OpenRecovered(const RecoveryOpen& what) {
  return Add([&](CMyEditDoc& doc, DocumentEnvironment& env) { return OpenRecoveredCopy(doc, what, env); });
}

bool Workbench::Close(DocumentSession& session) {
  // The list keeps the session alive through the questions and the close,
  // whatever a listener does meanwhile.
  auto it = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.get() == &session; });
  if (it == sessions_.end()) return true;
  const std::shared_ptr<DocumentSession> keep = *it;
  DocumentEnvironment env = Environment();
  if (!session.Doc().SaveModified(env)) return false;
  session.Doc().OnCloseDocument(env);
  std::erase(sessions_, keep);
  std::erase(activation_, &session);
  identities_.erase(&session);
  EachObserver([&](WorkbenchObserver& o) { o.DocumentRemoved(session); });
  // The document active before the closed one comes back.
  if (active_ == &session)
    SetActive(activation_.empty() ? (sessions_.empty() ? nullptr : sessions_.back().get()) : activation_.back());
  return true;
}

// Runs step on every document of the list as it is now, as one batch when
// there are several (a Shift answer holds for the rest); stops at the first
// that returns false.
bool Workbench::EachAsBatch(const std::function<bool(DocumentSession&)>& step) {
  LoadBatch batch;
  LoadBatch* const outer = batch_;
  if (sessions_.size() > 1 && !batch_) batch_ = &batch;
  bool done = true;
  const std::vector<std::shared_ptr<DocumentSession>> list = sessions_;
  for (const auto& s : list) {
    if (!step(*s)) {
      done = false;
      break;
    }
  }
  batch_ = outer;
  return done;
}

bool Workbench::CloseAll() {
  closingAll_ = true;
  const bool done = EachAsBatch([this](DocumentSession& s) { return Close(s); });
  closingAll_ = false;
  return done;
}

bool Workbench::SaveModifiedAll() {
  return EachAsBatch([this](DocumentSession& s) {
    DocumentEnvironment env = Environment();
    return s.Doc().SaveModified(env);
  });
}

// ---------------------------------------------------------------- active document

void Workbench::SetActive(DocumentSession* session) {
  if (session == active_) return;
  active_ = session;
  if (session) {
    std::erase(activation_, session);
    activation_.push_back(session);
  }
  EachObserver([&](WorkbenchObserver& o) { o.ActiveChanged(session); });
}

std::vector<CMyEditDoc*> Workbench::Documents() {
  std::vector<CMyEditDoc*> out;
  out.reserve(sessions_.size());
  for (const auto& s : sessions_) out.push_back(&s->Doc());
  return out;
}

CMyEditDoc* Workbench::Active() { return active_ ? &active_->Doc() : nullptr; }

void Workbench::Activate(CMyEditDoc* doc) {
  if (DocumentSession* s = doc ? SessionOf(*doc) : nullptr) SetActive(s);
}

void Workbench::Activate(DocumentSession& session) {
  if (SessionOf(session.Doc()) == &session) SetActive(&session);
}

// ---------------------------------------------------------------- file types

void Workbench::TypeAppliedTo(CMyEditDoc& doc) {
  // A document still opening is not on the list yet: its type is applied
  // once it joins.
  if (DocumentSession* s = SessionOf(doc)) TakeType(*s);
}

void Workbench::TakeType(DocumentSession& session) {
  session.TypeApplied(&AppFileTypes(), AppOptions(), JScriptSetting());
  EachObserver([&](WorkbenchObserver& o) { o.TypeApplied(session); });
}

void Workbench::ReloadFileTypes() { LoadFileTypes(Documents()); }

void Workbench::RedrawAll() {
  for (const auto& s : sessions_) s->InvalidateViews();
}

// ---------------------------------------------------------------- hooks

void Workbench::RunTools(CMyEditDoc& doc, DocumentEvent event) {
  EachHooks([&](DocumentHooks& h) { h.RunTools(doc, event); });
}

std::optional<RememberedState> Workbench::FindRememberedState(const std::string& path) {
  for (DocumentHooks* h : std::vector<DocumentHooks*>(hooks_))
    if (std::optional<RememberedState> found = h->FindRememberedState(path)) return found;
  return std::nullopt;
}

void Workbench::RememberState(const RememberedState& state) {
  EachHooks([&](DocumentHooks& h) { h.RememberState(state); });
}

TextPos Workbench::CaretOfFirstView(const CMyEditDoc& doc) {
  // The first view is the window's first pane, which every split keeps.
  DocumentSession* s = SessionOf(doc);
  return s && !s->Views().empty() ? s->Views().front()->CaretPos() : TextPos{};
}

void Workbench::PostCaret(CMyEditDoc& doc, TextPos pos) {
  EachHooks([&](DocumentHooks& h) { h.PostCaret(doc, pos); });
}
void Workbench::AddToRecentFiles(const std::string& path) {
  EachHooks([&](DocumentHooks& h) { h.AddToRecentFiles(path); });
}
void Workbench::RemoveFromRecentFiles(const std::string& path) {
  EachHooks([&](DocumentHooks& h) { h.RemoveFromRecentFiles(path); });
}
void Workbench::UpdateTab(CMyEditDoc& doc) {
  if (DocumentSession* s = SessionOf(doc)) identities_.erase(s);
  EachHooks([&](DocumentHooks& h) { h.UpdateTab(doc); });
}
void Workbench::RemoveTab(CMyEditDoc& doc) {
  EachHooks([&](DocumentHooks& h) { h.RemoveTab(doc); });
}
void Workbench::TextReplaced(CMyEditDoc& doc) {
  if (DocumentSession* s = SessionOf(doc)) {
    identities_.erase(s);
    s->TextReplaced();
  }
  EachHooks([&](DocumentHooks& h) { h.TextReplaced(doc); });
}
void Workbench::RefreshStatus(CMyEditDoc& doc) {
  EachHooks([&](DocumentHooks& h) { h.RefreshStatus(doc); });
}
void Workbench::FlashMessage(const std::string& text) {
  EachHooks([&](DocumentHooks& h) { h.FlashMessage(text); });
}
void Workbench::DeletePreviewFiles(CMyEditDoc& doc) {
  EachHooks([&](DocumentHooks& h) { h.DeletePreviewFiles(doc); });
}
void Workbench::WriteMaximized(CMyEditDoc& doc) {
  EachHooks([&](DocumentHooks& h) { h.WriteMaximized(doc); });
}
void Workbench::DocumentClosed(CMyEditDoc& doc) {
  EachHooks([&](DocumentHooks& h) { h.DocumentClosed(doc); });
}
bool Workbench::DeleteRemoteFile(CMyEditDoc& doc) {
  for (DocumentHooks* h : std::vector<DocumentHooks*>(hooks_))
    if (h->DeleteRemoteFile(doc)) return true;
  return false;
}

}  // namespace kastrell
