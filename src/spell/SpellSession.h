// One spell check's engine session: the settings, the lexicons it opened and
// the calls the check makes, with words handed over as UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spell/SpellEngine.h"

namespace kastrell {

struct IniBuffer;
class UserValues;
class SystemInfo;

// The "Spell Checker" settings and the two languages.
struct SpellSettings {
  bool ignoreNumber = true;
  bool ignoreHtml = false;
  bool ignoreUrl = true;
  bool ignoreAllCapital = false;
  bool ignoreMixedCase = false;
  bool us = false;  // US English
  bool uk = false;  // UK English
};

enum class SpellLanguage { Us, Uk };

// The dictionary's .aff file: in the install directory first, else in the
// system's folder; empty when neither holds both files.
std::string FindSpellDictionary(SpellLanguage language, const std::string& installDir,
                                const std::string& systemDir = "/usr/share/hunspell/");
// The package that brings a language's dictionary.
const char* SpellDictionaryPackage(SpellLanguage language);

// Reads the settings of the main settings file and the per-user languages.
// When neither language is stored, the locale chooses (en_GB: UK, else US),
// provided that dictionary is installed.
SpellSettings ReadSpellSettings(const IniBuffer* mainIni, const UserValues& values, SystemInfo& system,
                                const std::string& installDir);

// The depth More goes to from `depth` (35, 50, 75); 0 when it can go no deeper.
int NextSuggestDepth(int depth);

// Why a session could not open: the message and its argument.
struct SpellOpenError {
  int message = 0;         // 0: opened
  std::string languageName;  // 21550: "US English " or "UK English "
  std::string package;       // 21550: the package to install
  int code = 0;              // 21549: the engine's error code
};

// The message text of an error, its arguments filled in.
std::string SpellOpenMessage(const SpellOpenError& error);

class SpellSession {
 public:
  explicit SpellSession(SpellEngine& engine) : engine_(engine) {}
  ~SpellSession();
  SpellSession(const SpellSession&) = delete;
  SpellSession& operator=(const SpellSession&) = delete;

  // Opens the session and its lexicons: ignore-all in memory, the HTML word
  // list and the corrections of installDir, the user dictionary
  // (userDictionary, created when missing; none when empty) and the
  // languages' dictionaries.
  // Runs again when the settings change; lexicons already open are closed.
  SpellOpenError Open(const SpellSettings& settings, const std::string& installDir, const std::string& userDictionary);

  const SpellSettings& Settings() const { return settings_; }

  // The engine's verdict on a word and, with bit 1, its replacement.
  int CheckWord(std::u16string_view word, std::u16string* replacement);
  // At depth 35 at most 16, stopping before a score of 69 or lower; at 50 at
  // most 50; at 75 at most 100. A word that starts with a capital gets its
  // suggestions capitalised.
  std::vector<std::u16string> Suggest(std::u16string_view word, int depth);
  // Add and Ignore All: 0 or the engine's error code.
  int AddToUser(std::u16string_view word);
  int IgnoreAll(std::u16string_view word);

 private:
  void CloseLexicons();
  SpellEngine& engine_;
  SpellSettings settings_;
  int session_ = -1;
  int ignoreLex_ = -1;
  int userLex_ = -1;
  std::vector<int> lexicons_;  // every lexicon open, ignore-all and user included
};

}  // namespace kastrell
