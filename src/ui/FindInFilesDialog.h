// Find in files in the main window: command 32832 and its dialog 161, the
// start of a search into the output window (folder searches on a worker),
// the status while it runs, and the record of keystroke recordings.
#pragma once
#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "app/ComboHistory.h"
#include "app/Commands.h"
#include "app/CommandTarget.h"
#include "search/FindInFiles.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace kastrell {

class FindInFilesCommands;
class FindInFilesRun;
class MainWindow;

// Dialog 161. Its widgets carry object names (findCombo, findEdit, toggle,
// findHelper, typesCombo, excludeCombo, folderCombo, browseButton,
// rangeOpen, rangeActive, rangeDocumentFolder, rangeProject, matchCase,
// wholeWord, regex, subfolders, saveOpenFiles, duplicates, findButton,
// cancelButton, helpButton).
class FindInFilesDialog final : public QDialog {
 public:
  FindInFilesDialog(FindInFilesCommands& owner, const FindInFilesSettings& settings, QWidget* parent);
  ~FindInFilesDialog() override;
  void done(int result) override;

 private:
  struct Histories {
    ComboHistory find, types, folder, exclude;
  };
  void Build(const FindInFilesSettings& settings);
  // The histories and the "Subfolder" option go back to their files.
  void SaveOnce();
  void SetRange(FindInFilesRange range);
  FindInFilesRange Range() const;
  void SyncEnabled();
  void SetMultiLine(bool on);
  void ShowHelperMenu();
  void Browse();
  // Validates, records the fields into the histories and starts the search.
  void Submit();
  FindInFilesSettings Fields() const;

  FindInFilesCommands& owner_;
  Histories histories_;
  bool saved_ = false;
  bool initialSubfolders_ = false;
  QComboBox* find_ = nullptr;
  QPlainTextEdit* findEdit_ = nullptr;
  QComboBox* types_ = nullptr;
  QComboBox* exclude_ = nullptr;
  QComboBox* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* toggle_ = nullptr;
  QCheckBox* ranges_[4] = {};  // ranges 1 to 4
  QCheckBox* matchCase_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
  QCheckBox* regex_ = nullptr;
  QCheckBox* subfolders_ = nullptr;
  QCheckBox* saveOpenFiles_ = nullptr;
  QCheckBox* duplicates_ = nullptr;
  bool wholeWordBeforeRegex_ = false;
};

class FindInFilesCommands {
 public:
  explicit FindInFilesCommands(MainWindow& window);
  ~FindInFilesCommands();

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  // Opens the dialog on a folder (range 0): the directory window's command.
  void ShowFindInFilesAt(const std::u16string& folder);
  // Plays a recorded 32832: takes its settings and searches at once, without
  // the dialog. False when the record is malformed or nothing was started.
  bool PlayRecord(std::u16string_view parameter);
  // Searches with these settings (they become the session's); false when
  // nothing was started (a beep, a refused output window).
  bool Start(const FindInFilesSettings& settings);
  // The main window closes: a running search is cancelled and waited for.
  void Close();

  FindInFilesDialog* Dialog() const { return dialog_; }
  const FindInFilesSettings& Settings() const { return settings_; }
  bool Searching() const;
  MainWindow& Window() { return window_; }
  void Record(const FindInFilesSettings& settings);

 private:
  void Open(std::optional<std::u16string> findText, std::optional<std::u16string> folder);

  MainWindow& window_;
  FindInFilesSettings settings_;
  std::unique_ptr<FindInFilesRun> run_;
  QPointer<FindInFilesDialog> dialog_;
};

}  // namespace kastrell
