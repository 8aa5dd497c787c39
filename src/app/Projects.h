// Projects: named lists of files and folders kept in project_u.ini, one of
// which is current. Project 0 is the default project. The main window keeps
// a Projects object over the file: the settings of section "Project", the
// names of all projects (for the project menu) and the current project's
// items (for the project file menu); every change is written at once.
// Paths compare exactly, as document paths do.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MessageBoxes.h"

namespace kastrell {

struct IniBuffer;

inline constexpr std::int32_t kMaxProjects = 500;
inline constexpr std::int32_t kMaxProjectItems = 500;

// The commands of the project menus.
inline constexpr unsigned kCmdSelectProjectFirst = 4001;  // + project number; 4001 is the default project
inline constexpr unsigned kCmdProjectItemFirst = 3001;    // + item index: opens the item
inline constexpr unsigned kCmdLoadProject = 33039;
inline constexpr unsigned kCmdAddToProject = 33040;
inline constexpr unsigned kCmdAddAllToProject = 33041;     // "全部添加到工程(&L)"
inline constexpr unsigned kCmdEditProjects = 33042;        // dialog 310 "工程"
inline constexpr unsigned kCmdCloseProject = 33080;
inline constexpr unsigned kCmdRemoveFromProject = 33378;
inline constexpr unsigned kCmdNextProject = 33389;
inline constexpr unsigned kCmdPreviousProject = 33390;

struct Project {
  std::string name;                // "" for the default project, whose name is always the same
  std::vector<std::string> items;  // full paths of files or folders
  std::int32_t tool = -1;          // the user-tool group selected with the project; -1: none
  friend bool operator==(const Project&, const Project&) = default;
};

// Section "Project".
struct ProjectSettings {
  std::int32_t count = 1;            // projects, the default one included
  std::int32_t index = 0;            // the current project
  bool showName = false;             // the title shows the current project's name
  std::int32_t multipleColumn = 20;  // items per column of the project file menu
  friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

// The whole file, as the projects dialog edits it.
struct ProjectSet {
  ProjectSettings settings;
  std::vector<Project> projects;  // at least the default project
  friend bool operator==(const ProjectSet&, const ProjectSet&) = default;
};

// Reads every project. Counts are clamped (1 ... 500 projects, 0 ... 500
// items, the index to the projects read, Tool to -1 or more), and projects
// and items are read until the first missing one.
ProjectSet ReadProjectSet(const IniBuffer* ini);
// Rewrites the file: "Count", each project's section (leftover item keys
// removed), removes the sections of projects beyond the count, then
// "Index", "Multiple Column" and "Show Name".
bool WriteProjectSet(IniBuffer* ini, const ProjectSet& set);

// An entry of a project menu, ready for the menu: '&' doubled in labels.
struct ProjectMenuItem {
  unsigned command = 0;
  std::string label;
  bool columnBreak = false;  // starts a new column
  bool enabled = true;
  bool checked = false;
  friend bool operator==(const ProjectMenuItem&, const ProjectMenuItem&) = default;
};

// A directory item stands for the files directly in it (sorted by name, no
// sub-directories); any other item for itself.
std::vector<std::string> ProjectItemFiles(const std::string& item);

class Projects {
 public:
  explicit Projects(std::string iniPath) : path_(std::move(iniPath)) {}
  const std::string& Path() const { return path_; }

  // Reads the settings, the names and the current project.
  void Load();
  void Load(const IniBuffer* ini);
  const ProjectSettings& Settings() const { return settings_; }
  const Project& Current() const { return current_; }
  // The name shown for project n (the default project's own name for 0).
  std::string Name(std::int32_t n) const;

  // The default item, then projects 1 ... count - 1 (the current one checked).
  std::vector<ProjectMenuItem> ProjectMenu() const;
  // The current project's items, after the menu's four fixed entries: with
  // m = "Multiple Column" of at least 4, a new column starts after m - 4
  // items and then after every m; an empty project shows one disabled "(空)".
  std::vector<ProjectMenuItem> ItemMenu() const;
  // The title: appName, and " [name]" while "Show Name" is on.
  std::string Title(const std::string& appName) const;

  // Makes project n current (numbers beyond the projects are ignored) and
  // reloads; false when nothing changed in the file.
  bool Select(std::int32_t n);
  // The next or previous project; beeps when there is none.
  bool SelectNext();
  bool SelectPrevious();
  // Appends a path that is not an item yet (at most 500 items); false when
  // skipped or not written.
  bool Add(const std::string& path);
  // Adds every path; returns how many were added.
  int AddAll(const std::vector<std::string>& paths);
  bool Remove(const std::string& path);
  bool Contains(const std::string& path) const;
  // A document belongs to the project when its path or its directory is an item.
  bool Covers(const std::string& documentPath) const;
  // Every file the current project opens, in item order.
  std::vector<std::string> FilesToOpen() const;
  // The dialog's confirmation: the whole file rewritten, then reloaded.
  bool Save(const ProjectSet& set);

 private:
  std::string path_;
  ProjectSettings settings_;
  std::vector<std::string> names_;
  Project current_;
};

// Asked before a project is loaded while documents are open: Yes saves and
// closes them all first, No keeps them, Cancel stops.
Answer AskCloseAllBeforeLoadingProject();

}  // namespace kastrell
