// The preferences dialog (command 12783): a list of pages by title beside
// the page shown, with OK, Cancel and Apply. It opens at the page last shown
// in this run unless a command asks for another (33044 and 33230 the fonts
// of the editor or the printer, 33249 the windows page).
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandTarget.h"
#include "ui/PreferencesPage.h"

class QListWidget;
class QPushButton;
class QStackedWidget;

namespace kastrell {

struct IniBuffer;
class MainWindow;

class PreferencesDialog final : public QDialog {
  Q_OBJECT

 public:
  // Makes every page of PreferencesPages() and shows the one at `order`
  // (or the first).
  PreferencesDialog(MainWindow& window, int order);

  // The page at a place of the list; null when there is none.
  PreferencesPage* PageAt(int order) const;
  PreferencesPage* Current() const;
  int CurrentOrder() const;
  void ShowPage(int order);
  QListWidget* List() const { return list_; }
  QPushButton* ApplyButton() const { return apply_; }
  // OK's and Apply's work: every changed page is checked, then written and
  // applied; false (the dialog stays open at the failing page) when a page
  // refused or could not write.
  bool ApplyChanged();

 private:
  void Edited();

  MainWindow& window_;
  QListWidget* list_;
  QStackedWidget* stack_;
  QPushButton* apply_;
  std::vector<std::pair<int, PreferencesPage*>> pages_;
};

// Runs the dialog modally at `order` (nullopt: the page last shown in this
// run); prepare may set the page up before it shows. Refused with message
// 21459 while a print preview is open. The document gets the focus back.
// True when the dialog ended with OK.
bool RunPreferences(MainWindow& window, std::optional<int> order = std::nullopt,
                    const std::function<void(PreferencesPage&)>& prepare = {});

// 12783, 33044, 33230 and 33249; false for other commands.
bool RunPreferencesCommand(MainWindow& window, CommandId id);
std::optional<CommandState> PreferencesCommandState(CommandId id);

// A page's batch on one file: opens it, lets write set the page's keys and
// saves it. False after message 23547 (with the path and the system's
// reason) when the file could not be read, a value was refused or the save
// failed; the file then keeps its old contents.
bool WritePreferencesIni(const std::string& path, const std::function<bool(IniBuffer*)>& write);
// Message 23547 with the path and the system's reason (errno, when set).
void ShowPreferencesWriteError(const std::string& path, int error);

}  // namespace kastrell
