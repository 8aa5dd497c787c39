/*
 * Reads the spelling settings, finds the English dictionaries and drives one engine session. Open
 * checks that every chosen language has a dictionary before it opens anything. It then sets the
 * options and reopens the lexicons in a fixed order: ignore-all, html.tlx, correct.tlx, the user
 * dictionary, then the dictionaries. Later calls convert UTF-16 words to UTF-8 for the engine and
 * record the ignore-all and user lexicon ids for IgnoreAll and AddToUser.
 */
#include "spell/SpellSession.h"

#include <unistd.h>

#include <tuple>

#include "app/IniStore.h"
#include "app/UserValues.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"
#include "text/CharTables.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kSection = u"Spell Checker";

bool Readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string DictionaryIn(const std::string& dir, const char* name) {
  const std::string aff = dir + name + ".aff";
  const std::string dic = dir + name + ".dic";
  // A dictionary counts only when both of its files are readable; otherwise the result is empty.
  return Readable(aff) && Readable(dic) ? aff : std::string();
}

bool LocaleIsBritish(SystemInfo& system) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto value = system.GetEnv(name);
    // The first non-empty variable decides. If LC_ALL is unset and LANG is "en_GB.UTF-8", the
    // locale is British. If LC_MESSAGES is "C", it is not British, whatever LANG says.
    if (value && !value->empty()) return value->rfind("en_GB", 0) == 0;
  }
  return false;
}

struct SuggestLimit {
  int maxCount;
  bool stopAtLowScore;
};

SuggestLimit LimitOf(int depth) {
  if (depth >= 75) return {100, false};
  if (depth >= 50) return {50, false};
  // Depth 35 keeps up to 16 suggestions and stops at the first score of 69 or below. Depth 50
  // keeps 50 and depth 75 keeps 100, with no score cut.
  return {16, true};
}

}  // namespace

std::string FindSpellDictionary(SpellLanguage language, const std::string& installDir, const std::string& systemDir) {
  const char* name = language == SpellLanguage::Us ? "en_US" : "en_GB";
  std::string found = installDir.empty() ? std::string() : DictionaryIn(installDir, name);
  // The install directory is searched first; the system directory is used only when it yields
  // nothing.
  return found.empty() ? DictionaryIn(systemDir, name) : found;
}

int NextSuggestDepth(int depth) {
  // Depths step 35, 50, 75, and 0 ends the chain.
  if (depth == 35) return 50;
  if (depth == 50) return 75;
  return 0;
}

const char* SpellDictionaryPackage(SpellLanguage language) {
  return language == SpellLanguage::Us ? "hunspell-en-us" : "hunspell-en-gb";
}

SpellSettings ReadSpellSettings(const IniBuffer* mainIni, const UserValues& values, SystemInfo& system,
                                const std::string& installDir) {
  SpellSettings s;
  auto flag = [&](std::u16string_view key, int def) { return IniStore::GetInt(mainIni, kSection, key, def) != 0; };
  s.ignoreNumber = flag(u"Ignore Number", 1);
  s.ignoreHtml = flag(u"Ignore HTML", 0);
  s.ignoreUrl = flag(u"Ignore Url", 1);
  s.ignoreAllCapital = flag(u"Ignore All Capital", 0);
  s.ignoreMixedCase = flag(u"Ignore Mixed Case", 0);
  // Either stored language key means the user has chosen before, even when both are 0.
  const bool stored = values.GetString(kSection, u"0").has_value() || values.GetString(kSection, u"1").has_value();
  if (stored) {
    s.us = values.GetInt(kSection, u"0", 0) != 0;
    s.uk = values.GetInt(kSection, u"1", 0) != 0;
  } else {
    // Nothing chosen yet: the dictionaries come with the program, so the
    // locale's English is on and a first check works.
    const SpellLanguage language = LocaleIsBritish(system) ? SpellLanguage::Uk : SpellLanguage::Us;
    if (!FindSpellDictionary(language, installDir).empty()) (language == SpellLanguage::Uk ? s.uk : s.us) = true;
  }
  return s;
}

std::string SpellOpenMessage(const SpellOpenError& error) {
  // An engine error shows its code; the other messages show the language name. Both get the
  // package name as the second argument.
  return FormatString(LoadString(static_cast<unsigned>(error.message)),
                      {error.message == ids::kSpellError ? std::to_string(error.code) : error.languageName, error.package});
}

SpellSession::~SpellSession() {
  // Lexicons are closed while their session is still open.
  CloseLexicons();
  if (session_ >= 0) engine_.CloseSession(session_);
}

void SpellSession::CloseLexicons() {
  for (int lex : lexicons_) engine_.CloseLex(session_, lex);
  lexicons_.clear();
  // Both ids are reset so that no call uses a lexicon that was just closed.
  ignoreLex_ = userLex_ = -1;
}

SpellOpenError SpellSession::Open(const SpellSettings& settings, const std::string& installDir,
                                   const std::string& userDictionary) {
  SpellOpenError error;
  // Each language on must have its dictionary before anything opens.
  std::vector<std::string> dictionaries;
  for (auto [on, language, name] : {std::tuple{settings.us, SpellLanguage::Us, "US English "},
                                    std::tuple{settings.uk, SpellLanguage::Uk, "UK English "}}) {
    if (!on) continue;
    std::string aff = FindSpellDictionary(language, installDir);
    if (aff.empty()) {
      error.message = ids::kSpellDictionaryMissing;
      error.languageName = name;
      error.package = SpellDictionaryPackage(language);
      return error;
    }
    dictionaries.push_back(std::move(aff));
  }
  // With no language on, the session is not opened and nothing is changed.
  if (dictionaries.empty()) {
    error.message = ids::kNoSpellLanguage;
    return error;
  }
  // The session is opened once and reused by later calls to Open.
  if (session_ < 0) {
    session_ = engine_.OpenSession();
    if (session_ < 0) {
      error.message = ids::kSpellError;
      error.code = session_;
      return error;
    }
  }
  settings_ = settings;
  engine_.SetOption(session_, spell::kOptionAlways1, 1);
  engine_.SetOption(session_, spell::kOptionAlways2, 1);
  engine_.SetOption(session_, spell::kOptionAllCapital, settings.ignoreAllCapital);
  engine_.SetOption(session_, spell::kOptionMixedCase, settings.ignoreMixedCase);
  engine_.SetOption(session_, spell::kOptionNumbers, settings.ignoreNumber);
  // Any earlier lexicons are closed before they are reopened, so a second Open does not stack
  // them.
  CloseLexicons();
  auto open = [&](int lex) {
    if (lex >= 0) lexicons_.push_back(lex);
    else if (error.message == 0) error = SpellOpenError{ids::kSpellError, {}, {}, lex};
    return lex;
  };
  ignoreLex_ = open(engine_.CreateLex(session_, spell::kMemoryLanguage));
  open(engine_.OpenLex(session_, installDir + "html.tlx"));
  open(engine_.OpenLex(session_, installDir + "correct.tlx"));
  if (!userDictionary.empty()) userLex_ = open(engine_.OpenLex(session_, userDictionary));
  for (const auto& aff : dictionaries) open(engine_.OpenLex(session_, aff));
  return error;
}

int SpellSession::CheckWord(std::u16string_view word, std::u16string* replacement) {
  std::string out;
  const int result = engine_.CheckWord(session_, Utf16ToUtf8(word), &out);
  // Negative results and results with none of the low three bits set both come back as 0, which is
  // accepted.
  if (result < 0 || (result & 7) == 0) return 0;
  if (replacement) *replacement = Utf8ToUtf16(out);
  return result;
}

std::vector<std::u16string> SpellSession::Suggest(std::u16string_view word, int depth) {
  const SuggestLimit limit = LimitOf(depth);
  std::vector<SpellSuggestion> found;
  std::vector<std::u16string> list;
  if (engine_.Suggest(session_, Utf16ToUtf8(word), depth, limit.maxCount, &found) < 0) return list;
  // The word is capitalised when its first unit changes under lower-casing and is its own upper
  // case. Then "Teh" turns a suggestion "the" into "The".
  const bool capital = !word.empty() && UpperUnit(word[0]) == word[0] && LowerUnit(word[0]) != word[0];
  for (const auto& s : found) {
    // At depth 35, the first score of 69 or below ends the list, since scores fall.
    if (limit.stopAtLowScore && s.score <= 69) break;
    if (static_cast<int>(list.size()) >= limit.maxCount) break;
    std::u16string w = Utf8ToUtf16(s.word);
    if (capital && !w.empty() && LowerUnit(w[0]) == w[0]) w[0] = UpperUnit(w[0]);
    list.push_back(std::move(w));
  }
  return list;
}

int SpellSession::AddToUser(std::u16string_view word) {
  const int r = engine_.AddToLex(session_, userLex_, Utf16ToUtf8(word));
  // Any non-negative engine result becomes 0; errors pass through.
  return r < 0 ? r : 0;
}

int SpellSession::IgnoreAll(std::u16string_view word) {
  const int r = engine_.AddToLex(session_, ignoreLex_, Utf16ToUtf8(word));
  return r < 0 ? r : 0;
}

}  // namespace kastrell
