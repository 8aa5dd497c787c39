/*
 * Builds the dockable side bar of the main window, with a cliptext page (libraries and their
 * items) and a directory page (locations, folder and file lists, filter), and routes its
 * context-menu and main-menu commands. SideList is the list widget both pages use; it turns keys,
 * drags and drops into callbacks the window sets. Settings read at start are clamped, kept up to
 * date as tabs, filter, splitter and library change, and written at exit together with what was
 * read. Folder listings are requested asynchronously and appear when ListingArrived runs; the
 * project view fills the lists from the project file instead.
 */
#include "ui/SideWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/Commands.h"
#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/Projects.h"
#include "app/RecentLists.h"
#include "lang/FileTypes.h"
#include "platform/ChildProcess.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/Utf.h"
#include "platform/posix/FreedesktopTrash.h"
#include "platform/posix/PosixFileSystem.h"
#include "html/ImageTag.h"
#include "remote/RemoteFolders.h"
#include "ui/ChildFrame.h"
#include "ui/EncodingDialogs.h"
#include "ui/FilePropertiesDialog.h"
#include "ui/MainWindow.h"
#include "ui/UiText.h"
#include "view/CMyEditView.h"
#include "view/CliptextLookup.h"

namespace kastrell {
namespace {

// Tab indexes, in the order the constructor adds the pages.
constexpr int kCliptextPage = 0;
constexpr int kDirectoryPage = 1;

// The context menus: 212 (the items), 2009 (the library list), 2033 (the
// directory page's lists); 0 is a separator.
const std::vector<int> kItemMenu = {32986, 32981, 32980, 33265, 32983, 0, 32985, 32982, 0, 32987};
const std::vector<int> kLibraryMenu = {32988, 32989, 33006, 32984, 32990, 32991, 0, 32987};
const std::vector<int> kDirectoryMenu = {33233, 33257, 33281, 33313, 33264, 33234, 0, 32988, 33330, 33312, 0,
                                         33247, 33248, 0, 33352, 33254, 33255, 33363, 0, 33315, 33318, 33316,
                                         0, 32987, 33249};

// Conversions between QString and the UTF-16 and UTF-8 std strings the rest of the program uses; U
// copies the UTF-16 code units unchanged.
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
QString Q8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::u16string U(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())); }
std::string U8(const QString& s) { return s.toUtf8().toStdString(); }

// The menu text of a command id, taken from the command table.
QString CommandLabel(int id) { return Q8(CommandText(CommandId(id))); }

// Dialog 193: a title line and a body.
bool AskItem(QWidget* parent, const QString& caption, QString& title, QString& body) {
  // Edits title and body in place; they change only when the dialog is accepted, so callers can
  // loop and show the last typed values again.
  QDialog dialog(parent);
  dialog.setWindowTitle(caption);
  dialog.setObjectName(QStringLiteral("cliptextItemDialog"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* titleEdit = new QLineEdit(title, &dialog);
  titleEdit->setObjectName(QStringLiteral("title"));
  auto* bodyEdit = new QPlainTextEdit(body, &dialog);
  bodyEdit->setObjectName(QStringLiteral("body"));
  auto* titleLabel = new QLabel(UiText(ids::kCliptextTitleLabel), &dialog);
  titleLabel->setBuddy(titleEdit);
  auto* bodyLabel = new QLabel(UiText(ids::kCliptextBodyLabel), &dialog);
  bodyLabel->setBuddy(bodyEdit);
  layout->addWidget(titleLabel);
  layout->addWidget(titleEdit);
  layout->addWidget(bodyLabel);
  layout->addWidget(bodyEdit);
  layout->addWidget(OkCancelButtons(dialog));
  dialog.resize(420, 320);
  if (dialog.exec() != QDialog::Accepted) return false;
  title = titleEdit->text();
  body = bodyEdit->toPlainText();
  return true;
}

}  // namespace

// ---------------------------------------------------------------- SideList

void SideList::keyPressEvent(QKeyEvent* e) {
  // plain is checked only for Delete. Return and Delete are consumed only when their callbacks are
  // set, and Return acts whatever modifiers are held; the menu keys always ask for the context
  // menu.
  const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && enter) {
    enter();
    return;
  }
  if (e->key() == Qt::Key_Delete && plain && remove) {
    remove();
    return;
  }
  if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier)) {
    QListWidgetItem* item = currentItem();
    const QRect r = item ? visualItemRect(item) : QRect();
    // The keyboard context menu opens at the current item's centre, or near the top-left corner
    // when there is none.
    Q_EMIT customContextMenuRequested(item ? r.center() : QPoint(4, 4));
    return;
  }
  QListWidget::keyPressEvent(e);
}

void SideList::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->position().toPoint();
  QListWidgetItem* item = itemAt(pressAt_);
  // Only a left press on an item arms a drag; -1 means no drag can start.
  pressRow_ = item && e->button() == Qt::LeftButton ? row(item) : -1;
  QListWidget::mousePressEvent(e);
}

void SideList::mouseMoveEvent(QMouseEvent* e) {
  if (pressRow_ >= 0 && dragText && (e->buttons() & Qt::LeftButton) &&
      (e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
    const int from = pressRow_;
    // Disarmed before the drag starts, so later moves do not begin another one.
    pressRow_ = -1;
    auto* data = new QMimeData;
    data->setText(dragText(from));
    // The row travels beside the text, so a drop on this same list can be told apart as a move.
    data->setData(QStringLiteral("application/x-kastrell-cliptext-row"), QByteArray::number(from));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    return;
  }
  QListWidget::mouseMoveEvent(e);
}

void SideList::dragEnterEvent(QDragEnterEvent* e) {
  // Any text may be dropped, but only when a drop callback is set.
  if (dropped && e->mimeData()->hasText()) e->acceptProposedAction();
  else e->ignore();
}

void SideList::dragMoveEvent(QDragMoveEvent* e) {
  if (dropped && e->mimeData()->hasText()) e->acceptProposedAction();
  else e->ignore();
}

void SideList::dropEvent(QDropEvent* e) {
  const QMimeData* m = e->mimeData();
  if (!m || !m->hasText()) return e->ignore();
  const QString rowFormat = QStringLiteral("application/x-kastrell-cliptext-row");
  // A drop from this list that carries its row format reorders. The insertion point is the row
  // dropped on, or count() below the last item: dragging row 0 below three items calls moved(0,
  // 3).
  if (e->source() == this && m->hasFormat(rowFormat) && moved) {
    QListWidgetItem* at = itemAt(e->position().toPoint());
    moved(m->data(rowFormat).toInt(), at ? row(at) : count());
  } else if (dropped) {
    dropped(m->text());
  }
  // The drop is reported as a copy, so the source is not asked to remove anything.
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

// A text that does not fit shows whole as a tooltip over its item.
bool SideList::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    QListWidgetItem* item = itemAt(help->pos());
    if (item) {
      // The width needed is the text's advance plus the pixel indent stored in UserRole+1 plus 2.
      // For example, 180 pixels of text with an indent of 28 need 210, so a 200-pixel viewport
      // shows the tooltip.
      const int need = fontMetrics().horizontalAdvance(item->text()) + 2 + item->data(Qt::UserRole + 1).toInt();
      if (need > viewport()->width()) {
        QToolTip::showText(help->globalPos(), item->text(), this, visualItemRect(item));
        return true;
      }
    }
    // Anywhere else, a tooltip still showing is hidden and the event is swallowed, so the base
    // class shows none.
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  return QListWidget::viewportEvent(e);
}

// ---------------------------------------------------------------- the window

SideWindow::SideWindow(MainWindow& window)
    : QObject(&window),
      window_(window),
      trash_(std::make_unique<FreedesktopTrash>(FreedesktopTrash::HomeTrashFromEnvironment())),
      cliptext_(std::make_unique<CliptextPage>(ui_, *trash_)),
      operations_(std::make_unique<DirectoryOperations>(ui_, *trash_)),
      lister_(std::make_unique<DirectoryLister>(std::make_shared<PosixFileSystem>(), *CurrentPlatform().loop)) {
  // read_ keeps the settings as read; settings_ is derived from them below, and both go to
  // WriteSideWindowSettings at exit.
  read_ = ReadSideWindowSettings();
  // The dock title is the command's label without its mnemonic ampersand.
  dock_ = new QDockWidget(CommandLabel(32858).remove(QLatin1Char('&')), &window);
  // QMainWindow::saveState identifies the dock by this object name.
  dock_->setObjectName(QStringLiteral("Cliptext Window"));
  tabs_ = new QTabWidget(dock_);
  tabs_->setObjectName(QStringLiteral("sideTabs"));
  tabs_->setTabPosition(QTabWidget::South);
  // Both pages stay one click away however narrow the bar: the labels are
  // shortened rather than scrolled out of sight.
  tabs_->setUsesScrollButtons(false);
  tabs_->setElideMode(Qt::ElideRight);
  auto* cliptextPage = new QWidget(tabs_);
  auto* directoryPage = new QWidget(tabs_);
  // Both builders must run before the loops below, which use the combo boxes and lists they
  // create.
  BuildCliptextPage(cliptextPage);
  BuildDirectoryPage(directoryPage);
  tabs_->addTab(cliptextPage, UiText(ids::kCategoryCliptext));
  tabs_->addTab(directoryPage, UiText(ids::kCategoryDirectory));
  dock_->setWidget(tabs_);
  // Long library titles and filter labels must not widen the bar: the
  // boxes shrink to a few characters and show the rest in their drop-down.
  for (QComboBox* box : {libraryBox_, locationBox_, filterBox_}) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
  }
  for (SideList* list : {items_, folders_, files_}) {
    list->setMinimumWidth(kMinBarSize);
    list->setUniformItemSizes(true);  // no measuring of every row of a long list
  }
  const Qt::DockWidgetArea area = AppOptions().rightCliptext ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
  window.addDockWidget(area, dock_);

  // The cliptext page starts on the library index read, before the libraries fill the box.
  cliptext_->Start(read_.cliptext);
  FillLibraries();
  FillLocations();
  FillFilters();
  // Settings are clamped only after the boxes are filled, against the number of libraries and
  // filters shown and a width taken from the window (at least 200).
  settings_ = ClampSideWindowSettings(read_, int(cliptext_->Libraries().size()), int(filters_.size()), 400,
                                      std::max(window.width(), 200));
  // If the page selected no library, the index read is kept for the next save.
  settings_.cliptext = cliptext_->Selected() < 0 ? read_.cliptext : cliptext_->Selected();
  // filling_ keeps the filter's change handler from listing a folder before one is chosen.
  filling_ = true;
  filterBox_->setCurrentIndex(settings_.filterIndex);
  filling_ = false;
  tabs_->setCurrentIndex(settings_.tabIndex);
  window.resizeDocks({dock_}, {settings_.barSize}, Qt::Horizontal);
  // A stored size of 0 or less leaves the splitter's own division.
  if (settings_.directoryList > 0) splitter_->setSizes({settings_.directoryList, 400});
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) { settings_.tabIndex = page; });
  // Cliptext entries are published to the rest of the program as a snapshot of titles and bodies,
  // taken each time the source is called; the destructor resets the source to empty.
  AppCliptextSource() = [this] {
    std::vector<CliptextEntry> entries;
    const std::vector<std::u16string> titles = cliptext_->Titles();
    for (std::size_t i = 0; i < titles.size(); ++i) entries.push_back({titles[i], cliptext_->Body(i)});
    return entries;
  };
  // Start-up shows the project when it was shown last, and the home folder otherwise.
  if (settings_.project) ShowProject();
  else ShowFolder(HomeFolder());
}

SideWindow::~SideWindow() { AppCliptextSource() = nullptr; }

// Reapplies options changed elsewhere: the dock side, the filter list (with the chosen filter
// clamped to the new count), the cliptext libraries, the locations and the bar size. It then lists
// the current directory, or home.
void SideWindow::Refresh() {
  const Qt::DockWidgetArea area = AppOptions().rightCliptext ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
  if (window_.dockWidgetArea(dock_) != area) window_.addDockWidget(area, dock_);
  const int filter = settings_.filterIndex;
  FillFilters();
  filling_ = true;
  filterBox_->setCurrentIndex(int(ClampFilterIndex(filter, filters_.size())));
  filling_ = false;
  cliptext_->Refresh();
  FillLibraries();
  FillLocations();
  // The window has its size now.
  settings_.barSize = ClampSideWindowSettings(read_, 0, 0, 400, std::max(window_.width(), 200)).barSize;
  window_.resizeDocks({dock_}, {settings_.barSize}, Qt::Horizontal);
  ShowFolder(AppDirectories().current.empty() ? HomeFolder() : AppDirectories().current);
}

// ask chooses between asking before a modified library is saved and saving it without asking. The
// written settings become the new read_, so a second call writes against them.
void SideWindow::SaveAtExit(bool ask) {
  if (ask) cliptext_->SaveIfModified();
  else cliptext_->SaveUnasked();
  if (cliptext_->Selected() >= 0) settings_.cliptext = cliptext_->Selected();
  // The -1 of an empty filter box is stored as 0.
  settings_.filterIndex = filterBox_->currentIndex() < 0 ? 0 : filterBox_->currentIndex();
  // A hidden dock keeps the size it had.
  if (dock_->isVisible()) settings_.barSize = dock_->width();
  WriteSideWindowSettings(settings_, read_);
  read_ = settings_;
}

// The menu is rebuilt on every opening from the recent-directories list, and each entry shows its
// folder on the directory page.
void SideWindow::AttachRecentDirectoriesMenu(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    const RecentList& dirs = window_.Recent().dirs;
    for (std::size_t i = 0; i < dirs.Entries().size(); ++i) {
      // The folder is copied into the lambda because the list may change before the action fires.
      const std::string folder = dirs.Entries()[i];
      QAction* a = menu->addAction(Q8(dirs.MenuLabel(i, 30)));
      connect(a, &QAction::triggered, this, [this, folder] { ShowDirectory(folder); });
    }
  });
}

// ---------------------------------------------------------------- commands

bool SideWindow::OnCommand(CommandId id) {
  // The visible tab, not the focused widget, decides which page a shared command such as Refresh
  // acts on.
  const bool directory = tabs_->currentIndex() == kDirectoryPage;
  // A folder of an FTP account: its commands go to the server.
  if (RemoteCommand(id, directory)) return true;
  switch (int(id)) {
    // The page commands toggle: choosing the page already shown hides the bar.
    case 32858: ShowPage(kCliptextPage, true); return true;
    case 33231: ShowPage(kDirectoryPage, true); return true;
    case 32987: dock_->hide(); return true;
    // The item list (212).
    case 32986: InsertItem(); return true;
    case 32981: ModifyItem(); return true;
    case 32980: AddItem({}); return true;
    case 33265:
      if (std::optional<std::size_t> i = SelectedItem()) QApplication::clipboard()->setText(Q(cliptext_->Body(*i)));
      return true;
    case 32983: RemoveItem(); return true;
    case 32985:
      cliptext_->ToggleSort();
      FillItems();
      return true;
    case 32982:
      cliptext_->Reload();
      FillItems();
      return true;
    // The library list (2009); Refresh also serves the directory page.
    case 32988:
      if (directory) {
        FillLocations();
        if (settings_.project) ShowProject();
        else ShowFolder(folder_);
      } else {
        cliptext_->Refresh();
        FillLibraries();
      }
      return true;
    case 32989: NewLibrary(); return true;
    case 33006: EditLibrary(); return true;
    case 32984:
      cliptext_->Save();
      return true;
    case 32990: RenameLibrary(); return true;
    case 32991:
      cliptext_->DeleteLibrary();
      FillLibraries();
      return true;
    // The directory page (2033).
    case 33233: OpenSelectedFiles(false); return true;
    case 33257: OpenSelectedFiles(true); return true;
    case 33281: OpenWithAssociatedProgram(); return true;
    case 33234: InsertAsTag(); return true;
    case 33330:
      // Toggles the option, stores it at once as "Drive Names" and rebuilds the location list with
      // the new labels.
      AppOptions().driveNames = !AppOptions().driveNames;
      WriteOption(u"Drive Names", AppOptions().driveNames ? 1 : 0);
      FillLocations();
      return true;
    case 33312: ShowProperties(); return true;
    case 33247:
      // Shows the active document's folder; an unsaved document, or no document, does nothing.
      if (CMyEditDoc* doc = window_.Active(); doc && !doc->PathName().empty()) {
        ShowDirectory(path::DirName(doc->PathName()));
      }
      return true;
    case 33248: ChangeDirectory(); return true;
    case 33352: CreateEntry(false); return true;
    case 33315: CreateEntry(true); return true;
    case 33254: RenameEntry(false); return true;
    case 33318: RenameEntry(true); return true;
    case 33255: DeleteEntries(false); return true;
    case 33316: DeleteEntries(true); return true;
    case 33363:
      // findInFolder is an optional callback; without it, or in project view, nothing happens.
      if (findInFolder && !settings_.project) findInFolder(folder_);
      return true;
    // Unknown ids return false, so the caller can offer them to other targets.
    default: return false;
  }
}

// Gives the enabled and checked states of the commands this window handles. RemoteCommandState
// answers remote-folder commands first, and unknown ids give nullopt.
std::optional<CommandState> SideWindow::UpdateCommand(CommandId id) const {
  const bool item = SelectedItem().has_value();
  const bool loaded = cliptext_->Loaded();
  // Asked for every command of the menus: no walk over a long file list.
  const bool files = files_->currentItem() != nullptr || files_->selectionModel()->hasSelection();
  const bool visible = dock_->isVisible();
  if (std::optional<CommandState> s = RemoteCommandState(id, files)) return s;
  switch (int(id)) {
    case 32858: return CommandState{true, visible && tabs_->currentIndex() == kCliptextPage};
    case 33231: return CommandState{true, visible && tabs_->currentIndex() == kDirectoryPage};
    case 32987: return CommandState{visible, false};
    // Item commands need a current row in the item list, and library commands a loaded library.
    case 32986: case 32981: case 33265: case 32983: return CommandState{item, false};
    case 32980: case 32982: case 32984: case 32990: case 32991: case 33006: return CommandState{loaded, false};
    case 32985: return CommandState{loaded, loaded && cliptext_->Library().sort};
    case 32988: case 32989: case 33248: return CommandState{true, false};
    // Making, renaming and deleting work on a folder, which project mode does not show.
    case 33352: case 33315: return CommandState{!settings_.project, false};
    case 33233: case 33257: return CommandState{files, false};
    case 33255: return CommandState{files && !settings_.project, false};
    case 33254:
      // Rename is enabled for at most one selected file; with none selected, files can still be
      // true through the current item.
      return CommandState{files && !settings_.project && files_->selectionModel()->selectedIndexes().size() <= 1, false};
    // Open With needs FindProgram to find xdg-open, and it is looked up on every update.
    case 33281: return CommandState{files && !CurrentPlatform().processes->FindProgram("xdg-open").empty(), false};
    case 33234: return CommandState{files && window_.ActiveFrame() != nullptr, false};
    case 33330: return CommandState{true, AppOptions().driveNames};
    case 33312: return CommandState{files || SelectedSubfolder().has_value(), false};
    case 33247: {
      // Active() is reached through a cast because it is not const.
      const CMyEditDoc* doc = const_cast<MainWindow&>(window_).Active();
      return CommandState{doc && !doc->PathName().empty(), false};
    }
    case 33318: case 33316: return CommandState{SelectedSubfolder().has_value(), false};
    case 33363: return CommandState{bool(findInFolder) && !settings_.project, false};
    // Waiting for the browser preview, FTP and the preferences page.
    case 33313: case 33249: return CommandState{false, false};
    case 33264: return CommandState{files && !settings_.project && AppRemoteFolders() != nullptr, false};
    default: return std::nullopt;
  }
}

// With toggle set, asking for the page already visible hides the dock; otherwise the dock is shown
// and raised, and its page's list gets the focus.
void SideWindow::ShowPage(int page, bool toggle) {
  if (toggle && dock_->isVisible() && tabs_->currentIndex() == page) {
    dock_->hide();
    return;
  }
  dock_->show();
  dock_->raise();
  tabs_->setCurrentIndex(page);
  (page == kCliptextPage ? items_ : files_)->setFocus(Qt::OtherFocusReason);
}

// Builds a menu from command ids, where 0 is a separator, taking each item's label and state from
// UpdateCommand as it opens. A command with no state is shown disabled, and the chosen id goes
// through OnCommand like a menu command.
void SideWindow::ContextMenu(QWidget* over, const QPoint& at, const std::vector<int>& commands) {
  QMenu menu(over);
  for (int id : commands) {
    if (id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(CommandLabel(id));
    action->setData(id);
    const CommandState s = UpdateCommand(CommandId(id)).value_or(CommandState{false, false});
    action->setEnabled(s.enabled);
    // Only items checked now are made checkable, so unchecked toggles show as plain items.
    action->setCheckable(s.checked);
    action->setChecked(s.checked);
  }
  if (QAction* chosen = menu.exec(over->mapToGlobal(at))) OnCommand(CommandId(chosen->data().toInt()));
}

// ---------------------------------------------------------------- cliptext page

void SideWindow::BuildCliptextPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  libraryBox_ = new QComboBox(page);
  libraryBox_->setObjectName(QStringLiteral("cliptextLibraries"));
  libraryBox_->setContextMenuPolicy(Qt::CustomContextMenu);
  items_ = new SideList(page);
  items_->setObjectName(QStringLiteral("cliptextItems"));
  items_->setContextMenuPolicy(Qt::CustomContextMenu);
  // SideList starts its own drags; text from anywhere may be dropped.
  items_->setDragDropMode(QAbstractItemView::DropOnly);
  items_->viewport()->setAcceptDrops(true);
  layout->addWidget(libraryBox_);
  layout->addWidget(items_, 1);
  connect(libraryBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Ignores changes made while the box is being filled, and reselection of the current library.
    if (filling_ || index < 0 || index == cliptext_->Selected()) return;
    if (!cliptext_->Select(index)) {
      // The modified library stays (its save failed and was shown).
      filling_ = true;
      libraryBox_->setCurrentIndex(cliptext_->Selected());
      filling_ = false;
    }
    settings_.cliptext = cliptext_->Selected();
    FillItems();
  });
  connect(libraryBox_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu(libraryBox_, at, kLibraryMenu); });
  connect(items_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu(items_->viewport(), at, kItemMenu); });
  connect(items_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { InsertItem(); });
  items_->enter = [this] { InsertItem(); };
  items_->remove = [this] { RemoveItem(); };
  items_->dragText = [this](int row) { return Q(cliptext_->Body(std::size_t(row))); };
  // A reorder refills the list and selects the row that Move returns for the moved item.
  items_->moved = [this](int from, int before) {
    FillItems(cliptext_->Move(std::size_t(from), std::size_t(before)));
  };
  // Dropped text opens the add dialog with the text as its body.
  items_->dropped = [this](const QString& text) { AddItem(text); };
}

// filling_ keeps the box's change handler from selecting a library while the entries are replaced.
void SideWindow::FillLibraries() {
  filling_ = true;
  libraryBox_->clear();
  for (const CliptextLibraryFile& lib : cliptext_->Libraries()) libraryBox_->addItem(Q(lib.title));
  libraryBox_->setCurrentIndex(cliptext_->Selected());
  filling_ = false;
  FillItems();
}

// Rebuilds the item list from the current library's titles. select picks a row only if it lies
// within the list, and the command states are then refreshed.
void SideWindow::FillItems(std::optional<std::size_t> select) {
  items_->clear();
  for (const std::u16string& title : cliptext_->Titles()) items_->addItem(Q(title));
  if (select && int(*select) < items_->count()) items_->setCurrentRow(int(*select));
  window_.RequestCommandUpdate();
}

std::optional<std::size_t> SideWindow::SelectedItem() const {
  const int row = items_->currentRow();
  return row >= 0 ? std::optional<std::size_t>(std::size_t(row)) : std::nullopt;
}

// Inserts the selected item's body as a template into the active view, opening a new document when
// none is active; an empty body inserts nothing.
void SideWindow::InsertItem() {
  const std::optional<std::size_t> item = SelectedItem();
  if (!item) return;
  const std::u16string body = cliptext_->Body(*item);
  if (body.empty()) return;
  ChildFrame* frame = window_.ActiveFrame();
  if (!frame) frame = window_.NewDocument();
  if (!frame) return;
  frame->ActiveView().InsertTemplate(body, nullptr, 0, false);
  frame->FocusActivePane();
}

// Repeats the dialog until the library accepts the item or the user cancels, showing the typed
// title and body again after a refusal. The selected item is passed to Add, and the list then
// selects the position Add reports.
void SideWindow::AddItem(const QString& presetBody) {
  if (!cliptext_->Loaded()) return;
  QString title, body = presetBody;
  for (;;) {
    if (!AskItem(dock_, UiText(ids::kAddCliptextItem), title, body)) return;
    std::size_t position = 0;
    if (cliptext_->Add(U(title), U(body), SelectedItem(), position) == CliptextEdit::Done) {
      FillItems(position);
      return;
    }
  }
}

// The same loop as adding, starting from the item's current title and body; the item may move, so
// the list selects the reported position.
void SideWindow::ModifyItem() {
  const std::optional<std::size_t> item = SelectedItem();
  if (!item) return;
  QString title = Q(cliptext_->Title(*item)), body = Q(cliptext_->Body(*item));
  for (;;) {
    if (!AskItem(dock_, UiText(ids::kCliptextItemDialogTitle), title, body)) return;
    std::size_t position = 0;
    if (cliptext_->Modify(*item, U(title), U(body), position) == CliptextEdit::Done) {
      FillItems(position);
      return;
    }
  }
}

void SideWindow::RemoveItem() {
  const std::optional<std::size_t> item = SelectedItem();
  if (!item || !cliptext_->Remove(*item)) return;
  // Keeps the selection on the same row, or on the last row when the removed item was last:
  // removing row 4 of 5 leaves 4 items and selects row 3.
  FillItems(std::min(*item, cliptext_->Library().items.empty() ? 0 : cliptext_->Library().items.size() - 1));
}

// The dialog is kept across attempts, so after a refusal the fields still hold what was typed;
// sorting starts switched on.
void SideWindow::NewLibrary() {
  QDialog dialog(dock_);
  dialog.setWindowTitle(UiText(ids::kNewLibraryDialogTitle));
  dialog.setObjectName(QStringLiteral("newLibraryDialog"));
  auto* form = new QFormLayout(&dialog);
  auto* name = new QLineEdit(&dialog);
  name->setObjectName(QStringLiteral("fileName"));
  auto* title = new QLineEdit(&dialog);
  title->setObjectName(QStringLiteral("title"));
  auto* sort = new QCheckBox(UiText(ids::kSortItemsBox), &dialog);
  sort->setChecked(true);
  form->addRow(UiText(ids::kLibraryFileNameLabel), name);
  form->addRow(UiText(ids::kCliptextTitleLabel), title);
  form->addRow(sort);
  form->addRow(OkCancelButtons(dialog));
  for (;;) {
    if (dialog.exec() != QDialog::Accepted) return;
    if (cliptext_->NewLibrary(U(name->text()), U(title->text()), sort->isChecked()) == CliptextEdit::Done) break;
  }
  FillLibraries();
}

void SideWindow::RenameLibrary() {
  if (!cliptext_->Loaded()) return;
  QDialog dialog(dock_);
  dialog.setWindowTitle(UiText(ids::kRenameLibraryDialogTitle));
  auto* form = new QFormLayout(&dialog);
  // The current title is shown as a label and preset as the new name.
  auto* current = new QLabel(Q(cliptext_->Libraries()[std::size_t(cliptext_->Selected())].title), &dialog);
  auto* name = new QLineEdit(current->text(), &dialog);
  form->addRow(UiText(ids::kCurrentNameLabel), current);
  form->addRow(UiText(ids::kNewNameLabel), name);
  form->addRow(OkCancelButtons(dialog));
  name->setFocus();
  for (;;) {
    if (dialog.exec() != QDialog::Accepted) return;
    if (cliptext_->RenameLibrary(U(name->text())) == CliptextEdit::Done) break;
  }
  FillLibraries();
}

void SideWindow::EditLibrary() {
  // An empty path from FileToEdit opens nothing.
  const std::string path = cliptext_->FileToEdit();
  if (!path.empty()) window_.OpenDocumentFile(path);
}

// ---------------------------------------------------------------- directory page

void SideWindow::BuildDirectoryPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  locationBox_ = new QComboBox(page);
  locationBox_->setObjectName(QStringLiteral("directoryLocations"));
  filterBox_ = new QComboBox(page);
  filterBox_->setObjectName(QStringLiteral("directoryFilter"));
  splitter_ = new QSplitter(Qt::Vertical, page);
  folders_ = new SideList(splitter_);
  folders_->setObjectName(QStringLiteral("directoryFolders"));
  files_ = new SideList(splitter_);
  files_->setObjectName(QStringLiteral("directoryFiles"));
  // Only the file list allows several selected entries; the folder list works by its current row.
  files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (SideList* list : {folders_, files_}) list->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(locationBox_);
  layout->addWidget(splitter_, 1);
  layout->addWidget(filterBox_);
  connect(locationBox_, &QComboBox::activated, this, [this](int index) {
    // After the drop-down has closed.
    QTimer::singleShot(50, this, [this, index] { ChooseLocation(index); });
  });
  connect(filterBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // A remote folder is listed again with the new filter too.
    if (filling_) return;
    settings_.filterIndex = std::max(index, 0);
    // The project's files are listed whatever the filter.
    if (remoteAccount_ >= 0) ShowRemoteFolder(remoteAccount_, folder_);
    else if (!settings_.project) ShowFolder(folder_);
  });
  // The stored value is the splitter handle's position, given back later as the folder list's
  // size.
  connect(splitter_, &QSplitter::splitterMoved, this, [this](int pos, int) { settings_.directoryList = pos; });
  for (SideList* list : {folders_, files_}) {
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { ContextMenu(list->viewport(), at, kDirectoryMenu); });
  }
  connect(folders_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { FolderActivated(folders_->row(item)); });
  folders_->enter = [this] { FolderActivated(folders_->currentRow()); };
  connect(files_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OpenSelectedFiles(false); });
  files_->enter = [this] { OpenSelectedFiles(false); };
  // Delete removes the selected files in the file list and the selected subfolder in the folder
  // list.
  files_->remove = [this] { DeleteEntries(false); };
  folders_->remove = [this] { DeleteEntries(true); };
}

void SideWindow::FillLocations() {
  // Locations come from the system's mounts and standard folders, plus the FTP accounts when
  // remote folders are installed; the mounts are kept for choosing a folder on one later.
  LocationSources sources = SystemLocationSources(*CurrentPlatform().files, AppOptions().driveNames);
  if (RemoteFolders* remote = AppRemoteFolders()) sources.ftpAccounts = remote->Accounts();
  mounts_ = sources.mounts;
  locations_ = BuildLocations(sources);
  filling_ = true;
  locationBox_->clear();
  for (const DirectoryLocation& l : locations_) locationBox_->addItem(Q8(l.label));
  filling_ = false;
}

void SideWindow::FillFilters() {
  // Rebuilt from the file types; callers restore the chosen index afterwards.
  filters_ = BuildFilterList(AppFileTypes(), true);
  filling_ = true;
  filterBox_->clear();
  for (const FileFilter& f : filters_) filterBox_->addItem(Q8(f.label));
  filling_ = false;
}

void SideWindow::ChooseLocation(int index) {
  // Indexes out of range, such as -1 after the box was cleared, are ignored.
  if (index < 0 || index >= int(locations_.size())) return;
  const DirectoryLocation& l = locations_[std::size_t(index)];
  switch (l.kind) {
    case LocationKind::Mount: {
      const CMyEditDoc* doc = window_.Active();
      // A mount opens at the folder FolderForMount picks from the mount, the active document's
      // folder and the recent directories.
      const std::string docFolder = doc && !doc->PathName().empty() ? path::DirName(doc->PathName()) : "";
      ShowFolder(FolderForMount(*CurrentPlatform().files, l.path, mounts_, docFolder, window_.Recent().dirs.Entries()));
      return;
    }
    case LocationKind::Home:
    case LocationKind::Desktop:
    case LocationKind::Documents: ShowFolder(l.path); return;
    case LocationKind::Project: ShowProject(); return;
    case LocationKind::Ftp:
      // An FTP location opens at its account's start folder; with no remote folders installed,
      // nothing happens.
      if (RemoteFolders* remote = AppRemoteFolders()) ShowRemoteFolder(l.account, remote->StartFolder(l.account));
      return;
  }
}

void SideWindow::ShowDirectory(const std::string& folder) {
  ShowPage(kDirectoryPage, false);
  ShowFolder(folder);
}

// Requests an asynchronous listing; the lists change only when ListingArrived runs. folder_ and
// the mode switch at once, while shown_ keeps the last listing that arrived.
void SideWindow::ShowFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (FileError err = CurrentPlatform().files->CheckDirectoryAccess(folder)) {
    // An inaccessible folder is refused with a message only when another folder is already
    // current. At start-up, or when the same folder is listed again, it is still requested, and
    // the listing reports the error.
    if (!folder_.empty() && folder != folder_) {
      std::string text(LoadString(ids::kCannotChangeDirectory));
      ui_.Message(ids::kCannotChangeDirectory, text + "\n" + folder + "\n\n" + err.message, Buttons::Ok, Icon::Stop);
      return;
    }
  }
  folder_ = folder;
  remoteAccount_ = -1;
  settings_.project = false;
  const int f = filterBox_->currentIndex();
  // With no filter chosen, every file ("*.*") is listed.
  const FileFilter filter = f >= 0 && f < int(filters_.size()) ? filters_[std::size_t(f)] : FileFilter{"", {"*.*"}, 0};
  lister_->Request(folder, filter, [this](FolderListing listing) { ListingArrived(std::move(listing)); });
}

void SideWindow::ListingArrived(FolderListing listing) {
  if (listing.error) {
    std::string text(LoadString(ids::kCannotListDirectory));
    ui_.Message(ids::kCannotListDirectory, text + "\n" + listing.folder + "\n\n" + listing.error.message, Buttons::Ok,
                Icon::Stop);
    // On error, the shown folder becomes current again, so Refresh and the commands act on what
    // the lists still show.
    folder_ = shown_.folder;
    return;
  }
  shown_ = std::move(listing);
  // The project was chosen while the folder was being listed.
  if (settings_.project) return;
  // One repaint for the whole listing, however many entries it has.
  folders_->setUpdatesEnabled(false);
  files_->setUpdatesEnabled(false);
  folders_->clear();
  files_->clear();
  const int indent = 4;
  for (std::size_t i = 0; i < shown_.ancestors.size(); ++i) {
    // Ancestors are indented one space per level and store their level in UserRole; subfolders
    // store -1 and are indented one level below the last ancestor. UserRole+1 holds the pixel
    // indent the tooltip check adds, 4 per level plus 20, so level 2 gives 28.
    auto* item = new QListWidgetItem(QString(int(i), QLatin1Char(' ')) + Q8(shown_.ancestors[i]), folders_);
    item->setData(Qt::UserRole, int(i));
    item->setData(Qt::UserRole + 1, indent * int(i) + 20);
  }
  // The folder itself, the last ancestor, becomes the current row.
  folders_->setCurrentRow(int(shown_.ancestors.size()) - 1);
  const QString pad(int(shown_.ancestors.size()), QLatin1Char(' '));
  for (const std::string& sub : shown_.subfolders) {
    auto* item = new QListWidgetItem(pad + Q8(sub), folders_);
    item->setData(Qt::UserRole, -1);
    item->setData(Qt::UserRole + 1, indent * int(shown_.ancestors.size()) + 20);
  }
  QStringList names;
  names.reserve(qsizetype(shown_.files.size()));
  for (const std::string& file : shown_.files) names.push_back(Q8(file));
  files_->addItems(names);
  folders_->setUpdatesEnabled(true);
  files_->setUpdatesEnabled(true);
  // The folder the tools' $(DirWin) names.
  AppDirectoryWindowFolder() = shown_.folder;
  window_.RequestCommandUpdate();
}

// Pumps events in slices of at most 20 ms until the pending listing arrives or limitMs passes,
// then once more; returns true when nothing is pending.
bool SideWindow::WaitForListing(int limitMs) {
  QElapsedTimer timer;
  timer.start();
  while (lister_->Pending() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  return !lister_->Pending();
}

// Reloads the project file each time and lists its projects in the folder list, with the current
// one bold and current and its files in the file list.
void SideWindow::ShowProject() {
  settings_.project = true;
  Projects projects(IniPath(kProjectIni));
  projects.Load();
  project_ = ListProjects(projects);
  filling_ = true;
  for (std::size_t i = 0; i < locations_.size(); ++i)
    if (locations_[i].kind == LocationKind::Project) locationBox_->setCurrentIndex(int(i));
  filling_ = false;
  folders_->setUpdatesEnabled(false);
  files_->setUpdatesEnabled(false);
  folders_->clear();
  files_->clear();
  for (std::size_t i = 0; i < project_.projects.size(); ++i) {
    auto* item = new QListWidgetItem(Q8(project_.projects[i]), folders_);
    // Projects store no level in UserRole and carry only the tooltip's base indent of 20 pixels.
    item->setData(Qt::UserRole + 1, 20);
    if (i == project_.current) {
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
    }
  }
  folders_->setCurrentRow(int(project_.current));
  QStringList names;
  names.reserve(qsizetype(project_.files.size()));
  for (const std::string& file : project_.files) names.push_back(Q8(file));
  files_->addItems(names);
  folders_->setUpdatesEnabled(true);
  files_->setUpdatesEnabled(true);
  window_.RequestCommandUpdate();
}

// Makes the project at row current in the project file, then shows the project view again.
void SideWindow::SelectProject(int row) {
  Projects projects(IniPath(kProjectIni));
  projects.Load();
  projects.Select(row);
  ShowProject();
}

void SideWindow::FolderActivated(int row) {
  if (row < 0 || row >= folders_->count()) return;
  if (settings_.project) {
    SelectProject(row);
    return;
  }
  // UserRole tells ancestors (their level, counted from 0) from subfolders (-1). A subfolder's
  // index is its row less the ancestor count, so with 3 ancestors, row 5 is subfolder 2.
  const int ancestor = folders_->item(row)->data(Qt::UserRole).toInt();
  std::string target;
  if (ancestor >= 0) {
    target = AncestorPath(shown_.ancestors, std::size_t(ancestor));
  } else {
    const std::size_t sub = std::size_t(row) - shown_.ancestors.size();
    if (sub < shown_.subfolders.size()) target = path::Join(shown_.folder, shown_.subfolders[sub]);
  }
  if (target.empty()) return;
  // The same choice stays on the server while a remote folder is shown.
  if (remoteAccount_ >= 0) ShowRemoteFolder(remoteAccount_, target);
  else ShowFolder(target);
}

std::vector<std::string> SideWindow::SelectedFiles() const {
  std::vector<std::string> names;
  // Walks every row, which is the walk UpdateCommand avoids.
  for (int i = 0; i < files_->count(); ++i)
    if (files_->item(i)->isSelected()) names.push_back(U8(files_->item(i)->text()));
  // The list got the focus without a click: its current file is the one meant.
  if (names.empty() && files_->currentItem()) names.push_back(U8(files_->currentItem()->text()));
  return names;
}

std::vector<std::string> SideWindow::SelectedPaths() const {
  std::vector<std::string> paths = SelectedFiles();
  // The project's files are listed with their folders already.
  if (!settings_.project)
    for (std::string& p : paths) p = path::Join(shown_.folder, p);
  return paths;
}

std::optional<std::string> SideWindow::SelectedSubfolder() const {
  if (settings_.project) return std::nullopt;
  const int row = folders_->currentRow();
  // None in project view, on an ancestor row, or with no current row.
  if (row < int(shown_.ancestors.size()) || !folders_->currentItem()) return std::nullopt;
  const std::size_t sub = std::size_t(row) - shown_.ancestors.size();
  if (sub >= shown_.subfolders.size()) return std::nullopt;
  return shown_.subfolders[sub];
}

void SideWindow::OpenSelectedFiles(bool askEncoding) {
  const std::vector<std::string> paths = SelectedPaths();
  if (paths.empty()) return;
  // Without asking, the default CodePage is passed.
  CodePage encoding;
  if (askEncoding) {
    QtEncodingChooser chooser(dock_);
    const std::optional<CodePage> chosen = chooser.ChooseEncoding(CodePage{});
    if (!chosen) return;
    encoding = *chosen;
  }
  LoadBatch batch;
  // Several files share one LoadBatch; a single file opens on its own.
  for (const std::string& p : paths) window_.OpenDocumentFile(p, encoding, paths.size() > 1 ? &batch : nullptr);
}

void SideWindow::OpenWithAssociatedProgram() {
  ChildProcessService* processes = CurrentPlatform().processes;
  for (const std::string& file : SelectedPaths()) {
    ChildProcessOptions options;
    // The absolute path and no shell: a name starting with "-" or holding "$(...)" stays a name.
    options.argv = {"xdg-open", file};
    options.input = options.output = options.error = ChildStream::Null;
    // The first file that cannot be started stops the rest, after a message.
    if (FileError err = processes->StartDetached(options)) {
      ui_.Message(ids::kCannotCreateProcess, std::string(LoadString(ids::kCannotCreateProcess)) + "\n\n" + err.message,
                  Buttons::Ok, Icon::Stop);
      return;
    }
  }
}

void SideWindow::InsertAsTag() {
  const std::vector<std::string> paths = SelectedPaths();
  ChildFrame* frame = window_.ActiveFrame();
  if (paths.empty() || !frame) {
    // With no file or no active view, the window beeps and inserts nothing.
    ui_.Beep(BeepKind::Information);
    return;
  }
  CMyEditView& view = frame->ActiveView();
  const std::string& file = paths.front();
  std::u16string tag;
  // Only the first selected path is used. A file whose image size can be read gives an image tag
  // with that size; any other file gives a link to its file name with ^! as the link text.
  if (std::optional<ImageSize> size = ReadImageSize(*CurrentPlatform().files, file)) {
    tag = ImageTag(DefaultImageText(false, true), view.Doc().PathName(), file, size);
  } else {
    tag = u"<a href=\"" + Utf8ToUtf16(path::FileName(file)) + u"\">^!</a>";
  }
  view.InsertTemplate(tag, nullptr, 0, false);
  frame->FocusActivePane();
}

void SideWindow::ShowProperties() {
  std::string path;
  // A selected file wins over a selected subfolder.
  if (std::vector<std::string> paths = SelectedPaths(); !paths.empty()) path = paths.front();
  else if (std::optional<std::string> sub = SelectedSubfolder()) path = path::Join(shown_.folder, *sub);
  if (path.empty()) return;
  if (std::optional<FileProperties> properties = PathProperties(path, &ui_))
    ShowFilePropertiesDialog(dock_, *properties);
}

// Returns the edited text in UTF-8, or nullopt on cancel; the preset is selected, so typing
// replaces it.
std::optional<std::string> SideWindow::AskName(unsigned titleId, unsigned promptId, const std::string& preset) {
  QDialog dialog(dock_);
  dialog.setWindowTitle(UiText(titleId));
  dialog.setObjectName(QStringLiteral("sideNameDialog"));
  auto* form = new QVBoxLayout(&dialog);
  auto* edit = new QLineEdit(Q8(preset), &dialog);
  edit->setObjectName(QStringLiteral("name"));
  form->addWidget(new QLabel(UiText(promptId), &dialog));
  form->addWidget(edit);
  form->addWidget(OkCancelButtons(dialog));
  edit->selectAll();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return U8(edit->text());
}

void SideWindow::ChangeDirectory() {
  // The last typed text is offered again; while nothing has been typed, the shown folder is
  // offered.
  const std::optional<std::string> typed = AskName(ids::kChangeDirectoryTitle, ids::kEnterDirectoryName,
                                                   lastTypedFolder_.empty() ? shown_.folder : lastTypedFolder_);
  if (!typed) return;
  lastTypedFolder_ = *typed;
  // ChangeDirectoryTarget resolves the typed text against the shown folder and home; an empty
  // result shows nothing.
  const std::string target = ChangeDirectoryTarget(*typed, shown_.folder, HomeFolder());
  if (!target.empty()) ShowDirectory(target);
}

void SideWindow::CreateEntry(bool folder) {
  if (settings_.project) return;  // the entries shown are the project's, not a folder's
  const std::optional<std::string> name = AskName(ids::kCreateEntryTitle, ids::kEnterName, "");
  // The folder is listed again only when Create reports success.
  if (name && operations_->Create(shown_.folder, *name, folder)) ShowFolder(shown_.folder);
}

void SideWindow::RenameEntry(bool folder) {
  if (settings_.project) return;  // the entries shown are the project's, not a folder's
  std::string from;
  if (folder) {
    if (std::optional<std::string> sub = SelectedSubfolder()) from = *sub;
  } else if (std::vector<std::string> names = SelectedFiles(); names.size() == 1) {
    from = names.front();
  }
  if (from.empty()) return;
  const std::optional<std::string> to = AskName(ids::kRenameEntryTitle, ids::kEnterName, from);
  if (!to || *to == from || !operations_->Rename(shown_.folder, from, *to)) return;
  if (!folder) {
    const std::string oldPath = path::Join(shown_.folder, from);
    // After a file rename, the first open document with the old path may take the new one if the
    // user agrees; its tab is then updated.
    for (CMyEditDoc* doc : window_.Documents()) {
      if (doc->PathName() != oldPath) continue;
      if (operations_->AskUpdateRenamedDocument(oldPath)) {
        doc->SetPathName(path::Join(shown_.folder, *to), true);
        window_.UpdateTab(*doc);
      }
      break;
    }
  }
  ShowFolder(shown_.folder);
}

void SideWindow::DeleteEntries(bool folder) {
  if (settings_.project) return;  // the entries shown are the project's, not a folder's
  std::vector<std::string> names;
  if (folder) {
    if (std::optional<std::string> sub = SelectedSubfolder()) names.push_back(*sub);
  } else {
    names = SelectedFiles();
  }
  if (names.empty()) return;
  // Shift held at the moment of the command makes the deletion permanent.
  const bool permanent = QApplication::keyboardModifiers() & Qt::ShiftModifier;
  operations_->Delete(shown_.folder, names, permanent);
  // The folder is listed again whatever Delete did.
  ShowFolder(shown_.folder);
}

}  // namespace kastrell
