// Compiler and matcher of the regular expression engine. The compiler turns a
// pattern into a program of linked nodes (opcode, 32-bit offset to the next
// node, operand); the matcher walks it with an explicit backtracking stack, so
// deep loops cannot overflow the machine stack, and counts its steps so that
// every search ends.
#include "search/RegexProgram.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/CharTables.h"
#include "text/UnitScan.h"

namespace kastrell {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
constexpr std::size_t kHeader = 3;  // opcode + two units of offset
constexpr std::size_t kMaxFrames = std::size_t(4) << 20;
constexpr std::size_t kInfinite = static_cast<std::size_t>(-1);

// Upper-case form of every unit, and for every upper-case form the units that
// map to it, so that "equal ignoring case" is two table lookups and a class can
// be tested ignoring case without scanning its ranges.
struct FoldTables {
  char16_t upper[65536];
  std::uint32_t preStart[65537];
  char16_t pre[65536];
  FoldTables() {
    std::vector<std::uint32_t> count(65536, 0);
    for (std::uint32_t u = 0; u < 65536; ++u) {
      upper[u] = UpperUnit(char16_t(u));
      ++count[upper[u]];
    }
    preStart[0] = 0;
    for (std::uint32_t x = 0; x < 65536; ++x) preStart[x + 1] = preStart[x] + count[x];
    std::vector<std::uint32_t> fill(preStart, preStart + 65536);
    for (std::uint32_t u = 0; u < 65536; ++u) pre[fill[upper[u]]++] = char16_t(u);
  }
};

const FoldTables& Fold() {
  static const FoldTables tables;
  return tables;
}

// One bit per unit: set for the units \w matches.
struct WordTable {
  std::uint64_t bits[1024] = {};
  WordTable() {
    constexpr std::uint32_t kWordCategories = U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK;
    for (std::uint32_t u = 0; u < 65536; ++u) {
      const bool word = u < 0x80 ? (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                                       (u >= u'a' && u <= u'z') || u == u'_'
                                 : (U_GET_GC_MASK(UChar32(u)) & kWordCategories) != 0;
      if (word) bits[u >> 6] |= std::uint64_t(1) << (u & 63);
    }
  }
};

const WordTable& Words() {
  static const WordTable table;
  return table;
}

bool IsWordUnit(const std::uint64_t* words, char16_t u) { return (words[u >> 6] >> (u & 63)) & 1; }

bool IsSpaceUnit(char16_t u) { return u == u' ' || (u >= u'\t' && u <= u'\r'); }  // TAB LF VT FF CR
bool IsDigitUnit(char16_t u) { return u >= u'0' && u <= u'9'; }
bool IsAsciiLetter(char16_t u) { return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'); }
bool IsClassEscape(char16_t e) {
  return e == u'd' || e == u'D' || e == u'w' || e == u'W' || e == u's' || e == u'S';
}

bool IsMeta(char16_t c) {
  switch (c) {
    case u'^': case u'$': case u'.': case u'[': case u'(': case u')':
    case u'|': case u'?': case u'+': case u'*': case u'\\':
      return true;
    default:
      return false;
  }
}

// "\t" becomes TAB and "\n" CR LF; every other escape stays as two units.
std::u16string EscapePrepass(std::u16string_view in) {
  std::u16string out;
  out.reserve(in.size() + 8);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'\\' && i + 1 < in.size()) {
      char16_t next = in[i + 1];
      ++i;
      if (next == u't') {
        out += u'\t';
      } else if (next == u'n') {
        out += kCR;
        out += kLF;
      } else {
        out += u'\\';
        out += next;
      }
    } else {
      out += in[i];
    }
  }
  return out;
}

}  // namespace

bool RegexWordUnit(char16_t u) { return IsWordUnit(Words().bits, u); }

struct RegexClass {
  std::uint64_t bits[4] = {};      // members below 256
  std::uint64_t foldBits[4] = {};  // units below 256 that match when case is ignored
  std::vector<std::pair<char16_t, char16_t>> wide;  // members from 256 up, sorted, disjoint
  // Members from 256 up given by a class escape: the word units (\w), the
  // other units (\W, and with both set every unit: \D, \S).
  bool wideWords = false;
  bool wideNonWords = false;
  // Steps one membership test counts against the budget: its share of the
  // work grows with the size of the range table (a binary search).
  std::uint32_t cost = 1;

  bool Has(char16_t u) const {
    if (u < 256) return (bits[u >> 6] >> (u & 63)) & 1;
    if (wideWords || wideNonWords) {
      if (wideWords && wideNonWords) return true;
      if (RegexWordUnit(u) == wideWords) return true;
    }
    auto it = std::upper_bound(wide.begin(), wide.end(), u,
                               [](char16_t v, const std::pair<char16_t, char16_t>& r) { return v < r.first; });
    return it != wide.begin() && u <= std::prev(it)->second;
  }
  bool HasIgnoringCase(char16_t u) const {
    if (u < 256) return (foldBits[u >> 6] >> (u & 63)) & 1;
    return HasSlow(u);
  }
  // Some unit that upper-cases like u is a member.
  bool HasSlow(char16_t u) const {
    const FoldTables& f = Fold();
    char16_t x = f.upper[u];
    for (std::uint32_t k = f.preStart[x]; k < f.preStart[x + 1]; ++k)
      if (Has(f.pre[k])) return true;
    return false;
  }
  bool HasWide() const { return !wide.empty() || wideWords || wideNonWords; }

  void Add(char16_t lo, char16_t hi) {
    for (std::uint32_t u = lo; u <= hi && u < 256; ++u) bits[u >> 6] |= std::uint64_t(1) << (u & 63);
    if (hi >= 256) wide.emplace_back(std::max<char16_t>(lo, 256), hi);
  }
  // The members of \d \D \w \W \s \S. The negated ones never hold CR or LF,
  // like every negated class of the editor.
  void AddEscape(char16_t e) {
    const bool negated = e == u'D' || e == u'W' || e == u'S';
    const char16_t kind = char16_t(e | 0x20);
    for (unsigned u = 0; u < 256; ++u) {
      const char16_t unit = char16_t(u);
      const bool in = kind == u'd' ? IsDigitUnit(unit) : kind == u'w' ? RegexWordUnit(unit) : IsSpaceUnit(unit);
      if (in != negated && !(negated && (unit == kCR || unit == kLF))) Add(unit, unit);
    }
    if (kind == u'w') {
      (negated ? wideNonWords : wideWords) = true;
    } else if (negated) {
      wideWords = wideNonWords = true;  // no digit or blank from 256 up
    }
  }
  void Finish() {
    std::sort(wide.begin(), wide.end());
    std::vector<std::pair<char16_t, char16_t>> merged;
    for (const auto& r : wide) {
      if (!merged.empty() && std::uint32_t(r.first) <= std::uint32_t(merged.back().second) + 1)
        merged.back().second = std::max(merged.back().second, r.second);
      else
        merged.push_back(r);
    }
    wide = std::move(merged);
    cost = 1 + std::uint32_t(std::bit_width(wide.size()));
    for (unsigned u = 0; u < 256; ++u)
      if (HasSlow(char16_t(u))) foldBits[u >> 6] |= std::uint64_t(1) << (u & 63);
  }
};

RegexProgram::RegexProgram() { ClearCaptures(); }
RegexProgram::~RegexProgram() = default;
RegexProgram::RegexProgram(RegexProgram&&) noexcept = default;
RegexProgram& RegexProgram::operator=(RegexProgram&&) noexcept = default;

void RegexProgram::ClearCaptures() {
  for (int i = 0; i < kRegexCaptures; ++i) {
    capStart_[i] = kRegexNoPos;
    capEnd_[i] = kRegexNoPos;
    capText_[i].clear();
  }
  endedBeforeBreak_ = false;
}

std::string RegexErrorText(const RegexError& error) {
  unsigned id = 0;
  switch (error.kind) {
    case RegexErrorKind::None: return {};
    case RegexErrorKind::UnknownEscape: id = ids::kRegexUnknownEscape; break;
    case RegexErrorKind::TrailingBackslash: id = ids::kRegexTrailingBackslash; break;
    case RegexErrorKind::MissingParen: id = ids::kRegexMissingParen; break;
    case RegexErrorKind::UnmatchedParen: id = ids::kRegexUnmatchedParen; break;
    case RegexErrorKind::MissingBracket: id = ids::kRegexMissingBracket; break;
    case RegexErrorKind::BadRange: id = ids::kRegexBadRange; break;
    case RegexErrorKind::TooManyGroups: id = ids::kRegexTooManyGroups; break;
    case RegexErrorKind::NothingToRepeat: id = ids::kRegexNothingToRepeat; break;
    case RegexErrorKind::RepeatOfEmpty: id = ids::kRegexRepeatOfEmpty; break;
    case RegexErrorKind::DoubleRepeat: id = ids::kRegexDoubleRepeat; break;
    case RegexErrorKind::CountTooLarge: id = ids::kRegexCountTooLarge; break;
    case RegexErrorKind::CountOutOfOrder: id = ids::kRegexCountOutOfOrder; break;
    case RegexErrorKind::UnknownGroup: id = ids::kRegexUnknownGroup; break;
    case RegexErrorKind::TooDeep: id = ids::kRegexTooDeep; break;
    case RegexErrorKind::TooLarge: id = ids::kRegexTooLarge; break;
  }
  const std::string what = FormatString(LoadString(id), {Utf16ToUtf8(error.text)});
  return FormatString(LoadString(ids::kRegexErrorAt), {std::to_string(error.position + 1), what});
}

// ---------------------------------------------------------------------------
// Node program access

namespace {

struct Code {
  const char16_t* c;
  char16_t Op(std::uint32_t n) const { return c[n]; }
  std::uint32_t Offset(std::uint32_t n) const { return (std::uint32_t(c[n + 1]) << 16) | c[n + 2]; }
  std::uint32_t Next(std::uint32_t n) const {
    std::uint32_t off = Offset(n);
    if (off == 0) return kNoNode;
    return c[n] == kRegexBack ? n - off : n + off;
  }
  static std::uint32_t Operand(std::uint32_t n) { return n + kHeader; }

  // The parts of a closure node: STAR, PLUS, REPEAT and REPEAT_LAZY.
  struct Closure {
    std::uint32_t simple;  // the node repeated
    std::size_t min, max;  // max kInfinite: no limit
    bool lazy;
  };
  Closure ClosureOf(std::uint32_t n) const {
    const std::uint32_t op = Operand(n);
    switch (Op(n)) {
      case kRegexStar: return {op, 0, kInfinite, false};
      case kRegexPlus: return {op, 1, kInfinite, false};
      default: return {op + 2, c[op], c[op + 1] == kRegexUnbounded ? kInfinite : c[op + 1], Op(n) == kRegexRepeatLazy};
    }
  }
  // The parts of a LOOP node.
  struct Loop {
    std::uint32_t slot;
    std::size_t min, max;
    std::uint32_t body;
  };
  Loop LoopOf(std::uint32_t n) const {
    const std::uint32_t op = Operand(n);
    return {c[op], c[op + 1], c[op + 2] == kRegexUnbounded ? kInfinite : c[op + 2], op + 3};
  }
};

// ---------------------------------------------------------------------------
// Compiler: recursive descent in the manner of Henry Spencer's engine.

enum : unsigned { kWorst = 0, kHasWidth = 1, kSimple = 2, kSpStart = 4 };

enum class GroupKind { Whole, Capture, NonCapture };

struct Quantifier {
  std::size_t at = 0, length = 0;  // in the pattern, the lazy "?" included
  std::size_t min = 0, max = 0;     // max kInfinite: no limit
  bool lazy = false;
};

struct Compiler {
  std::u16string_view pat;
  std::size_t p = 0;
  bool lineEndDollar = false;
  std::vector<char16_t>& code;
  std::vector<RegexClass>& classes;
  int groups = 1;
  int loops = 0;
  int depth = 0;
  bool matchesLineBreak = false;  // some node can consume a CR or LF unit
  RegexError error = {};

  bool failed() const { return error.kind != RegexErrorKind::None; }
  bool AtEnd() const { return p >= pat.size(); }
  char16_t Peek() const { return AtEnd() ? 0 : pat[p]; }

  std::uint32_t Emit(char16_t op, std::initializer_list<char16_t> operand = {}) {
    auto at = std::uint32_t(code.size());
    code.push_back(op);
    code.push_back(0);
    code.push_back(0);
    code.insert(code.end(), operand);
    return at;
  }
  // Puts a node in front of the code from `at` on, which nothing before it
  // links into yet.
  void Insert(char16_t op, std::uint32_t at, std::initializer_list<char16_t> operand = {}) {
    const char16_t header[kHeader] = {op, 0, 0};
    code.insert(code.begin() + at, operand);
    code.insert(code.begin() + at, header, header + kHeader);
  }
  void SetNext(std::uint32_t n, std::uint32_t target) {
    std::uint32_t off = code[n] == kRegexBack ? n - target : target - n;
    code[n + 1] = char16_t(off >> 16);
    code[n + 2] = char16_t(off & 0xFFFF);
  }
  void Tail(std::uint32_t n, std::uint32_t target) {
    Code c{code.data()};
    for (std::uint32_t next; (next = c.Next(n)) != kNoNode;) n = next;
    SetNext(n, target);
  }
  void OpTail(std::uint32_t n, std::uint32_t target) {
    if (code[n] == kRegexBranch) Tail(Code::Operand(n), target);
  }

  std::uint32_t Fail(RegexErrorKind kind, std::size_t at, std::size_t length) {
    if (!failed()) error = RegexError{kind, at, std::u16string(pat.substr(at, length))};
    return kNoNode;
  }

  // The length of a count ("{n}", "{n,}", "{n,m}") at `at`, or 0 when the
  // "{" there starts none and is an ordinary unit.
  std::size_t CountLength(std::size_t at) const {
    if (at >= pat.size() || pat[at] != u'{') return 0;
    std::size_t i = at + 1;
    auto digits = [&] {
      const std::size_t from = i;
      while (i < pat.size() && IsDigitUnit(pat[i])) ++i;
      return i > from;
    };
    if (!digits()) return 0;
    if (i < pat.size() && pat[i] == u',') {
      ++i;
      digits();
    }
    return i < pat.size() && pat[i] == u'}' ? i + 1 - at : 0;
  }
  bool QuantifierAt(std::size_t at) const {
    return at < pat.size() && (pat[at] == u'*' || pat[at] == u'+' || pat[at] == u'?' || CountLength(at) > 0);
  }

  // Reads the quantifier at p, if there is one; false (and p unmoved) when
  // there is none, or on an error.
  bool ParseQuantifier(Quantifier& q) {
    if (!QuantifierAt(p)) return false;
    q.at = p;
    const char16_t c = pat[p];
    if (c == u'{') {
      const std::size_t length = CountLength(p);
      // Digits beyond the limit saturate, so that any count too large is
      // reported as such rather than wrapping.
      auto number = [&](std::size_t& i) {
        std::size_t v = 0;
        for (; IsDigitUnit(pat[i]); ++i) v = std::min<std::size_t>(v * 10 + (pat[i] - u'0'), kRegexMaxCount + 1);
        return v;
      };
      std::size_t i = p + 1;
      q.min = number(i);
      q.max = q.min;
      if (pat[i] == u',') {
        ++i;
        q.max = IsDigitUnit(pat[i]) ? number(i) : kInfinite;
      }
      if (q.min > std::size_t(kRegexMaxCount) || (q.max != kInfinite && q.max > std::size_t(kRegexMaxCount))) {
        Fail(RegexErrorKind::CountTooLarge, p, length);
        return false;
      }
      if (q.max < q.min) {
        Fail(RegexErrorKind::CountOutOfOrder, p, length);
        return false;
      }
      p += length;
    } else {
      q.min = c == u'+' ? 1 : 0;
      q.max = c == u'?' ? 1 : kInfinite;
      ++p;
    }
    if (Peek() == u'?') {
      q.lazy = true;
      ++p;
    }
    q.length = p - q.at;
    return true;
  }

  // pattern = branch { "|" branch }: the whole pattern, or a group opened at `open`.
  std::uint32_t Reg(GroupKind kind, std::size_t open, unsigned& flags) {
    flags = kHasWidth;
    std::uint32_t ret = kNoNode;
    int group = 0;
    if (kind == GroupKind::Capture) {
      if (groups >= kRegexCaptures) return Fail(RegexErrorKind::TooManyGroups, open, 1);
      group = groups++;
      ret = Emit(char16_t(kRegexOpen + group));
    }
    for (;;) {
      unsigned bflags = 0;
      std::uint32_t br = Branch(bflags);
      if (failed()) return kNoNode;
      if (ret == kNoNode) ret = br;
      else Tail(ret, br);
      if (!(bflags & kHasWidth)) flags &= ~unsigned(kHasWidth);
      flags |= bflags & kSpStart;
      if (Peek() != u'|' || AtEnd()) break;
      ++p;
    }
    const char16_t end = kind == GroupKind::Capture ? char16_t(kRegexClose + group)
                         : kind == GroupKind::Whole ? char16_t(kRegexEnd)
                                                    : char16_t(kRegexNothing);
    std::uint32_t ender = Emit(end);
    Tail(ret, ender);
    Code c{code.data()};
    for (std::uint32_t br = ret; br != kNoNode; br = c.Next(br)) OpTail(br, ender);
    if (kind == GroupKind::Whole) {
      if (!AtEnd()) return Fail(RegexErrorKind::UnmatchedParen, p, 1);
    } else {
      if (AtEnd() || pat[p] != u')')
        return Fail(RegexErrorKind::MissingParen, open, kind == GroupKind::NonCapture ? 3 : 1);
      ++p;
    }
    return ret;
  }

  std::uint32_t Branch(unsigned& flags) {
    flags = kWorst;
    std::uint32_t ret = Emit(kRegexBranch);
    std::uint32_t chain = kNoNode;
    while (!AtEnd() && pat[p] != u'|' && pat[p] != u')') {
      unsigned pflags = 0;
      std::uint32_t latest = Piece(pflags);
      if (failed()) return kNoNode;
      flags |= pflags & kHasWidth;
      if (chain == kNoNode) flags |= pflags & kSpStart;
      else Tail(chain, latest);
      chain = latest;
    }
    if (chain == kNoNode) Emit(kRegexNothing);
    return ret;
  }

  std::uint32_t Piece(unsigned& flags) {
    unsigned aflags = 0;
    std::uint32_t ret = Atom(aflags);
    if (failed()) return kNoNode;
    Quantifier q;
    if (!ParseQuantifier(q)) {
      flags = aflags;
      return failed() ? kNoNode : ret;
    }
    // A loop without end over something that can match the empty string
    // would never end.
    if (q.max == kInfinite && !(aflags & kHasWidth)) return Fail(RegexErrorKind::RepeatOfEmpty, q.at, q.length);
    flags = (q.min > 0 && (aflags & kHasWidth) ? unsigned(kHasWidth) : 0u) | (q.max > 1 ? unsigned(kSpStart) : 0u);
    const bool simple = aflags & kSimple;
    if (!q.lazy && q.min == 0 && q.max == kInfinite && simple) {
      Insert(kRegexStar, ret);
    } else if (!q.lazy && q.min == 0 && q.max == kInfinite) {
      Insert(kRegexBranch, ret);
      OpTail(ret, Emit(kRegexBack));
      OpTail(ret, ret);
      Tail(ret, Emit(kRegexBranch));
      Tail(ret, Emit(kRegexNothing));
    } else if (!q.lazy && q.min == 1 && q.max == kInfinite && simple) {
      Insert(kRegexPlus, ret);
    } else if (!q.lazy && q.min == 1 && q.max == kInfinite) {
      std::uint32_t loop = Emit(kRegexBranch);
      Tail(ret, loop);
      Tail(Emit(kRegexBack), ret);
      Tail(loop, Emit(kRegexBranch));
      Tail(ret, Emit(kRegexNothing));
    } else if (!q.lazy && q.min == 0 && q.max == 1) {
      Insert(kRegexBranch, ret);
      Tail(ret, Emit(kRegexBranch));
      std::uint32_t next = Emit(kRegexNothing);
      Tail(ret, next);
      OpTail(ret, next);
    } else {
      const char16_t min = char16_t(q.min), max = q.max == kInfinite ? kRegexUnbounded : char16_t(q.max);
      if (simple) {
        Insert(q.lazy ? kRegexRepeatLazy : kRegexRepeat, ret, {min, max});
      } else {
        if (loops >= 0xFFFF) return Fail(RegexErrorKind::TooLarge, q.at, q.length);
        const char16_t slot = char16_t(loops++);
        Insert(q.lazy ? kRegexLoopLazy : kRegexLoop, ret, {slot, min, max});
        Insert(kRegexLoopInit, ret, {slot});
        const std::uint32_t loop = ret + kHeader + 1;
        const std::uint32_t body = loop + kHeader + 3;
        const std::uint32_t back = Emit(kRegexBack);
        Tail(body, back);
        SetNext(back, loop);
        SetNext(ret, loop);
      }
    }
    if (QuantifierAt(p)) return Fail(RegexErrorKind::DoubleRepeat, p, pat[p] == u'{' ? CountLength(p) : 1);
    return ret;
  }

  std::uint32_t Atom(unsigned& flags) {
    flags = kWorst;
    const std::size_t at = p;
    char16_t c = pat[p++];
    switch (c) {
      case u'^':
        return Emit(kRegexBol);
      case u'$':
        return Emit(lineEndDollar && AtEnd() ? char16_t(kRegexLineEnd) : char16_t(kRegexEol));
      case u'.': {
        flags = kHasWidth | kSimple;
        RegexClass cls;
        cls.Add(kLF, kLF);
        cls.Add(kCR, kCR);
        return EmitClass(kRegexAnyBut, std::move(cls));
      }
      case u'[':
        flags = kHasWidth | kSimple;
        return ParseClass(at);
      case u'(': {
        GroupKind kind = GroupKind::Capture;
        if (Peek() == u'?') {
          if (p + 1 >= pat.size() || pat[p + 1] != u':')
            return Fail(RegexErrorKind::UnknownGroup, at, std::min<std::size_t>(3, pat.size() - at));
          kind = GroupKind::NonCapture;
          p += 2;
        }
        if (++depth > kRegexMaxNesting) return Fail(RegexErrorKind::TooDeep, at, 1);
        unsigned gflags = 0;
        std::uint32_t ret = Reg(kind, at, gflags);
        --depth;
        if (failed()) return kNoNode;
        flags |= gflags & (kHasWidth | kSpStart);
        return ret;
      }
      case u'?': case u'+': case u'*':
        return Fail(RegexErrorKind::NothingToRepeat, at, 1);
      case u'\\':
        return Escape(at, flags);
      default: {
        if (c == u'{' && CountLength(at) > 0) return Fail(RegexErrorKind::NothingToRepeat, at, CountLength(at));
        // A run of ordinary units, one EXACTLY node; a repeat after it takes
        // only its last unit.
        std::size_t end = p;
        while (end < pat.size() && !IsMeta(pat[end]) && CountLength(end) == 0 && end - at < 0xFFFF) ++end;
        std::size_t len = end - at;
        if (len > 1 && QuantifierAt(end)) --len;
        p = at + len;
        flags = kHasWidth | (len == 1 ? unsigned(kSimple) : 0u);
        return EmitExactly(pat.substr(at, len));
      }
    }
  }

  // After "\" outside a class.
  std::uint32_t Escape(std::size_t at, unsigned& flags) {
    if (AtEnd()) return Fail(RegexErrorKind::TrailingBackslash, at, 1);
    const char16_t e = pat[p++];
    switch (e) {
      case u't':
        flags = kHasWidth | kSimple;
        return EmitExactly(u"\t");
      case u'n':
        flags = kHasWidth;  // two units: a repeat takes the whole line break
        return EmitExactly(u"\r\n");
      case u'b':
        return Emit(kRegexWordBoundary);
      case u'B':
        return Emit(kRegexNotWordBoundary);
      default:
        break;
    }
    flags = kHasWidth | kSimple;
    if (IsClassEscape(e)) {
      RegexClass cls;
      cls.AddEscape(e);
      return EmitClass(kRegexAnyOf, std::move(cls));
    }
    // An unknown letter is refused rather than matched as itself, so that an
    // escape of another dialect never silently finds something else.
    if (IsAsciiLetter(e)) return Fail(RegexErrorKind::UnknownEscape, at, 2);
    return EmitExactly(pat.substr(p - 1, 1));
  }

  std::uint32_t EmitExactly(std::u16string_view units) {
    std::uint32_t ret = Emit(kRegexExactly);
    if (units.find_first_of(u"\r\n") != std::u16string_view::npos) matchesLineBreak = true;
    code.push_back(char16_t(units.size()));
    code.insert(code.end(), units.begin(), units.end());
    return ret;
  }

  std::uint32_t EmitClass(char16_t op, RegexClass&& cls) {
    cls.Finish();
    const bool anyOf = op == kRegexAnyOf;
    if (cls.Has(kCR) == anyOf || cls.Has(kLF) == anyOf) matchesLineBreak = true;
    if (classes.size() >= 0xFFFF) return Fail(RegexErrorKind::TooLarge, p - 1, 1);
    std::uint32_t ret = Emit(op, {char16_t(classes.size())});
    classes.push_back(std::move(cls));
    return ret;
  }

  // One member of a bracket class: a single unit (which may begin or end a
  // range) or a set ("\n", a class escape).
  struct Member {
    bool single = true;
    char16_t unit = 0;
    char16_t escape = 0;  // the set: 'n' or a class escape letter
  };
  bool ParseMember(std::size_t open, Member& m) {
    const std::size_t at = p;
    const char16_t c = pat[p++];
    if (c != u'\\') {
      m = {true, c, 0};
      return true;
    }
    if (AtEnd()) {
      Fail(RegexErrorKind::MissingBracket, open, 1);
      return false;
    }
    const char16_t e = pat[p++];
    if (e == u't') {
      m = {true, u'\t', 0};
    } else if (e == u'n' || IsClassEscape(e)) {
      m = {false, 0, e};
    } else if (IsAsciiLetter(e)) {
      Fail(RegexErrorKind::UnknownEscape, at, 2);
      return false;
    } else {
      m = {true, e, 0};
    }
    return true;
  }

  // After "[": an optional "^", then members; "]" first is a member, "-"
  // first, last or right after a range is a member, "a-z" a range, and "\"
  // escapes as outside a class ("\]" and "\\" are members, "\d" the digits).
  // A negated class never matches CR or LF.
  std::uint32_t ParseClass(std::size_t open) {
    RegexClass cls;
    bool negated = false;
    if (Peek() == u'^') {
      negated = true;
      ++p;
    }
    for (bool first = true;; first = false) {
      if (AtEnd()) return Fail(RegexErrorKind::MissingBracket, open, 1);
      if (pat[p] == u']' && !first) {
        ++p;
        break;
      }
      const std::size_t at = p;
      Member lo;
      if (!ParseMember(open, lo)) return kNoNode;
      const bool range = p + 1 < pat.size() && pat[p] == u'-' && pat[p + 1] != u']';
      if (!range) {
        if (lo.single) {
          cls.Add(lo.unit, lo.unit);
        } else if (lo.escape == u'n') {
          cls.Add(kLF, kLF);
          cls.Add(kCR, kCR);
        } else {
          cls.AddEscape(lo.escape);
        }
        continue;
      }
      ++p;  // the "-"
      Member hi;
      if (!ParseMember(open, hi)) return kNoNode;
      if (!lo.single || !hi.single || lo.unit > hi.unit) return Fail(RegexErrorKind::BadRange, at, p - at);
      cls.Add(lo.unit, hi.unit);
    }
    if (negated) {
      cls.Add(kCR, kCR);
      cls.Add(kLF, kLF);
    }
    return EmitClass(negated ? kRegexAnyBut : kRegexAnyOf, std::move(cls));
  }
};

void SetBit(std::uint64_t* bits, char16_t u) { bits[u >> 6] |= std::uint64_t(1) << (u & 63); }

// Collects the units that can begin a match by walking the program up to the
// first node on every path that consumes a unit.
struct StartSetBuilder {
  Code c;
  const std::vector<RegexClass>& classes;
  std::uint64_t bits[4] = {}, foldBits[4] = {};
  bool wide = false, wideFold = false;
  int visits = 0;

  void AddUnit(char16_t u) {
    if (u < 256) SetBit(bits, u);
    else wide = true;
    const FoldTables& f = Fold();
    char16_t x = f.upper[u];
    for (std::uint32_t k = f.preStart[x]; k < f.preStart[x + 1]; ++k) {
      if (f.pre[k] < 256) SetBit(foldBits, f.pre[k]);
      else wideFold = true;
    }
  }
  void AddSimple(std::uint32_t n) {
    switch (c.Op(n)) {
      case kRegexExactly:
        AddUnit(c.c[Code::Operand(n) + 1]);
        break;
      case kRegexAnyOf: {
        const RegexClass& cls = classes[c.c[Code::Operand(n)]];
        for (int i = 0; i < 4; ++i) {
          bits[i] |= cls.bits[i];
          foldBits[i] |= cls.foldBits[i];
        }
        wide = wide || cls.HasWide();
        wideFold = true;
        break;
      }
      case kRegexAnyBut: {
        const RegexClass& cls = classes[c.c[Code::Operand(n)]];
        for (int i = 0; i < 4; ++i) {
          bits[i] |= ~cls.bits[i];
          foldBits[i] |= ~cls.foldBits[i];
        }
        wide = wideFold = true;
        break;
      }
      default:
        for (int i = 0; i < 4; ++i) bits[i] = foldBits[i] = ~std::uint64_t(0);
        wide = wideFold = true;
        break;
    }
  }
  // True when some path from n reaches the end without consuming a unit, or
  // when the walk gave up; the start set is then of no use.
  bool Walk(std::uint32_t n) {
    while (n != kNoNode) {
      if (++visits > 10000) return true;
      switch (c.Op(n)) {
        case kRegexEnd:
        case kRegexBack:
          return true;
        case kRegexExactly:
        case kRegexAnyOf:
        case kRegexAnyBut:
        case kRegexAny:
          AddSimple(n);
          return false;
        case kRegexStar:
        case kRegexPlus:
        case kRegexRepeat:
        case kRegexRepeatLazy: {
          const Code::Closure cl = c.ClosureOf(n);
          AddSimple(cl.simple);
          if (cl.min > 0) return false;
          n = c.Next(n);
          break;
        }
        case kRegexLoop:
        case kRegexLoopLazy: {
          const Code::Loop loop = c.LoopOf(n);
          if (Walk(loop.body)) return true;
          if (loop.min > 0) return false;
          n = c.Next(n);
          break;
        }
        case kRegexBranch: {
          bool empty = false;
          for (std::uint32_t b = n; b != kNoNode && c.Op(b) == kRegexBranch; b = c.Next(b))
            if (Walk(Code::Operand(b))) empty = true;
          return empty;
        }
        default:  // zero-width nodes: anchors, boundaries, NOTHING, OPEN, CLOSE, LOOPINIT
          n = c.Next(n);
          break;
      }
    }
    return true;
  }
};

// Position of the first `u` in t[from, len), or len.
std::size_t NextUnit(const char16_t* t, std::size_t from, std::size_t len, char16_t u) {
  return from >= len ? len : from + FindUnit(t + from, len - from, u);
}

// Position of the first unit of t[from, len) that is one of `units` (one to
// four of them), or len.
std::size_t NextAnyUnit(const char16_t* t, std::size_t from, std::size_t len, const char16_t* units, int n) {
  return from >= len ? len : from + FindAnyUnit(t + from, len - from, units, n);
}

}  // namespace

bool RegexCompile(RegexProgram& program, std::u16string_view pattern, bool lineEndDollar) {
  program.compiled_ = false;
  program.source_.assign(pattern);
  program.error_ = {};
  program.lineEndDollar_ = lineEndDollar;
  program.code_.clear();
  program.classes_.clear();
  program.loops_ = 0;
  program.firstUnit_.reset();
  program.anchored_ = false;
  program.required_.clear();
  program.matchesLineBreak_ = false;
  program.ClearCaptures();

  Compiler comp{pattern, 0, lineEndDollar, program.code_, program.classes_};
  unsigned flags = 0;
  comp.Reg(GroupKind::Whole, 0, flags);
  if (!comp.failed() && program.code_.size() >= 0x7FFFFFFF) comp.Fail(RegexErrorKind::TooLarge, 0, 0);
  if (comp.failed()) {
    program.error_ = std::move(comp.error);
    program.code_.clear();
    program.classes_.clear();
    return false;
  }
  program.matchesLineBreak_ = comp.matchesLineBreak;
  program.loops_ = comp.loops;

  // Search hints, when the whole pattern is one branch.
  Code c{program.code_.data()};
  std::uint32_t scan = 0;
  if (c.Op(c.Next(scan)) == kRegexEnd) {
    scan = Code::Operand(scan);
    if (c.Op(scan) == kRegexExactly) program.firstUnit_ = program.code_[Code::Operand(scan) + 1];
    else if (c.Op(scan) == kRegexBol) program.anchored_ = true;
    if (flags & kSpStart) {
      // The longest literal on the branch's own chain: every match contains it.
      for (std::uint32_t n = scan; n != kNoNode && c.Op(n) != kRegexEnd; n = c.Next(n)) {
        if (c.Op(n) != kRegexExactly) continue;
        std::uint32_t len = program.code_[Code::Operand(n)];
        if (len >= program.required_.size())
          program.required_.assign(&program.code_[Code::Operand(n) + 1], len);
      }
    }
  }
  program.firstFoldCount_ = 0;
  if (program.firstUnit_) {
    const FoldTables& f = Fold();
    char16_t x = f.upper[*program.firstUnit_];
    std::uint32_t n = f.preStart[x + 1] - f.preStart[x];
    if (n <= 4) {
      std::copy(f.pre + f.preStart[x], f.pre + f.preStart[x + 1], program.firstFold_);
      program.firstFoldCount_ = int(n);
    }
  }
  StartSetBuilder sb{c, program.classes_};
  program.start_ = {};
  if (!sb.Walk(0)) {
    program.start_.usable = true;
    std::copy(std::begin(sb.bits), std::end(sb.bits), program.start_.bits);
    std::copy(std::begin(sb.foldBits), std::end(sb.foldBits), program.start_.foldBits);
    program.start_.wide = sb.wide;
    program.start_.wideFold = sb.wideFold;
  }
  program.compiled_ = true;
  return true;
}
// ---------------------------------------------------------------------------
// Matcher

struct RegexMatcher {
  enum Kind : std::uint32_t {
    kAlt,    // try the alternative of a BRANCH
    kStar,   // a greedy closure backs off: try `count` units
    kLazy,   // a lazy closure takes one more: try `count` units
    kGoto,   // go on at `node` from `pos` (the exit of a greedy loop)
    kEnter,  // one more iteration of the LOOP `node` from `pos` (lazy loops)
    kSlot,   // undo record: slot `node` held `pos`
  };
  struct Frame {
    std::size_t pos;
    std::size_t count;
    std::uint32_t node;
    Kind kind;
  };
  // Slots: the start and end of the captures 1..9 (0 unused), then one
  // iteration counter per LOOP node; a few counters fit in the matcher
  // itself, so that a search allocates nothing for them.
  static constexpr std::uint32_t kCounters = 2 * kRegexCaptures;
  static constexpr std::uint32_t kInlineSlots = kCounters + 16;

  const RegexProgram& prog;
  Code c;
  const char16_t* t;
  std::size_t len;
  bool icase;
  bool textStartIsLineStart;
  const char16_t* upper;
  const std::uint64_t* words;
  RegexBudget& budget;
  std::uint64_t steps = 0;
  std::uint64_t limit;  // steps may go up to this; Credit raises it
  bool tooComplex = false;
  bool stopped = false;  // keepGoing said stop
  bool endedBeforeBreak = false;
  std::size_t matchEnd = 0;
  std::size_t inlineSlots[kInlineSlots];
  std::vector<std::size_t> moreSlots;
  std::size_t* slots;
  std::vector<Frame> stack;

  RegexMatcher(const RegexProgram& p, std::u16string_view text, bool ic, bool tsl, RegexBudget& b)
      : prog(p), c{p.code_.data()}, t(text.data()), len(text.size()), icase(ic), textStartIsLineStart(tsl),
        upper(Fold().upper), words(Words().bits), budget(b), limit(b.remaining), slots(inlineSlots) {
    if (kCounters + std::size_t(p.loops_) > kInlineSlots) {
      moreSlots.resize(kCounters + std::size_t(p.loops_));
      slots = moreSlots.data();
    }
    ResetCaptures();
  }
  // What was spent goes back to the budget.
  ~RegexMatcher() {
    budget.remaining = limit > steps ? limit - steps : 0;
    budget.spent += steps;
  }
  RegexMatcher(const RegexMatcher&) = delete;
  RegexMatcher& operator=(const RegexMatcher&) = delete;

  void ResetCaptures() { std::fill(slots, slots + kCounters, kRegexNoPos); }

  // Every kRegexPollAttempts start positions, whether the search goes on.
  bool Poll() {
    if (!budget.keepGoing || ++budget.attempts % kRegexPollAttempts != 0 || budget.keepGoing()) return false;
    stopped = true;
    return true;
  }

  // The search moved past `units` units of text: the budget regains steps
  // for them, up to its capacity. A closure's count can overdraw it between
  // two checks; the overdraft stays owed.
  void Credit(std::size_t units) {
    const std::int64_t room = std::int64_t(limit) - std::int64_t(steps) + std::int64_t(units * kRegexStepsPerUnit);
    limit = std::uint64_t(std::int64_t(steps) + std::min(std::int64_t(budget.capacity), room));
  }

  bool Eq(char16_t a, char16_t b) const { return a == b || (icase && upper[a] == upper[b]); }
  bool InClass(std::uint32_t node, char16_t u) const {
    const RegexClass& cls = prog.classes_[c.c[Code::Operand(node)]];
    bool in = icase ? cls.HasIgnoringCase(u) : cls.Has(u);
    return c.Op(node) == kRegexAnyOf ? in : !in;
  }
  // Whether the simple node matches the unit u.
  bool One(std::uint32_t node, char16_t u) const {
    switch (c.Op(node)) {
      case kRegexAny: return true;
      case kRegexExactly: return Eq(u, c.c[Code::Operand(node) + 1]);
      default: return InClass(node, u);
    }
  }
  // The steps a unit test of the simple node costs: a class by its size, anything else 1.
  std::uint64_t ClassCost(std::uint32_t node) const {
    char16_t op = c.Op(node);
    return op == kRegexAnyOf || op == kRegexAnyBut ? prog.classes_[c.c[Code::Operand(node)]].cost : 1;
  }
  bool AtLineStart(std::size_t p) const {
    if (p == 0) return textStartIsLineStart;
    return p >= 2 && t[p - 2] == kCR && t[p - 1] == kLF;
  }
  bool AtWordBoundary(std::size_t p) const {
    const bool before = p > 0 && IsWordUnit(words, t[p - 1]);
    const bool after = p < len && IsWordUnit(words, t[p]);
    return before != after;
  }

  // Units from p on, at most max, that the simple node matches one after another.
  std::size_t Count(std::uint32_t node, std::size_t p, std::size_t max) const {
    const std::size_t end = len - p > max ? p + max : len;
    std::size_t k = p;
    switch (c.Op(node)) {
      case kRegexAny:
        k = end;
        break;
      case kRegexExactly: {
        char16_t u = c.c[Code::Operand(node) + 1];
        if (icase) {
          char16_t uu = upper[u];
          while (k < end && upper[t[k]] == uu) ++k;
        } else {
          while (k < end && t[k] == u) ++k;
        }
        break;
      }
      default:
        while (k < end && InClass(node, t[k])) ++k;
        break;
    }
    return k - p;
  }

  bool Push(Frame f) {
    if (stack.size() >= kMaxFrames) {
      tooComplex = true;
      return false;
    }
    stack.push_back(f);
    return true;
  }

  bool SetSlot(std::uint32_t slot, std::size_t value) {
    if (!Push({slots[slot], 0, slot, kSlot})) return false;
    slots[slot] = value;
    return true;
  }

  // The unit a closure's next node must begin with, when it is a literal:
  // only counts after which that unit follows are worth trying.
  bool Hint(std::uint32_t next, char16_t& hint) const {
    if (next == kNoNode || c.Op(next) != kRegexExactly) return false;
    hint = c.c[Code::Operand(next) + 1];
    return true;
  }

  // Tries a greedy closure at `node` that starts at `base` with `count`
  // units, then fewer, down to its minimum.
  bool TryClosure(std::uint32_t node, std::size_t base, std::size_t count, std::uint32_t& n, std::size_t& p) {
    const std::size_t min = c.ClosureOf(node).min;
    std::uint32_t next = c.Next(node);
    char16_t hint = 0;
    const bool hinted = Hint(next, hint);
    std::size_t k = count;
    for (;; --k) {
      ++steps;
      if (k < min) return false;
      if (!hinted || (base + k < len && Eq(t[base + k], hint))) break;
      if (k == 0) return false;
    }
    if (k > min && !Push({base, k - 1, node, kStar})) return false;
    p = base + k;
    n = next;
    return true;
  }

  // Tries a lazy closure at `node` that starts at `base` with `count` units
  // (all of them matching its node), then more, up to its maximum.
  bool TryLazy(std::uint32_t node, std::size_t base, std::size_t count, std::uint32_t& n, std::size_t& p) {
    const Code::Closure cl = c.ClosureOf(node);
    std::uint32_t next = c.Next(node);
    char16_t hint = 0;
    const bool hinted = Hint(next, hint);
    const std::uint64_t cost = ClassCost(cl.simple);
    std::size_t k = count;
    for (;; ++k) {
      ++steps;
      const bool more = k < cl.max && base + k < len && One(cl.simple, t[base + k]);
      if (!hinted || (base + k < len && Eq(t[base + k], hint))) {
        if (more && !Push({base, k + 1, node, kLazy})) return false;
        p = base + k;
        n = next;
        return true;
      }
      if (!more) return false;
      steps += cost;
    }
  }

  // Enters one more iteration of the LOOP `node` at p.
  bool Enter(std::uint32_t node, std::uint32_t& n) {
    const Code::Loop loop = c.LoopOf(node);
    if (!SetSlot(kCounters + loop.slot, slots[kCounters + loop.slot] + 1)) return false;
    n = loop.body;
    return true;
  }

  bool Run(std::size_t start) {
    stack.clear();
    endedBeforeBreak = false;
    std::uint32_t n = 0;
    std::size_t p = start;
    for (;;) {
      if (++steps > limit) {
        tooComplex = true;
        return false;
      }
      bool ok = true;
      switch (c.Op(n)) {
        case kRegexEnd:
          matchEnd = p;
          return true;
        case kRegexBol:
          ok = AtLineStart(p);
          break;
        case kRegexEol:
          ok = p == len;
          break;
        case kRegexLineEnd:
          if (p == len) break;
          ok = p + 1 < len && t[p] == kCR && t[p + 1] == kLF;
          endedBeforeBreak = ok;
          break;
        case kRegexWordBoundary:
        case kRegexNotWordBoundary:
          ok = AtWordBoundary(p) == (c.Op(n) == kRegexWordBoundary);
          break;
        case kRegexAny:
          ok = p < len;
          ++p;
          break;
        case kRegexAnyOf:
        case kRegexAnyBut:
          steps += ClassCost(n) - 1;
          ok = p < len && InClass(n, t[p]);
          ++p;
          break;
        case kRegexExactly: {
          std::uint32_t op = Code::Operand(n);
          std::size_t l = c.c[op];
          const char16_t* s = c.c + op + 1;
          if (len - p < l) {
            ok = false;
            break;
          }
          for (std::size_t i = 0; i < l; ++i)
            if (!Eq(t[p + i], s[i])) {
              ok = false;
              break;
            }
          p += l;
          break;
        }
        case kRegexNothing:
        case kRegexBack:
          break;
        case kRegexBranch: {
          std::uint32_t next = c.Next(n);
          if (next != kNoNode && c.Op(next) == kRegexBranch && !Push({p, 0, next, kAlt})) return false;
          n = Code::Operand(n);
          continue;
        }
        case kRegexStar:
        case kRegexPlus:
        case kRegexRepeat:
        case kRegexRepeatLazy: {
          const Code::Closure cl = c.ClosureOf(n);
          // A lazy closure first takes only its minimum.
          const std::size_t count = Count(cl.simple, p, cl.lazy ? cl.min : cl.max);
          steps += count * ClassCost(cl.simple);
          if (count >= cl.min &&
              (cl.lazy ? TryLazy(n, p, count, n, p) : TryClosure(n, p, count, n, p)))
            continue;
          if (tooComplex) return false;
          ok = false;
          break;
        }
        case kRegexLoopInit:
          if (!SetSlot(kCounters + c.c[Code::Operand(n)], 0)) return false;
          break;
        case kRegexLoop:
        case kRegexLoopLazy: {
          const Code::Loop loop = c.LoopOf(n);
          const std::size_t done = slots[kCounters + loop.slot];
          const bool canEnter = done < loop.max, canExit = done >= loop.min;
          const std::uint32_t exit = c.Next(n);
          if (c.Op(n) == kRegexLoopLazy && canExit) {
            if (canEnter && !Push({p, 0, n, kEnter})) return false;
            n = exit;
            continue;
          }
          if (!canEnter) {
            ok = canExit;
            break;
          }
          if (canExit && !Push({p, 0, exit, kGoto})) return false;
          if (!Enter(n, n)) return false;
          continue;
        }
        default: {
          char16_t op = c.Op(n);
          if (op > kRegexOpen && op < kRegexOpen + kRegexCaptures) {
            if (!SetSlot(2u * (op - kRegexOpen), p)) return false;
          } else if (op > kRegexClose && op < kRegexClose + kRegexCaptures) {
            if (!SetSlot(2u * (op - kRegexClose) + 1, p)) return false;
          } else {
            ok = false;  // cannot happen in a compiled program
          }
          break;
        }
      }
      if (ok) {
        n = c.Next(n);
        if (n != kNoNode) continue;
        ok = false;
      }
      // Backtrack to the most recent choice.
      for (;;) {
        if (stack.empty()) return false;
        Frame f = stack.back();
        stack.pop_back();
        if (f.kind == kSlot) {
          slots[f.node] = f.pos;
          continue;
        }
        if (++steps > limit) {
          tooComplex = true;
          return false;
        }
        p = f.pos;
        bool resumed = true;
        switch (f.kind) {
          case kAlt: {
            std::uint32_t next = c.Next(f.node);
            if (next != kNoNode && c.Op(next) == kRegexBranch && !Push({f.pos, 0, next, kAlt})) return false;
            n = Code::Operand(f.node);
            break;
          }
          case kGoto:
            n = f.node;
            break;
          case kEnter:
            if (!Enter(f.node, n)) return false;
            break;
          case kStar:
            resumed = TryClosure(f.node, f.pos, f.count, n, p);
            break;
          default:  // kLazy
            resumed = TryLazy(f.node, f.pos, f.count, n, p);
            break;
        }
        if (resumed) break;
        if (tooComplex) return false;
      }
    }
  }
};
namespace {

// Position of the first occurrence of `needle` in text[from, len), or len.
std::size_t FindText(const char16_t* t, std::size_t len, std::size_t from, std::u16string_view needle, bool icase) {
  if (needle.empty()) return from;
  const char16_t* upper = Fold().upper;
  for (std::size_t p = from; p + needle.size() <= len; ++p) {
    if (!icase && (p = NextUnit(t, p, len, needle[0])) + needle.size() > len) break;
    std::size_t i = 0;
    if (icase) {
      while (i < needle.size() && upper[t[p + i]] == upper[needle[i]]) ++i;
    } else {
      while (i < needle.size() && t[p + i] == needle[i]) ++i;
    }
    if (i == needle.size()) return p;
  }
  return len;
}

}  // namespace

// The parts of searching that reach into the program's state.
struct RegexEngine {
  // The results are written into the caller's object: a search is called
  // once per match, and copying a result the callee has just written costs
  // a stall on every call.
  static void Search(RegexProgram& program, std::u16string_view text, std::size_t from, bool matchCase,
                     bool textStartIsLineStart, RegexBudget& budget, RegexResult& result);
  static RegexResult FindLast(RegexProgram& program, std::u16string_view text, std::size_t from,
                              std::u16string_view pattern, bool matchCase, bool textStartIsLineStart,
                              RegexBudget& budget, std::size_t limit);
  // Whether a match could begin at p, by the search hints alone.
  static bool MayStartAt(const RegexProgram& program, const RegexMatcher& m, std::size_t p);
  // Records the match the matcher found at `at` and reports it.
  static void Found(RegexProgram& program, const RegexMatcher& m, std::size_t at, RegexResult& result);
  static bool HasRequiredText(const RegexProgram& program, std::u16string_view text, std::size_t from, bool icase) {
    return program.required_.empty() ||
           FindText(text.data(), text.size(), from, program.required_, icase) != text.size();
  }
  static bool EndedBeforeBreak(const RegexProgram& p) { return p.endedBeforeBreak_; }
  static bool CompiledForFind(const RegexProgram& p) { return p.lineEndDollar_; }
  static std::uint64_t Capacity(const RegexProgram& p) { return p.stepBudget_ ? p.stepBudget_ : kRegexStepCapacity; }
};

// The search with a shared budget, so that RegexFind's retries after skipped
// empty matches cannot multiply the work. The budget regains steps for the
// start positions passed and the units of the match found.
void RegexEngine::Search(RegexProgram& program, std::u16string_view text, std::size_t from, bool matchCase,
                         bool textStartIsLineStart, RegexBudget& budget, RegexResult& result) {
  program.ClearCaptures();
  result = RegexResult{};
  if (!program.compiled() || from > text.size()) return;
  const bool icase = !matchCase;
  const char16_t* t = text.data();
  const std::size_t len = text.size();
  if (!HasRequiredText(program, text, from, icase)) return;

  RegexMatcher m(program, text, icase, textStartIsLineStart, budget);
  std::size_t at = kRegexNoPos;
  std::size_t passed = from;  // the start positions before it are paid for
  auto attempt = [&](std::size_t p) {
    if (m.Poll()) return true;
    m.Credit(p - passed);
    passed = p;
    if (m.Run(p)) at = p;
    return at != kRegexNoPos || m.tooComplex;
  };
  if (program.anchored()) {
    // Only line starts can match: the start, if it is one, then after each CR LF.
    if (!(m.AtLineStart(from) && attempt(from))) {
      for (std::size_t p = NextUnit(t, std::max<std::size_t>(from, 1), len, kLF); p < len;
           p = NextUnit(t, p + 1, len, kLF)) {
        if (t[p - 1] == kCR && attempt(p + 1)) break;
      }
    }
  } else if (program.firstUnit() && !icase) {
    const char16_t first = *program.firstUnit();
    for (std::size_t p = NextUnit(t, from, len, first); p < len; p = NextUnit(t, p + 1, len, first))
      if (attempt(p)) break;
  } else if (program.firstUnit() && program.firstFoldCount_ > 0) {
    // Ignoring case: every unit that upper-cases like the first one.
    const char16_t* units = program.firstFold_;
    const int n = program.firstFoldCount_;
    for (std::size_t p = NextAnyUnit(t, from, len, units, n); p < len; p = NextAnyUnit(t, p + 1, len, units, n))
      if (attempt(p)) break;
  } else if (program.start_.usable) {
    // A match needs at least one unit, so the text end is never tried.
    const std::uint64_t* bits = icase ? program.start_.foldBits : program.start_.bits;
    const bool wide = icase ? program.start_.wideFold : program.start_.wide;
    for (std::size_t p = from; p < len; ++p) {
      char16_t u = t[p];
      if (u < 256 ? !((bits[u >> 6] >> (u & 63)) & 1) : !wide) continue;
      if (attempt(p)) break;
    }
  } else {
    for (std::size_t p = from; p <= len; ++p)
      if (attempt(p)) break;
  }
  if (m.tooComplex || m.stopped) {
    result.status = m.stopped ? RegexStatus::Stopped : RegexStatus::TooComplex;
    return;
  }
  if (at == kRegexNoPos) return;
  m.Credit(m.matchEnd - at + 1);  // an empty match counts as one unit
  Found(program, m, at, result);
}

bool RegexEngine::MayStartAt(const RegexProgram& program, const RegexMatcher& m, std::size_t p) {
  if (program.anchored_) return m.AtLineStart(p);
  if (program.firstUnit_ && !m.icase) return p < m.len && m.t[p] == *program.firstUnit_;
  if (!program.start_.usable) return true;
  if (p >= m.len) return false;
  char16_t u = m.t[p];
  const std::uint64_t* bits = m.icase ? program.start_.foldBits : program.start_.bits;
  if (u >= 256) return m.icase ? program.start_.wideFold : program.start_.wide;
  return (bits[u >> 6] >> (u & 63)) & 1;
}

void RegexEngine::Found(RegexProgram& program, const RegexMatcher& m, std::size_t at, RegexResult& result) {
  program.capStart_[0] = at;
  program.capEnd_[0] = m.matchEnd;
  for (int i = 1; i < kRegexCaptures; ++i) {
    program.capStart_[i] = m.slots[2 * i];
    program.capEnd_[i] = m.slots[2 * i + 1];
  }
  for (int i = 0; i < kRegexCaptures; ++i) {
    if (program.captureSet(i) && program.capStart_[i] <= program.capEnd_[i])
      program.capText_[i].assign(m.t + program.capStart_[i], program.capEnd_[i] - program.capStart_[i]);
  }
  program.endedBeforeBreak_ = m.endedBeforeBreak;
  result.status = RegexStatus::Found;
  result.start = at;
  result.length = m.matchEnd - at;
  result.lineEnd = false;
}

RegexResult RegexSearch(RegexProgram& program, std::u16string_view text, std::size_t from, bool matchCase,
                        bool textStartIsLineStart) {
  RegexBudget budget(program);
  RegexResult result;
  RegexEngine::Search(program, text, from, matchCase, textStartIsLineStart, budget, result);
  return result;
}

namespace {

struct FindState {
  RegexProgram& program;
  std::u16string_view text;
  std::u16string_view pattern;
  bool matchCase;
  bool textStartIsLineStart;
  RegexBudget& budget;
};

// Turns a match of the search into what RegexFind reports; false when the
// match does not count (an empty match, unless the pattern begins with "^").
bool Counts(const FindState& s, RegexResult& r, std::size_t from) {
  // A match that begins inside a CR LF takes the CR with it.
  if (r.length > 0 && r.start > from && s.text[r.start] == kLF && s.text[r.start - 1] == kCR) {
    --r.start;
    ++r.length;
  }
  if (r.length == 0 && RegexEngine::EndedBeforeBreak(s.program)) {
    // An empty match of the trailing "$" before a line break stands for that break.
    r.lineEnd = true;
    r.length = 2;
    return true;
  }
  return r.length > 0 || s.pattern[0] == u'^';
}

void FindFrom(FindState& s, std::size_t from, RegexResult& r) {
  for (std::size_t at = from; at <= s.text.size(); at = r.start + 1) {
    RegexEngine::Search(s.program, s.text, at, s.matchCase, s.textStartIsLineStart, s.budget, r);
    if (!r.found() || Counts(s, r, from)) return;
    // An empty match does not count; a later, longer one may.
  }
  r = RegexResult{};
}

bool PrepareFind(RegexProgram& program, std::u16string_view pattern) {
  if (program.compiled() && RegexEngine::CompiledForFind(program) && program.source() == pattern) return true;
  return RegexCompile(program, pattern, true);
}

}  // namespace

RegexBudget::RegexBudget(const RegexProgram& program)
    : capacity(RegexEngine::Capacity(program)), remaining(capacity) {}

RegexResult RegexFind(RegexProgram& program, std::u16string_view text, std::size_t from,
                      std::u16string_view pattern, bool matchCase, bool textStartIsLineStart,
                      RegexBudget* budget) {
  RegexResult r;
  if (pattern.empty() || from >= text.size()) {
    program.ClearCaptures();
    return r;
  }
  if (!PrepareFind(program, pattern)) {
    r.status = RegexStatus::BadPattern;
    return r;
  }
  RegexBudget own(program);
  FindState s{program, text, pattern, matchCase, textStartIsLineStart, budget ? *budget : own};
  FindFrom(s, from, r);
  return r;
}

RegexResult RegexFindLast(RegexProgram& program, std::u16string_view text, std::size_t from,
                          std::u16string_view pattern, bool matchCase, bool textStartIsLineStart,
                          RegexBudget* budget, std::size_t limit) {
  RegexBudget own(program);
  return RegexEngine::FindLast(program, text, from, pattern, matchCase, textStartIsLineStart, budget ? *budget : own,
                               std::min(limit, text.size()));
}

// The last match start is the largest position at which a match that counts
// begins, so the positions are tried from the end backwards: the first
// success that ends in time is the result, and a long run of matches costs no
// more than one. An empty match at the limit is no result: it would sit on
// the position the backward search starts from. The budget regains steps for
// each position passed, as forwards.
RegexResult RegexEngine::FindLast(RegexProgram& program, std::u16string_view text, std::size_t from,
                                  std::u16string_view pattern, bool matchCase, bool textStartIsLineStart,
                                  RegexBudget& budget, std::size_t limit) {
  RegexResult none;
  program.ClearCaptures();
  if (pattern.empty() || from >= limit) return none;
  if (!PrepareFind(program, pattern)) {
    none.status = RegexStatus::BadPattern;
    return none;
  }
  if (!HasRequiredText(program, text, from, !matchCase)) return none;
  FindState s{program, text, pattern, matchCase, textStartIsLineStart, budget};
  RegexMatcher m(program, text, !matchCase, textStartIsLineStart, s.budget);
  RegexResult found = none;
  std::size_t passed = limit;
  for (std::size_t p = limit; p-- > from;) {
    if (!MayStartAt(program, m, p)) continue;
    if (m.Poll()) {
      none.status = RegexStatus::Stopped;
      found = none;
      break;
    }
    m.Credit(passed - p);
    passed = p;
    if (m.Run(p)) {
      RegexResult r;
      Found(program, m, p, r);
      if (Counts(s, r, from) && r.start + r.length <= limit) {
        found = r;
        break;
      }
      program.ClearCaptures();
      m.ResetCaptures();
    } else if (m.tooComplex) {
      none.status = RegexStatus::TooComplex;
      found = none;
      break;
    }
  }
  if (!found.found()) program.ClearCaptures();
  return found;
}

RegexTemplate PrepareRegexTemplate(std::u16string_view templ) { return RegexTemplate{EscapePrepass(templ)}; }

bool RegexExpandAppend(const RegexProgram& program, const RegexTemplate& templ, std::u16string& out) {
  if (!program.compiled()) return false;
  const std::u16string& in = templ.units;
  for (std::size_t i = 0; i < in.size(); ++i) {
    char16_t ch = in[i];
    if (ch == u'&') {
      out += program.captureText(0);
    } else if (ch == u'\\' && i + 1 < in.size()) {
      char16_t next = in[++i];
      if (next >= u'0' && next <= u'9') {
        out += program.captureText(next - u'0');
      } else if (next == u'\\' || next == u'&') {
        out += next;
      } else {
        out += u'\\';
        out += next;
      }
    } else {
      out += ch;
    }
  }
  return true;
}

std::optional<std::u16string> RegexExpand(const RegexProgram& program, std::u16string_view templ) {
  std::u16string out;
  if (!RegexExpandAppend(program, PrepareRegexTemplate(templ), out)) return std::nullopt;
  return out;
}

}  // namespace kastrell
