// The regular expression engine behind find and replace, find in files, the
// function list, tool output patterns and file-type wildcards: a small
// backtracking matcher over UTF-16 text that knows the editor's CR LF
// convention ("\n" is CR LF, "." and the negated classes never match CR or
// LF). Besides the classic syntax it reads the escapes \d \w \s (and their
// negations), \b \B, counted repeats {n,m}, lazy repeats and (?:...) groups;
// a pattern it cannot read fails to compile with a RegexError that says why.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

// Opcodes of the node program.
enum RegexOp : char16_t {
  kRegexEnd = 0,
  kRegexBol = 1,
  kRegexEol = 2,
  kRegexAny = 3,
  kRegexAnyOf = 4,
  kRegexAnyBut = 5,
  kRegexBranch = 6,
  kRegexBack = 7,
  kRegexExactly = 8,
  kRegexNothing = 9,
  kRegexStar = 10,
  kRegexPlus = 11,
  // A trailing "$" in the editor's patterns: the end of the text or just
  // before a CR LF. It consumes nothing, so the line break stays outside the match.
  kRegexLineEnd = 12,
  kRegexWordBoundary = 13,     // \b: a word unit on one side only (zero width)
  kRegexNotWordBoundary = 14,  // \B
  // Counted repeats of a simple node: operand min, max (kRegexUnbounded for
  // none), then the simple node. The greedy one takes as many as it can and
  // backs off; the lazy one takes the minimum and adds one at a time.
  kRegexRepeat = 15,
  kRegexRepeatLazy = 16,
  // Counted loops over any node chain: LOOPINIT (operand: counter slot) sets
  // the counter to 0 and goes on to the LOOP (operand: slot, min, max), whose
  // body follows its operand and ends with a BACK to the LOOP; the LOOP's
  // next node is the exit.
  kRegexLoopInit = 17,
  kRegexLoop = 18,
  kRegexLoopLazy = 19,
  kRegexOpen = 20,   // + group number 1..9
  kRegexClose = 30,  // + group number 1..9
};

inline constexpr int kRegexCaptures = 10;
// The largest count of a repeat ({n,m}, n and m), and the deepest nesting of
// parentheses (the compiler recurses once per level).
inline constexpr int kRegexMaxCount = 1000;
inline constexpr int kRegexMaxNesting = 250;
inline constexpr char16_t kRegexUnbounded = 0xFFFF;  // the max of a repeat without one
inline constexpr std::size_t kRegexNoPos = static_cast<std::size_t>(-1);
// A search stopped because the pattern backtracks too much shows ids::kRegexTooComplex.

enum class RegexStatus {
  Found,
  NotFound,
  BadPattern,  // the pattern did not compile
  TooComplex,  // the step budget ran out; nothing is known about a match
  Stopped,     // the budget's keepGoing said stop; nothing is known about a match
};

struct RegexResult {
  RegexStatus status = RegexStatus::NotFound;
  std::size_t start = 0;   // in the searched text
  std::size_t length = 0;  // in units
  // Set by RegexFind and RegexFindLast for the empty match of a trailing "$"
  // before a line break; the match then covers that CR LF (length 2).
  bool lineEnd = false;

  bool found() const { return status == RegexStatus::Found; }
};

// Why a pattern did not compile.
enum class RegexErrorKind {
  None,
  UnknownEscape,     // a backslash before an ASCII letter that is no escape ("\q")
  TrailingBackslash,  // "\" ends the pattern
  MissingParen,      // "(" or "(?:" without ")"
  UnmatchedParen,    // ")" without "("
  MissingBracket,    // "[" without "]"
  BadRange,          // "z-a", or a class escape or "\n" as the end of a range
  TooManyGroups,     // a tenth tagged expression
  NothingToRepeat,   // a repeat at the start of a pattern, group or alternative
  RepeatOfEmpty,     // an unbounded repeat of something that can match the empty string
  DoubleRepeat,      // a repeat directly after another one ("a**", "a{2}{3}")
  CountTooLarge,     // a count above kRegexMaxCount
  CountOutOfOrder,   // "{3,2}"
  UnknownGroup,      // "(?" not followed by ":"
  TooDeep,           // parentheses nested deeper than kRegexMaxNesting
  TooLarge,          // the program would not fit its 32-bit offsets
};

struct RegexError {
  RegexErrorKind kind = RegexErrorKind::None;
  std::size_t position = 0;  // of the offending text in the pattern, in units
  std::u16string text;       // the offending text as typed ("\q", "{3,2}", "(?x")
};

// The error as the find dialog shows it (UTF-8, in the interface language):
// where in the pattern, and what is wrong there.
std::string RegexErrorText(const RegexError& error);

// Whether \w matches u, and so which units \b sees as word units: ASCII
// letters and digits, "_", and from U+0080 on every letter, combining mark
// and decimal digit (Unicode general categories L, M and Nd). Surrogates are
// not word units: the engine works on UTF-16 units.
bool RegexWordUnit(char16_t u);

struct RegexClass;

class RegexProgram {
 public:
  RegexProgram();
  ~RegexProgram();
  RegexProgram(RegexProgram&&) noexcept;
  RegexProgram& operator=(RegexProgram&&) noexcept;

  bool compiled() const { return compiled_; }
  const std::u16string& source() const { return source_; }
  // Why the last compile failed; kind None after a successful one.
  const RegexError& error() const { return error_; }

  // Captures of the last successful search: 0 is the whole match, 1..9 the
  // tagged expressions. Positions are in the searched text, kRegexNoPos when
  // the capture was not set. The texts are copies, valid after the searched
  // text has changed.
  std::size_t captureStart(int i) const { return capStart_[i]; }
  std::size_t captureEnd(int i) const { return capEnd_[i]; }
  bool captureSet(int i) const { return capStart_[i] != kRegexNoPos && capEnd_[i] != kRegexNoPos; }
  const std::u16string& captureText(int i) const { return capText_[i]; }
  const std::u16string& matchText() const { return capText_[0]; }

  // Forgets the captures of the last search.
  void ClearCaptures();

  // The capacity of the step budget of a search (or a search operation, see
  // RegexBudget); 0 (the default) is kRegexStepCapacity.
  void setStepBudget(std::uint64_t steps) { stepBudget_ = steps; }

  // Search hints, exposed for tests.
  std::optional<char16_t> firstUnit() const { return firstUnit_; }
  bool anchored() const { return anchored_; }
  const std::u16string& requiredText() const { return required_; }
  // Whether a match can contain a CR or LF unit (a literal line break, "\n",
  // a class that holds one). When it cannot, every match lies inside one line
  // of a text joined with CR LF, so a search may go line by line.
  bool matchesLineBreak() const { return matchesLineBreak_; }

 private:
  friend bool RegexCompile(RegexProgram&, std::u16string_view, bool);
  friend struct RegexMatcher;
  friend struct RegexEngine;
  friend struct RegexBudget;

  std::u16string source_;
  RegexError error_;
  int loops_ = 0;               // LOOP nodes, one iteration counter each
  bool lineEndDollar_ = false;  // compiled with the trailing "$" rule of RegexFind
  bool compiled_ = false;
  std::vector<char16_t> code_;
  std::vector<RegexClass> classes_;
  std::optional<char16_t> firstUnit_;
  char16_t firstFold_[4] = {};  // the units equal to the first unit ignoring case
  int firstFoldCount_ = 0;      // 0 when there are more than four
  bool anchored_ = false;
  std::u16string required_;
  bool matchesLineBreak_ = false;
  // Units that can begin a match, as computed from the program; unusable when
  // the pattern can match the empty string.
  struct StartSet {
    bool usable = false;
    std::uint64_t bits[4] = {};      // units below 256
    std::uint64_t foldBits[4] = {};  // units below 256, ignoring case
    bool wide = false;               // some unit from 256 up may begin a match
    bool wideFold = false;           // the same, ignoring case
  } start_;
  std::uint64_t stepBudget_ = 0;

  std::size_t capStart_[kRegexCaptures];
  std::size_t capEnd_[kRegexCaptures];
  std::u16string capText_[kRegexCaptures];
  bool endedBeforeBreak_ = false;  // the last match ended at a trailing "$" before CR LF
};

// The step budget: the steps a budget holds when full, and the steps it
// regains for each unit of text the search moves past (a start position that
// failed, a unit of a match). A full budget is under a second of the worst
// backtracking; the refill is well above what an ordinary search spends per
// unit (over 200 M units of prose and C: a literal 0.1, "^.*$" 1.1, "\w+"
// 1.2, "." 2.9), so such searches never run dry however long the text, while
// a pattern that spends more per unit than it regains stops after a bounded
// amount of work (bench/RegexBench.cpp).
inline constexpr std::uint64_t kRegexStepCapacity = 128'000'000;
inline constexpr std::uint64_t kRegexStepsPerUnit = 32;

// The step budget of one search operation: all matches of a find-all, a
// Replace All, a Mark All, the function list, one file of find in files.
// Every RegexFind given the budget draws from it, so an operation of many
// matches cannot multiply the work of one search; when it is spent, the
// search ends with TooComplex (string 21980). It works like a bucket: it
// starts full, every step of the matcher takes one out, and every unit of
// text the search moves past puts kRegexStepsPerUnit back, never beyond the
// capacity. So no start position can take more than the capacity, and the
// work of a whole operation is bounded by the capacity plus the refill of
// the text it passes, whatever the size of the file.
struct RegexBudget {
  // The program's capacity (setStepBudget), else kRegexStepCapacity.
  explicit RegexBudget(const RegexProgram& program);
  std::uint64_t capacity;
  std::uint64_t remaining;  // steps that may be taken now
  std::uint64_t spent = 0;  // steps taken so far
  // Asked every kRegexPollAttempts start positions of a search (a long line
  // can hold millions); false ends the search with RegexStatus::Stopped.
  std::function<bool()> keepGoing;
  std::uint32_t attempts = 0;
};
inline constexpr std::uint32_t kRegexPollAttempts = 4096;

// Compiles `pattern`; on failure the program is left not compiled and
// error() says why. With lineEndDollar, an unescaped "$" that ends the
// pattern also matches before a CR LF (the rule RegexFind applies).
bool RegexCompile(RegexProgram& program, std::u16string_view pattern, bool lineEndDollar = false);

// The leftmost match starting at or after `from` in `text`. The units before
// `from` are context for "^"; nothing outside `text` is read, and U+0000 is an
// ordinary unit. With textStartIsLineStart, position 0 of `text` is a line start.
RegexResult RegexSearch(RegexProgram& program, std::u16string_view text, std::size_t from, bool matchCase,
                        bool textStartIsLineStart);

// The editor's search: compiles `pattern` when it differs from the cached one,
// lets a trailing "$" match before line breaks, and skips empty matches unless
// the pattern begins with "^" or the match is such a line end. Without an
// operation budget the search gets one of its own.
RegexResult RegexFind(RegexProgram& program, std::u16string_view text, std::size_t from,
                      std::u16string_view pattern, bool matchCase, bool textStartIsLineStart,
                      RegexBudget* budget = nullptr);

// The last match that RegexFind would report in text[from, text.size()) and
// that ends at or before `limit` (the text end when kRegexNoPos); its captures
// are those of that match. The units from `limit` on stay context, so "$" and
// a match that would run past `limit` see the real text. An empty match at
// `limit` itself is no result. Used for backward search; the operation budget
// is shared as in RegexFind.
RegexResult RegexFindLast(RegexProgram& program, std::u16string_view text, std::size_t from,
                          std::u16string_view pattern, bool matchCase, bool textStartIsLineStart,
                          RegexBudget* budget = nullptr, std::size_t limit = kRegexNoPos);

// The replacement for the last match: "&" and "\0" the whole match, "\1".."\9"
// the captures, "\t" TAB, "\n" CR LF, "\\" and "\&" the unit itself. None
// without a compiled program.
std::optional<std::u16string> RegexExpand(const RegexProgram& program, std::u16string_view templ);

// A replacement template after its pre-pass ("\t", "\n"), for expanding the
// matches of a whole Replace All without preparing it each time.
struct RegexTemplate {
  std::u16string units;
};
RegexTemplate PrepareRegexTemplate(std::u16string_view templ);
// Appends the replacement for the last match to out; false (nothing
// appended) without a compiled program.
bool RegexExpandAppend(const RegexProgram& program, const RegexTemplate& templ, std::u16string& out);

}  // namespace kastrell
