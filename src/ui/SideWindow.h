// The side window in Qt: a dock ("Cliptext Window", left or right) with two
// pages, the cliptext libraries and the directory of local folders. The
// pages' logic is side/CliptextPage and side/DirectoryModel; this file holds
// the widgets, the context menus 212, 2009 and 2033, the dialogs 193, 218,
// 219 and the change-directory and name questions, keys and drag and drop.
#pragma once
#include <QDockWidget>
#include <QListWidget>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandTarget.h"
#include "app/FileDialogModel.h"
#include "platform/CommandId.h"
#include "platform/PlatformInteraction.h"
#include "side/CliptextPage.h"
#include "side/DirectoryModel.h"
#include "side/SideWindowSettings.h"

class QComboBox;
class QMenu;
class QSplitter;
class QTabWidget;

namespace kastrell {

class MainWindow;
class FreedesktopTrash;

// A list of the side window: Enter, Delete, the Menu key and Shift+F10 go to
// the page; items can be dragged out and text dropped in.
class SideList final : public QListWidget {
 public:
  explicit SideList(QWidget* parent) : QListWidget(parent) {}
  std::function<void()> enter, remove;
  // Text dragged out of an item (null: no drag).
  std::function<QString(int row)> dragText;
  // Text dropped on the list: from this list (moved to before row) or from elsewhere.
  std::function<void(int fromRow, int beforeRow)> moved;
  std::function<void(const QString& text)> dropped;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool viewportEvent(QEvent* e) override;

 private:
  QPoint pressAt_;
  int pressRow_ = -1;
};

class SideWindow final : public QObject {
 public:
  explicit SideWindow(MainWindow& window);
  ~SideWindow() override;

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  QDockWidget* Dock() const { return dock_; }
  // Once the settings and file types are read at start: the side the dock
  // is on, the filters, the libraries and the current folder.
  void Refresh();
  // Shows the side window at the directory page with folder (the -d switch,
  // a recent folder).
  void ShowDirectory(const std::string& folder);
  // The main menu's recent folders: filled when it opens; a choice shows
  // that folder on the directory page.
  void AttachRecentDirectoriesMenu(QMenu* menu);
  // The end of the program: a modified library is saved and the settings
  // that changed are written. ask false (a termination signal): nobody is
  // asked, see CliptextPage::SaveUnasked.
  void SaveAtExit(bool ask);
  // The FTP accounts changed: the location list is filled again.
  void AccountsChanged() { FillLocations(); }
  // The find-in-files seam: 33363 runs it with the current folder.
  std::function<void(const std::string& folder)> findInFolder;

  // For tests.
  CliptextPage& Cliptext() { return *cliptext_; }
  SideList* ItemList() const { return items_; }
  SideList* FolderList() const { return folders_; }
  SideList* FileList() const { return files_; }
  QComboBox* LibraryBox() const { return libraryBox_; }
  QComboBox* FilterBox() const { return filterBox_; }
  QComboBox* LocationBox() const { return locationBox_; }
  QTabWidget* Tabs() const { return tabs_; }
  const std::string& CurrentFolder() const { return folder_; }
  bool ProjectMode() const { return settings_.project; }
  int RemoteAccount() const { return remoteAccount_; }
  // Waits (running the event loop) until no listing is pending; whether it ended.
  bool WaitForListing(int limitMs = 10000);

 private:
  void BuildCliptextPage(QWidget* page);
  void BuildDirectoryPage(QWidget* page);
  void ShowPage(int page, bool toggle);
  void FillLibraries();
  void FillItems(std::optional<std::size_t> select = std::nullopt);
  std::optional<std::size_t> SelectedItem() const;
  void InsertItem();
  void AddItem(const QString& presetBody);
  void ModifyItem();
  void RemoveItem();
  void NewLibrary();
  void RenameLibrary();
  void EditLibrary();
  void ContextMenu(QWidget* over, const QPoint& at, const std::vector<int>& commands);

  void FillLocations();
  void FillFilters();
  void ChooseLocation(int index);
  void ShowFolder(const std::string& folder);
  void ListingArrived(FolderListing listing);
  // Project mode: the projects in the folder list, the current project's
  // files (full paths) in the file list.
  void ShowProject();
  void SelectProject(int row);
  std::vector<std::string> SelectedFiles() const;
  // The selected files with their folders.
  std::vector<std::string> SelectedPaths() const;
  std::optional<std::string> SelectedSubfolder() const;
  // askEncoding: the encoding chooser first, its choice overriding detection.
  void OpenSelectedFiles(bool askEncoding);
  void FolderActivated(int row);
  void OpenWithAssociatedProgram();
  void InsertAsTag();
  void ShowProperties();
  void ChangeDirectory();
  void CreateEntry(bool folder);
  void RenameEntry(bool folder);
  void DeleteEntries(bool folder);
  std::optional<std::string> AskName(unsigned titleId, unsigned promptId, const std::string& preset);
  // An FTP account's folder (SideWindowRemote.cpp): shown from the server;
  // the directory commands on it go to the server; false for a local folder.
  void ShowRemoteFolder(int account, const std::string& folder);
  bool RemoteCommand(CommandId id, bool directoryPage);
  std::optional<CommandState> RemoteCommandState(CommandId id, bool files) const;
  void UploadSelectedFiles();

  MainWindow& window_;
  PlatformInteraction ui_;
  std::unique_ptr<FreedesktopTrash> trash_;
  std::unique_ptr<CliptextPage> cliptext_;
  std::unique_ptr<DirectoryOperations> operations_;
  std::unique_ptr<DirectoryLister> lister_;
  SideWindowSettings read_, settings_;
  QDockWidget* dock_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QComboBox* libraryBox_ = nullptr;
  SideList* items_ = nullptr;
  QComboBox* locationBox_ = nullptr;
  QComboBox* filterBox_ = nullptr;
  QSplitter* splitter_ = nullptr;
  SideList* folders_ = nullptr;
  SideList* files_ = nullptr;
  std::vector<DirectoryLocation> locations_;
  std::vector<MountEntry> mounts_;
  std::vector<FileFilter> filters_;
  std::string folder_;           // shown, or being listed
  FolderListing shown_;          // the listing on screen
  ProjectListing project_;       // on screen while settings_.project is on
  std::string lastTypedFolder_;  // offered again by 33248 until the program ends
  bool filling_ = false;         // the boxes are being filled: their signals are no choice
  int remoteAccount_ = -1;       // the FTP account of the folder shown, -1 for a local folder
};

}  // namespace kastrell
