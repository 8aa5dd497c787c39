// The converter list in the settings, codepage.txt, and the encoding list models.
#include "app/CodePageList.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/IniStore.h"
#include "platform/posix/IcuCodePages.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Fixture on the shared PlatformTest state: each test starts with hp.platform.codePages pointing
// at an ICU code page table whose ANSI page is 1252, so FillEncodingList sees that ANSI page
// unless a test swaps the pointer.
class CodePageListTest : public test::PlatformTest {
 protected:
  CodePageListTest() { hp.platform.codePages = &icu; }
  // Turns INI text into a buffer that starts with U+FEFF, as an INI file read from disk would. It
  // lives on the heap so tests can pass .get() wherever a buffer pointer is wanted.
  static std::unique_ptr<IniBuffer> Ini(std::u16string body) {
    auto ini = std::make_unique<IniBuffer>();
    *ini = IniBuffer(u"\uFEFF" + body);
    return ini;
  }
  // Reduces a list to its labels so that one comparison checks both the items and their order.
  static std::vector<std::string> Labels(const EncodingList& l) {
    std::vector<std::string> out;
    for (const EncodingItem& i : l.items) out.push_back(i.label);
    return out;
  }
  // Declared with ANSI page 1252; it is built before the constructor body stores its address.
  IcuCodePages icu{1252};
};

// With no converters only the four fixed items are left, and 1201 selects index 2, "Unicode big
// endian".
TEST_F(CodePageListTest, EncodingListFixedItemsDependOnTheAnsiCodePage) {
  EncodingList l = FillEncodingList(std::vector<ConverterEntry>{}, 1201);
  EXPECT_EQ(Labels(l), (std::vector<std::string>{"ANSI", "Unicode", "Unicode big endian", "UTF-8"}));
  EXPECT_EQ(l.selected, 2u);

  IcuCodePages chinese{936};
  hp.platform.codePages = &chinese;
  // From here the ANSI page is 936, and one more fixed item comes after UTF-8, before the
  // converters. Asking for 4242, which no item holds, falls back to index 0.
  l = FillEncodingList(std::vector<ConverterEntry>{{"Japanese", 932}}, 4242);
  EXPECT_EQ(Labels(l), (std::vector<std::string>{"ANSI", "Unicode", "Unicode big endian", "UTF-8",
                                                  "Western European (Windows)", "Japanese"}));
  EXPECT_EQ(l.items.back().code, 932);
  EXPECT_EQ(l.selected, 0u) << "an encoding not in the list selects the first item";
  EXPECT_EQ(ChooserResult(0), 936) << "the chooser never returns 0 for ANSI";
  EXPECT_EQ(ChooserResult(1200), 1200);
}

// Converter entries come from the sections Converters\0, Converters\1 and so on, as many as the
// Count key in [Converters] says. The cases show that reading stops at the first missing section
// or out-of-range code, even when later sections hold valid entries, and that a repeated code
// keeps only its first entry.
TEST_F(CodePageListTest, ReadConvertersClampsStopsAndDropsDuplicates) {
  struct Case {
    const char* name;
    std::u16string ini;
    std::vector<std::int32_t> codes;
  } cases[] = {
      {"none", u"", {}},
      {"two entries", u"[Converters]\r\nCount=2\r\n[Converters\\0]\r\nText=J\r\nCode=932\r\n"
                      u"[Converters\\1]\r\nText=K\r\nCode=949\r\n", {932, 949}},
      {"stops at the first missing entry",
       u"[Converters]\r\nCount=3\r\n[Converters\\0]\r\nCode=932\r\n[Converters\\2]\r\nCode=949\r\n", {932}},
      {"a huge count reads only what exists", u"[Converters]\r\nCount=2147483647\r\n[Converters\\0]\r\nCode=950\r\n",
       {950}},
      {"a negative count is none", u"[Converters]\r\nCount=-5\r\n[Converters\\0]\r\nCode=950\r\n", {}},
      {"out-of-range code ends the list",
       u"[Converters]\r\nCount=2\r\n[Converters\\0]\r\nCode=70000\r\n[Converters\\1]\r\nCode=932\r\n", {}},
      {"one entry per code page", u"[Converters]\r\nCount=3\r\n[Converters\\0]\r\nCode=932\r\n"
                                  u"[Converters\\1]\r\nCode=932\r\n[Converters\\2]\r\nCode=949\r\n", {932, 949}},
  };
  for (const Case& c : cases) {
    auto ini = Ini(c.ini);
    std::vector<std::int32_t> codes;
    for (const ConverterEntry& e : ReadConverters(ini.get())) codes.push_back(e.code);
    EXPECT_EQ(codes, c.codes) << c.name;
  }
}

// The codes are 1 + (i*7) % 1000. Since 7 and 1000 share no factor, i = 0..999 gives each of the
// codes 1..1000 once, for example 1, 8, 15. From i = 1000 on they repeat (i = 1000 gives 1 again).
// So exactly 1000 entries survive, and read[i] is the entry written at i.
TEST_F(CodePageListTest, ALongListKeepsTheFirstEntryOfEachCodePage) {
  std::vector<ConverterEntry> written;
  for (int i = 0; i < 20000; ++i) written.push_back({"cp" + std::to_string(i), 1 + (i * 7) % 1000});
  IniBuffer ini;
  ASSERT_TRUE(WriteConverters(&ini, written));
  const std::vector<ConverterEntry> read = ReadConverters(&ini);
  ASSERT_EQ(read.size(), 1000u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].text, written[i].text);
    EXPECT_EQ(read[i].code, written[i].code);
  }
}

// A line is a number, a tab and a name. Only numbers from 1 to 65535 are kept, so the blank
// number, the empty line, 0, 65536 and "12x" are dropped. A line with no tab keeps an empty name,
// a CR before the LF is not part of the name, and a last line without a newline is still read.
TEST_F(CodePageListTest, CodePageTxtLines) {
  std::string bytes =
      "932\tJapanese\r\n"
      "\tno number\n"
      "\n"
      "0\tzero\n"
      "65536\ttoo big\n"
      "12x\tnot a number\n"
      "437\n"
      "1252\tWest \xE9\n"
      "65535\tlast";
  std::vector<CodePageName> names = ParseCodePageNames(bytes);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].number, 932);
  EXPECT_EQ(names[0].name, "Japanese");
  EXPECT_EQ(names[1].number, 437);
  EXPECT_EQ(names[1].name, "");
  // Byte 0xE9 comes out as the two UTF-8 bytes of U+00E9.
  EXPECT_EQ(names[2].name, "West \xC3\xA9") << "each byte is one character";
  EXPECT_EQ(names[3].number, 65535);

  // ReadCodePageNames takes a directory prefix that ends in '/'. A directory that does not exist
  // gives an empty list, not an error.
  test::TempDir dir;
  dir.Write("codepage.txt", "932\tJapanese\n");
  EXPECT_EQ(ReadCodePageNames(dir.Path() + "/").size(), 1u);
  EXPECT_TRUE(ReadCodePageNames(dir.Path() + "/missing/").empty());
}

TEST_F(CodePageListTest, CodePageTxtLabelsLoseControlCharactersAndOnlyASmallRegularFileIsRead) {
  // The CRs, \x01, \x7F and the tab after the first one are all removed from the name, and the
  // text around them is joined.
  std::vector<CodePageName> names = ParseCodePageNames("936\tChinese\r\rSimplified\x01\x7F\tGB\n");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].name, "ChineseSimplifiedGB");

  test::TempDir dir;
  // The empty result shows that a file which is not regular is refused before any read.
  ASSERT_EQ(::mkfifo((dir / "codepage.txt").c_str(), 0600), 0);  // would block a reader
  EXPECT_TRUE(ReadCodePageNames(dir.Path() + "/").empty());
  test::TempDir big;
  // About 1 MiB of newlines after a valid first line: the whole file is refused because of its
  // size, so even its first line is not returned.
  big.Write("codepage.txt", "932\tJapanese\n" + std::string((1 << 20), '\n'));
  EXPECT_TRUE(ReadCodePageNames(big.Path() + "/").empty());
}

// The converter list starts as {Zeta, 949}, and 932 has the name "Japanese". A system page that
// has a name is labelled "name code". One without a name, here 1251, is labelled by its number
// alone.
TEST_F(CodePageListTest, ConfigurationAddRemoveAndSave) {
  ConverterConfiguration conf({{"Zeta", 949}}, {{932, "Japanese"}});
  auto index = [&](std::int32_t code) -> std::optional<std::size_t> {
    const auto& s = conf.SystemPages();
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i].code == code) return i;
    return std::nullopt;
  };
  ASSERT_TRUE(index(932));
  EXPECT_EQ(conf.SystemPages()[*index(932)].text, "Japanese 932");
  ASSERT_TRUE(index(1251));
  EXPECT_EQ(conf.SystemPages()[*index(1251)].text, "1251");

  conf.Add(index(932));
  conf.Add(index(932));
  conf.Add(std::nullopt);  // no selection: nothing
  conf.Add(index(1251));
  ASSERT_EQ(conf.Converters().size(), 3u) << "932 added twice is one entry";
  EXPECT_EQ(conf.Converters()[0].text, "1251") << "sorted by label";
  EXPECT_EQ(conf.Converters()[1].text, "Japanese 932");
  EXPECT_EQ(conf.Converters()[2].text, "Zeta");

  auto ini = Ini(u"[Converters]\r\nCount=4\r\n[Converters\\3]\r\nText=Old\r\nCode=850\r\n");
  // The list is [1251, Japanese 932, Zeta]. Removing index 0 gives [Japanese 932, Zeta] and
  // selects 0. Removing index 1 then takes away Zeta, the last item.
  EXPECT_EQ(conf.Remove(0), std::optional<std::size_t>(0));
  EXPECT_EQ(conf.Remove(1), std::nullopt) << "the last item leaves no successor";
  // Save replaces the stale Count=4 and section 3. The fresh list then has the four fixed items
  // (ANSI 1252 adds none), so Japanese 932 is at index 4.
  ASSERT_TRUE(conf.Save(ini.get()));
  EXPECT_EQ(IniStore::GetInt(ini.get(), u"Converters", u"Count", -1), 1);
  std::vector<ConverterEntry> back = ReadConverters(ini.get());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].text, "Japanese 932");
  EXPECT_EQ(back[0].code, 932);
  EXPECT_EQ(FillEncodingList(ini.get(), 932).selected, 4u);
}

}  // namespace
}  // namespace kastrell
