// A spelling engine for the tests: accepts the words it is given, knows a few
// corrections and makes up numbered suggestions with falling scores.
#pragma once
#include <map>
#include <set>
#include <string>

#include "spell/SpellEngine.h"

namespace kastrell::test {

class FakeSpellEngine final : public SpellEngine {
 public:
  std::set<std::string, std::less<>> known;
  std::map<std::string, std::string, std::less<>> corrections;
  std::set<std::string, std::less<>> added;  // by AddToLex, any lexicon
  int suggestionCount = 3;
  int lowScoreFrom = 1000;  // suggestions from this index on score 60
  int openResult = 0;       // a negative value: OpenLex fails with it
  std::vector<std::string> opened;
  std::map<int, int> options;

  int OpenSession() override { return 7; }
  void CloseSession(int) override {}
  int OpenLex(int, const std::string& path) override {
    opened.push_back(path);
    return openResult < 0 ? openResult : static_cast<int>(opened.size());
  }
  int CreateLex(int, int) override { return 100; }
  void CloseLex(int, int) override {}
  void SetOption(int, int option, int value) override { options[option] = value; }
  int CheckWord(int, std::string_view word, std::string* replacement) override {
    if (known.count(word) || added.count(word)) return 0;
    if (auto c = corrections.find(word); c != corrections.end()) {
      *replacement = c->second;
      return spell::kReplacement;
    }
    return spell::kMisspelt;
  }
  int Suggest(int, std::string_view word, int, int maxCount, std::vector<SpellSuggestion>* out) override {
    out->clear();
    for (int i = 0; i < suggestionCount && i < maxCount; ++i)
      out->push_back({std::string(i % 2 ? "x" : "") + std::string(word) + std::to_string(i), i >= lowScoreFrom ? 60 : 90});
    return static_cast<int>(out->size());
  }
  int AddToLex(int, int, std::string_view word) override {
    added.insert(std::string(word));
    return 0;
  }
};

}  // namespace kastrell::test
