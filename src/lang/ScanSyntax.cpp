/*
 * Builds a ScanSyntax from a SyntaxDef. It copies the comment, quote, marker and option fields,
 * then derives tables for units below 256: prefix and suffix groups, delimiter kinds, units that
 * can start a construct, and single-unit keyword groups. It also builds one keyword index over all
 * groups. FindKeyword hashes a word with KeywordIndexHash, folding case when the syntax is
 * case-insensitive, and confirms a hit with IsKeyword against the packed words_ string. Build
 * starts with Clear, so a missing or unreferenced definition leaves the syntax empty with loaded_
 * unset.
 */
#include "lang/ScanSyntax.h"

#include <algorithm>
#include <bit>

#include "lang/SyntaxDef.h"
#include "text/CharTables.h"

namespace kastrell {

namespace {

// The upper-case table, fetched once: keyword lookups run for every word.
const char16_t* const kUpper = UpperTable();

inline char16_t Upper(char16_t u) { return u < 256 ? kUpper[u] : UpperUnit(u); }

bool SameUnits(const char16_t* a, const char16_t* b, std::int32_t n, bool caseSensitive) {
  if (caseSensitive) {
    for (std::int32_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    // The upper-cased forms are compared only when the raw units differ.
    if (a[i] != b[i] && Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace

void ScanSyntax::Build(const SyntaxDef* def, bool isCss) {
  Clear();
  if (!def || def->refCount <= 0) return;
  loaded_ = true;
  for (int i = 0; i < 2; ++i) {
    lineComment[i] = def->lineComment[std::size_t(i)];
    commentOn[i] = def->commentOn[std::size_t(i)];
    commentOff[i] = def->commentOff[std::size_t(i)];
    quote[i] = def->quote[std::size_t(i)];
  }
  lineStartOnly[0] = (def->lineStartOnly & kLineComment1AtLineStart) != 0;
  lineStartOnly[1] = (def->lineStartOnly & kLineComment2AtLineStart) != 0;
  scriptBegin = def->scriptBegin;
  scriptEnd = def->scriptEnd;
  heredoc = def->heredoc;
  // heredocEnd is heredoc without its leading '<' units, so "<<EOF" gives "EOF". A heredoc made
  // only of '<' gives an empty end.
  std::size_t lt = heredoc.find_first_not_of(u'<');
  heredocEnd = lt == std::u16string::npos ? std::u16string() : heredoc.substr(lt);
  escape = def->escape;
  caseSensitive = def->caseSensitive;
  continueQuote = def->continueQuote;
  htmlEmbedded = def->htmlEmbedded;
  skipQuote = def->skipQuote;
  numbers = def->numberPattern == kNumberPatternCpp;
  cpp = def->specialMode == kSpecialCpp;
  perl = def->specialMode == kSpecialPerl;
  html = def->specialMode == kSpecialHtml;
  css = isCss;
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = def->colors[i];
  for (int i = 0; i < 10; ++i) {
    prefix_[i] = def->prefix[std::size_t(i)];
    suffix_[i] = def->suffix[std::size_t(i)];
  }

  // The loop runs from group 9 down, so when two groups share a unit the lowest group wins. Groups
  // are stored plus one, so 0 means none.
  for (int i = 9; i >= 0; --i) {
    if (prefix_[i] != 0 && prefix_[i] < 256) prefixGroup_[prefix_[i]] = std::int8_t(i + 1);
    if (suffix_[i] != 0 && suffix_[i] < 256) suffixGroup_[suffix_[i]] = std::int8_t(i + 1);
  }
  std::u16string_view set = def->DelimiterSet();
  for (char16_t u : set) {
    if (u < 256) delimiter_[u] = 2;
  }
  // Whitespace gets kind 1, overriding kind 2 if the definition also lists it.
  delimiter_[u'\t'] = delimiter_[u'\n'] = delimiter_[u'\r'] = delimiter_[u' '] = 1;

  // Units that can begin something the plain-text step must look at.
  auto mark = [&](char16_t u) {
    // Units of 256 and above have no table entry, so one flag records that some start is wide.
    if (u == 0) return;
    if (u < 256) starts_[u] = 1;
    else wideStarts_ = true;
  };
  for (int i = 0; i < 2; ++i) {
    if (!lineComment[i].empty()) mark(lineComment[i][0]);
    if (!commentOn[i].empty()) mark(commentOn[i][0]);
    mark(quote[i]);
  }
  if (!heredoc.empty()) mark(heredoc[0]);
  mark(escape);
  if (cpp) mark(u'#');
  if (css) {
    mark(u';');
    mark(u'}');
  }

  // Marker starts that are no delimiters are never met in plain text (a word
  // swallows them), so only the others stop the state-only scan.
  fastPlain_ = !css && std::all_of(std::begin(prefix_), std::end(prefix_), [](char16_t u) { return u == 0; });
  for (int i = 0; i < 2; ++i) {
    if (!lineComment[i].empty() && Delimiter(lineComment[i][0]) == 0) fastPlain_ = false;
  }
  // Only units that both start a construct and are delimiters stop the fast plain-text scan.
  for (int u = 0; u < 256; ++u) fastStop_[u] = starts_[u] && delimiter_[u] ? 1 : 0;

  // One index over every group: a word written in several groups (or in
  // several spellings that compare equal) is one entry with their groups.
  std::size_t total = 0;
  // Words are counted with repeats, so total is an upper bound on the claims Reset must allow.
  for (int g = 0; g < def->groupCount; ++g) total += def->keywords[std::size_t(g)].size();
  index_.Reset(total);
  for (int g = 0; g < def->groupCount; ++g) {
    for (const std::u16string& w : def->keywords[std::size_t(g)].words()) {
      const auto n = std::int32_t(w.size());
      // A word repeated in several groups, or spelled in forms that compare equal, claims the same
      // slot. Only the first spelling is appended to words_.
      std::int32_t& k = index_.Claim(KeywordIndexHash(w, !caseSensitive),
                                     [&](std::int32_t e) { return IsKeyword(e, w.data(), n); });
      if (k < 0) {
        k = std::int32_t(keywords_.size());
        keywords_.push_back(Keyword{std::uint32_t(words_.size()), std::uint32_t(n), 0});
        words_ += w;
      }
      keywords_[std::size_t(k)].groups |= std::uint16_t(1u << g);
    }
  }
  for (int u = 0; u < 256; ++u) {
    char16_t unit = char16_t(u);
    // FindKeyword's result plus one, so a unit that is no keyword stores 0.
    unitGroup_[u] = std::int8_t(FindKeyword(&unit, 1) + 1);
  }
}

bool ScanSyntax::IsKeyword(std::int32_t e, const char16_t* word, std::int32_t n) const {
  const Keyword& k = keywords_[std::size_t(e)];
  return k.length == std::uint32_t(n) && SameUnits(words_.data() + k.offset, word, n, caseSensitive);
}

int ScanSyntax::FindKeyword(const char16_t* word, std::int32_t n, int group, std::size_t* walked) const {
  if (keywords_.empty() || n <= 0) return -1;
  const std::int32_t k = index_.Find(
      KeywordIndexHash(word, std::size_t(n), !caseSensitive), [&](std::int32_t e) { return IsKeyword(e, word, n); },
      walked);
  if (k < 0) return -1;
  const unsigned groups = keywords_[std::size_t(k)].groups;
  // With a group given, the result is that group only if the word belongs to it. Otherwise it is
  // the lowest group, so groups 0b0110 gives 1.
  if (group >= 0) return group < 16 && (groups >> group & 1u) ? group : -1;
  return std::countr_zero(groups);
}

int ScanSyntax::WidePrefixGroup(char16_t u) const {
  if (u == 0) return -1;
  // Unlike the tables, this linear search returns the group itself, not the group plus one.
  for (int i = 0; i < 10; ++i) {
    if (prefix_[i] == u) return i;
  }
  return -1;
}

int ScanSyntax::WideSuffixGroup(char16_t u) const {
  if (u == 0) return -1;
  for (int i = 0; i < 10; ++i) {
    if (suffix_[i] == u) return i;
  }
  return -1;
}

bool ScanSyntax::MatchAt(std::u16string_view marker, const char16_t* text, std::int32_t available) const {
  // An empty marker never matches. Widening to int64_t keeps a huge marker size from wrapping in
  // the comparison.
  if (marker.empty() || std::int64_t(marker.size()) > available) return false;
  return SameUnits(marker.data(), text, std::int32_t(marker.size()), caseSensitive);
}

}  // namespace kastrell
