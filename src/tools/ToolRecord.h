// User tools: one tool's definition (ToolRecord), the fourteen groups they
// live in (ten the user switches between, four that run on document events)
// and their storage in "tool_u.ini".
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kastrell {

struct IniBuffer;

// "Help": what the command names.
enum class ToolHelpKind { Program = 0, HelpFile = 1, HtmlHelp = 2 };

struct ToolRecord {
  std::u16string text;           // "Text": menu text, "&" marks the mnemonic
  std::u16string command;        // "Command": the program, or the help file
  std::u16string argument;       // "Argument", with macros
  std::u16string initDir;        // "InitDir", with macros; "" inherits
  std::u16string patternRegex;   // "Pattern Regex"
  bool captureOutput = false;    // "RedirOut"
  bool filterToOutput = false;   // "Stdin"
  std::uint32_t patternMode = 0; // "Pattern": use regex, file, line, column tags
  bool hide = false;             // "Hide"
  bool textFilter = false;       // "Plugin"
  bool saveFirst = true;         // "Save": default 0 when Help or Plugin is set
  ToolHelpKind help = ToolHelpKind::Program;  // "Help"
  friend bool operator==(const ToolRecord&, const ToolRecord&) = default;
};

// The bytes of "Pattern": byte 0 turns the regex on, bytes 1 to 3 name the
// tagged expressions (1-5, 0 none) of the file, the line and the column.
struct OutputPatternTags {
  bool useRegex = false;
  int file = 0, line = 0, column = 0;
};
OutputPatternTags UnpackPatternMode(std::uint32_t mode);
std::uint32_t PackPatternMode(const OutputPatternTags& tags);

inline constexpr int kUserToolGroups = 10;
inline constexpr int kToolGroups = 14;  // 10-13: before/after open, before/after save
inline constexpr int kFirstEventGroup = 10;
inline constexpr int kMaxToolsPerGroup = 100;
// The Tools menu lists this many tools; the ids after them belong to templates.
inline constexpr int kMenuTools = 20;

struct ToolGroup {
  std::u16string name;  // "Text"; user groups default to "群组 N"
  std::vector<ToolRecord> tools;
  friend bool operator==(const ToolGroup&, const ToolGroup&) = default;
};

// The default name of user group n (0-based).
std::u16string DefaultToolGroupName(int group);

// All fourteen groups and the current user group, as the settings dialog
// edits them.
struct ToolSettings {
  int current = 0;  // "Tools" / "Index", 0-9
  std::array<ToolGroup, kToolGroups> groups;
  friend bool operator==(const ToolSettings&, const ToolSettings&) = default;
};

// Reads one tool; missing keys give their defaults, out-of-range numbers are
// clamped (a tag byte to 0-5, "Help" to 0-2).
ToolRecord ReadToolRecord(const IniBuffer* ini, int group, int index);
// Reads a group's name and tools: "Count" clamped to 0-100, and the list
// stops at the first tool whose section is missing.
ToolGroup ReadToolGroup(const IniBuffer* ini, int group);
int ReadToolGroupIndex(const IniBuffer* ini);  // clamped to 0-9
ToolSettings ReadToolSettings(const IniBuffer* ini);

// Writes every group ("Count", "Text", then each tool's keys in their fixed
// order) and deletes the stale tool sections after each group's last tool.
// False when a value was refused by the store.
bool WriteToolSettings(IniBuffer* ini, const ToolSettings& settings);
// Stores "Index" alone (a group switch).
bool WriteToolGroupIndex(IniBuffer* ini, int group);

// The tools the program holds: the current user group and the event groups,
// loaded from tool_u.ini at start, after the settings dialog and on a switch.
class ToolGroups {
 public:
  // Reads "Index", the current group and the event groups from the file.
  void Load(const std::string& path);
  // Switches to user group n (0-9) and stores it; false (and nothing changes)
  // when n is out of range or already current.
  bool SelectGroup(int n, const std::string& path);
  // Writes everything and loads again.
  bool SaveAll(const ToolSettings& settings, const std::string& path);

  int current() const { return current_; }
  const std::vector<ToolRecord>& tools() const { return tools_; }
  const std::vector<ToolRecord>& eventTools(int event) const { return events_[event]; }
  // The ten user groups' names, read when the menu is built.
  static std::array<std::u16string, kUserToolGroups> ReadGroupNames(const std::string& path);

  // For tests and the settings dialog: set without a file.
  void Set(int current, std::vector<ToolRecord> tools, std::array<std::vector<ToolRecord>, 4> events = {});

 private:
  int current_ = 0;
  std::vector<ToolRecord> tools_;
  std::array<std::vector<ToolRecord>, 4> events_;
};

ToolGroups& AppToolGroups();

// The menu text without its "&" marks ("&&" keeps one "&").
std::u16string ToolTextWithoutMnemonic(std::u16string_view text);

}  // namespace kastrell
