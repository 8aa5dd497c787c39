/*
 * Reads and writes the user tools in an INI buffer, with a "Tools\g" section for each group and a
 * "Tools\g\i" section for each tool. The Read functions clamp every number they take from the
 * file, and WriteToolSettings writes every group and then removes stale tool sections. Pattern
 * mode packs the regex switch and three tag numbers into the bytes of one integer. ToolGroups
 * keeps the current user group's tools and the four event groups, refreshing them through
 * IniStore::ReadFile and Edit when it loads, switches groups or saves. AppToolGroups gives the
 * program's single instance.
 */
#include "tools/ToolRecord.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "app/IniStore.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kTools = u"Tools";

// Group 3, tool 7 gives "Tools\3\7".
std::u16string GroupSection(int group) { return u"Tools\\" + Utf8ToUtf16(std::to_string(group)); }
std::u16string ToolSection(int group, int index) {
  return GroupSection(group) + u"\\" + Utf8ToUtf16(std::to_string(index));
}

// A written tool always has "Text" and "Command"; a section with neither is
// taken as missing.
bool SectionExists(const IniBuffer* ini, std::u16string_view section) {
  return IniStore::GetString(ini, section, u"Text").has_value() ||
         IniStore::GetString(ini, section, u"Command").has_value();
}

}  // namespace

// Mode 0x00030201 unpacks to the regex on, file tag 2, line tag 3 and column 0. Any nonzero low
// byte turns the regex on.
OutputPatternTags UnpackPatternMode(std::uint32_t mode) {
  auto tag = [&](int byte) {
    const int v = static_cast<int>((mode >> (8 * byte)) & 0xFF);
    return v > 5 ? 0 : v;
  };
  return {(mode & 0xFF) != 0, tag(1), tag(2), tag(3)};
}

std::uint32_t PackPatternMode(const OutputPatternTags& t) {
  // Out-of-range tags are clamped here, so 7 packs as 5, while Unpack reads a byte above 5 as 0.
  auto byte = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 5)); };
  return (t.useRegex ? 1u : 0u) | byte(t.file) << 8 | byte(t.line) << 16 | byte(t.column) << 24;
}

std::u16string DefaultToolGroupName(int group) {
  // The group command's tip ("...\n群组 N") is the group's default name.
  const std::u16string text = LoadStringU16(ids::kUseToolGroup1 + static_cast<unsigned>(group));
  // With no newline the whole string is the name; otherwise it is the text after the first
  // newline.
  const std::size_t nl = text.find(u'\n');
  return nl == std::u16string::npos ? text : text.substr(nl + 1);
}

ToolRecord ReadToolRecord(const IniBuffer* ini, int group, int index) {
  const std::u16string s = ToolSection(group, index);
  // A missing key reads as an empty string.
  auto str = [&](std::u16string_view key) { return IniStore::GetString(ini, s, key, u"").value_or(u""); };
  auto flag = [&](std::u16string_view key, int def) { return IniStore::GetInt(ini, s, key, def) != 0; };
  ToolRecord t;
  t.text = str(u"Text");
  t.command = str(u"Command");
  t.argument = str(u"Argument");
  t.initDir = str(u"InitDir");
  t.patternRegex = str(u"Pattern Regex");
  t.captureOutput = flag(u"RedirOut", 0);
  t.filterToOutput = flag(u"Stdin", 0);
  t.hide = flag(u"Hide", 0);
  t.textFilter = flag(u"Plugin", 0);
  // Help is clamped to 0 to 2 before the enum cast, so each value names one of the three kinds.
  t.help = static_cast<ToolHelpKind>(std::clamp(IniStore::GetInt(ini, s, u"Help", 0), 0, 2));
  // "Save" defaults to 1 only for a Program tool that is not a text filter, which is why help is
  // read first.
  t.saveFirst = flag(u"Save", t.help != ToolHelpKind::Program || t.textFilter ? 0 : 1);
  // Tag bytes beyond 5 name no tagged expression; they read as 0.
  t.patternMode = PackPatternMode(UnpackPatternMode(static_cast<std::uint32_t>(IniStore::GetInt(ini, s, u"Pattern", 0))));
  return t;
}

ToolGroup ReadToolGroup(const IniBuffer* ini, int group) {
  const std::u16string s = GroupSection(group);
  ToolGroup g;
  g.name = IniStore::GetString(ini, s, u"Text", u"").value_or(u"");
  // Only user groups (0 to 9) get a default name; event groups keep an empty one.
  if (g.name.empty() && group < kUserToolGroups) g.name = DefaultToolGroupName(group);
  const int count = std::clamp(IniStore::GetInt(ini, s, u"Count", 0), 0, kMaxToolsPerGroup);
  // A gap ends the list: with Count 5 and tool 2 missing, only tools 0 and 1 are read.
  for (int i = 0; i < count && SectionExists(ini, ToolSection(group, i)); ++i) g.tools.push_back(ReadToolRecord(ini, group, i));
  return g;
}

int ReadToolGroupIndex(const IniBuffer* ini) {
  return std::clamp(IniStore::GetInt(ini, kTools, u"Index", 0), 0, kUserToolGroups - 1);
}

ToolSettings ReadToolSettings(const IniBuffer* ini) {
  ToolSettings s;
  s.current = ReadToolGroupIndex(ini);
  for (int g = 0; g < kToolGroups; ++g) s.groups[static_cast<std::size_t>(g)] = ReadToolGroup(ini, g);
  return s;
}

bool WriteToolSettings(IniBuffer* ini, const ToolSettings& settings) {
  // Each write comes before "&& ok", so every value is written even after one has failed, and ok
  // keeps any failure.
  bool ok = WriteToolGroupIndex(ini, settings.current);
  for (int g = 0; g < kToolGroups; ++g) {
    const ToolGroup& group = settings.groups[static_cast<std::size_t>(g)];
    // Tools past the hundredth are not written.
    const int count = std::min<int>(static_cast<int>(group.tools.size()), kMaxToolsPerGroup);
    const std::u16string gs = GroupSection(g);
    ok = IniStore::SetInt(ini, gs, u"Count", count) && ok;
    ok = IniStore::SetString(ini, gs, u"Text", group.name) && ok;
    for (int i = 0; i < count; ++i) {
      const ToolRecord& t = group.tools[static_cast<std::size_t>(i)];
      const std::u16string s = ToolSection(g, i);
      ok = IniStore::SetString(ini, s, u"Text", t.text) && ok;
      ok = IniStore::SetString(ini, s, u"Command", t.command) && ok;
      ok = IniStore::SetString(ini, s, u"Argument", t.argument) && ok;
      ok = IniStore::SetString(ini, s, u"InitDir", t.initDir) && ok;
      ok = IniStore::SetInt(ini, s, u"RedirOut", t.captureOutput) && ok;
      ok = IniStore::SetInt(ini, s, u"Stdin", t.filterToOutput) && ok;
      ok = IniStore::SetInt(ini, s, u"Plugin", t.textFilter) && ok;
      ok = IniStore::SetInt(ini, s, u"Save", t.saveFirst) && ok;
      ok = IniStore::SetInt(ini, s, u"Pattern", static_cast<int>(t.patternMode)) && ok;
      ok = IniStore::SetString(ini, s, u"Pattern Regex", t.patternRegex) && ok;
      ok = IniStore::SetInt(ini, s, u"Hide", t.hide) && ok;
      ok = IniStore::SetInt(ini, s, u"Help", static_cast<int>(t.help)) && ok;
    }
    // Deletes the tool sections numbered count and up, and stops at the first index for which
    // DeleteSection reports false.
    for (int i = count; IniStore::DeleteSection(ini, ToolSection(g, i)); ++i) {
    }
  }
  return ok;
}

bool WriteToolGroupIndex(IniBuffer* ini, int group) { return IniStore::SetInt(ini, kTools, u"Index", group); }

void ToolGroups::Load(const std::string& path) {
  IniStore::ReadFile(path, [&](const IniBuffer* ini) {
    // Loads the current group's index and its tools, then the four event groups stored as groups
    // 10 to 13. Load discards the 0 that ReadFile hands back.
    current_ = ReadToolGroupIndex(ini);
    tools_ = ReadToolGroup(ini, current_).tools;
    for (int e = 0; e < 4; ++e) events_[static_cast<std::size_t>(e)] = ReadToolGroup(ini, kFirstEventGroup + e).tools;
    return 0;
  });
}

bool ToolGroups::SelectGroup(int n, const std::string& path) {
  // Out of range or already current: no write, no change.
  if (n < 0 || n >= kUserToolGroups || n == current_) return false;
  IniStore::Edit(path, [&](IniBuffer* ini) { return WriteToolGroupIndex(ini, n); });
  current_ = n;
  // The tools are read back from the file after the new index is written.
  tools_ = IniStore::ReadFile(path, [&](const IniBuffer* ini) { return ReadToolGroup(ini, n).tools; });
  return true;
}

bool ToolGroups::SaveAll(const ToolSettings& settings, const std::string& path) {
  const bool ok = IniStore::Edit(path, [&](IniBuffer* ini) { return WriteToolSettings(ini, settings); });
  // Reloads whether or not the write succeeded, so the held tools match what the file now gives.
  Load(path);
  return ok;
}

std::array<std::u16string, kUserToolGroups> ToolGroups::ReadGroupNames(const std::string& path) {
  return IniStore::ReadFile(path, [](const IniBuffer* ini) {
    std::array<std::u16string, kUserToolGroups> names;
    for (int g = 0; g < kUserToolGroups; ++g) names[static_cast<std::size_t>(g)] = ReadToolGroup(ini, g).name;
    return names;
  });
}

void ToolGroups::Set(int current, std::vector<ToolRecord> tools, std::array<std::vector<ToolRecord>, 4> events) {
  // The group number is stored without a range check.
  current_ = current;
  tools_ = std::move(tools);
  events_ = std::move(events);
}

ToolGroups& AppToolGroups() {
  // A function-local static, built on the first call and shared by every caller after.
  static ToolGroups groups;
  return groups;
}

std::u16string ToolTextWithoutMnemonic(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "&&" keeps one "&", and any other "&", a trailing one included, is dropped: "Save && &Run"
    // gives "Save & Run".
    if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] == u'&') {
      out += u'&';
      ++i;
    } else if (text[i] != u'&') {
      out += text[i];
    }
  }
  return out;
}

}  // namespace kastrell
