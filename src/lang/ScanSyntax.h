// A SyntaxDef prepared for the highlighting scanner: the markers, characters
// and switches copied out, plus tables that make the per-unit questions one
// lookup (is it a delimiter, can it start a marker, which prefix group) and a
// single keyword index over all groups, so that a word costs one hash and one
// short probe however many groups the syntax has (each word is in the index
// once, with the groups that hold it). The scanner reads only this, so a
// SyntaxDef that is parsed again or released never leaves it dangling; the
// owner rebuilds it when the syntax data change.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/KeywordIndex.h"

namespace kastrell {

struct SyntaxDef;

inline constexpr int kScanSlotCount = 17;
inline constexpr std::uint32_t kDefaultTextColour = 0xFFFFFF;

class ScanSyntax {
 public:
  ScanSyntax() = default;
  // Copies def (nothing when def is null or not loaded). isCss marks the CSS
  // type, whose property names and values follow their own rule.
  void Build(const SyntaxDef* def, bool isCss);
  void Clear() { *this = ScanSyntax(); }

  bool Loaded() const { return loaded_; }

  // ---- What the syntax file set
  std::u16string lineComment[2];
  std::u16string commentOn[2];
  std::u16string commentOff[2];
  std::u16string scriptBegin = u"<%";
  std::u16string scriptEnd = u"%>";
  std::u16string heredoc;
  std::u16string heredocEnd;  // heredoc without its leading "<" units
  char16_t quote[2] = {0, 0};
  char16_t escape = 0;
  bool caseSensitive = false;
  bool continueQuote = false;
  bool htmlEmbedded = false;
  bool skipQuote = false;
  bool lineStartOnly[2] = {false, false};
  bool numbers = false;
  bool cpp = false;
  bool perl = false;
  bool html = false;  // special mode html
  bool css = false;
  std::array<std::uint32_t, kScanSlotCount> colours{};

  // ---- Lookups
  // 1 for tab, LF, CR and space, 2 for a unit of the delimiter set, else 0.
  int Delimiter(char16_t u) const { return u < 256 ? delimiter_[u] : 0; }
  // Whether u (below 256) may start a comment marker, a quote, the escape or
  // the heredoc; a unit that may not is an ordinary delimiter at once.
  bool MayStartMarker(char16_t u) const { return u < 256 ? starts_[u] != 0 : wideStarts_; }
  // The state-only scan may jump over plain text to the next unit that can
  // change the state: true when words, blanks and other delimiters cannot
  // (no prefixes, no line comment that begins inside a word, not CSS).
  bool FastPlainText() const { return fastPlain_; }
  bool StopsPlainText(char16_t u) const { return u < 256 && fastStop_[u] != 0; }
  int PrefixGroup(char16_t u) const { return u < 256 ? prefixGroup_[u] - 1 : WidePrefixGroup(u); }
  int SuffixGroup(char16_t u) const { return u < 256 ? suffixGroup_[u] - 1 : WideSuffixGroup(u); }
  // The first group (0-based) holding word, or -1; only in group `group`
  // when it is not -1. walked, when given, is increased by the index slots
  // looked at.
  int FindKeyword(const char16_t* word, std::int32_t n, int group = -1, std::size_t* walked = nullptr) const;
  // FindKeyword of the single unit u.
  int UnitKeyword(char16_t u) const { return u < 256 ? unitGroup_[u] - 1 : FindKeyword(&u, 1); }
  // The colour of keyword group g (0-based): slot g below 5, g + 6 from 5 on.
  std::uint32_t GroupColour(int g) const { return colours[std::size_t(g < 5 ? g : g + 6)]; }
  bool MatchAt(std::u16string_view marker, const char16_t* text, std::int32_t available) const;

 private:
  struct Keyword {
    std::uint32_t offset;  // into words_
    std::uint32_t length;
    std::uint16_t groups;  // bit g: keyword group g holds the word
  };
  // Whether keyword e is the word, by the syntax's comparison.
  bool IsKeyword(std::int32_t e, const char16_t* word, std::int32_t n) const;
  int WidePrefixGroup(char16_t u) const;
  int WideSuffixGroup(char16_t u) const;
  std::int8_t suffixGroup_[256] = {};
  std::int8_t unitGroup_[256] = {};  // keyword group + 1 of the one-unit word
  bool loaded_ = false;
  std::int8_t prefixGroup_[256] = {};  // group + 1, 0 for none
  std::uint8_t delimiter_[256] = {};
  std::uint8_t starts_[256] = {};
  bool wideStarts_ = false;
  bool fastPlain_ = false;
  std::uint8_t fastStop_[256] = {};  // marker starts that are delimiters
  char16_t prefix_[10] = {};
  char16_t suffix_[10] = {};
  KeywordIndex index_;  // word -> keywords_, by the syntax's comparison
  std::vector<Keyword> keywords_;
  std::u16string words_;
};

}  // namespace kastrell
