// The list of preferences pages. Each page adds its include and one line.
#include <algorithm>

#include "ui/FileTypesPage.h"
#include "ui/FilesPage.h"
#include "ui/PreferencesPage.h"
#include "ui/BrowserPage.h"
#include "ui/ColorsPage.h"
#include "ui/EmbeddedPages.h"
#include "ui/FontsPage.h"
#include "ui/OptionPages.h"
#include "ui/PrintingPage.h"
#include "ui/SpellingPage.h"
#include "ui/WindowsPage.h"

namespace kastrell {

// The list is rebuilt on every call, so each dialog gets fresh makers.
std::vector<PreferencesPageEntry> PreferencesPages() {
  std::vector<PreferencesPageEntry> pages;
  pages.push_back({10, [](MainWindow&, QWidget* parent) { return new GeneralPage(parent); }});
  pages.push_back({20, [](MainWindow&, QWidget* parent) { return new DisplayPage(parent); }});
  pages.push_back({30, [](MainWindow&, QWidget* parent) { return new EditingPage(parent); }});
  pages.push_back({50, [](MainWindow&, QWidget* parent) { return new ColorsPage(parent); }});
  pages.push_back({60, [](MainWindow&, QWidget* parent) { return new FontsPage(parent); }});
  pages.push_back({80, [](MainWindow&, QWidget* parent) { return new WindowsPage(parent); }});
  pages.push_back({90, [](MainWindow&, QWidget* parent) { return new PrintingPage(parent); }});
  pages.push_back({100, [](MainWindow&, QWidget* parent) { return new BrowserPage(parent); }});
  pages.push_back({110, [](MainWindow&, QWidget* parent) { return new SpellingPage(parent); }});
  // These free functions already match the factory's signature and are stored as they are.
  pages.push_back({120, NewKeyboardPreferencesPage});
  pages.push_back({130, NewToolbarPreferencesPage});
  pages.push_back({140, NewToolsPreferencesPage});
  // These two entries bring their own places and are pushed last; the sort moves them into place.
  pages.push_back(FileTypesPageEntry());
  pages.push_back(FilesPageEntry());
  // stable_sort keeps entries that share a place in the order they were pushed, so the list and
  // the dialog's rows stay predictable.
  std::stable_sort(pages.begin(), pages.end(),
                   [](const PreferencesPageEntry& a, const PreferencesPageEntry& b) { return a.order < b.order; });
  return pages;
}

}  // namespace kastrell
