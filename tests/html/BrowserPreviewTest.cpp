// The browser settings and web server roots: the root table read from the
// settings, path to URL at folder boundaries with percent-encoding, and the
// command line of each browser kind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/IniStore.h"
#include "html/BrowserPreview.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

using Argv = std::vector<std::string>;

class BrowserPreviewTest : public test::PlatformTest {
 protected:
  test::TempDir dir;
  std::unique_ptr<IniBuffer> ini = IniStore::Open(dir.Path() + "/kastrell_u.ini");
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    ASSERT_TRUE(IniStore::SetString(ini.get(), section, key, value));
  }
};

TEST_F(BrowserPreviewTest, RootTableFromTheSettings) {
  std::filesystem::create_directories(dir.Path() + "/web/site");
  std::filesystem::create_directory_symlink(dir.Path() + "/web", dir.Path() + "/link");
  EXPECT_TRUE(ReadBrowserSettings(ini.get()).roots.empty());  // no "Localhost": no mapping
  EXPECT_EQ(ReadBrowserSettings(ini.get()).kind, 1);
  const std::u16string base = Utf8ToUtf16(dir.Path());
  Set(u"Browser", u"Localhost", base + u"/link/");  // a link and a trailing "/" are resolved
  Set(u"Browser", u"LH Count", u"5");
  Set(u"Browser\\0", u"Localhost", base + u"/web/site");
  Set(u"Browser\\0", u"IP", u"devbox");
  Set(u"Browser\\2", u"Localhost", u"/after/a/gap");  // reading stops at the missing Browser\1
  Set(u"Browser", u"Kind", u"5");
  Set(u"Browser", u"Browser Location", u"/usr/bin/env");
  const BrowserSettings s = ReadBrowserSettings(ini.get());
  const std::string real = RealPathOr(dir.Path());
  EXPECT_EQ(s.roots, (std::vector<WebRoot>{{real + "/web", "localhost"}, {real + "/web/site", "devbox"}}));
  EXPECT_EQ(s.kind, 5);
  EXPECT_EQ(s.kind2, 1);
  EXPECT_EQ(s.location, "/usr/bin/env");

  Set(u"Browser", u"LH Count", u"100000");  // clamped; still stops at the gap
  EXPECT_EQ(ReadBrowserSettings(ini.get()).roots.size(), 2u);
}

TEST(BrowserUrlTest, PathToUrl) {
  const std::vector<WebRoot> roots{{"/srv/web", "localhost"}, {"/srv/web/site", "devbox"}, {"/srv/web", "second"}};
  struct Case {
    const char* path;
    std::optional<std::string> url;
  };
  for (const Case& c : {
           Case{"/srv/web/site/a/b.html", "http://devbox/a/b.html"},  // the longest root wins
           Case{"/srv/web/x.html", "http://localhost/x.html"},       // ties: the first
           Case{"/srv/website/x.html", std::nullopt},                // not at a folder boundary
           Case{"/srv/Web/x.html", std::nullopt},                    // case-sensitive
           Case{"/srv/web/my page #1?.html", "http://localhost/my%20page%20%231%3F.html"},
           Case{"/srv/web/100%/\xC3\xA9t\xC3\xA9.html", "http://localhost/100%25/%C3%A9t%C3%A9.html"},
       }) {
    EXPECT_EQ(PathToUrl(roots, c.path), c.url) << c.path;
  }
  EXPECT_EQ(PathToUrl({{"/", "h:8080"}}, "/a b.html"), "http://h:8080/a%20b.html");
  EXPECT_EQ(FileUrl("/tmp/a b#.html"), "file:///tmp/a%20b%23.html");
  EXPECT_FALSE(IsUsableUrl(""));
  EXPECT_FALSE(IsUsableUrl("http://"));
  EXPECT_TRUE(IsUsableUrl("http://example.org/"));
}

TEST(BrowserUrlTest, CommandOfEachKind) {
  test::TempDir dir;
  const std::string program = dir.Path() + "/my browser";
  test::WriteBytes(program, "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  const std::string url = "http://localhost/a.html";
  for (int kind : {0, 1, 3, 6}) EXPECT_EQ(BrowserCommand(kind, "", url), (Argv{"xdg-open", url})) << kind;
  EXPECT_EQ(BrowserCommand(2, "", url), (Argv{"x-www-browser", url}));
  // A location that is an executable file is the program, spaces and all;
  // anything else is split by the tool rule, never by a shell.
  EXPECT_EQ(BrowserCommand(5, program, url), (Argv{program, url}));
  EXPECT_EQ(BrowserCommand(5, "\"" + program + "\" --new-window", url), (Argv{program, "--new-window", url}));
  EXPECT_EQ(BrowserCommand(5, "b; rm -rf x", url), (Argv{"b;", "rm", "-rf", "x", url}));
  EXPECT_FALSE(BrowserCommand(5, "", url));
  EXPECT_FALSE(BrowserCommand(5, "  ", url));
  EXPECT_FALSE(BrowserCommand(8, "", url));
  EXPECT_FALSE(BrowserCommand(-1, "", url));

  // Opera and Firefox when on PATH, else the desktop's handler.
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", dir.Path().c_str(), 1);
  EXPECT_EQ(BrowserCommand(4, "", url), (Argv{"xdg-open", url}));
  EXPECT_EQ(BrowserCommand(7, "", url), (Argv{"xdg-open", url}));
  for (const char* name : {"opera", "firefox-esr"}) {
    test::WriteBytes(dir.Path() + "/" + name, "#!/bin/sh\n");
    ::chmod((dir.Path() + "/" + name).c_str(), 0755);
  }
  EXPECT_EQ(BrowserCommand(4, "", url), (Argv{"opera", url}));
  EXPECT_EQ(BrowserCommand(7, "", url), (Argv{"firefox-esr", url}));
  ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace kastrell
