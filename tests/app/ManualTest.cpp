// The user manual: where the program looks for its pages, the pause between
// help requests, and the pages the build made: one for every Markdown
// source, in every language, with every link reaching a page and a heading,
// and a key table that is the program's own default keys.
#include "app/Manual.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/Language.h"
#include "app/KeyMap.h"
#include "app/MainMenu.h"
#include "platform/Strings.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

namespace fs = std::filesystem;

// Both paths come from compile-time definitions, so the tests on built pages read whatever the
// last manual build produced.
const fs::path kBuilt = KASTRELL_MANUAL_BUILD_DIR;
const fs::path kSources = KASTRELL_MANUAL_SOURCE_DIR;
const std::vector<int> kLanguages = {kBuiltInLanguage, kEnglishLanguage};

// The fixture's temporary folder holds two manual roots, "install" and "build", which Find always
// passes in that order.
class ManualTest : public test::PlatformTest {
 protected:
  // The parent folders are made first because a page path such as install/zh/index.html is several
  // levels deep; the content is only a minimal page.
  void Page(const std::string& relative) {
    fs::create_directories((fs::path(dir.Path()) / relative).parent_path());
    test::WriteBytes(dir / relative, "<html></html>");
  }
  std::optional<std::string> Find(int language, std::string_view page) {
    return FindManualPage({dir / "install", dir / "build"}, language, page, hp.files);
  }
  test::TempDir dir;
};

// The second row traces the order: English index.html is asked for, install has only
// zh/index.html, and that page is chosen over build/en/index.html. So every language of a root is
// tried before the next root.
TEST_F(ManualTest, APageIsTakenFromTheFirstRootThatHasItInTheLanguageElseInAnother) {
  Page("install/zh/index.html");
  Page("build/en/index.html");
  Page("build/zh/index.html");
  Page("build/en/search.html");
  // A directory named like a page must not be returned as one, which the "keys.html" row checks.
  fs::create_directories(fs::path(dir.Path()) / "install/en/keys.html");  // a folder is no page
  struct Row {
    const char* name;
    int language;
    const char* page;
    const char* expected;  // under the temporary folder; "" when none
  } rows[] = {
      {"own language, first root", kBuiltInLanguage, "index.html", "install/zh/index.html"},
      {"another language in the first root comes before the second root", kEnglishLanguage, "index.html",
       "install/zh/index.html"},
      {"a page only the second root has", kBuiltInLanguage, "search.html", "build/en/search.html"},
      {"a folder of the page's name", kEnglishLanguage, "keys.html", ""},
      {"no such page", kEnglishLanguage, "missing.html", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::optional<std::string> found = Find(r.language, r.page);
    // An empty expected string means no page may be found.
    if (*r.expected) {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, dir / r.expected);
    } else {
      // gtest streams the message only when the expectation fails, so *found is read only when a
      // value is present.
      EXPECT_FALSE(found.has_value()) << *found;
    }
  }
}

// The trailing slash of the install prefix does not double up: "manual" is joined onto it, and the
// build folder comes second.
TEST_F(ManualTest, TheInstalledManualComesBeforeTheBuildTree) {
  const std::vector<std::string> roots = ManualRoots("/usr/share/kastrell/");
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], "/usr/share/kastrell/manual");
  EXPECT_EQ(roots[1], kBuilt.string());
  EXPECT_EQ(ManualLanguageFolder(kEnglishLanguage), "en");
  EXPECT_EQ(ManualLanguageFolder(kBuiltInLanguage), "zh");
  EXPECT_EQ(ManualLanguageFolder(949), "zh");  // the built-in texts are shown for it
}

// 5010 and 5999 are 10 and 999 ms after the allowed 5000 and are refused. 7500 is only 501 ms
// after the allowed 6999, and 9000 is well past it.
TEST(HelpRequestGate, ARequestWithinASecondOfThePreviousOneIsIgnored) {
  HelpRequestGate gate;
  struct Step {
    std::int64_t atMs;
    bool allowed;
  } steps[] = {{5000, true}, {5010, false}, {5999, false}, {6999, true}, {7500, false}, {9000, true}};
  for (const Step& s : steps) EXPECT_EQ(gate.Allow(s.atMs), s.allowed) << "at " << s.atMs;
}

// ---------------------------------------------------------------- the built pages

std::string Slurp(const fs::path& p) { return test::ReadBytes(p.string()); }

// A source subfolder counts as a language only if it holds index.md. The sort removes the
// unspecified order of directory_iterator.
std::vector<std::string> LanguageFolders() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(kSources))
    if (e.is_directory() && fs::exists(e.path() / "index.md")) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// There are two checks. Every .md source must have an .html of the same stem in its language's
// build folder. With only the build root given, the index and search pages must also resolve
// inside the asked language's own folder rather than falling back to another one.
TEST_F(ManualTest, EverySourcePageWasBuiltAndThePagesTheProgramOpensExistInEachLanguage) {
  ASSERT_FALSE(LanguageFolders().empty());
  for (const std::string& lang : LanguageFolders()) {
    for (const auto& e : fs::directory_iterator(kSources / lang)) {
      if (e.path().extension() != ".md") continue;
      const fs::path html = kBuilt / lang / (e.path().stem().string() + ".html");
      EXPECT_TRUE(fs::is_regular_file(html)) << html << " was not built";
    }
  }
  EXPECT_TRUE(fs::is_regular_file(kBuilt / "manual.css"));
  for (int language : kLanguages) {
    for (std::string_view page : {kManualIndexPage, kManualSearchPage}) {
      SCOPED_TRACE(std::string(page) + " in " + std::to_string(language));
      std::optional<std::string> found = FindManualPage({kBuilt.string()}, language, page, hp.files);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(fs::path(*found), kBuilt / ManualLanguageFolder(language) / page) << "taken from another language";
    }
  }
}

// The values of an attribute (`name="`) wherever it appears in a page.
std::vector<std::string> AttributeValues(const std::string& html, const std::string& name) {
  std::vector<std::string> values;
  // The leading space keeps "data-id=" from matching "id=". For example, name "id" gives ` id="`,
  // and `<h2 id="setup">` yields "setup".
  const std::string start = " " + name + "=\"";
  for (std::size_t at = html.find(start); at != std::string::npos; at = html.find(start, at + 1)) {
    const std::size_t from = at + start.size();
    // A missing closing quote makes find return npos, and substr then takes the rest of the page.
    values.push_back(html.substr(from, html.find('"', from) - from));
  }
  return values;
}

// Ids are collected per page first, keyed by weakly_canonical paths. That way a link written as
// "../en/x.html" and the page found by the directory walk compare equal.
TEST_F(ManualTest, EveryLinkOfEveryPageReachesAPageAndAHeading) {
  std::map<fs::path, std::set<std::string>> ids;
  for (const auto& e : fs::recursive_directory_iterator(kBuilt)) {
    if (e.path().extension() != ".html") continue;
    std::set<std::string>& own = ids[fs::weakly_canonical(e.path())];
    for (std::string& id : AttributeValues(Slurp(e.path()), "id")) own.insert(std::move(id));
  }
  ASSERT_FALSE(ids.empty());
  int links = 0;
  for (const auto& [page, _] : ids) {
    const std::string text = Slurp(page);
    std::vector<std::string> targets = AttributeValues(text, "href");
    for (std::string& src : AttributeValues(text, "src")) targets.push_back(src);
    for (const std::string& target : targets) {
      // Links to other sites and mail addresses are not part of the manual and are skipped.
      if (target.find("://") != std::string::npos || target.starts_with("mailto:")) continue;
      ++links;
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      // An empty file part, as in href="#usage", points into the page itself.
      const fs::path reached = fs::weakly_canonical(file.empty() ? page : page.parent_path() / file);
      EXPECT_TRUE(fs::is_regular_file(reached)) << page << ": " << target << " is missing";
      // The heading check applies only to links with a fragment that point to a built .html page;
      // images and stylesheets have no ids.
      if (hash == std::string::npos || !ids.count(reached)) continue;
      EXPECT_TRUE(ids[reached].count(target.substr(hash + 1))) << page << ": no heading for " << target;
    }
  }
  // More than 50 links must be found, which guards against a parsing slip that would find none and
  // pass trivially.
  EXPECT_GT(links, 50);
}

// ---------------------------------------------------------------- the key table

// A binding of the key map, as the test reads it.
struct Accelerator {
  std::int32_t command = 0;
  std::int32_t virtualKey = 0;
  bool ctrl = false, alt = false, shift = false;
};
// The modifier bit set of each default binding is split into three flags so that KeyName can write
// the prefixes.
std::vector<Accelerator> DefaultAccelerators() {
  std::vector<Accelerator> out;
  for (const KeyBinding& b : KeyMap::Default().Bindings())
    out.push_back(Accelerator{RawId(b.command), b.chord.key, (b.chord.modifiers & KeyChord::kCtrl) != 0,
                              (b.chord.modifiers & KeyChord::kAlt) != 0, (b.chord.modifiers & KeyChord::kShift) != 0});
  return out;
}

// A key as the manual writes it: "Ctrl+Shift+S", "Alt+Backspace", "Ctrl+Num -".
std::string KeyName(const Accelerator& a) {
  static const std::map<std::int32_t, std::string> kNames = {
      {0x08, "Backspace"}, {0x09, "Tab"},     {0x2D, "Insert"},  {0x2E, "Delete"}, {0x25, "Left"},
      {0x26, "Up"},        {0x27, "Right"},   {0x28, "Down"},    {0x6A, "Num *"},  {0x6B, "Num +"},
      {0x6D, "Num -"},     {0xBD, "-"},       {0xDB, "["},       {0xDD, "]"}};
  // Prefixes always come in the order Ctrl, Alt, Shift, as the manual writes them.
  std::string name = a.ctrl ? "Ctrl+" : "";
  if (a.alt) name += "Alt+";
  if (a.shift) name += "Shift+";
  // The codes 0x70 to 0x7B become F1 to F12; for example, 0x75 - 0x6F = 6 gives "F6".
  if (a.virtualKey >= 0x70 && a.virtualKey <= 0x7B) return name + "F" + std::to_string(a.virtualKey - 0x6F);
  auto it = kNames.find(a.virtualKey);
  // A code missing from the table is written as the single character of that value.
  return name + (it != kNames.end() ? it->second : std::string(1, char(a.virtualKey)));
}

// A command's text in the menus, without access key and ellipsis.
std::string CommandText(std::int32_t command) {
  std::string text;
  // The last matching menu entry wins, since the loop keeps overwriting text.
  for (const MenuEntry& e : MainMenuTable())
    if (e.kind == MenuEntry::Kind::Command && RawId(e.command) == command) text = MenuText(e);
  // A command with no menu entry falls back to the string that has the command's id.
  if (text.empty()) {
    const std::string_view s = LoadString(unsigned(command));
    text = s.substr(0, s.find('\n'));  // the menu text, not the button's short name after it
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') continue;
    // A bare "&" is dropped, and a whole "(&S)" group is skipped. For example, "Save &As..."
    // becomes "Save As" once the trailing dots and spaces are removed.
    if (text[i] == '(' && i + 3 < text.size() && text[i + 1] == '&' && text[i + 3] == ')') {
      i += 3;  // "(&S)" of a Chinese text
      continue;
    }
    out += text[i];
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out;
}

// Keys of commands the program does not offer yet; the manual leaves them out
// until they work. Take a command off when it is built.
const std::set<std::int32_t> kNotYetInTheManual = {
    32977,          // complete a word from the cliptext titles
    33120, 33192};  // Split Lines, Reformat Paragraph

// The editor pane's own keys, which are no commands of the key table.
const std::set<std::string> kPaneKeys = {
    "Left",      "Right",    "Up",        "Down",      "Ctrl+Left",      "Ctrl+Right",       "Ctrl+Up",
    "Ctrl+Down", "Home",     "End",       "Ctrl+Home", "Ctrl+End",       "Page Up",          "Page Down",
    "Ctrl+Page Up", "Ctrl+Page Down", "Backspace", "Delete", "Enter", "Tab", "Shift+Tab", "Escape"};

// Each table row of keys.md whose first cell holds keys in backquotes: the
// keys and the rest of the row.
std::vector<std::pair<std::vector<std::string>, std::string>> KeyRows(const std::string& markdown) {
  std::vector<std::pair<std::vector<std::string>, std::string>> rows;
  std::size_t pos = 0;
  while (pos < markdown.size()) {
    std::size_t end = markdown.find('\n', pos);
    if (end == std::string::npos) end = markdown.size();
    const std::string line = markdown.substr(pos, end - pos);
    pos = end + 1;
    // Only rows whose first cell opens with a backquote hold keys; header and divider rows are
    // skipped.
    if (!line.starts_with("| `")) continue;
    // The first cell runs from after "| " to the first " |". For "| `Ctrl+S`, `F12` | Save |", the
    // keys are {"Ctrl+S", "F12"} and the rest is " | Save |".
    const std::size_t cellEnd = line.find(" |", 2);
    const std::string cell = line.substr(2, cellEnd - 2);
    std::vector<std::string> keys;
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
      const std::size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      keys.push_back(cell.substr(open + 1, close - open - 1));
      // Moving open to the closing backquote makes the next search start after it, so the text
      // between two keys is never read as a key.
      open = close;
    }
    rows.emplace_back(std::move(keys), line.substr(cellEnd));
  }
  return rows;
}

void CheckKeyTable(const std::string& lang) {
  SCOPED_TRACE(lang + "/keys.md");
  std::map<std::string, std::vector<std::int32_t>> commandsOfKey;
  // One key may be bound to several commands, but each row is compared only with the first of
  // them.
  for (const Accelerator& a : DefaultAccelerators()) commandsOfKey[KeyName(a)].push_back(a.command);
  std::set<std::string> listed;
  for (const auto& [keys, rest] : KeyRows(Slurp(kSources / lang / "keys.md"))) {
    for (const std::string& k : keys) {
      listed.insert(k);
      auto it = commandsOfKey.find(k);
      if (it == commandsOfKey.end()) {
        // A key that is not in the default table is allowed only if it is one of the editor pane's
        // own keys.
        EXPECT_TRUE(kPaneKeys.count(k)) << k << " is neither a default key nor a key of the editor pane";
        continue;
      }
      const std::string text = CommandText(it->second.front());
      // The command text is taken in the current language, so the matching language strings must
      // be set before this runs.
      EXPECT_NE(rest.find(text), std::string::npos) << k << " runs \"" << text << "\", the row says" << rest;
    }
  }
  // This is the reverse direction: every default key must appear in the table unless its command
  // is in kNotYetInTheManual.
  for (const Accelerator& a : DefaultAccelerators()) {
    if (kNotYetInTheManual.count(a.command)) continue;
    EXPECT_TRUE(listed.count(KeyName(a))) << KeyName(a) << " (" << CommandText(a.command) << ") is not in the manual";
  }
}

// "zh" is checked with no language strings set, meaning the built-in texts, and "en" with the
// English table. The strings are reset afterwards so later tests see the built-in texts again.
TEST_F(ManualTest, TheKeyTablesAreTheDefaultKeys) {
  CheckKeyTable("zh");
  auto english = std::make_unique<LanguageStrings>();
  std::string error;
  ASSERT_EQ(LoadLanguageTable(std::string(KASTRELL_SOURCE_DATA_DIR) + "/lang/1252/strings.txt", ProgramVersion(),
                              *english, error),
            LanguageLoad::Loaded)
      << error;
  SetLanguageStrings(std::move(english));
  CheckKeyTable("en");
  SetLanguageStrings(nullptr);
}

}  // namespace
}  // namespace kastrell
