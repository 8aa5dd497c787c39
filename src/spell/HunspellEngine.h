// The spelling engine over Hunspell: the dictionaries of the languages, our
// word lists (.tlx), the user dictionary (.usd) and the in-memory ignore-all
// list. It keeps each word's verdict until a lexicon or an option changes.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "spell/SpellEngine.h"

class Hunspell;

namespace kastrell {

class HunspellEngine final : public SpellEngine {
 public:
  HunspellEngine();
  ~HunspellEngine() override;

  int OpenSession() override;
  void CloseSession(int session) override;
  int OpenLex(int session, const std::string& path) override;
  int CreateLex(int session, int language) override;
  void CloseLex(int session, int lex) override;
  void SetOption(int session, int option, int value) override;
  int CheckWord(int session, std::string_view word, std::string* replacement) override;
  int Suggest(int session, std::string_view word, int depth, int maxCount,
              std::vector<SpellSuggestion>* out) override;
  int AddToLex(int session, int lex, std::string_view word) override;

 private:
  struct Lexicon {
    std::set<std::string, std::less<>> words;
    std::map<std::string, std::string, std::less<>> corrections;
    std::string file;                      // the user dictionary's file, appended to
    std::unique_ptr<Hunspell> dictionary;  // a language
  };
  struct Session {
    std::map<int, Lexicon> lexicons;
    int nextLex = 0;
    std::map<int, int> options;
    std::unordered_map<std::string, std::pair<int, std::string>> verdicts;
  };
  Session* Find(int session);
  int Verdict(Session& s, std::string_view word, std::string* replacement);

  std::map<int, Session> sessions_;
  int nextSession_ = 0;
};

}  // namespace kastrell
