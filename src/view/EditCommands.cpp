/*
 * Text helpers behind editing commands: word bounds by blanks and delimiter units, blank runs that
 * mix tabs and spaces, case changes that keep the unit count, line joining and surrogate-aware
 * stepping. The same code reads an inserted file into CR LF text and builds the character-code
 * message. The insert mode flag and the dialogs pointer are process-wide globals that the program
 * sets. Case changes decode surrogate pairs into code points and encode the result again, so a
 * pair stays a pair.
 */
#include "view/EditCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/CharCase.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/CharTables.h"
#include "text/Encoding.h"
#include "text/FileErrors.h"
#include "text/FileLoader.h"

namespace kastrell {

namespace {

// Null until SetAppEditDialogs is called.
EditDialogs* g_dialogs = nullptr;
// Typing inserts until SetInsertMode turns it off.
bool g_insertMode = true;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// U+1F600 becomes D83D DE00: 0xF600 after the subtraction, 0x3D above its low ten bits and 0x200
// within them.
void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(char16_t(c));
  } else {
    c -= 0x10000;
    out.push_back(char16_t(0xD800 + (c >> 10)));
    out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
  }
}

// One character of text at i (a pair as one) and its unit count.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& units) {
  // A lone half of a pair is returned as itself with one unit.
  const char16_t u = text[i];
  if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
    units = 2;
    return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
  }
  units = 1;
  return u;
}

// Units below U+0100 through the ANSI tables, the rest through the system.
char32_t UpperOf(char32_t c) { return c < 0x10000 ? UpperUnit(char16_t(c)) : PlatformCodePointUpper(c); }
char32_t LowerOf(char32_t c) { return c < 0x10000 ? LowerUnit(char16_t(c)) : PlatformCodePointLower(c); }

}  // namespace

EditDialogs* AppEditDialogs() { return g_dialogs; }
void SetAppEditDialogs(EditDialogs* dialogs) { g_dialogs = dialogs; }
bool InsertMode() { return g_insertMode; }
void SetInsertMode(bool on) { g_insertMode = on; }

// ---------------------------------------------------------------- words

bool IsBlankUnit(char16_t u) { return u == u' ' || u == u'\t'; }

bool IsDelimiterUnit(char16_t u, std::u16string_view delimiters) {
  // CR and LF always delimit; any other unit only when it is below U+0100 and listed, so a listed
  // unit above U+00FF has no effect.
  if (u == u'\r' || u == u'\n') return true;
  return u < 0x100 && delimiters.find(u) != std::u16string_view::npos;
}

bool IsWordUnit(char16_t u, std::u16string_view delimiters) {
  return !IsBlankUnit(u) && !IsDelimiterUnit(u, delimiters);
}

// A unit outside the line gives an empty range clamped to 0..n, a delimiter is a word by itself, a
// blank takes the run of blanks around it, and any other unit spreads over neighbouring word
// units. In "ab  cd", unit 2 gives [2,4) and unit 4 gives [4,6).
UnitRange WordBounds(std::u16string_view line, std::int32_t unit, std::u16string_view delimiters) {
  const std::int32_t n = std::int32_t(line.size());
  if (unit < 0 || unit >= n) return UnitRange{std::max(0, std::min(unit, n)), std::max(0, std::min(unit, n))};
  const char16_t u = line[std::size_t(unit)];
  if (IsDelimiterUnit(u, delimiters)) return UnitRange{unit, unit + 1};
  std::int32_t start = unit, end = unit;
  if (IsBlankUnit(u)) {
    while (start > 0 && IsBlankUnit(line[std::size_t(start - 1)])) --start;
    while (end < n && IsBlankUnit(line[std::size_t(end)])) ++end;
    return UnitRange{start, end};
  }
  while (start > 0 && IsWordUnit(line[std::size_t(start - 1)], delimiters)) --start;
  while (end < n && IsWordUnit(line[std::size_t(end)], delimiters)) ++end;
  return UnitRange{start, end};
}

// ---------------------------------------------------------------- blanks

std::u16string MakeBlanks(std::int32_t columns, std::int64_t x, const BlankRules& r) {
  std::u16string out;
  if (columns <= 0) return out;
  // Spaces only, when the rules ask for them or there is no tab width.
  if (r.useSpaces || r.tabWidth <= 0) return std::u16string(std::size_t(columns), u' ');
  const std::int32_t space = std::max(r.spaceWidth, 1);
  const std::int32_t tabSize = std::max(r.tabSize, 1);
  // toStop is the columns from x to the next stop; fewer columns than that stay spaces. Otherwise
  // one tab reaches the stop, each further tab size gets a tab and the remainder are spaces. With
  // 8-pixel spaces and tab size 4 (32 pixels), x=16 and 11 columns: toStop=2, rest=9, giving 3
  // tabs and 1 space.
  const std::int64_t toStop = (r.tabWidth - (x % r.tabWidth + r.tabWidth) % r.tabWidth) / space;
  if (columns < toStop) return std::u16string(std::size_t(columns), u' ');
  const std::int64_t rest = columns - toStop;
  out.assign(std::size_t(1 + rest / tabSize), u'\t');
  out.append(std::size_t(rest % tabSize), u' ');
  return out;
}

// ---------------------------------------------------------------- case

std::u16string ChangeCase(std::u16string_view text, CaseChange change) {
  std::u16string out;
  out.reserve(text.size());
  // Each step takes a whole pair or a single unit, so a pair's halves are never mapped separately.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 1;
    const char32_t c = CodePointAt(text, i, units);
    char32_t m = c;
    switch (change) {
      case CaseChange::Upper: m = UpperOf(c); break;
      case CaseChange::Lower: m = LowerOf(c); break;
      // Invert lowers a character whose lower form differs from it and uppers any other.
      case CaseChange::Invert: {
        const char32_t lower = LowerOf(c);
        m = lower != c ? lower : UpperOf(c);
        break;
      }
    }
    // A mapping that would change the unit count keeps the character.
    if ((m < 0x10000) != (c < 0x10000) || (m >= 0xD800 && m <= 0xDFFF)) m = c;
    AppendCodePoint(out, m);
    i += units;
  }
  return out;
}

// The first character after a blank or delimiter is upper-cased and the rest of each word lowered;
// an apostrophe is copied without starting or ending a word.
std::u16string Capitalize(std::u16string_view text, std::u16string_view delimiters) {
  std::u16string out;
  out.reserve(text.size());
  bool wordStart = true;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 1;
    const char32_t c = CodePointAt(text, i, units);
    const char16_t u = text[i];
    if (u == u'\'') {
      out.push_back(u);  // "don't" stays one word
    } else if (units == 1 && (IsBlankUnit(u) || IsDelimiterUnit(u, delimiters))) {
      out.push_back(u);
      wordStart = true;
    } else {
      char32_t m = wordStart ? UpperOf(c) : LowerOf(c);
      if ((m < 0x10000) != (c < 0x10000) || (m >= 0xD800 && m <= 0xDFFF)) m = c;
      AppendCodePoint(out, m);
      wordStart = false;
    }
    i += units;
  }
  return out;
}

// ---------------------------------------------------------------- lines

std::u16string JoinLineTexts(const std::vector<std::u16string_view>& lines) {
  // Non-empty lines are joined with one space unless the text so far ends in a blank. An empty
  // line ends the current joined line with CR LF, and a run of empty lines gives one break:
  // {"a","b","","c"} gives "a b\r\nc".
  std::u16string out;
  std::size_t lineStart = 0;  // where the joined line being built starts in out
  for (std::u16string_view l : lines) {
    if (l.empty()) {
      if (out.size() > lineStart) {
        out += u"\r\n";
        lineStart = out.size();
      }
      continue;
    }
    if (out.size() > lineStart && !IsBlankUnit(out.back())) out.push_back(u' ');
    out.append(l);
  }
  // An empty line at the end leaves no empty joined line behind.
  if (out.size() >= 2 && lineStart == out.size() && out.ends_with(u"\r\n")) out.resize(out.size() - 2);
  return out;
}

// The units of the character starting at i: 2 for a full pair, 1 otherwise, 0 outside the text.
std::int32_t UnitsAt(std::u16string_view text, std::int32_t i) {
  if (i < 0 || i >= std::int32_t(text.size())) return 0;
  return IsHigh(text[std::size_t(i)]) && i + 1 < std::int32_t(text.size()) && IsLow(text[std::size_t(i + 1)]) ? 2 : 1;
}

// The units of the character ending just before i, for stepping left: 0 at the start or past the
// end.
std::int32_t UnitsBefore(std::u16string_view text, std::int32_t i) {
  if (i <= 0 || i > std::int32_t(text.size())) return 0;
  return i >= 2 && IsLow(text[std::size_t(i - 1)]) && IsHigh(text[std::size_t(i - 2)]) ? 2 : 1;
}

// ---------------------------------------------------------------- inserted files

std::u16string DecodeInsertedBytes(const char* bytes, std::size_t size) {
  std::u16string text;
  // A UTF-16 LE byte order mark makes the rest decode as little-endian unit pairs; an odd last
  // byte is dropped.
  if (size >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
    text.resize((size - 2) / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = char16_t(std::uint8_t(bytes[2 + 2 * i]) | (std::uint8_t(bytes[3 + 2 * i]) << 8));
  } else if (DetectUtf8(bytes, size).isUtf8) {
    text = Utf8ToUtf16(std::string_view(bytes, size));
  } else {
    CodePages& pages = *CurrentPlatform().codePages;
    const int acp = pages.AnsiCodePage();
    ConvertResult need = pages.ToUtf16(acp, bytes, size, DecodeMode::Lenient, nullptr, 0);
    text.resize(need.length);
    ConvertResult got = pages.ToUtf16(acp, bytes, size, DecodeMode::Lenient, text.data(), text.size());
    text.resize(got.ok ? got.length : 0);
  }
  // A leading U+FEFF left by the decoding is removed.
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  // Line breaks as a load repairs them: every lone CR or LF (and CR CR LF)
  // becomes CR LF, so that no break ends up inside a line.
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      else if (i + 2 < text.size() && text[i + 1] == u'\r' && text[i + 2] == u'\n') i += 2;
      out += u"\r\n";
    } else if (u == u'\n') {
      out += u"\r\n";
    } else {
      // NUL units become spaces.
      out.push_back(u == 0 ? u' ' : u);
    }
  }
  return out;
}

// Every failure is reported to the user and yields nullopt; a path that is not a regular file is
// refused before opening.
std::optional<std::u16string> ReadInsertedFile(const std::string& path, std::size_t maxBytes) {
  FileSystem& fs = *CurrentPlatform().files;
  Interaction& ui = UserInteraction();  // the Insert File command's user
  FileInfo info;
  if (FileError e = fs.Stat(path, info)) {
    ReportFileError(ui, path, e);
    return std::nullopt;
  }
  if (info.kind != FileKind::Regular) {
    // Reading a FIFO or a device would block or never end.
    ReportFileError(ui, path, FileError{EINVAL, std::string(LoadString(ids::kNotRegularFile))});
    return std::nullopt;
  }
  std::unique_ptr<File> file;
  if (FileError e = fs.OpenRead(path, file)) {
    ReportFileError(ui, path, e);
    return std::nullopt;
  }
  char* bytes = nullptr;
  std::size_t size = 0;
  // At most maxBytes are read, and the stat size, capped to that, is passed along.
  if (!ReadWholeStream(ui, *file, std::size_t(std::min<std::uint64_t>(info.size, maxBytes)), path, bytes, size,
                       maxBytes))
    return std::nullopt;
  file->Close();
  // The buffer from ReadWholeStream is released with std::free once the decoded copy is made.
  std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
  return DecodeInsertedBytes(bytes, size);
}

// ---------------------------------------------------------------- character code

std::string CharacterCodeText(char32_t codePoint, std::int32_t encoding) {
  CodePages& pages = *CurrentPlatform().codePages;
  const int acp = pages.AnsiCodePage();
  // ANSI and both UTF-16 encodings use the ANSI code page here; any other encoding is used as it
  // is.
  int cp = encoding == kEncodingAnsi ? acp : encoding;
  if (cp == kEncodingUtf16Le || cp == kEncodingUtf16Be) cp = acp;
  std::u16string unit;
  AppendCodePoint(unit, codePoint);
  char bytes[16] = {};
  ConvertResult r = pages.FromUtf16(cp, unit.data(), unit.size(), bytes, sizeof bytes);
  std::string hexBytes;
  // At most four converted bytes are shown, and none when the conversion fails.
  const std::size_t shown = r.ok ? std::min<std::size_t>(r.length, 4) : 0;
  for (std::size_t i = 0; i < shown; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", unsigned(std::uint8_t(bytes[i])));
    hexBytes += b;
  }
  char code[16];
  // The code point prints in hex with at least two digits, e.g. 0x263A as 263A.
  std::snprintf(code, sizeof code, "%02X", unsigned(codePoint));
  std::string text(LoadString(ids::kCharacterCodeMessage));
  // The first "%02X" in the message takes the code point before FormatString fills in the encoding
  // name and the bytes.
  const std::size_t at = text.find("%02X");
  if (at != std::string::npos) text.replace(at, 4, code);
  // The encoding shows as ANSI when it resolved to the ANSI code page.
  return FormatString(text, {EncodingName(cp == acp ? kEncodingAnsi : cp, acp), hexBytes});
}

}  // namespace kastrell
