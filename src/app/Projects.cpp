/*
 * Reads and writes the project file through IniStore. The file has a "Project" section of settings
 * and one numbered section per project, holding Count, Name, numbered item keys and Tool. The
 * Projects class caches the settings, every project's name and the current project's items. Each
 * change opens the file with IniStore::Edit, writes only the keys it touches, then calls Load so
 * the cache matches the file again. ReadProjectSet and WriteProjectSet give the editing dialog the
 * whole file at once, and ProjectItemFiles expands folder items when a project is opened.
 */
#include "app/Projects.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/DocumentRecords.h"
#include "app/IniStore.h"
#include "app/RecentLists.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/FileWriter.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kProject = u"Project";

std::u16string Decimal(std::int32_t n) { return Utf8ToUtf16(std::to_string(n)); }

ProjectSettings ReadSettings(const IniBuffer* ini) {
  ProjectSettings s;
  // Count is clamped to at least 1 because project 0 always exists. Index is clamped only later,
  // once the projects actually present are counted.
  s.count = std::clamp(IniStore::GetInt(ini, kProject, u"Count", 1), 1, kMaxProjects);
  s.index = IniStore::GetInt(ini, kProject, u"Index", 0);
  s.showName = IniStore::GetInt(ini, kProject, u"Show Name", 0) != 0;
  s.multipleColumn = std::clamp(IniStore::GetInt(ini, kProject, u"Multiple Column", 20), 0, kMaxProjectItems);
  return s;
}

// Project n, or nullopt when its section is missing (every project but the
// default one has at least its "Count"). Items only when asked for.
std::optional<Project> ReadProject(const IniBuffer* ini, std::int32_t n, bool withItems) {
  const std::u16string section = NumberedSection(kProject, n);
  std::optional<std::u16string> countText = IniStore::GetString(ini, section, u"Count");
  // Project 0 is read even without a Count key, so an empty file still yields the default project
  // with no items.
  if (!countText && n > 0) return std::nullopt;
  Project p;
  if (n > 0) p.name = Utf16ToUtf8(IniStore::GetString(ini, section, u"Name", u"").value_or(u""));
  p.tool = std::max(IniStore::GetInt(ini, section, u"Tool", -1), -1);
  if (!withItems) return p;
  const int count = std::clamp(IniStore::GetInt(ini, section, u"Count", 0), 0, kMaxProjectItems);
  for (int i = 0; i < count; ++i) {
    std::optional<std::u16string> item = IniStore::GetString(ini, section, Decimal(i));
    // Reading stops at the first missing item key, even when Count promises more. An empty value
    // is skipped but does not stop the loop.
    if (!item) break;
    if (!item->empty()) p.items.push_back(Utf16ToUtf8(*item));
  }
  return p;
}

// The item keys of a section from `from` on, then "Count"; keys beyond the
// count that an earlier, longer list left are removed.
bool WriteItemKeys(IniBuffer* ini, const std::u16string& section, const std::vector<std::string>& items,
                   std::size_t from) {
  bool ok = true;
  for (std::size_t i = from; i < items.size(); ++i)
    ok = IniStore::SetString(ini, section, Decimal(std::int32_t(i)), Utf8ToUtf16(items[i])) && ok;
  // Deletion runs while DeleteEntry returns true, starting at the new count. With 3 items it
  // removes keys "3", "4" and so on, up to the first key it cannot delete. The deletes do not
  // affect the result.
  for (std::int32_t k = std::int32_t(items.size()); IniStore::DeleteEntry(ini, section, Decimal(k)); ++k) {
  }
  return ok;
}

}  // namespace

ProjectSet ReadProjectSet(const IniBuffer* ini) {
  ProjectSet set;
  set.settings = ReadSettings(ini);
  for (std::int32_t n = 0; n < set.settings.count; ++n) {
    std::optional<Project> p = ReadProject(ini, n, true);
    if (!p) break;
    set.projects.push_back(std::move(*p));
  }
  // Count becomes the number of projects actually read, so a missing section cuts off every later
  // project. Project 0 always reads, so count is at least 1 and the index clamp never gets an
  // empty range.
  set.settings.count = std::int32_t(set.projects.size());
  set.settings.index = std::clamp(set.settings.index, 0, set.settings.count - 1);
  return set;
}

bool WriteProjectSet(IniBuffer* ini, const ProjectSet& set) {
  // An empty set still writes one project. Positions with no project are written from an empty
  // Project, so section 0 always gets its keys.
  const std::int32_t count = std::clamp(std::int32_t(set.projects.size()), 1, kMaxProjects);
  bool ok = IniStore::SetInt(ini, kProject, u"Count", count);
  for (std::int32_t n = 0; n < count; ++n) {
    const Project empty;
    const Project& p = n < std::int32_t(set.projects.size()) ? set.projects[std::size_t(n)] : empty;
    const std::u16string section = NumberedSection(kProject, n);
    std::vector<std::string> items = p.items;
    // Items beyond 500 are dropped before Count is written, so Count matches the item keys written
    // below.
    if (items.size() > std::size_t(kMaxProjectItems)) items.resize(std::size_t(kMaxProjectItems));
    ok = IniStore::SetInt(ini, section, u"Count", std::int32_t(items.size())) && ok;
    if (n > 0) ok = IniStore::SetString(ini, section, u"Name", Utf8ToUtf16(p.name)) && ok;
    ok = WriteItemKeys(ini, section, items, 0) && ok;
    ok = IniStore::SetInt(ini, section, u"Tool", std::max(p.tool, -1)) && ok;
  }
  DeleteNumberedSectionsFrom(ini, kProject, count);
  ok = IniStore::SetInt(ini, kProject, u"Index", std::clamp(set.settings.index, 0, count - 1)) && ok;
  ok = IniStore::SetInt(ini, kProject, u"Multiple Column",
                        std::clamp(set.settings.multipleColumn, 0, kMaxProjectItems)) && ok;
  ok = IniStore::SetInt(ini, kProject, u"Show Name", set.settings.showName ? 1 : 0) && ok;
  return ok;
}

std::vector<std::string> ProjectItemFiles(const std::string& item) {
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo info;
  // An item with a nonzero Stat result, or whose kind is not Directory, stands for itself. A
  // folder with a nonzero ListDirectory result gives no files at all.
  if (fs.Stat(item, info) || info.kind != FileKind::Directory) return {item};
  std::vector<DirEntry> entries;
  if (fs.ListDirectory(item, entries)) return {};
  std::vector<std::string> files;
  for (const DirEntry& e : entries)
    if (e.kind == FileKind::Regular) files.push_back(path::Join(item, e.name));
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return path::Compare(a, b) < 0; });
  return files;
}

// ---- Projects

void Projects::Load() {
  IniStore::ReadFile(path_, [&](const IniBuffer* ini) { Load(ini); });
}

void Projects::Load(const IniBuffer* ini) {
  settings_ = ReadSettings(ini);
  names_.clear();
  for (std::int32_t n = 0; n < settings_.count; ++n) {
    // Only names are read here, for the project menu. Items are read for the current project
    // alone, in a second read below.
    std::optional<Project> p = ReadProject(ini, n, false);
    if (!p) break;
    names_.push_back(std::move(p->name));
  }
  settings_.count = std::int32_t(names_.size());
  settings_.index = std::clamp(settings_.index, 0, settings_.count - 1);
  current_ = ReadProject(ini, settings_.index, true).value_or(Project());
}

std::string Projects::Name(std::int32_t n) const {
  // Project 0 shows a name from the string table, whatever its section holds. A number outside the
  // cached names gives an empty string.
  if (n == 0) return std::string(LoadString(ids::kDefaultProjectName));
  return n > 0 && std::size_t(n) < names_.size() ? names_[std::size_t(n)] : std::string();
}

std::vector<ProjectMenuItem> Projects::ProjectMenu() const {
  std::vector<ProjectMenuItem> menu;
  // Command ids run from kCmdSelectProjectFirst by project number, so project 2 gets command 4003.
  for (std::int32_t n = 0; n < settings_.count; ++n)
    menu.push_back({kCmdSelectProjectFirst + unsigned(n), EscapeMenuText(Name(n)), false, true, n == settings_.index});
  return menu;
}

std::vector<ProjectMenuItem> Projects::ItemMenu() const {
  std::vector<ProjectMenuItem> menu;
  if (current_.items.empty()) {
    // The placeholder uses the first item command but is disabled, so it cannot open anything.
    menu.push_back({kCmdProjectItemFirst, std::string(LoadString(ids::kEmptyMenuItem)), false, false, false});
    return menu;
  }
  // The menu's four fixed entries fill the first column's first places.
  const std::int32_t m = settings_.multipleColumn;
  for (std::size_t i = 0; i < current_.items.size(); ++i) {
    const std::int64_t after = std::int64_t(i) - (m - 4);
    // Example with m = 20: after is i - 16, so columns break at items 16, 36, 56 and so on. With m
    // below 4, no item starts a column.
    const bool columnBreak = m >= 4 && after >= 0 && after % m == 0;
    menu.push_back({kCmdProjectItemFirst + unsigned(i), EscapeMenuText(NamePart(current_.items[i])),
                    columnBreak, true, false});
  }
  return menu;
}

std::string Projects::Title(const std::string& appName) const {
  if (!settings_.showName) return appName;
  return appName + " [" + Name(settings_.index) + "]";
}

bool Projects::Select(std::int32_t n) {
  // n is checked against the cached count, which Load keeps equal to the number of projects found
  // in the file.
  if (n < 0 || n >= kMaxProjects || n >= settings_.count) return false;
  bool ok = IniStore::Edit(path_, [&](IniBuffer* ini) { return IniStore::SetInt(ini, kProject, u"Index", n); });
  // Reloads even when the write failed, so the cache shows the file as it now is.
  Load();
  return ok;
}

bool Projects::SelectNext() {
  // At the last project this does not wrap around to the first; SelectPrevious likewise stops at
  // project 0.
  if (settings_.index + 1 < settings_.count) return Select(settings_.index + 1);
  UserInteraction().Beep(BeepKind::Information);
  return false;
}

bool Projects::SelectPrevious() {
  if (settings_.index > 0) return Select(settings_.index - 1);
  UserInteraction().Beep(BeepKind::Information);
  return false;
}

bool Projects::Contains(const std::string& p) const {
  return std::find(current_.items.begin(), current_.items.end(), p) != current_.items.end();
}

bool Projects::Add(const std::string& p) {
  // A path is refused, without touching the file, when StorablePath rejects it, when it is already
  // an item, or when the project holds 500 items.
  if (!StorablePath(p) || Contains(p) || current_.items.size() >= std::size_t(kMaxProjectItems)) return false;
  std::vector<std::string> items = current_.items;
  items.push_back(p);
  const std::u16string section = NumberedSection(kProject, settings_.index);
  bool ok = IniStore::Edit(path_, [&](IniBuffer* ini) {
    // Only the new item's key and Count are written. Starting at the last index, a project of 3
    // items writes key "3" and Count 4.
    return WriteItemKeys(ini, section, items, items.size() - 1) &&
           IniStore::SetInt(ini, section, u"Count", std::int32_t(items.size()));
  });
  Load();
  return ok;
}

int Projects::AddAll(const std::vector<std::string>& paths) {
  int added = 0;
  for (const std::string& p : paths) added += Add(p) ? 1 : 0;
  return added;
}

bool Projects::Remove(const std::string& p) {
  auto it = std::find(current_.items.begin(), current_.items.end(), p);
  if (it == current_.items.end()) return false;
  const std::size_t at = std::size_t(it - current_.items.begin());
  std::vector<std::string> items = current_.items;
  items.erase(items.begin() + std::ptrdiff_t(at));
  const std::u16string section = NumberedSection(kProject, settings_.index);
  bool ok = IniStore::Edit(path_, [&](IniBuffer* ini) {
    // Keys from the removed index onward are rewritten, shifting later items down by one, and the
    // delete loop clears the key that was last. Example: removing index 1 of 4 rewrites keys 1 and
    // 2 and deletes key 3.
    return WriteItemKeys(ini, section, items, at) &&
           IniStore::SetInt(ini, section, u"Count", std::int32_t(items.size()));
  });
  Load();
  return ok;
}

bool Projects::Covers(const std::string& documentPath) const {
  if (documentPath.empty()) return false;
  const std::string dir = path::DirName(documentPath);
  for (std::string item : current_.items) {
    while (item.size() > 1 && item.back() == '/') item.pop_back();
    if (item == documentPath || item == dir) return true;
  }
  return false;
}

std::vector<std::string> Projects::FilesToOpen() const {
  std::vector<std::string> files;
  for (const std::string& item : current_.items)
    for (std::string& f : ProjectItemFiles(item)) files.push_back(std::move(f));
  return files;
}

bool Projects::Save(const ProjectSet& set) {
  bool ok = IniStore::Edit(path_, [&](IniBuffer* ini) { return WriteProjectSet(ini, set); });
  Load();
  return ok;
}

Answer AskCloseAllBeforeLoadingProject() {
  return UserInteraction()
      .Message(ids::kCloseAllBeforeLoadingProjectQuestion, Buttons::YesNoCancel, Icon::Question)
      .answer;
}

}  // namespace kastrell
