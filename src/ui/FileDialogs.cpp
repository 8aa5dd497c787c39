/*
 * Wraps Qt's non-native file dialog as CMyFileDlg, adding the application's file-type filters and
 * an encoding combo, plus either a read-only box (open) or a line-style combo (save). The open
 * command and the save-as prompt both use it. Filtering goes through FilterProxy: the labels
 * handed to Qt are only for display, and the proxy's copy of the filter list decides which files
 * show. accept takes over the name field: a single folder is entered, otherwise the typed names
 * are resolved, and only a non-empty result closes the dialog, with the names left in Accepted.
 * Callers preset filter, encoding and style before exec and read them back after; ChooseFile is a
 * plain dialog without these fields.
 */
#include "ui/FileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>

#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "app/OpenByName.h"
#include "lang/FileTypes.h"
#include "platform/PlatformInteraction.h"
#include "text/FileLoader.h"
#include "ui/EncodingDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowShellTarget.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

// Lets through folders and the files the chosen entry's patterns match; Qt's
// own name filters are cleared, since it would read patterns out of labels.
class FilterProxy final : public QSortFilterProxyModel {
 public:
  // Its own copy: the dialog's members go before its children do.
  FilterProxy(QObject* parent, std::vector<FileFilter> filters)
      : QSortFilterProxyModel(parent), filters_(std::move(filters)) {}
  // Changing the index makes filterAcceptsRow run again over the rows already loaded.
  void Select(std::size_t index) {
    current_ = index;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    // When the source is not a file system model, or the index is past the list, every row passes.
    if (!files || current_ >= filters_.size()) return true;
    const QModelIndex index = files->index(row, 0, parent);
    // Folders always pass, so the user can still navigate whatever filter is chosen.
    if (files->isDir(index)) return true;
    return FilterPasses(filters_[current_], files->fileName(index).toStdString());
  }

 private:
  const std::vector<FileFilter> filters_;
  std::size_t current_ = 0;
};

// The style field's items in their order, with the style each stands for.
constexpr std::pair<const char*, LineStyle> kLineStyles[] = {
    {"PC", LineStyle::Pc}, {"UNIX", LineStyle::Unix}, {"MAC", LineStyle::Mac}};

// Names typed into the name field: several in double quotes, as Qt's dialog
// writes a multiple selection; otherwise the text as it is, blanks included.
std::vector<std::string> SplitTypedNames(const QString& text) {
  std::vector<std::string> out;
  // Only text whose first non-blank character is a quote is split. Anything else is one name, so "
  // a.txt" stays " a.txt" with its blank.
  if (!text.trimmed().startsWith(u'"')) {
    if (!text.isEmpty()) out.push_back(text.toStdString());
    return out;
  }
  // Splitting on quotes puts the quoted names at odd positions. For example, "a" "b" splits into
  // empty, a, blank, b, empty, which yields a and b; empty quotes are skipped.
  const QStringList parts = text.split(u'"');
  for (qsizetype i = 1; i < parts.size(); i += 2) {
    if (!parts[i].isEmpty()) out.push_back(parts[i].toStdString());
  }
  return out;
}

}  // namespace

CMyFileDlg::CMyFileDlg(QWidget* parent, bool open)
    : QFileDialog(parent), open_(open), filters_(BuildFilterList(AppFileTypes(), open)) {
  // The constructor reaches into Qt's own widgets by object name and into its grid layout, which
  // exist only in the non-native dialog.
  setOption(QFileDialog::DontUseNativeDialog);
  // Overwrite checks are left to CheckSaveAsName in accept.
  setOption(QFileDialog::DontConfirmOverwrite);
  setWindowTitle(UiText(open ? ids::kOpenTitle : ids::kSaveAsTitle));
  setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(open ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);

  FileDialogMemory& memory = AppFileDialogMemory();
  // DialogStartFolder picks the start folder from the remembered state, the saveDir option, the
  // application's directories and the home folder.
  setDirectory(QString::fromStdString(DialogStartFolder(memory, AppOptions().saveDir, AppDirectories(), HomeFolder())));
  connect(this, &QFileDialog::directoryEntered, this, [](const QString& folder) {
    DialogFolderChanged(AppFileDialogMemory(), AppOptions().saveDir, folder.toStdString());
  });

  QStringList labels;
  for (const FileFilter& f : filters_) labels << QString::fromStdString(f.label);
  // Labels and filters_ share one order, so a label's position in nameFilters is its filter's
  // index (see FilterIndex).
  setNameFilters(labels);
  proxy_ = new FilterProxy(this, filters_);
  setProxyModel(proxy_);
  connect(this, &QFileDialog::filterSelected, this, [this] { ApplyFilter(FilterIndex()); });

  auto* grid = qobject_cast<QGridLayout*>(layout());
  // Chaining starts after Qt's file-type combo, so the new fields follow it in tab order; if the
  // combo is not found, the chain starts at the encoding combo.
  QWidget* last = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto* label = new QLabel(UiText(ids::kEncodingFieldLabel), this);
  encoding_ = new QComboBox(this);
  encoding_->setObjectName(QStringLiteral("encodingCombo"));
  more_ = new QPushButton(QStringLiteral("..."), this);
  more_->setObjectName(QStringLiteral("encodingMore"));
  // Not auto-default, so Enter in the dialog still accepts instead of pressing "...".
  more_->setAutoDefault(false);
  label->setBuddy(encoding_);
  // A label without a mnemonic (the Chinese one) still gives Alt+E.
  if (!label->text().contains(u'&')) {
    auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_E), this);
    connect(key, &QShortcut::activated, encoding_, [this] { encoding_->setFocus(Qt::ShortcutFocusReason); });
  }
  connect(more_, &QPushButton::clicked, this, [this] {
    // The current encoding is reselected after a successful save refills the combo.
    const std::int32_t keep = Encoding();
    if (ConfigureEncodings(this)) SetEncoding(keep);
  });
  // Starts on the item for code 0; callers then override it with SetEncoding.
  SetEncoding(0);
  // The new rows go below Qt's existing grid rows; without a grid layout, the fields are created
  // but never laid out.
  const int row = grid ? grid->rowCount() : 0;
  auto* fields = new QHBoxLayout;
  fields->addWidget(encoding_, 1);
  fields->addWidget(more_);
  if (grid) {
    grid->addWidget(label, row, 0);
    grid->addLayout(fields, row, 1);
  }
  // Each call puts next after the previous widget in tab order; when last is null, next simply
  // becomes the start of the chain.
  auto chain = [&last, this](QWidget* next) {
    if (last) setTabOrder(last, next);
    last = next;
  };
  chain(encoding_);
  chain(more_);
  if (open_) {
    readOnly_ = new QCheckBox(UiText(ids::kOpenReadOnlyBox), this);
    readOnly_->setObjectName(QStringLiteral("openReadOnly"));
    if (grid) grid->addWidget(readOnly_, row + 1, 1);
    chain(readOnly_);
  } else {
    auto* styleLabel = new QLabel(UiText(ids::kLineStyleFieldLabel), this);
    lineStyle_ = new QComboBox(this);
    lineStyle_->setObjectName(QStringLiteral("lineStyleCombo"));
    for (const auto& [name, style] : kLineStyles) lineStyle_->addItem(QString::fromLatin1(name), int(style));
    styleLabel->setBuddy(lineStyle_);
    if (grid) {
      grid->addWidget(styleLabel, row + 1, 0);
      grid->addWidget(lineStyle_, row + 1, 1);
    }
    chain(lineStyle_);
  }
  // Qt's button box is linked last, so Tab from the new fields reaches it.
  if (QWidget* buttons = findChild<QWidget*>(QStringLiteral("buttonBox"))) chain(buttons);
  // Also clears the file model's own name filters through ApplyFilter.
  SetFilterIndex(0);
  if (QLineEdit* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setFocus();
}

void CMyFileDlg::SetEncoding(std::int32_t encoding) { FillEncodingCombo(*encoding_, encoding); }

std::int32_t CMyFileDlg::Encoding() const { return encoding_->currentData().toInt(); }

void CMyFileDlg::SetLineStyle(LineStyle style) {
  // findData gives -1 for a style not in kLineStyles, and max turns that into the first item, PC.
  // Open dialogs have no style combo and ignore the call.
  if (lineStyle_) lineStyle_->setCurrentIndex(std::max(0, lineStyle_->findData(int(style))));
}

LineStyle CMyFileDlg::ChosenLineStyle() const {
  // Open dialogs have no style combo and always report Pc.
  return lineStyle_ ? LineStyle(lineStyle_->currentData().toInt()) : LineStyle::Pc;
}

void CMyFileDlg::SetFilterIndex(std::size_t index) {
  // An index past the list leaves the current filter as it is.
  if (index >= filters_.size()) return;
  selectNameFilter(QString::fromStdString(filters_[index].label));
  ApplyFilter(index);
}

void CMyFileDlg::ApplyFilter(std::size_t index) {
  // Selecting a name filter lets Qt set patterns on its model from the label; clearing them leaves
  // the filtering to the proxy alone.
  if (auto* files = qobject_cast<QFileSystemModel*>(proxy_->sourceModel())) files->setNameFilters({});
  static_cast<FilterProxy*>(proxy_)->Select(index);
}

std::size_t CMyFileDlg::FilterIndex() const {
  const QStringList labels = nameFilters();
  const qsizetype i = labels.indexOf(selectedNameFilter());
  // A selected label that is not found counts as the first filter.
  return i < 0 ? 0 : std::size_t(i);
}

bool CMyFileDlg::ReadOnlyChosen() const { return readOnly_ && readOnly_->isChecked(); }

std::string CMyFileDlg::Folder() const { return directory().absolutePath().toStdString(); }

std::vector<std::string> CMyFileDlg::TypedNames() const {
  const QLineEdit* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  return SplitTypedNames(edit ? edit->text() : QString());
}

void CMyFileDlg::accept() {
  const std::vector<std::string> names = TypedNames();
  const std::string folder = Folder();
  const std::string home = HomeFolder();
  // A single folder, typed or selected, is entered as Qt's own dialog does.
  if (names.size() == 1) {
    const std::string path = DialogPath(folder, names[0], home);
    if (QFileInfo(QString::fromStdString(path)).isDir()) {
      setDirectory(QString::fromStdString(path));
      // Emitted by hand, so the folder memory connected in the constructor sees the change, just
      // as it does with Qt's own navigation.
      Q_EMIT directoryEntered(directory().absolutePath());
      if (QLineEdit* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->clear();
      return;
    }
  }
  // An empty name field keeps the dialog open and does nothing.
  if (names.empty()) return;
  const FileFilter& filter = filters_.at(FilterIndex());
  if (open_) {
    // Resolution may ask the user through UserInteraction; an empty result keeps the dialog open.
    accepted_ = ResolveOpenNames(folder, names, filter, AppFileTypes(), true, home, UserInteraction());
  } else {
    // Only the first typed name is used for a save; others_ lets CheckSaveAsName weigh the other
    // documents.
    std::string path = CheckSaveAsName(folder, names[0], filter, AppFileTypes(), others_, home, UserInteraction());
    accepted_.clear();
    if (!path.empty()) accepted_.push_back(std::move(path));
  }
  // Calls QDialog::accept rather than QFileDialog's, so Qt's own name handling is bypassed.
  if (!accepted_.empty()) QDialog::accept();
}

std::optional<SaveAsChoice> QtSaveAsDialog::AskSaveAs(const SaveAsProposal& proposal) {
  CMyFileDlg dialog(parent_, false);
  if (!proposal.initialDirectory.empty()) dialog.setDirectory(QString::fromStdString(proposal.initialDirectory));
  // The filter comes from the proposal's file type and whether the document is untitled.
  dialog.SetFilterIndex(SaveAsFilterIndex(dialog.Filters(), proposal.fileType, proposal.untitled));
  if (!proposal.fileName.empty()) dialog.selectFile(QString::fromStdString(proposal.fileName));
  dialog.SetEncoding(proposal.encoding);
  dialog.SetLineStyle(proposal.lineStyle);
  if (otherDocuments_) dialog.SetOtherDocuments(otherDocuments_());
  const bool ok = dialog.exec() == QDialog::Accepted;
  // Runs whether or not the dialog was accepted, with the folder shown last.
  DialogEnded(AppDirectories(), dialog.Folder());
  if (!ok || dialog.Accepted().empty()) return std::nullopt;
  // The chosen filter's type goes back with the name.
  return SaveAsChoice{dialog.Accepted().front(), dialog.Encoding(), dialog.ChosenLineStyle(),
                      dialog.Filters()[dialog.FilterIndex()].type};
}

void RunOpenCommand(MainWindow& window) {
  FileDialogMemory& memory = AppFileDialogMemory();
  CMyFileDlg dialog(&window, true);
  // Keeps the remembered index within the current number of filters.
  dialog.SetFilterIndex(ClampFilterIndex(memory.lastFilter, dialog.Filters().size()));
  dialog.SetEncoding(memory.lastOpenEncoding);
  const bool ok = dialog.exec() == QDialog::Accepted;
  DialogEnded(AppDirectories(), dialog.Folder());
  if (!ok) return;
  // The filter and encoding are remembered only when the dialog was accepted.
  memory.lastFilter = int(dialog.FilterIndex());
  memory.lastOpenEncoding = dialog.Encoding();

  const std::vector<std::string>& names = dialog.Accepted();
  MainWindowShellTarget target;
  target.SetWindow(&window);
  OpenBatch batch;
  batch.names = int(names.size());
  LoadBatch loads;
  OpenFlags flags;
  flags.readOnly = dialog.ReadOnlyChosen();
  flags.silentCreate = true;
  flags.exactName = true;
  flags.encoding = CodePage(dialog.Encoding());
  // A shared load batch is used only when several names are opened.
  flags.loadBatch = names.size() > 1 ? &loads : nullptr;
  // Each name is opened relative to the dialog's final folder; batch carries the name count.
  for (const std::string& name : names) OpenDocumentByName(name, flags, target, batch, dialog.Folder());
}

std::optional<std::string> ChooseFile(QWidget* parent, const QString& title, const QString& filter,
                                      const std::string& folder, bool open) {
  QFileDialog dialog(parent, title, QString::fromStdString(folder), filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // A cancel or an empty selection gives nothing; otherwise the first selected file is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace kastrell
