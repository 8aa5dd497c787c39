/*
 * Builds and parses the parameter strings of recorded searches: option digits first, then lengths
 * as eight hex digits, then the raw texts back to back. The writers append through AppendOptions
 * and AppendHex8. The readers consume the same fields in the same order from a string_view that
 * each helper shortens, so a writer and its parser must keep one field order. A parser rejects a
 * record when a digit is out of range, a length is not hex, or the lengths do not account for
 * exactly the units that remain.
 */
#include "search/SearchRecording.h"

#include <cstdint>

namespace kastrell {

namespace {

char16_t Digit(bool on) { return on ? u'1' : u'0'; }

void AppendHex8(std::u16string& out, std::size_t n) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  // Only the low 32 bits are written, most significant nibble first, in lower case; for example
  // 300 becomes "0000012c".
  for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(n >> shift) & 0xF];
}

void AppendOptions(std::u16string& out, const SearchSettings& s, SearchDirection direction) {
  out += Digit(s.matchCase);
  out += Digit(s.WholeWord());
  out += Digit(s.regex);
  out += Digit(direction == SearchDirection::Down);
  out += Digit(s.wrap);
}

// Reads a digit from '0' to '0' + max.
bool ReadDigit(std::u16string_view& in, int max, int& value) {
  // For example, with max 1 only '0' and '1' pass, and with max 2 '0' to '2' pass; the digit is
  // consumed only on success.
  if (in.empty() || in[0] < u'0' || in[0] > u'0' + max) return false;
  value = in[0] - u'0';
  in.remove_prefix(1);
  return true;
}

bool ReadHex8(std::u16string_view& in, std::size_t& value) {
  if (in.size() < 8) return false;
  value = 0;
  for (int i = 0; i < 8; ++i) {
    char16_t c = in[std::size_t(i)];
    // Upper-case hex digits are accepted too, although the writers only emit lower case.
    int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                              : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (d < 0) return false;
    value = value * 16 + std::size_t(d);
  }
  in.remove_prefix(8);
  return true;
}

bool ReadOptions(std::u16string_view& in, SearchRecord& r) {
  int matchCase, wholeWord, regex, down, wrap;
  if (!ReadDigit(in, 1, matchCase) || !ReadDigit(in, 1, wholeWord) || !ReadDigit(in, 1, regex) ||
      !ReadDigit(in, 1, down) || !ReadDigit(in, 1, wrap)) {
    return false;
  }
  r.settings.matchCase = matchCase != 0;
  // Turning regex off first matters: SetWholeWord is ignored while regex is on. The later
  // SetRegex(true) then saves the whole-word value as the one to restore and clears it.
  r.settings.SetRegex(false);
  r.settings.SetWholeWord(wholeWord != 0);
  r.settings.SetRegex(regex != 0);
  r.settings.wrap = wrap != 0;
  r.direction = down ? SearchDirection::Down : SearchDirection::Up;
  return true;
}

}  // namespace

std::u16string FindRecordParameter(const SearchSettings& settings, SearchDirection direction) {
  std::u16string out;
  AppendOptions(out, settings, direction);
  AppendHex8(out, settings.findText.size());
  out += settings.findText;
  return out;
}

std::u16string ReplaceAllRecordParameter(const SearchSettings& settings, SearchDirection direction,
                                         ReplaceScope scope) {
  std::u16string out;
  AppendOptions(out, settings, direction);
  // The scope is one digit, '0' plus its enum value, which the parser reads back with a maximum of
  // 2.
  out += char16_t(u'0' + static_cast<int>(scope));
  AppendHex8(out, settings.findText.size());
  AppendHex8(out, settings.replaceText.size());
  out += settings.findText;
  out += settings.replaceText;
  return out;
}

std::optional<SearchRecord> ParseFindRecord(std::u16string_view in) {
  SearchRecord r;
  std::size_t length = 0;
  // The length must equal what remains exactly, so a missing or extra unit rejects the record.
  if (!ReadOptions(in, r) || !ReadHex8(in, length) || length != in.size()) return std::nullopt;
  r.settings.findText.assign(in);
  return r;
}

std::optional<SearchRecord> ParseReplaceAllRecord(std::u16string_view in) {
  SearchRecord r;
  int scope = 0;
  std::size_t findLength = 0, replaceLength = 0;
  // findLength is checked against the remaining size before the subtraction, so the unsigned
  // difference cannot wrap.
  if (!ReadOptions(in, r) || !ReadDigit(in, 2, scope) || !ReadHex8(in, findLength) || !ReadHex8(in, replaceLength) ||
      findLength > in.size() || replaceLength != in.size() - findLength) {
    return std::nullopt;
  }
  r.scope = static_cast<ReplaceScope>(scope);
  r.settings.findText.assign(in.substr(0, findLength));
  r.settings.replaceText.assign(in.substr(findLength));
  return r;
}

namespace {

// The largest length that eight hex digits can hold.
constexpr std::size_t kMaxRecordedLength = 0xFFFFFFFFu;

bool ReadText(std::u16string_view& in, std::size_t length, std::u16string& out) {
  if (length > in.size()) return false;
  out.assign(in.substr(0, length));
  in.remove_prefix(length);
  return true;
}

}  // namespace

std::optional<std::u16string> FindInFilesRecordParameter(const FindInFilesSettings& s) {
  for (const std::u16string* t : {&s.text, &s.fileTypes, &s.folder, &s.exclude})
    if (t->size() > kMaxRecordedLength) return std::nullopt;
  std::u16string out;
  // The six flags come first and the range digit after them, in the order the parser assigns d[0]
  // to d[6].
  for (bool on : {s.matchCase, s.wholeWord, s.regex, s.duplicates, s.saveOpenFiles, s.subfolders}) out += Digit(on);
  out += char16_t(u'0' + static_cast<int>(s.range));
  AppendHex8(out, s.text.size());
  AppendHex8(out, s.fileTypes.size());
  AppendHex8(out, s.folder.size());
  out += s.text;
  out += s.fileTypes;
  out += s.folder;
  AppendHex8(out, s.exclude.size());
  out += s.exclude;
  return out;
}

std::optional<FindInFilesSettings> ParseFindInFilesRecord(std::u16string_view in) {
  FindInFilesSettings s;
  int d[7];
  for (int i = 0; i < 7; ++i)
    if (!ReadDigit(in, i == 6 ? 4 : 1, d[i])) return std::nullopt;
  std::size_t textLength = 0, typesLength = 0, folderLength = 0, excludeLength = 0;
  // The three texts are read in turn; the exclude length must then match the remaining text
  // exactly.
  if (!ReadHex8(in, textLength) || !ReadHex8(in, typesLength) || !ReadHex8(in, folderLength) ||
      !ReadText(in, textLength, s.text) || !ReadText(in, typesLength, s.fileTypes) ||
      !ReadText(in, folderLength, s.folder) || !ReadHex8(in, excludeLength) || excludeLength != in.size()) {
    return std::nullopt;
  }
  s.exclude.assign(in);
  s.matchCase = d[0] != 0;
  s.wholeWord = d[1] != 0;
  s.regex = d[2] != 0;
  s.duplicates = d[3] != 0;
  s.saveOpenFiles = d[4] != 0;
  s.subfolders = d[5] != 0;
  s.range = static_cast<FindInFilesRange>(d[6]);
  return s;
}

}  // namespace kastrell
