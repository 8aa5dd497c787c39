// The spelling engine behind the check: nine calls, the same for Hunspell and
// for the fake engine of the tests. Words and paths are UTF-8; a negative
// result is an error code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

namespace spell {
// Options set on every session.
inline constexpr int kOptionMixedCase = 2;    // words of mixed case pass
inline constexpr int kOptionNumbers = 4;      // words holding digits pass
inline constexpr int kOptionAllCapital = 8;   // words all in capitals pass
inline constexpr int kOptionAlways1 = 0x2000;
inline constexpr int kOptionAlways2 = 0x4000;
// The language number of the in-memory ignore-all lexicon.
inline constexpr int kMemoryLanguage = 30840;
// CheckWord results: 0 accepted; bit 0 misspelt; bits 1 or 2 a replacement.
inline constexpr int kMisspelt = 1;
inline constexpr int kReplacement = 2;
// Error codes.
inline constexpr int kErrorNoFile = -2;     // a lexicon file is missing or unreadable
inline constexpr int kErrorWrite = -3;      // the user dictionary could not be written
inline constexpr int kErrorBadId = -4;      // no such session or lexicon
inline constexpr int kErrorBadFormat = -5;  // a dictionary the engine cannot load
}  // namespace spell

struct SpellSuggestion {
  std::string word;  // UTF-8
  int score = 0;     // falling; above 69 for the good ones
};

class SpellEngine {
 public:
  virtual ~SpellEngine() = default;
  virtual int OpenSession() = 0;
  virtual void CloseSession(int session) = 0;
  // A dictionary (its .aff file, the .dic beside it), a word list (.tlx: a
  // word a line, or "wrong right" for a correction) or a user dictionary
  // (.usd, created empty when missing).
  virtual int OpenLex(int session, const std::string& path) = 0;
  virtual int CreateLex(int session, int language) = 0;
  virtual void CloseLex(int session, int lex) = 0;
  virtual void SetOption(int session, int option, int value) = 0;
  // Returns the result bits; a replacement (bit 1) is written to *replacement.
  virtual int CheckWord(int session, std::string_view word, std::string* replacement) = 0;
  // At most maxCount suggestions, best first; negative on failure.
  virtual int Suggest(int session, std::string_view word, int depth, int maxCount,
                      std::vector<SpellSuggestion>* out) = 0;
  // Adding a word the lexicon holds is no error.
  virtual int AddToLex(int session, int lex, std::string_view word) = 0;
};

}  // namespace kastrell
