// One page of the preferences dialog: a widget that edits copies of its
// settings. The dialog lists the pages by title, enables Apply once a page
// reports an edit, and on OK or Apply asks every changed page to check its
// fields and then to write and apply them.
#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace kastrell {

class MainWindow;

class PreferencesPage : public QWidget {
 public:
  using QWidget::QWidget;

  // The title in the page list, from the string table.
  virtual QString Title() const = 0;
  // True once a field differs from what the page was opened with or last
  // applied.
  virtual bool Changed() const = 0;
  // Checks the fields before anything is written; false after the page
  // showed why and focused the field (the dialog stays open).
  virtual bool Validate() { return true; }
  // Writes the page's own keys (one IniStore batch per file) and applies
  // them to the running program; false after the error was shown (the dialog
  // stays open with the edits).
  virtual bool Apply(MainWindow& window) = 0;

  // Called by the page whenever a field changes.
  std::function<void()> edited;
};

using PreferencesPageFactory = std::function<PreferencesPage*(MainWindow& window, QWidget* parent)>;

// A page of the dialog: its place in the list (ascending) and its maker.
struct PreferencesPageEntry {
  int order;
  PreferencesPageFactory make;
};

// Every page of the dialog, in the list's order. Places: General 10,
// Display 20, Editing 30, Files 40, Colors 50, Fonts 60, File Types 70,
// Windows 80, Printing 90, Browser 100, Spelling 110, Keyboard 120,
// Toolbar 130, Tools 140.
std::vector<PreferencesPageEntry> PreferencesPages();

}  // namespace kastrell
