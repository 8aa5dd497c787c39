// The Hunspell engine: its verdicts against the hunspell program's on real
// words, the two Englishes, our word lists, the options and the user
// dictionary on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "spell/HunspellEngine.h"
#include "spell/SpellSession.h"

namespace kastrell {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the user dictionary's bytes, including its line ends and
// UTF-8, are compared exactly as written.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The hunspell program's verdict on each word ("hunspell -a": "*", "+" and
// "-" accept, "&" and "#" reject).
std::vector<bool> OracleVerdicts(const std::vector<std::string>& words, const char* dict, const fs::path& dir) {
  // The words go through a file rather than a pipe, so the hunspell program reads them from its
  // standard input by redirection.
  const fs::path input = dir / "words.txt";
  {
    std::ofstream out(input);
    for (const auto& w : words) out << "^" << w << "\n";  // "^": the line is data, never a command
  }
  const std::string cmd = std::string("hunspell -a -d ") + dict + " < " + input.string();
  std::vector<bool> verdicts;
  FILE* p = popen(cmd.c_str(), "r");
  // If the program cannot be started the list stays empty, and the caller's size check then fails
  // instead of pairing words with missing verdicts.
  if (!p) return verdicts;
  char line[4096];
  bool first = true;
  // Lines starting with any other character, such as the blank line after each verdict, push
  // nothing. So the list holds one entry per word only when each word gets one marked line.
  while (fgets(line, sizeof line, p)) {
    if (first) {  // the version banner
      first = false;
      continue;
    }
    if (line[0] == '*' || line[0] == '+' || line[0] == '-') verdicts.push_back(true);
    else if (line[0] == '&' || line[0] == '#') verdicts.push_back(false);
  }
  pclose(p);
  return verdicts;
}

class HunspellTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs apart, and any leftover directory from an earlier
    // run is removed first.
    dir = fs::temp_directory_path() / ("kastrell_spell_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A missing dictionary fails the test with the package name to install, but OpenLex is still
  // called, and its result, an error or a lexicon number, is returned.
  int OpenLanguage(HunspellEngine& e, int s, SpellLanguage language) {
    const std::string aff = FindSpellDictionary(language, "");
    EXPECT_FALSE(aff.empty()) << SpellDictionaryPackage(language) << " is not installed";
    return e.OpenLex(s, aff);
  }
  fs::path dir;
};

TEST_F(HunspellTest, AcceptsAndRejectsAsTheHunspellProgram) {
  std::vector<std::string> words = {"the", "house", "houses", "recieve", "receive", "colour", "color",
                                    "running", "runing", "don't", "dont", "Paris", "paris", "NASA",
                                    "accommodate", "accomodate", "naïve", "café", "cafe", "teh", "xyzzyq",
                                    "organise", "organize", "theatre", "isn't", "Thursday", "thursday"};
  // And the words of a real text.
  std::ifstream license("/usr/share/common-licenses/GPL-3");
  std::string w;
  // Up to 600 words in all are taken, keeping only the letters of each and dropping one-letter
  // results. If the license text is absent, only the listed words are checked.
  while (words.size() < 600 && license >> w) {
    std::string letters;
    for (char c : w)
      if (std::isalpha(static_cast<unsigned char>(c))) letters += c;
    if (letters.size() > 1) words.push_back(letters);
  }
  for (auto [dict, language] : {std::pair{"en_US", SpellLanguage::Us}, std::pair{"en_GB", SpellLanguage::Uk}}) {
    SCOPED_TRACE(dict);
    const auto oracle = OracleVerdicts(words, dict, dir);
    // Verdicts are matched to words by index, so a count mismatch would compare the wrong pairs.
    ASSERT_EQ(oracle.size(), words.size());
    HunspellEngine engine;
    const int s = engine.OpenSession();
    ASSERT_GE(OpenLanguage(engine, s, language), 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::string replacement;
      // A result of 0 means the engine accepts the word; any other value counts as a rejection.
      EXPECT_EQ(engine.CheckWord(s, words[i], &replacement) == 0, oracle[i]) << words[i];
    }
  }
}

TEST_F(HunspellTest, ColourIsBritish) {
  HunspellEngine engine;
  const int s = engine.OpenSession();
  const int us = OpenLanguage(engine, s, SpellLanguage::Us);
  EXPECT_EQ(engine.CheckWord(s, "colour", nullptr), spell::kMisspelt);
  EXPECT_EQ(engine.CheckWord(s, "color", nullptr), 0);
  // A word passes when any language open accepts it.
  OpenLanguage(engine, s, SpellLanguage::Uk);
  EXPECT_EQ(engine.CheckWord(s, "colour", nullptr), 0);
  // Closing the US lexicon leaves only the British one, which still accepts colour and still
  // rejects nonsense.
  engine.CloseLex(s, us);
  EXPECT_EQ(engine.CheckWord(s, "colour", nullptr), 0);
  EXPECT_EQ(engine.CheckWord(s, "xyzzyq", nullptr), spell::kMisspelt);
}

TEST_F(HunspellTest, WordListsCorrectionsAndOptions) {
  HunspellEngine engine;
  const int s = engine.OpenSession();
  OpenLanguage(engine, s, SpellLanguage::Us);
  // KASTRELL_SOURCE_DATA_DIR must be defined by the build to the source data directory that holds
  // these word lists.
  ASSERT_GE(engine.OpenLex(s, KASTRELL_SOURCE_DATA_DIR "/html.tlx"), 0);
  ASSERT_GE(engine.OpenLex(s, KASTRELL_SOURCE_DATA_DIR "/correct.tlx"), 0);
  EXPECT_EQ(engine.CheckWord(s, "colspan", nullptr), 0);
  EXPECT_EQ(engine.CheckWord(s, "nbsp", nullptr), 0);
  std::string replacement;
  EXPECT_EQ(engine.CheckWord(s, "teh", &replacement), spell::kReplacement);
  EXPECT_EQ(replacement, "the");
  struct Row {
    const char* word;
    int option;
  };
  for (const Row& row : {Row{"QWXZY", spell::kOptionAllCapital}, Row{"qwXzy", spell::kOptionMixedCase},
                         Row{"qwx42", spell::kOptionNumbers}}) {
    SCOPED_TRACE(row.word);
    // Each word is unknown and passes only while the option for its shape is on: all capitals,
    // mixed case or digits.
    engine.SetOption(s, row.option, 0);
    EXPECT_EQ(engine.CheckWord(s, row.word, nullptr), spell::kMisspelt);
    engine.SetOption(s, row.option, 1);
    EXPECT_EQ(engine.CheckWord(s, row.word, nullptr), 0);
  }
  EXPECT_EQ(engine.OpenLex(s, (dir / "absent.tlx").string()), spell::kErrorNoFile);
  EXPECT_EQ(engine.OpenLex(s, (dir / "absent.aff").string()), spell::kErrorNoFile);
}

TEST_F(HunspellTest, UserDictionaryRoundTrip) {
  const fs::path usd = dir / "custom.usd";
  {
    HunspellEngine engine;
    const int s = engine.OpenSession();
    OpenLanguage(engine, s, SpellLanguage::Us);
    // Opening a user dictionary that does not exist creates it and returns its lexicon number.
    const int user = engine.OpenLex(s, usd.string());
    ASSERT_GE(user, 0);
    EXPECT_TRUE(fs::exists(usd));  // created empty
    EXPECT_EQ(engine.CheckWord(s, "kastrellish", nullptr), spell::kMisspelt);
    EXPECT_EQ(engine.AddToLex(s, user, "kastrellish"), 0);
    EXPECT_EQ(engine.AddToLex(s, user, "kastrellish"), 0);  // already there: no error, no second line
    EXPECT_EQ(engine.AddToLex(s, user, "größe"), 0);
    // The words are written as soon as they are added, before the engine goes away.
    EXPECT_EQ(ReadFile(usd), "kastrellish\ngröße\n");  // at once, UTF-8
    EXPECT_EQ(engine.CheckWord(s, "kastrellish", nullptr), 0);
    EXPECT_EQ(engine.CheckWord(s, "Kastrellish", nullptr), 0);
  }
  // The second engine opens no language, only the user dictionary, so größe can only be accepted
  // from the file written above.
  HunspellEngine again;
  const int s = again.OpenSession();
  ASSERT_GE(again.OpenLex(s, usd.string()), 0);
  EXPECT_EQ(again.CheckWord(s, "größe", nullptr), 0);
  // A dictionary that cannot be written reports the error.
  fs::permissions(usd, fs::perms::owner_read);
  // Write permission is tested first, because a process running as root can still open a read-only
  // file.
  if (!std::ofstream(usd, std::ios::app)) {  // not when the tests run as root
    EXPECT_EQ(again.AddToLex(s, 0, "newword"), spell::kErrorWrite);
  }
}

TEST_F(HunspellTest, SuggestionsMergeWithoutRepeatsAndFall) {
  HunspellEngine engine;
  const int s = engine.OpenSession();
  OpenLanguage(engine, s, SpellLanguage::Us);
  OpenLanguage(engine, s, SpellLanguage::Uk);
  std::vector<SpellSuggestion> list;
  // Depth 35 with at most 16 results. Both languages' lists are merged, and every score must stay
  // above 69 and never rise down the list.
  ASSERT_GT(engine.Suggest(s, "recieve", 35, 16, &list), 0);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_TRUE(seen.insert(list[i].word).second) << list[i].word;
    EXPECT_GT(list[i].score, 69);
    if (i > 0) {
      EXPECT_LE(list[i].score, list[i - 1].score);
    }
  }
  EXPECT_TRUE(seen.count("receive"));
  // The maximum count caps the merged list, here to a single suggestion.
  EXPECT_EQ(engine.Suggest(s, "recieve", 35, 1, &list), 1);
}

}  // namespace
}  // namespace kastrell
