// tool_u.ini: groups and tools read with their defaults and clamps, written
// in their order, and read back the same.
#include <gtest/gtest.h>

#include "app/IniStore.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "tools/ToolRecord.h"

namespace kastrell {
namespace {

class ToolRecordTest : public test::PlatformTest {};

IniBuffer Ini(std::u16string_view text) { return IniBuffer(text); }

// Index=42 reads as 9. Count=500 does not bound the read: reading stops at the missing
// [Tools\9\2], so the tool after the gap is lost. Help=7 reads as HtmlHelp. A group with no
// section gets its default name, while group 10 gets an empty one.
TEST_F(ToolRecordTest, DefaultsAndClamps) {
  const IniBuffer ini = Ini(
      u"[Tools]\r\nIndex=42\r\n"
      u"[Tools\\9]\r\nCount=500\r\nText=Mine\r\n"
      u"[Tools\\9\\0]\r\nText=&Make\r\nCommand=make\r\nHelp=7\r\nPattern=117571841\r\n"
      u"[Tools\\9\\1]\r\nText=Filter\r\nCommand=sort\r\nPlugin=1\r\n"
      u"[Tools\\9\\3]\r\nText=Beyond a gap\r\nCommand=x\r\n");
  EXPECT_EQ(ReadToolGroupIndex(&ini), 9);
  const ToolGroup g = ReadToolGroup(&ini, 9);
  EXPECT_EQ(g.name, u"Mine");
  ASSERT_EQ(g.tools.size(), 2u);  // stops at the first missing tool
  EXPECT_EQ(g.tools[0].help, ToolHelpKind::HtmlHelp);
  EXPECT_FALSE(g.tools[0].saveFirst);  // a help tool saves nothing unless told
  EXPECT_EQ(g.tools[0].patternMode, PackPatternMode({true, 1, 2, 0}));  // 7 in the column byte names nothing
  EXPECT_FALSE(g.tools[1].saveFirst);
  EXPECT_EQ(ReadToolGroup(&ini, 0).name, u"群组 1");
  EXPECT_EQ(ReadToolGroup(&ini, 10).name, u"");
  EXPECT_TRUE(ReadToolGroup(&ini, 0).tools.empty());
}

TEST_F(ToolRecordTest, RoundTrip) {
  ToolSettings s;
  s.current = 3;
  for (int g = 0; g < kToolGroups; ++g) s.groups[std::size_t(g)].name = g < kUserToolGroups ? DefaultToolGroupName(g) : u"";
  // A name holding '=', blanks and brackets must come back from the INI buffer unchanged.
  s.groups[3].name = u"构建 = [x]";
  ToolRecord t;
  t.text = u"&Build";
  t.command = u"\"/usr/bin/make\"";
  t.argument = u"-C $(FileDir) '%HOME%'";
  t.initDir = u"$(FileDir)";
  t.patternRegex = u"^([^:]+):([0-9]+):";
  t.patternMode = PackPatternMode({true, 1, 2, 0});
  t.captureOutput = true;
  t.saveFirst = false;
  s.groups[3].tools = {t, t, t};
  s.groups[12].tools = {t};

  // The buffer starts with a stale tool section of group 3 that the written settings do not
  // contain.
  IniBuffer ini = Ini(u"[Tools\\3\\7]\r\nText=stale\r\n");
  ASSERT_TRUE(WriteToolSettings(&ini, s));
  EXPECT_EQ(ReadToolSettings(&ini), s);
  // Fewer tools: the stale sections after the last one go.
  s.groups[3].tools.resize(1);
  ASSERT_TRUE(WriteToolSettings(&ini, s));
  EXPECT_EQ(ReadToolSettings(&ini), s);
  // The first write created tool 1 of group 3, and the second write removed its section.
  EXPECT_FALSE(IniStore::GetString(&ini, u"Tools\\3\\1", u"Text").has_value());
}

TEST_F(ToolRecordTest, GroupsLoadAndSwitchThroughTheFile) {
  const std::string path = testing::TempDir() + "/tool_u_switch.ini";
  // Removes a file left by an earlier run, so SaveAll starts from nothing.
  std::remove(path.c_str());
  ToolSettings s;
  auto tool = [](std::u16string text) {
    ToolRecord t;
    t.text = std::move(text);
    t.command = u"true";
    return t;
  };
  s.groups[2].tools = {tool(u"two")};
  s.groups[11].tools = {tool(u"after open")};
  ToolGroups groups;
  ASSERT_TRUE(groups.SaveAll(s, path));
  // After SaveAll, group 0 is current and has no tools, while eventTools(1) already finds one
  // saved tool.
  EXPECT_EQ(groups.current(), 0);
  EXPECT_TRUE(groups.tools().empty());
  ASSERT_EQ(groups.eventTools(1).size(), 1u);
  EXPECT_TRUE(groups.SelectGroup(2, path));
  // SelectGroup returns false when the group is already current and for group 10. Its choice of 2
  // reaches the file, as the second ToolGroups shows when it loads it.
  EXPECT_FALSE(groups.SelectGroup(2, path));  // already current
  EXPECT_FALSE(groups.SelectGroup(10, path));
  ToolGroups again;
  again.Load(path);
  EXPECT_EQ(again.current(), 2);
  ASSERT_EQ(again.tools().size(), 1u);
  EXPECT_EQ(again.tools()[0].text, u"two");
  std::remove(path.c_str());
}

TEST(ToolText, MnemonicsRemoved) {
  // A doubled '&' becomes one literal '&', and a single one is dropped.
  EXPECT_EQ(ToolTextWithoutMnemonic(u"&Build && run"), u"Build & run");
}

}  // namespace
}  // namespace kastrell
