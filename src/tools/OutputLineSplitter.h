// Cuts a tool's output bytes into lines as they arrive, in blocks of any
// size: CR LF, CR CR LF, LF, a lone CR and NUL each end one line; a line
// longer than kMaxOutputLineBytes is cut on a character boundary and goes on
// as the next line; each line is decoded from UTF-8 (bad bytes U+FFFD).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

inline constexpr std::size_t kMaxOutputLineBytes = 5000;

class OutputLineSplitter {
 public:
  // Appends the lines the bytes complete to `lines`.
  void Feed(std::string_view bytes, std::vector<std::u16string>& lines);
  // The end of the output: the unfinished line, or one empty line when the
  // output ended with a line break.
  void Finish(std::vector<std::u16string>& lines);

 private:
  void Emit(std::vector<std::u16string>& lines);

  std::string line_;
  int crs_ = 0;              // CRs just seen (each ended a line; the second may pair with an LF)
  bool anyBytes_ = false;
  bool endedWithBreak_ = false;
};

// The timing line: 20110 below a minute, else 20109, then " - " and the
// reason when one is given.
std::u16string TimingLine(long long elapsedMs, std::u16string_view reason);

}  // namespace kastrell
