#include "app/IniDecoder.h"

#include <algorithm>
#include <cstring>

#include "platform/AnsiText.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr std::size_t npos = std::u16string_view::npos;

// An 8-bit line longer than this cannot decode to kMaxLineUnits units or
// fewer (UTF-8 spends at most 3 bytes on a unit), so it is skipped unread.
constexpr std::size_t kMaxLineBytes = 3 * kMaxLineUnits;

// What stands for a line that could not be decoded or was too long: a NUL,
// which no readable line holds, after a '[' when the line was a header, so
// that the lines of its section go with it.
constexpr std::u16string_view kLostLine(u"\0", 1);
constexpr std::u16string_view kLostHeader(u"[\0", 2);

bool IsBreakByte(char c) { return c == '\n' || c == '\r'; }

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Whether every unit of s can stand in a settings line (CR too when allowCr:
// inside a line of a UTF-16 file it ends the value, as it always has).
bool OnlyStorableUnits(std::u16string_view s, bool allowCr, bool replacementIsDamage) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < 0x20) {
      if (c == u'\t' || (allowCr && c == kCr)) continue;
      return false;
    }
    if (c < 0xD800) continue;
    if (IsSurrogate(c)) {
      if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
        ++i;
        continue;
      }
      return false;
    }
    if (c == 0xFFFE || c == 0xFFFF || (c == 0xFFFD && replacementIsDamage)) return false;
  }
  return true;
}

// Where the first unit other than a blank or tab is, or npos.
std::size_t FirstNonBlank(std::u16string_view line) { return line.find_first_not_of(u" \t"); }

// A line (without its line feed and final CR) as the store can read it: blank,
// a comment, a header or an entry.
bool ReadableForm(std::u16string_view line) {
  const std::size_t first = FirstNonBlank(line);
  if (first == npos) return true;
  const char16_t c = line[first];
  if (c == u';' || c == u'#') return true;
  if (c == u'[') return first == 0 && line.find(u']') != npos;
  return line.find(u'=') != npos;
}

// Bare CR and bare LF become CR LF.
std::u16string WithCrLf(std::u16string_view in) {
  std::u16string out;
  out.reserve(in.size() + in.size() / 16 + 1);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    if (c == kCr) {
      out += u"\r\n";
      if (i + 1 < in.size() && in[i + 1] == kLf) ++i;
    } else if (c == kLf) {
      out += u"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Appends the strict decoding of UTF-8 bytes to out; false (out unchanged)
// when they are not well-formed.
bool AppendUtf8Strictly(std::string_view bytes, std::u16string& out) {
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  std::size_t written = 0;
  if (!Utf8ToUtf16(bytes.data(), bytes.size(), out.data() + at, true, written)) {
    out.resize(at);
    return false;
  }
  out.resize(at + written);
  return true;
}

}  // namespace

bool StorableIniText(std::u16string_view s) { return OnlyStorableUnits(s, false, false); }

void IniDecoder::Take(const char* data, std::size_t size) {
  if (!decided_) {
    const std::size_t n = std::min(size, std::size_t(4) - start_.size());
    start_.append(data, n);
    data += n;
    size -= n;
    if (start_.size() < 4) return;
    Decide();
  }
  if (form_ == IniForm::Utf16Le || form_ == IniForm::Utf16Be) {
    TakeUtf16(data, size);
  } else {
    TakeBytes(data, size);
  }
}

void IniDecoder::Decide() {
  decided_ = true;
  const std::string_view s = start_;
  std::size_t mark = 0;
  if (ansiOnly_) {
    form_ = IniForm::Ansi;
  } else if (s.starts_with("\xFF\xFE")) {
    form_ = IniForm::Utf16Le;
    mark = 2;
  } else if (s.starts_with("\xFE\xFF")) {
    form_ = IniForm::Utf16Be;
    mark = 2;
  } else if (s.starts_with("\xEF\xBB\xBF")) {
    form_ = IniForm::Utf8;
    marked8_ = true;
    mark = 3;
  } else if (s.empty() || (s.size() >= 2 && s[0] > 0 && s[1] == 0 && (s.size() < 4 || (s[2] > 0 && s[3] == 0)))) {
    // The store's own text without the mark (or an empty file).
    form_ = IniForm::Utf16Le;
  } else {
    form_ = IniForm::Utf8;  // until a line shows it is not
  }
  if (mark == 2) {
    units_.assign(1, kByteOrderMark);
    lineStart_ = 1;
  }
  std::string rest(s.substr(mark));
  start_.clear();
  Take(rest.data(), rest.size());
}

void IniDecoder::TakeUtf16(const char* data, std::size_t size) {
  const bool le = form_ == IniForm::Utf16Le;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  std::size_t i = 0;
  unsigned char pair[2];
  while (i < size) {
    if (skipping_ && !oddByte_) {
      // A line feed unit: 0A 00 (LE) or 00 0A (BE) at an even distance from i.
      const void* lf = std::memchr(p + i, '\n', size - i);
      for (;;) {
        if (!lf) {
          if ((size - i) % 2) {
            oddByte_ = true;
            odd_ = char(p[size - 1]);
          }
          return;
        }
        const std::size_t at = std::size_t(static_cast<const unsigned char*>(lf) - p);
        const std::size_t unit = at - (at - i) % 2;  // the unit the byte belongs to
        if (unit + 1 < size && p[unit + (le ? 0 : 1)] == '\n' && p[unit + (le ? 1 : 0)] == 0) {
          i = unit;
          break;
        }
        lf = at + 1 < size ? std::memchr(p + at + 1, '\n', size - at - 1) : nullptr;
      }
      skipping_ = false;  // the line feed itself is taken below
    }
    if (oddByte_) {
      pair[0] = static_cast<unsigned char>(odd_);
      pair[1] = p[i++];
      oddByte_ = false;
    } else if (i + 1 < size) {
      pair[0] = p[i];
      pair[1] = p[i + 1];
      i += 2;
    } else {
      oddByte_ = true;
      odd_ = char(p[i]);
      return;
    }
    const char16_t u = le ? char16_t(pair[0] | pair[1] << 8) : char16_t(pair[1] | pair[0] << 8);
    if (u == 0) continue;
    if (skipping_) {
      if (u == kLf) {
        skipping_ = false;
        units_ += u;
        lineStart_ = units_.size();
      }
      continue;
    }
    units_ += u;
    if (u == kLf) {
      lineStart_ = units_.size();
    } else if (units_.size() - lineStart_ > kMaxLineUnits + 1) {  // + 1: the CR before the line feed
      const bool header = units_[lineStart_] == u'[';
      units_.resize(lineStart_);
      units_ += header ? kLostHeader : kLostLine;
      skipping_ = longLines_ = true;
    }
  }
}

void IniDecoder::TakeBytes(const char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    if (skipping_) {
      const void* lf = std::memchr(data + i, '\n', size - i);
      const void* cr = std::memchr(data + i, '\r', size - i);
      if (!lf && !cr) return;
      const char* end = !lf ? static_cast<const char*>(cr)
                        : !cr ? static_cast<const char*>(lf)
                              : std::min(static_cast<const char*>(lf), static_cast<const char*>(cr));
      i = std::size_t(end - data);
      skipping_ = false;  // the break itself is taken below
    }
    const std::size_t room = kMaxLineBytes + 1 - (bytes_.size() - lineStart_);
    const std::size_t n = std::min(size - i, room);
    const char* run = data + i;
    const char* brk = std::find_if(run, run + n, IsBreakByte);
    if (brk != run + n) {
      bytes_.append(run, std::size_t(brk - run) + 1);
      lineStart_ = bytes_.size();
      i += std::size_t(brk - run) + 1;
      continue;
    }
    bytes_.append(run, n);
    i += n;
    if (bytes_.size() - lineStart_ > kMaxLineBytes) {
      const bool header = bytes_[lineStart_] == '[';
      bytes_.resize(lineStart_);
      bytes_.append(header ? std::string_view("[\0", 2) : std::string_view("\0", 1));
      skipping_ = longLines_ = true;
    }
  }
}

std::u16string IniDecoder::DecodeEightBit(IniReadReport& report) {
  std::u16string text;
  if (form_ == IniForm::Utf8 && !AppendUtf8Strictly(bytes_, text)) {
    if (marked8_) {
      // The mark says UTF-8: the lines that are not stand for themselves.
      text.clear();
      std::string_view rest = bytes_;
      while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsBreakByte(rest[end])) ++end;
        const std::string_view line = rest.substr(0, end);
        if (!AppendUtf8Strictly(line, text)) text += line.starts_with('[') ? kLostHeader : kLostLine;
        if (end < rest.size()) text += char16_t(rest[end++]);
        rest.remove_prefix(end);
      }
    } else {
      form_ = IniForm::Ansi;
    }
  }
  if (form_ == IniForm::Ansi) text = AnsiToUtf16(bytes_);
  report.form = form_;
  return kByteOrderMark + WithCrLf(text);
}

std::u16string IniDecoder::Finish(IniReadReport& report) {
  if (!decided_) Decide();
  report = IniReadReport{};
  report.form = form_;
  report.longLines = report.damaged = longLines_;
  if (form_ == IniForm::Utf16Le || form_ == IniForm::Utf16Be) {
    if (oddByte_) report.damaged = true;
    return std::move(units_);
  }
  return DecodeEightBit(report);
}

std::u16string CheckIniLines(std::u16string_view text, bool replacementIsDamage, IniReadReport& report) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = !text.empty() && text[0] == kByteOrderMark ? 1 : 0;
  out.append(text.substr(0, pos));
  bool lostSection = false;  // after a header that could not be read: until the next header
  while (pos < text.size()) {
    const std::size_t lf = text.find(kLf, pos);
    const std::size_t next = lf == npos ? text.size() : lf + 1;
    std::u16string_view line = text.substr(pos, (lf == npos ? text.size() : lf) - pos);
    if (!line.empty() && line.back() == kCr) line.remove_suffix(1);
    const std::size_t first = FirstNonBlank(line);
    const bool headerLike = first != npos && line[first] == u'[';
    const bool tooLong = line.size() > kMaxLineUnits;
    const bool readable = !tooLong && OnlyStorableUnits(line, true, replacementIsDamage) && ReadableForm(line);
    if (headerLike) lostSection = !readable;
    if (readable && !lostSection) {
      out.append(text.substr(pos, next - pos));
    } else {
      report.damaged = true;
      report.longLines = report.longLines || tooLong;
    }
    pos = next;
  }
  return out;
}

IniBuffer ParseIniBytes(std::string_view bytes, IniReadReport* report) {
  IniDecoder decoder;
  decoder.Take(bytes.data(), bytes.size());
  IniReadReport r;
  std::u16string text = decoder.Finish(r);
  IniBuffer buffer(CheckIniLines(text, r.form == IniForm::Ansi, r));
  if (report) *report = r;
  return buffer;
}

}  // namespace kastrell
