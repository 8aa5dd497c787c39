// The walk over the text of one check: cuts the words, asks the session about
// each and stops at every word it does not accept. It does not know threads
// nor views: a SpellHost answers it (the dialog through SpellWorker, or the
// command line, which never stops).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spell/ReplaceAllMap.h"

namespace kastrell {

class SpellSession;

// A word not accepted, as the dialog shows it.
struct SpellStop {
  std::u16string word;
  std::int64_t offset = 0;  // in the document, line breaks counting two
  std::int64_t index = 0;   // in the checked text
  std::vector<std::u16string> suggestions;
};

struct SpellAnswer {
  enum class Kind { Ignore, Replace, ReplaceAll, Cancel };
  Kind kind = Kind::Ignore;
  std::u16string replacement;
};

class SpellHost {
 public:
  virtual ~SpellHost() = default;
  virtual void Progress(int percent) = 0;
  // Selects or replaces the word at a document offset; false when the
  // document no longer holds the word there.
  virtual bool Select(std::int64_t offset, std::u16string_view word) = 0;
  virtual bool Replace(std::int64_t offset, std::u16string_view word, std::u16string_view replacement) = 0;
  // The word is selected; waits for the user's answer.
  virtual SpellAnswer Ask(const SpellStop& stop) = 0;
  virtual bool Cancelled() = 0;
  // Whether a stop needs its suggestions (the dialog shows them; a report
  // does not, and they cost far more than the check).
  virtual bool WantsSuggestions() const { return true; }
};

struct SpellOutcome {
  enum class End { Done, Cancelled, TextChanged };
  End end = End::Done;
  int checked = 0;
  int replaced = 0;
};

// The longest piece of a word checked at once, in units.
inline constexpr std::size_t kMaxSpellWord = 63;

// Checks text, whose first unit is at document offset `base`. The text uses
// CR LF line breaks, as the document offsets count them.
SpellOutcome RunSpellCheck(SpellSession& session, std::u16string_view text, std::int64_t base, SpellHost& host);

}  // namespace kastrell
