// The list of preferences pages. Each page adds its include and one line.
#include <algorithm>

#include "ui/FileTypesPage.h"
#include "ui/FilesPage.h"
#include "ui/PreferencesPage.h"

namespace kastrell {

std::vector<PreferencesPageEntry> PreferencesPages() {
  std::vector<PreferencesPageEntry> pages;
  pages.push_back(FileTypesPageEntry());
  pages.push_back(FilesPageEntry());
  std::stable_sort(pages.begin(), pages.end(),
                   [](const PreferencesPageEntry& a, const PreferencesPageEntry& b) { return a.order < b.order; });
  return pages;
}

}  // namespace kastrell
