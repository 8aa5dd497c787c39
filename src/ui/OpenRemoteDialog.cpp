/*
 * Lets the user browse the folders of a stored FTP account and choose a remote file to open or, in
 * save mode, a name to save under. Choosing an account resets the folder history and lists the
 * account's start folder. Every server call goes through RunOnServer, which runs it on a fresh
 * RemoteWorker while the server controls are disabled. A listing fills entries_, which ShowEntries
 * sorts in place and turns into rows carrying each entry's index. OpenChosen fills choice_, and
 * done writes the column widths, the account and the options back into settings_.
 */
#include "ui/OpenRemoteDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

#include "app/GlobalOptions.h"
#include "platform/PlatformInteraction.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "remote/FtpSessions.h"
#include "ui/DialogPlacement.h"
#include "ui/EncodingDialogs.h"
#include "ui/RemoteWorker.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

QString Q16(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// Each row stores in this role either the index of its entry in entries_ or kParentRow for the row
// that goes up one folder.
constexpr int kEntryRole = Qt::UserRole;
constexpr int kParentRow = -2;  // the ".." row

// A one-line question with the program's texts; nothing when cancelled.
std::optional<std::u16string> AskText(QWidget* parent, const QString& title, unsigned promptId, const QString& preset,
                                      const char* name) {
  QInputDialog dialog(parent);
  dialog.setObjectName(QLatin1String(name));
  dialog.setWindowTitle(title);
  dialog.setLabelText(UiText(promptId));
  dialog.setTextValue(preset);
  dialog.setOkButtonText(UiText(ids::kOkButton));
  dialog.setCancelButtonText(UiText(ids::kCancelButton));
  // Anything but OK counts as cancelled, including closing the dialog's window.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdU16String();
}

// The rename question: the old and the new name.
std::optional<std::pair<std::u16string, std::u16string>> AskRename(QWidget* parent, const QString& current) {
  QDialog dialog(parent);
  dialog.setObjectName("remoteRename");
  // The title reuses the rename button's text without its ampersand and its "...".
  dialog.setWindowTitle(UiText(ids::kRemoteRename).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
  auto* form = new QFormLayout(&dialog);
  auto* from = new QLineEdit(current, &dialog);
  from->setObjectName("oldName");
  auto* to = new QLineEdit(current, &dialog);
  to->setObjectName("newName");
  form->addRow(UiText(ids::kRenameOldName), from);
  form->addRow(UiText(ids::kRenameNewName), to);
  form->addRow(OkCancelButtons(dialog));
  // The new-name field gets the focus with its text selected, so typing replaces the old name at
  // once.
  to->setFocus();
  to->selectAll();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return std::make_pair(from->text().toStdU16String(), to->text().toStdU16String());
}

}  // namespace

OpenRemoteDialog::OpenRemoteDialog(QWidget* parent, FtpSessions& sessions, FtpPrompts& prompts, FtpAccountList settings,
                                   bool saveMode, std::function<void(const RemoteChoice&)> open)
    : QDialog(parent),
      sessions_(sessions),
      prompts_(prompts),
      settings_(std::move(settings)),
      saveMode_(saveMode),
      open_(std::move(open)) {
  setObjectName("openRemote");
  setWindowTitle(UiText(saveMode ? ids::kSaveRemoteTitle : ids::kOpenRemoteTitle));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* accountLabel = new QLabel(UiText(ids::kFtpAccountLabel), this);
  top->addWidget(accountLabel);
  account_ = new QComboBox(this);
  account_->setObjectName("account");
  accountLabel->setBuddy(account_);
  // Combo rows follow settings_.entries one to one, so a combo index also serves as the account
  // index for settings_.At and for the sessions.
  for (const FtpAccountEntry& e : settings_.entries) account_->addItem(Q16(e.description));
  top->addWidget(account_, 1);
  auto* browse = NamedWidget<QPushButton>(this, ids::kRemoteBrowse, "browse");
  top->addWidget(browse);
  layout->addLayout(top);

  status_ = new QLabel(this);
  status_->setObjectName("status");
  layout->addWidget(status_);

  auto* middle = new QHBoxLayout;
  list_ = new QTreeWidget(this);
  list_->setObjectName("entries");
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setHeaderLabels({UiText(ids::kRemoteName), UiText(ids::kRemoteSize), UiText(ids::kRemoteDate),
                          UiText(ids::kRemotePermissions)});
  list_->header()->setSectionsClickable(true);
  // A negative sort column means unsorted, so no indicator is shown.
  list_->header()->setSortIndicatorShown(settings_.sort >= 0);
  if (settings_.sort >= 0)
    list_->header()->setSortIndicator(settings_.sort, settings_.ascend ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The stored widths, else room for a name, a size, a date and a permission string.
  const int defaults[4] = {180, 70, 130, 90};
  // A stored width of zero or less takes the default; for example, an unset size column opens 70
  // wide.
  for (int c = 0; c < 4; ++c)
    list_->setColumnWidth(c, settings_.columns[std::size_t(c)] > 0 ? settings_.columns[std::size_t(c)] : defaults[c]);
  middle->addWidget(list_, 1);

  // The folder operations, beside the list.
  auto* side = new QVBoxLayout;
  // ops and actions are parallel: the button at position i runs the action at the same position,
  // so both lists must change together.
  const std::pair<unsigned, const char*> ops[] = {
      {ids::kRemoteChangeDir, "changeDir"}, {ids::kRemoteRecentDir, "recentDir"}, {ids::kRemoteStartDir, "startDir"},
      {ids::kRemoteMkdir, "mkdir"},         {ids::kRemoteRename, "rename"},       {ids::kRemoteDelete, "delete"},
      {ids::kRemoteChmod, "chmod"}};
  const std::function<void()> actions[] = {[this] { ChangeFolder(); }, [this] { GoRecent(); }, [this] { GoStart(); },
                                           [this] { MakeFolder(); },   [this] { Rename(); },   [this] { Delete(); },
                                           [this] { ChangeMode(); }};
  for (std::size_t i = 0; i < std::size(ops); ++i) {
    auto* b = NamedWidget<QPushButton>(this, ops[i].first, ops[i].second);
    // Not auto-default, so Enter reaches OK and not the folder button that last had the focus.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, actions[i]);
    side->addWidget(b);
    // Every control in serverButtons_ is disabled while an operation runs or while no session
    // exists.
    serverButtons_.push_back(b);
  }
  side->addStretch(1);
  middle->addLayout(side);
  layout->addLayout(middle, 1);

  auto* form = new QFormLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName("fileName");
  form->addRow(UiText(ids::kRemoteFileName), name_);
  encoding_ = new QComboBox(this);
  encoding_->setObjectName("encoding");
  FillEncodingCombo(*encoding_, 0);
  form->addRow(UiText(ids::kRemoteEncoding), encoding_);
  layout->addLayout(form);

  auto* bottom = new QHBoxLayout;
  close_ = NamedWidget<QCheckBox>(this, ids::kFtpCloseWhenDone, "closeWhenDone");
  close_->setChecked(settings_.closeAfterTransfer);
  close_->setVisible(!saveMode);
  bottom->addWidget(close_, 1);
  ok_ = NamedWidget<QPushButton>(this, saveMode ? ids::kSaveRemoteButton : ids::kRemoteOpen, "ok");
  ok_->setDefault(true);
  cancel_ = NamedWidget<QPushButton>(this, ids::kCancelButton, "cancel");
  cancel_->setAutoDefault(false);
  bottom->addWidget(ok_);
  bottom->addWidget(cancel_);
  layout->addLayout(bottom);
  // Cancel stays out of serverButtons_, so it remains usable for stopping a running operation.
  serverButtons_.push_back(browse);
  serverButtons_.push_back(ok_);
  serverButtons_.push_back(account_);
  serverButtons_.push_back(list_);

  connect(browse, &QPushButton::clicked, this, &OpenRemoteDialog::Browse);
  connect(ok_, &QPushButton::clicked, this, &OpenRemoteDialog::OpenChosen);
  connect(cancel_, &QPushButton::clicked, this, &OpenRemoteDialog::reject);
  connect(account_, &QComboBox::currentIndexChanged, this, &OpenRemoteDialog::AccountChosen);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // A click on the sorted column flips the order, and a click on another column sorts ascending;
    // clicking Size twice gives ascending, then descending.
    settings_.ascend = settings_.sort == column ? !settings_.ascend : true;
    settings_.sort = column;
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(column, settings_.ascend ? Qt::AscendingOrder : Qt::DescendingOrder);
    ShowEntries();
  });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    const std::vector<RemoteDirEntry> chosen = SelectedEntries();
    // Only a single selected file fills in the name; folders and multiple selections leave it as
    // it is.
    if (chosen.size() == 1 && !chosen.front().IsDirectory()) name_->setText(Q16(chosen.front().name));
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // The stored index maps the row back to entries_: folders are entered and a file is opened.
    const int at = item->data(0, kEntryRole).toInt();
    if (at == kParentRow) {
      ListFolder(RemoteParent(history_.shown));
    } else if (at >= 0 && at < int(entries_.size())) {
      if (entries_[std::size_t(at)].IsDirectory()) ListFolder(ResolveRemotePath(history_.shown, entries_[std::size_t(at)].name));
      else OpenChosen();
    }
  });

  resize(640, 440);
  RestoreDialogRect(*this, PlacedDialog::OpenRemote);
  {
    // Signals are blocked so that setting the index starts no listing before the dialog is shown;
    // showEvent starts the first one.
    const QSignalBlocker block(account_);
    // Picks the saved account if it exists, else the first one, or none (-1) when there are no
    // accounts.
    account_->setCurrentIndex(settings_.At(settings_.index) ? settings_.index : (settings_.entries.empty() ? -1 : 0));
  }
  // The server controls start disabled unless a session for the chosen account already exists.
  EnableButtons();
}

OpenRemoteDialog::~OpenRemoteDialog() = default;

// Busy only while a worker exists and reports that it is running; the worker of the last operation
// stays in place after it ends.
bool OpenRemoteDialog::Busy() const { return worker_ && worker_->Running(); }

FtpSession* OpenRemoteDialog::Session() { return sessions_.Session(account_->currentIndex()); }

void OpenRemoteDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only the first show starts a listing; later shows keep the folder that is already shown.
  if (!firstShow_) return;
  firstShow_ = false;
  // The first listing once the dialog is on the screen.
  QTimer::singleShot(0, this, [this] { AccountChosen(account_->currentIndex()); });
}

void OpenRemoteDialog::AccountChosen(int index) {
  const FtpAccountEntry* entry = settings_.At(index);
  if (!entry) return;
  settings_.index = index;
  // The old account's history and rows are cleared before the new account's start folder is
  // listed.
  history_ = RemoteFolderHistory{};
  entries_.clear();
  ShowEntries();
  ListFolder(entry->subdir);
}

void OpenRemoteDialog::SetStatus(const QString& text) { status_->setText(text); }

void OpenRemoteDialog::EnableButtons() {
  const bool idle = !Busy() && Session() != nullptr;
  for (QWidget* w : serverButtons_) w->setEnabled(idle);
}

bool OpenRemoteDialog::RunOnServer(const std::function<bool(FtpSession&)>& work) {
  FtpSession* session = Session();
  if (!session || Busy()) return false;
  // Each operation gets a new worker, which replaces the previous one; the controls are disabled
  // around the run and enabled again afterwards, whatever the result.
  worker_ = std::make_unique<RemoteWorker>(*session, UserInteraction(), prompts_);
  EnableButtons();
  const bool ok = worker_->Run(work);
  EnableButtons();
  return ok;
}

bool OpenRemoteDialog::ListFolder(std::u16string path, bool refresh) {
  // path is a copy: it may be the recent folder, which the history changes.
  history_.BeforeListing(path);
  SetStatus(UiText(ids::kGettingListing));
  std::vector<RemoteDirEntry> listed;
  std::u16string where;
  const bool ok = RunOnServer([&](FtpSession& s) {
    // The change first, so that its failure and a failed listing tell apart.
    if (!s.ChangeDirectory(path)) {
      s.ReportError(ids::kCannotChangeRemoteDir);
      return false;
    }
    if (!s.List(s.CurrentDirectory(), false, listed, refresh)) {
      s.ReportError(ids::kFtpListingFailed);
      return false;
    }
    where = s.ListingDirectory().empty() ? s.CurrentDirectory() : s.ListingDirectory();
    return true;
  });
  if (ok) {
    history_.Listed(where);
    entries_ = std::move(listed);
    ShowEntries();
  }
  // A dialog that has started closing gets no status update.
  if (!closing_)
    SetStatus(history_.shown.empty() ? QString()
                                     : ToQString(FormatString(LoadString(ids::kRemoteDirectory),
                                                              {Utf16ToUtf8(history_.shown)})));
  return ok;
}

void OpenRemoteDialog::ShowEntries() {
  // Sorting reorders entries_ itself, and the rows are rebuilt from it right after, so each row's
  // stored index matches the sorted order.
  SortRemoteEntries(entries_, settings_.sort, settings_.ascend);
  list_->clear();
  // There is no parent row at the root "/" or before any folder has been listed.
  if (!history_.shown.empty() && history_.shown != u"/") {
    auto* up = new QTreeWidgetItem(list_, {QStringLiteral("..")});
    up->setData(0, kEntryRole, kParentRow);
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const RemoteDirEntry& e = entries_[i];
    auto* item = new QTreeWidgetItem(list_);
    // Folders are marked with a trailing slash and show no size.
    item->setText(0, Q16(e.name) + (e.IsDirectory() ? QStringLiteral("/") : QString()));
    item->setText(1, e.IsDirectory() ? QString() : QString::number(e.size));
    item->setText(2, ToQString(RemoteDateText(e.date)));
    item->setText(3, Q16(e.permissions));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, kEntryRole, int(i));
  }
}

std::vector<RemoteDirEntry> OpenRemoteDialog::SelectedEntries() const {
  std::vector<RemoteDirEntry> out;
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // The parent row and any index outside entries_ are skipped, so selecting ".." selects no
    // entry.
    const int at = item->data(0, kEntryRole).toInt();
    if (item->isSelected() && at >= 0 && at < int(entries_.size())) out.push_back(entries_[std::size_t(at)]);
  }
  return out;
}

void OpenRemoteDialog::Browse() {
  const FtpAccountEntry* entry = settings_.At(account_->currentIndex());
  if (!entry) return;
  // Lists the shown folder again with a refresh, or the account's start folder when nothing has
  // been shown yet.
  ListFolder(history_.shown.empty() ? entry->subdir : history_.shown, true);
}

void OpenRemoteDialog::ChangeFolder() {
  const std::optional<std::u16string> typed =
      AskText(this, UiText(ids::kRemoteChangeDir).remove(QLatin1Char('&')).remove(QStringLiteral("...")),
              ids::kEnterDirectoryName, Q16(history_.shown), "remoteChangeDir");
  // An empty or cancelled answer is ignored; the typed path is resolved against the shown folder.
  if (typed && !typed->empty()) ListFolder(ResolveRemotePath(history_.shown, *typed));
}

void OpenRemoteDialog::GoRecent() {
  if (!history_.recent.empty()) ListFolder(history_.recent);
}

void OpenRemoteDialog::GoStart() {
  if (!history_.start.empty()) ListFolder(history_.start);
}

void OpenRemoteDialog::MakeFolder() {
  const std::optional<std::u16string> name =
      AskText(this, UiText(ids::kRemoteMkdir).remove(QStringLiteral("...")), ids::kEnterName, QString(), "remoteMkdir");
  if (!name || name->empty()) return;
  const std::u16string path = ResolveRemotePath(history_.shown, *name);
  const bool made = RunOnServer([&](FtpSession& s) {
    if (s.MakeDirectory(path)) return true;
    s.ReportError(ids::kCannotCreateEntry);
    return false;
  });
  // Only a successful creation lists the folder again, with a refresh, so that the new entry
  // appears.
  if (made) ListFolder(history_.shown, true);
}

void OpenRemoteDialog::Rename() {
  const std::vector<RemoteDirEntry> chosen = SelectedEntries();
  const auto names = AskRename(this, chosen.empty() ? QString() : Q16(chosen.front().name));
  // Nothing runs when either name is empty or when the two names are the same.
  if (!names || names->first.empty() || names->second.empty() || names->first == names->second) return;
  const std::u16string from = ResolveRemotePath(history_.shown, names->first);
  const std::u16string to = ResolveRemotePath(history_.shown, names->second);
  const bool renamed = RunOnServer([&](FtpSession& s) {
    if (s.Rename(from, to)) return true;
    // A failure with an error code of -1 and an empty server reply is not reported.
    if (s.LastError() != -1 || !s.LastReply().empty()) s.ReportError(ids::kRenameFailed);
    return false;
  });
  if (renamed) ListFolder(history_.shown, true);
}

void OpenRemoteDialog::Delete() {
  const std::vector<RemoteDirEntry> chosen = SelectedEntries();
  if (chosen.empty()) return;
  const std::string question =
      chosen.size() == 1
          ? FormatString(LoadString(ids::kDeleteFileQuestion), {Utf16ToUtf8(chosen.front().name)})
          : FormatString(LoadString(ids::kDeleteFilesQuestion), {std::to_string(chosen.size())});
  if (ShowMessage(chosen.size() == 1 ? ids::kDeleteFileQuestion : ids::kDeleteFilesQuestion, question, Buttons::YesNo,
                  Icon::Question)
          .answer != Answer::Yes)
    return;
  RunOnServer([&](FtpSession& s) {
    const BatchOutcome out = RunBatch(
        int(chosen.size()),
        [&](int i) {
          const RemoteDirEntry& e = chosen[std::size_t(i)];
          const std::u16string path = ResolveRemotePath(history_.shown, e.name);
          // Folders that are not links go to RemoveDirectory; files and links, even links to
          // folders, are deleted as files.
          return e.IsDirectory() && !e.IsLink() ? s.RemoveDirectory(path) : s.Delete(path);
        },
        [](int) { return BatchFailure::Stop; });
    if (out.failedAt >= 0) s.ReportError(ids::kDeleteFailed);
    return out.failedAt < 0;
  });
  // The folder is listed even after a failure, so that entries deleted before the failure drop out
  // of the list.
  if (!closing_) ListFolder(history_.shown, true);
}

void OpenRemoteDialog::ChangeMode() {
  const std::vector<RemoteDirEntry> chosen = SelectedEntries();
  if (chosen.empty()) return;
  // A single entry is changed without a question; several entries need a yes first.
  if (chosen.size() > 1 &&
      ShowMessage(ids::kChmodFilesQuestion,
                  FormatString(LoadString(ids::kChmodFilesQuestion), {std::to_string(chosen.size())}), Buttons::YesNo,
                  Icon::Question)
              .answer != Answer::Yes)
    return;
  const std::optional<std::u16string> mode =
      AskText(this, UiText(ids::kRemoteChmod).remove(QLatin1Char('&')).remove(QStringLiteral("...")),
              ids::kEnterFileMode, Q16(OfferedModeText(chosen.front().permissions)), "remoteChmod");
  if (!mode) return;
  // Only octal digits go to the server: anything else is refused unsent.
  if (!ValidModeText(*mode)) {
    ShowMessage(ids::kChmodFailed, Buttons::Ok, Icon::Stop);
    return;
  }
  RunOnServer([&](FtpSession& s) {
    const BatchOutcome out = RunBatch(
        int(chosen.size()),
        [&](int i) { return s.ChangeMode(ResolveRemotePath(history_.shown, chosen[std::size_t(i)].name), *mode); },
        [](int) { return BatchFailure::Stop; });
    if (out.failedAt >= 0) s.ReportError(ids::kChmodFailed);
    return out.failedAt < 0;
  });
  if (!closing_) ListFolder(history_.shown, true);
}

void OpenRemoteDialog::OpenChosen() {
  const std::u16string typed = name_->text().trimmed().toStdU16String();
  if (typed.empty() || Session() == nullptr) return;
  choice_.account = account_->currentIndex();
  choice_.path = ResolveRemotePath(history_.shown, typed);
  choice_.encoding = encoding_->currentData().toInt();
  // The dialog closes in save mode, when close-after-transfer is checked or when there is no open
  // callback; otherwise the callback opens the file and the dialog stays open for more.
  if (saveMode_ || close_->isChecked() || !open_) {
    accept();
    return;
  }
  open_(choice_);
}

void OpenRemoteDialog::reject() {
  // Cancel while a server operation runs stops that operation only.
  if (Busy()) {
    worker_->Cancel();
    return;
  }
  QDialog::reject();
}

void OpenRemoteDialog::done(int result) {
  // Ignored while a server operation runs, so neither OK nor a close ends the dialog in the middle
  // of an operation.
  if (Busy()) return;
  // Marks the dialog as closing, so that later listings and deletions leave the status and the
  // list alone.
  closing_ = true;
  SaveDialogRect(*this, PlacedDialog::OpenRemote);
  for (int c = 0; c < 4; ++c) settings_.columns[std::size_t(c)] = list_->columnWidth(c);
  settings_.closeAfterTransfer = close_->isChecked();
  // The account index is kept only when it names an existing account.
  if (settings_.At(account_->currentIndex())) settings_.index = account_->currentIndex();
  QDialog::done(result);
}

}  // namespace kastrell
