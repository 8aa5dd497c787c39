// The open documents of the program: one list in the order of their tabs
// (the order they were opened until the user moves a tab; the order of the
// window list and of Save All), the active one, and the
// ways in and out: open (a file already open under another spelling of its
// path is found by device and inode), new, close and close all with their
// save questions. The main window and its child windows are views of this
// list: they make a window when a document is added and drop it when the
// document is removed.
//
// The workbench is the documents' hooks: every hook call is passed on to the
// hooks registered here, in the order they were added (the restore list, the
// main window, ...), so that a later subsystem listens without replacing
// another. It is also how the file types reach the open documents.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lang/DocumentFileTypes.h"
#include "text/DocumentEnvironment.h"
#include "text/DocumentHooks.h"
#include "text/DocumentSave.h"
#include "text/FileLoader.h"

namespace kastrell {

class DocumentSession;
struct RecoveryOpen;

// Told of changes to the list. Calls come in the order the observers were added.
class WorkbenchObserver {
 public:
  virtual ~WorkbenchObserver() = default;
  // A document joined the list (opened, new, a recovered copy); it is active.
  virtual void DocumentAdded(const std::shared_ptr<DocumentSession>&) {}
  // The active document changed; null when none is left.
  virtual void ActiveChanged(DocumentSession*) {}
  // A document left the list after its close. Its session lives on while a
  // view still holds it.
  virtual void DocumentRemoved(DocumentSession&) {}
  // A file type was applied to an open document (its views scan again).
  virtual void TypeApplied(DocumentSession&) {}
};

class Workbench final : public DocumentSet, public DocumentHooks {
 public:
  // A file's identity: its device and inode.
  struct FileId {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
  };

  // environment makes what an operation on a document needs (settings,
  // dialogs, progress); the workbench puts itself in as the hooks.
  explicit Workbench(std::function<DocumentEnvironment()> environment);
  ~Workbench() override;
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  void AddObserver(WorkbenchObserver* observer);
  void RemoveObserver(WorkbenchObserver* observer);
  void AddHooks(DocumentHooks* hooks);
  void RemoveHooks(DocumentHooks* hooks);

  // The environment of an operation on the documents, with this as the hooks.
  DocumentEnvironment Environment();

  // ---- The list
  const std::vector<std::shared_ptr<DocumentSession>>& Sessions() const { return sessions_; }
  std::size_t Count() const { return sessions_.size(); }
  DocumentSession* ActiveSession() const { return active_; }
  DocumentSession* SessionOf(const CMyEditDoc& doc) const;
  // The open document of path: the same file (device and inode) when path
  // exists, else the same spelling of the path; null when none.
  DocumentSession* FindOpen(const std::string& path) const;
  // Puts the list in the tab order: order[k] is the present position of the
  // document that goes to position k (a permutation; anything else changes
  // nothing and returns false).
  bool Reorder(const std::vector<int>& order);

  // ---- Ways in. Each makes the new document active; null (after the
  // document's own message) when it could not be opened.
  // A file; one already open is activated instead. encoding (number 0:
  // none) overrides the detected one; batch shares the answers of a group
  // of files opening together.
  DocumentSession* Open(const std::string& path, CodePage encoding = {}, LoadBatch* batch = nullptr);
  // An empty document named "untitled" with the next number.
  DocumentSession* New();
  // A copy of work kept when the program last ended, as a modified document.
  DocumentSession* OpenRecovered(const RecoveryOpen& what);
  // A document the caller fills (fill returns false after its message when it
  // failed): the way the others go, for callers with a source of their own.
  DocumentSession* Add(const std::function<bool(CMyEditDoc&, DocumentEnvironment&)>& fill);

  // ---- Ways out
  // Asks to save a modified document; unless cancelled, closes it and takes
  // it off the list. False: the user cancelled.
  bool Close(DocumentSession& session);
  // Closes every document in order as one batch (a Shift answer holds for
  // the rest); stops at the first that is cancelled. False: cancelled.
  bool CloseAll();
  // Asks to save every modified document as one batch, closing nothing.
  bool SaveModifiedAll();
  // True while CloseAll runs: the documents close together.
  bool ClosingAll() const { return closingAll_; }

  // ---- DocumentSet
  std::vector<CMyEditDoc*> Documents() override;
  CMyEditDoc* Active() override;
  void Activate(CMyEditDoc* doc) override;
  void Activate(DocumentSession& session);

  // ---- DocumentHooks: passed on to the registered hooks.
  void RunTools(CMyEditDoc& doc, DocumentEvent event) override;
  std::optional<RememberedState> FindRememberedState(const std::string& path) override;
  void RememberState(const RememberedState& state) override;
  TextPos CaretOfFirstView(const CMyEditDoc& doc) override;
  void PostCaret(CMyEditDoc& doc, TextPos pos) override;
  void AddToRecentFiles(const std::string& path) override;
  void RemoveFromRecentFiles(const std::string& path) override;
  void UpdateTab(CMyEditDoc& doc) override;
  void RemoveTab(CMyEditDoc& doc) override;
  void TextReplaced(CMyEditDoc& doc) override;
  void RefreshStatus(CMyEditDoc& doc) override;
  void FlashMessage(const std::string& text) override;
  void DeletePreviewFiles(CMyEditDoc& doc) override;
  void WriteMaximized(CMyEditDoc& doc) override;
  void DocumentClosed(CMyEditDoc& doc) override;
  bool DeleteRemoteFile(CMyEditDoc& doc) override;

  // ---- File types
  // Reads the file types again (the documents let go of their data first
  // and take their types again afterwards).
  void ReloadFileTypes();
  // Every open document takes the highlighting switch's new state.
  void RedrawAll();

 private:
  DocumentSession* Insert(std::shared_ptr<DocumentSession> session);
  std::optional<FileId> IdentityOf(const DocumentSession& session) const;
  void TypeAppliedTo(CMyEditDoc& doc);
  // The session takes its document's type (highlighting, layout) and the
  // observers hear of it.
  void TakeType(DocumentSession& session);
  void SetActive(DocumentSession* session);
  bool EachAsBatch(const std::function<bool(DocumentSession&)>& step);
  template <class F>
  void EachHooks(F f);
  template <class F>
  void EachObserver(F f);

  std::function<DocumentEnvironment()> environment_;
  AppFileTypeBinding fileTypes_;
  struct KnownId {
    std::string path;
    std::optional<FileId> id;
    bool taken = false;
  };
  std::vector<std::shared_ptr<DocumentSession>> sessions_;
  mutable std::unordered_map<const DocumentSession*, KnownId> identities_;  // see IdentityOf
  std::vector<DocumentSession*> activation_;  // most recently active last
  DocumentSession* active_ = nullptr;
  std::vector<WorkbenchObserver*> observers_;
  std::vector<DocumentHooks*> hooks_;
  LoadBatch* batch_ = nullptr;  // the answers shared while documents close together
  int untitledCount_ = 0;
  bool closingAll_ = false;
};

}  // namespace kastrell
