/*
 * Tests how the template list is loaded from and saved to template_u.ini, and how one template
 * file is read. LoadTemplates fills the global AppTemplates() from the ini in the ini directory,
 * and SaveTemplates writes that list back. ReadTemplateFile returns a file's text or a FileError
 * that describes the failure. The fixture points the ini and syntax directories at one temporary
 * directory and on teardown clears both and resets AppTemplates(), so no list or path carries into
 * the next test. Set writes one ini key through IniStore before a load.
 */
#include "lang/TemplateList.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

class TemplateListTest : public test::PlatformTest {
 protected:
  TemplateListTest() {
    AppDirectories().ini = dir.Path();
    AppDirectories().syntax = dir.Path();
  }
  ~TemplateListTest() override {
    AppDirectories().ini.clear();
    AppDirectories().syntax.clear();
    AppTemplates() = TemplateList();
  }
  std::string Ini() const { return dir.File("template_u.ini"); }
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    ASSERT_TRUE(IniStore::WriteString(Ini(), section, key, value));
  }
  test::TempDir dir;
};

TEST_F(TemplateListTest, WithoutNumberTheDefaultsAndWithItTheClampedCount) {
  LoadTemplates();  // no file at all
  EXPECT_EQ(AppTemplates().html, u"template.html");
  EXPECT_EQ(AppTemplates().xhtml, u"templatex.html");
  ASSERT_EQ(AppTemplates().entries, DefaultTemplateEntries());
  EXPECT_EQ(AppTemplates().entries[3], (TemplateEntry{u"Python", u"template.py"}));

  Set(u"Templates", u"HTML", u"page.html");
  Set(u"Templates\\0", u"Description", u"Zero");
  LoadTemplates();  // still no "Number": the defaults, the HTML name read
  EXPECT_EQ(AppTemplates().html, u"page.html");
  EXPECT_EQ(AppTemplates().entries.size(), DefaultTemplateEntries().size());

  struct Row {
    std::u16string_view number;
    std::size_t count;
  };
  // The count is clamped: 120 gives 98 entries, a negative or non-numeric value gives none, and 2
  // gives two entries though only section 0 exists.
  for (const Row& r : {Row{u"120", 98}, Row{u"-1", 0}, Row{u"2", 2}, Row{u"x", 0}}) {
    Set(u"Templates", u"Number", r.number);
    LoadTemplates();
    EXPECT_EQ(AppTemplates().entries.size(), r.count) << std::string(r.number.begin(), r.number.end());
  }
}

TEST_F(TemplateListTest, FileNameFallsBackToFile) {
  Set(u"Templates", u"Number", u"2");
  Set(u"Templates\\0", u"Description", u"Old");
  Set(u"Templates\\0", u"File", u"old.txt");
  Set(u"Templates\\1", u"Description", u"New");
  Set(u"Templates\\1", u"File", u"ignored.txt");
  // Section 1 has both keys, so its File Name must win over File.
  Set(u"Templates\\1", u"File Name", u"new.txt");
  LoadTemplates();
  ASSERT_EQ(AppTemplates().entries.size(), 2u);
  EXPECT_EQ(AppTemplates().entries[0], (TemplateEntry{u"Old", u"old.txt"}));
  EXPECT_EQ(AppTemplates().entries[1], (TemplateEntry{u"New", u"new.txt"}));
}

// What the dialog writes reads back as the same list; entries removed leave
// no sections behind, and the old "File" key is replaced by "File Name".
TEST_F(TemplateListTest, WrittenListReadsBackTheSame) {
  // Stale sections and an old File key are written first, so the save must remove them.
  Set(u"Templates", u"Number", u"3");
  Set(u"Templates\\0", u"File", u"legacy.txt");
  Set(u"Templates\\2", u"Description", u"Third");
  TemplateList list;
  list.html = u"/home/me/page.html";
  // An ampersand and a non-ASCII description must survive the round trip unchanged.
  list.entries = {{u"R&D notes", u"notes.txt"}, {u"\u811A\u672C", u"template.sh"}};
  AppTemplates() = list;
  ASSERT_TRUE(SaveTemplates());
  AppTemplates() = TemplateList();
  LoadTemplates();
  EXPECT_EQ(AppTemplates(), list);
  auto ini = IniStore::Open(Ini());
  EXPECT_FALSE(IniStore::GetString(ini.get(), u"Templates\\2", u"Description"));
  EXPECT_FALSE(IniStore::GetString(ini.get(), u"Templates\\0", u"File"));
  EXPECT_EQ(IniStore::GetString(ini.get(), u"Templates\\0", u"File Name"), u"notes.txt");
  IniStore::Close(std::move(ini));
  // An empty list is a list too: "Number" 0, not the defaults.
  AppTemplates().entries.clear();
  ASSERT_TRUE(SaveTemplates());
  LoadTemplates();
  EXPECT_TRUE(AppTemplates().entries.empty());
}

TEST_F(TemplateListTest, ReadingATemplateFileGivesItsTextOrTheReason) {
  std::u16string text;
  dir.Write("t.py", "# caf\xC3\xA9 ^!\n");
  // A FileError that tests false means success; the UTF-8 bytes arrive decoded and "^!" is kept as
  // text.
  ASSERT_FALSE(ReadTemplateFile(u"t.py", text));
  EXPECT_EQ(text, u"# caf\u00E9 ^!\n");
  FileError err = ReadTemplateFile(u"missing.py", text);
  EXPECT_EQ(err.code, ENOENT);
  EXPECT_FALSE(err.message.empty());
  // A directory cannot be read as a template, so an error comes back.
  err = ReadTemplateFile(u".", text);
  EXPECT_TRUE(err);
}

TEST(TemplateMenuTextTest, AmpersandsAreShownNotMnemonics) {
  // Each ampersand is doubled; text without one is returned as is.
  EXPECT_EQ(TemplateMenuText(u"R&D"), u"R&&D");
  EXPECT_EQ(TemplateMenuText(u"C/C++"), u"C/C++");
}

}  // namespace
}  // namespace kastrell
