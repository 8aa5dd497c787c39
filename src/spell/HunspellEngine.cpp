/*
 * Implements the spelling engine as numbered sessions, each holding numbered lexicons. A lexicon
 * is either a Hunspell dictionary or an in-memory set of words and corrections; a word list may
 * also be backed by an appended user file. CheckWord caches each word's verdict per session, and
 * Verdict computes it in order: word lists, case and digit options, then dictionaries. OpenLex,
 * CloseLex, SetOption and AddToLex clear that cache, because each can change a verdict.
 */
#include "spell/HunspellEngine.h"

#include <hunspell/hunspell.hxx>
#include <unicode/uchar.h>

#include <algorithm>
#include <fstream>

#include "platform/Utf.h"

namespace kastrell {

namespace {

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads a word list: a word a line, or "wrong right" for a correction; a BOM,
// CR and blank lines are dropped. False when the file cannot be read.
bool ReadWordList(const std::string& path, std::set<std::string, std::less<>>& words,
                  std::map<std::string, std::string, std::less<>>& corrections) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // The byte-order mark is stripped only on the first line.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Trailing blanks are trimmed before the search, so a blank found here lies inside the line.
    // In "teh the  " it separates "teh" from "the". A repeated wrong word keeps its last
    // correction.
    const auto space = line.find_first_of(" \t");
    if (line.empty() || line[0] == '#') continue;
    if (space == std::string::npos) {
      words.insert(line);
    } else {
      const auto right = line.find_first_not_of(" \t", space);
      corrections[line.substr(0, space)] = line.substr(right);
    }
  }
  return true;
}

struct CaseShape {
  bool upper = false, lower = false, digit = false, laterUpper = false;
};

CaseShape ShapeOf(std::string_view utf8) {
  CaseShape shape;
  const std::u16string word = Utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < word.size(); ++i) {
    const UChar32 c = word[i];
    if (u_isdigit(c)) shape.digit = true;
    if (u_isupper(c)) {
      shape.upper = true;
      // A capital after the first unit marks mixed case: "aBc" sets upper, lower and laterUpper.
      if (i > 0) shape.laterUpper = true;
    }
    if (u_islower(c)) shape.lower = true;
  }
  return shape;
}

// The word with its first letter lower-cased, and all lower-cased.
std::u16string Lowered(std::u16string word, bool all) {
  // When all is false, the loop stops after index 0.
  for (std::size_t i = 0; i < word.size() && (all || i == 0); ++i) word[i] = static_cast<char16_t>(u_tolower(word[i]));
  return word;
}

}  // namespace

HunspellEngine::HunspellEngine() = default;
HunspellEngine::~HunspellEngine() = default;

HunspellEngine::Session* HunspellEngine::Find(int session) {
  auto it = sessions_.find(session);
  return it == sessions_.end() ? nullptr : &it->second;
}

int HunspellEngine::OpenSession() {
  // Default-constructs the session under the next id. Ids rise from 0 and are never reused.
  sessions_[nextSession_];
  return nextSession_++;
}

void HunspellEngine::CloseSession(int session) { sessions_.erase(session); }

int HunspellEngine::OpenLex(int session, const std::string& path) {
  Session* s = Find(session);
  if (!s) return spell::kErrorBadId;
  Lexicon lex;
  if (EndsWith(path, ".aff")) {
    // "en.aff" pairs with "en.dic". Both must open before Hunspell is constructed.
    const std::string dic = path.substr(0, path.size() - 4) + ".dic";
    if (!std::ifstream(path) || !std::ifstream(dic)) return spell::kErrorNoFile;
    lex.dictionary = std::make_unique<Hunspell>(path.c_str(), dic.c_str());
    // The dictionary is loaded but dropped here: only UTF-8 dictionaries are kept.
    if (lex.dictionary->get_dict_encoding() != "UTF-8") return spell::kErrorBadFormat;
  } else {
    if (EndsWith(path, ".usd")) {
      // The user dictionary is created empty at its first use.
      if (!std::ifstream(path) && !std::ofstream(path, std::ios::app)) return spell::kErrorWrite;
      lex.file = path;
    }
    if (!ReadWordList(path, lex.words, lex.corrections)) return spell::kErrorNoFile;
  }
  // A new lexicon can accept a word cached as misspelt, so every verdict is dropped.
  s->verdicts.clear();
  s->lexicons.emplace(s->nextLex, std::move(lex));
  return s->nextLex++;
}

// Makes an empty in-memory word list. AddToLex can fill it, but it has no file.
int HunspellEngine::CreateLex(int session, int /*language*/) {
  Session* s = Find(session);
  if (!s) return spell::kErrorBadId;
  s->lexicons.emplace(s->nextLex, Lexicon{});
  return s->nextLex++;
}

void HunspellEngine::CloseLex(int session, int lex) {
  if (Session* s = Find(session)) {
    s->lexicons.erase(lex);
    s->verdicts.clear();
  }
}

void HunspellEngine::SetOption(int session, int option, int value) {
  if (Session* s = Find(session)) {
    s->options[option] = value;
    s->verdicts.clear();
  }
}

int HunspellEngine::CheckWord(int session, std::string_view word, std::string* replacement) {
  Session* s = Find(session);
  if (!s) return spell::kErrorBadId;
  auto it = s->verdicts.find(std::string(word));
  if (it == s->verdicts.end()) {
    std::string r;
    const int v = Verdict(*s, word, &r);
    // The verdict and its replacement are stored together. A later check of the same word returns
    // both without calling Verdict.
    it = s->verdicts.emplace(std::string(word), std::pair{v, std::move(r)}).first;
  }
  if (replacement) *replacement = it->second.second;
  return it->second.first;
}

int HunspellEngine::Verdict(Session& s, std::string_view word, std::string* replacement) {
  const std::u16string word16 = Utf8ToUtf16(word);
  // A capitalised or all-capital word passes where its lower-case form does.
  const std::string initialLower = Utf16ToUtf8(Lowered(word16, false));
  const std::string allLower = Utf16ToUtf8(Lowered(word16, true));
  // Lexicon ids rise in open order, so word lists are consulted in that order. The first
  // correction found wins.
  for (const auto& [id, lex] : s.lexicons) {
    // Dictionaries are skipped here and consulted last, after the case and digit options.
    if (lex.dictionary) continue;
    for (const std::string* form : {&initialLower, &allLower})
      if (lex.words.count(word) || lex.words.count(*form)) return 0;
    if (auto c = lex.corrections.find(word); c != lex.corrections.end()) {
      *replacement = c->second;
      return spell::kReplacement;
    }
  }
  const CaseShape shape = ShapeOf(word);
  if (s.options[spell::kOptionAllCapital] && shape.upper && !shape.lower) return 0;
  if (s.options[spell::kOptionMixedCase] && shape.laterUpper && shape.lower) return 0;
  if (s.options[spell::kOptionNumbers] && shape.digit) return 0;
  const std::string w(word);
  for (const auto& [id, lex] : s.lexicons)
    if (lex.dictionary && lex.dictionary->spell(w)) return 0;
  return spell::kMisspelt;
}

int HunspellEngine::Suggest(int session, std::string_view word, int /*depth*/, int maxCount,
                            std::vector<SpellSuggestion>* out) {
  Session* s = Find(session);
  if (!s) return spell::kErrorBadId;
  out->clear();
  const std::string w(word);
  for (const auto& [id, lex] : s->lexicons) {
    if (!lex.dictionary) continue;
    for (auto& suggestion : lex.dictionary->suggest(w)) {
      if (static_cast<int>(out->size()) >= maxCount) break;
      const bool known = std::any_of(out->begin(), out->end(), [&](const auto& o) { return o.word == suggestion; });
      // Falling scores, all above 69: the engine ranks, the list only keeps its order.
      if (!known) out->push_back({std::move(suggestion), std::max(70, 100 - 2 * static_cast<int>(out->size()))});
    }
  }
  return static_cast<int>(out->size());
}

int HunspellEngine::AddToLex(int session, int lex, std::string_view word) {
  Session* s = Find(session);
  if (!s) return spell::kErrorBadId;
  auto it = s->lexicons.find(lex);
  if (it == s->lexicons.end()) return spell::kErrorBadId;
  Lexicon& l = it->second;
  // A word already present returns 0 without writing.
  if (l.words.count(word)) return 0;
  if (!l.file.empty()) {
    // Appended at once, so the word survives a crash of the editor.
    std::ofstream out(l.file, std::ios::binary | std::ios::app);
    // The file is written before the set is updated, so a failed write leaves the lexicon
    // unchanged.
    if (!(out << word << '\n') || !out.flush()) return spell::kErrorWrite;
  }
  l.words.insert(std::string(word));
  s->verdicts.clear();
  return 0;
}

}  // namespace kastrell
