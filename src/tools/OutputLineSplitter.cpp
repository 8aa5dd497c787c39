#include "tools/OutputLineSplitter.h"

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"

namespace kastrell {

void OutputLineSplitter::Emit(std::vector<std::u16string>& lines) {
  lines.push_back(Utf8ToUtf16(line_));
  line_.clear();
}

void OutputLineSplitter::Feed(std::string_view bytes, std::vector<std::u16string>& lines) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r' || c == '\0') {
      ++i;
      anyBytes_ = true;
      endedWithBreak_ = true;
      if (c == '\n') {
        // An LF after one or two CRs belongs to their break.
        if (crs_ == 0) Emit(lines);
        crs_ = 0;
        continue;
      }
      if (crs_ == 2) {
        // "CR CR" not followed by LF: the second CR ended an empty line.
        lines.emplace_back();
        crs_ = 0;
      }
      if (c == '\r') {
        if (crs_ == 0) Emit(lines);
        ++crs_;
      } else {
        crs_ = 0;
        Emit(lines);
      }
      continue;
    }
    if (crs_ == 2) lines.emplace_back();  // "CR CR" then text: an empty line between
    crs_ = 0;
    // The run of ordinary bytes up to the next break, or to the room left in
    // the line.
    std::size_t end = i;
    const std::size_t room = kMaxOutputLineBytes + 1 - line_.size();
    while (end < bytes.size() && end - i < room && bytes[end] != '\n' && bytes[end] != '\r' && bytes[end] != '\0') ++end;
    line_.append(bytes.substr(i, end - i));
    i = end;
    anyBytes_ = true;
    endedWithBreak_ = false;
    if (line_.size() > kMaxOutputLineBytes) {
      // Cut before the last character that would not fit whole.
      std::size_t cut = kMaxOutputLineBytes;
      while (cut > 0 && (static_cast<unsigned char>(line_[cut]) & 0xC0) == 0x80) --cut;
      if (cut == 0) cut = kMaxOutputLineBytes;
      std::string rest = line_.substr(cut);
      line_.resize(cut);
      Emit(lines);
      line_ = std::move(rest);
    }
  }
}

void OutputLineSplitter::Finish(std::vector<std::u16string>& lines) {
  if (crs_ == 2) lines.emplace_back();
  if (!line_.empty()) Emit(lines);
  else if (anyBytes_ && endedWithBreak_) lines.emplace_back();
  *this = OutputLineSplitter();
}

std::u16string TimingLine(long long elapsedMs, std::u16string_view reason) {
  const long long s = elapsedMs / 1000;
  std::string text = s < 60 ? FormatString(LoadString(ids::kOutputDoneSeconds), {std::to_string(s)})
                            : FormatString(LoadString(ids::kOutputDoneMinutes),
                                           {std::to_string(elapsedMs / 60000), std::to_string(s % 60)});
  std::u16string out = Utf8ToUtf16(text);
  if (!reason.empty()) {
    out += u" - ";
    out += reason;
  }
  return out;
}

}  // namespace kastrell
