/*
 * Tests for editing the user's mimeapps.list. EditAddedAssociations rewrites text in memory and
 * touches only kastrell.desktop inside [Added Associations]; every other section and entry stays
 * as it was. MimeAppsListPath picks the file from the environment. UpdateMimeAppsList applies the
 * same edit to a file on disk and returns false when it cannot write it.
 */
#include "app/MimeApps.h"

#include <gtest/gtest.h>

#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

class MimeAppsTest : public test::PlatformTest {};

TEST_F(MimeAppsTest, OnlyKastrellsEntriesChange) {
  const std::string file =
      "# mine\n"
      "[Default Applications]\n"
      "text/x-csrc=other.desktop\n"
      "\n"
      "[Added Associations]\n"
      "text/x-csrc=other.desktop;\n"
      "text/x-python=kastrell.desktop;other.desktop;\n"
      "text/x-perl=kastrell.desktop;\n"
      "\n"
      "[Removed Associations]\n"
      "text/html=kastrell.desktop;\n";
  // Each row gives the input text, the MIME types to add and remove, and the exact text expected
  // back. The first row appends kastrell.desktop after other.desktop on the existing text/x-csrc
  // line and puts text/x-go after the section's last entry, before the blank line. The second row
  // keeps other.desktop for text/x-python, drops the text/x-perl line that held only
  // kastrell.desktop, and leaves text/html under [Removed Associations] alone.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> add, remove;
    std::string expected;
  } rows[] = {
      {"added to an existing line, a new line after the last entry", file, {"text/x-csrc", "text/x-go"}, {},
       "# mine\n[Default Applications]\ntext/x-csrc=other.desktop\n\n[Added Associations]\n"
       "text/x-csrc=other.desktop;kastrell.desktop;\ntext/x-python=kastrell.desktop;other.desktop;\n"
       "text/x-perl=kastrell.desktop;\ntext/x-go=kastrell.desktop;\n\n[Removed Associations]\ntext/html=kastrell.desktop;\n"},
      {"removed: other entries stay, an empty line goes, other sections untouched", file, {},
       {"text/x-python", "text/x-perl", "text/html"},
       "# mine\n[Default Applications]\ntext/x-csrc=other.desktop\n\n[Added Associations]\n"
       "text/x-csrc=other.desktop;\ntext/x-python=other.desktop;\n\n[Removed Associations]\ntext/html=kastrell.desktop;\n"},
      {"already listed: nothing changes", file, {"text/x-perl"}, {"text/x-csrc"}, file},
      {"no file yet", "", {"text/x-csrc"}, {}, "[Added Associations]\ntext/x-csrc=kastrell.desktop;\n"},
      {"no section yet, no final line break", "[Default Applications]\na/b=x.desktop", {"text/x-csrc"}, {},
       "[Default Applications]\na/b=x.desktop\n\n[Added Associations]\ntext/x-csrc=kastrell.desktop;\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(EditAddedAssociations(row.text, row.add, row.remove), row.expected) << row.name;
}

TEST_F(MimeAppsTest, TheFileUnderTheConfigFolder) {
  test::TempDir dir;
  // XDG_CONFIG_HOME wins while it is set; once it is unset, the path falls back to $HOME/.config.
  hp.system.SetEnv("XDG_CONFIG_HOME", dir.Path());
  EXPECT_EQ(MimeAppsListPath(), dir.File("mimeapps.list"));
  hp.system.UnsetEnv("XDG_CONFIG_HOME");
  hp.system.SetEnv("HOME", "/home/u");
  EXPECT_EQ(MimeAppsListPath(), "/home/u/.config/mimeapps.list");
  ASSERT_TRUE(UpdateMimeAppsList(dir.File("mimeapps.list"), {"text/x-csrc"}, {}));
  ASSERT_TRUE(UpdateMimeAppsList(dir.File("mimeapps.list"), {}, {"text/x-csrc"}));
  // Adding and then removing the same type drops the emptied line, but the section header stays.
  EXPECT_EQ(test::ReadBytes(dir.File("mimeapps.list")), "[Added Associations]\n");
  // The parent folder does not exist, so the write fails and false comes back instead of a folder
  // being created.
  EXPECT_FALSE(UpdateMimeAppsList(dir.File("no/such/mimeapps.list"), {"text/x-csrc"}, {}));
}

}  // namespace
}  // namespace kastrell
