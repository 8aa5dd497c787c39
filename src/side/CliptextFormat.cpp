/*
 * Reads and writes cliptext libraries. Bytes become units (UTF-16 LE after FF FE, else one unit
 * per byte), units split into lines, and the first line must be "#TITLE=" with a title. Later "#"
 * lines are directives, and the plain lines after one form an item body or the description.
 * WriteCliptext emits the same structure in the library's form with CR LF breaks, so a written
 * library parses back to the same items. The conversion functions move between units and
 * displayable text through the platform's ANSI code page. The title, body and ordering helpers
 * compare case-insensitively through PlatformCharUpper.
 */
#include "side/CliptextFormat.h"

#include <algorithm>

#include "platform/CharCase.h"
#include "platform/CodePages.h"
#include "platform/Platform.h"

namespace kastrell {
namespace {

// Longest directive name kept; DirectiveOf cuts longer names.
constexpr std::size_t kMaxDirectiveName = 9;

bool HasUtf16Mark(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
}

// The units of the file: UTF-16 LE after the mark (an odd last byte dropped),
// else one unit per byte.
std::u16string UnitsOf(std::string_view bytes, CliptextForm& form) {
  std::u16string units;
  if (HasUtf16Mark(bytes)) {
    form = CliptextForm::Utf16;
    units.reserve((bytes.size() - 2) / 2);
    // i + 1 < size drops an odd last byte: seven bytes give the mark and two units.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units.push_back(char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  } else {
    form = CliptextForm::Ansi;
    units.reserve(bytes.size());
    // The unsigned char cast maps bytes 0x80 to 0xFF to units 0x80 to 0xFF rather than
    // sign-extending them.
    for (char c : bytes) units.push_back(char16_t(static_cast<unsigned char>(c)));
  }
  return units;
}

// Splits at CR LF; a bare LF counts as CR LF, a lone CR stays in its line.
std::vector<std::u16string_view> LinesOf(std::u16string_view units) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] != u'\n') continue;
    // The i > start test keeps a CR that belongs to an earlier line from being cut, and a lone CR
    // stays: "a\rb\n" gives "a\rb".
    const std::size_t end = (i > start && units[i - 1] == u'\r') ? i - 1 : i;
    lines.push_back(units.substr(start, end - start));
    start = i + 1;
  }
  // The text after the last LF is always a line, so empty input gives one empty line and
  // lines.front() exists.
  lines.push_back(units.substr(start));
  return lines;
}

char16_t Upper(char16_t u) { return PlatformCharUpper(u); }

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Upper(s[i]) != Upper(prefix[i])) return false;
  return true;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The title of a "#TITLE=" first line, or nothing.
std::optional<std::u16string_view> HeaderTitle(std::u16string_view firstLine) {
  constexpr std::u16string_view kTitle = u"#TITLE=";
  if (!StartsWithNoCase(firstLine, kTitle)) return std::nullopt;
  std::u16string_view title = firstLine.substr(kTitle.size());
  // "#TITLE=" followed only by CR yields an empty title and so no library.
  const std::size_t cr = title.find(u'\r');  // a lone CR ends the title too
  if (cr != title.npos) title = title.substr(0, cr);
  if (title.empty()) return std::nullopt;
  return title;
}

struct Directive {
  std::u16string_view name;
  std::u16string_view value;  // after "=", empty without one
  bool hasValue = false;
};

Directive DirectiveOf(std::u16string_view line) {
  Directive d;
  std::size_t end = 1;
  while (end < line.size() && line[end] != u'=' && line[end] != u'\r' && end - 1 < kMaxDirectiveName) ++end;
  d.name = line.substr(1, end - 1);
  if (end < line.size() && line[end] == u'=') {
    d.hasValue = true;
    // The value runs to the line's end, a lone CR inside it included.
    d.value = line.substr(end + 1);
  }
  return d;
}

std::u16string JoinLines(const std::vector<std::u16string_view>& lines, std::size_t from, std::size_t to) {
  std::u16string out;
  for (std::size_t i = from; i < to; ++i) {
    // Lines are rejoined with CR LF, so a bare LF read in comes back as CR LF.
    if (i > from) out += u"\r\n";
    out += lines[i];
  }
  return out;
}

void AppendUnits(std::string& out, CliptextForm form, std::u16string_view units) {
  for (char16_t u : units) {
    // ANSI units keep only their low byte, the inverse of UnitsOf.
    if (form == CliptextForm::Ansi) {
      out.push_back(char(u & 0xFF));
    } else {
      out.push_back(char(u & 0xFF));
      // Low byte first, as UTF-16 LE.
      out.push_back(char(u >> 8));
    }
  }
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // A prefix sorts first: "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool ReadCliptextHeader(std::string_view bytes, CliptextForm& form, std::u16string& title) {
  // Only the first line is decoded (a 0x0A byte inside a UTF-16 unit does not end it).
  const std::size_t limit = HasUtf16Mark(bytes) ? bytes.size() : bytes.find('\n');
  const std::u16string units = UnitsOf(bytes.substr(0, std::min(limit, bytes.size())), form);
  const std::u16string_view first = std::u16string_view(units).substr(0, units.find(u'\n'));
  const std::optional<std::u16string_view> t = HeaderTitle(first);
  if (!t) return false;
  title.assign(*t);
  return true;
}

bool ParseCliptext(std::string_view bytes, CliptextLibrary& library) {
  // Built locally, so library is untouched when the header is missing.
  CliptextLibrary lib;
  const std::u16string units = UnitsOf(bytes, lib.form);
  const std::vector<std::u16string_view> lines = LinesOf(units);
  const std::optional<std::u16string_view> title = HeaderTitle(lines.front());
  if (!title) return false;
  lib.title.assign(*title);

  // The end of the block of plain lines that starts at line i.
  auto blockEnd = [&](std::size_t i) {
    while (i < lines.size() && (lines[i].empty() || lines[i][0] != u'#')) ++i;
    return i;
  };
  std::size_t i = 1;
  while (i < lines.size()) {
    const std::u16string_view line = lines[i];
    if (line.empty() || line[0] != u'#') {
      ++i;  // a stray line outside any item
      continue;
    }
    const Directive d = DirectiveOf(line);
    ++i;
    // "#T=" with an empty value skips its block without an item. "#T" with no "=" matches no
    // directive, so its lines are then skipped as strays.
    if (EqualNoCase(d.name, u"T") && d.hasValue) {
      const std::size_t end = blockEnd(i);
      if (!d.value.empty()) {
        CliptextItem item{std::u16string(d.value), JoinLines(lines, i, end)};
        // "#T=Hello" with no body lines gives the body "Hello".
        if (item.body.empty()) item.body = item.title;
        lib.items.push_back(std::move(item));
      }
      i = end;
    } else if (EqualNoCase(d.name, u"INFO")) {
      const std::size_t end = blockEnd(i);
      // A later "#INFO" replaces an earlier description.
      lib.description = JoinLines(lines, i, end);
      i = end;
    } else if (EqualNoCase(d.name, u"SORT") && d.hasValue) {
      // "#SORT=yes" sorts and "#SORT=" or "#SORT=no" does not; a file without the line keeps the
      // default true.
      lib.sort = !d.value.empty() && (d.value[0] == u'y' || d.value[0] == u'Y');
    }
  }
  library = std::move(lib);
  return true;
}

std::string WriteCliptext(const CliptextLibrary& library) {
  std::string out;
  const CliptextForm form = library.form;
  // The mark is written as raw bytes, before any unit.
  if (form == CliptextForm::Utf16) out += "\xFF\xFE";
  auto put = [&](std::u16string_view units) { AppendUnits(out, form, units); };
  put(u"#TITLE=");
  put(library.title);
  put(u"\r\n");
  if (!library.description.empty()) {
    put(u"#INFO\r\n");
    put(library.description);
    put(u"\r\n");
  }
  // The blank line after "#SORT=" is read back as a stray line.
  put(library.sort ? u"#SORT=y\r\n\r\n" : u"#SORT=n\r\n\r\n");
  for (const CliptextItem& item : library.items) {
    put(u"#T=");
    put(item.title);
    put(u"\r\n");
    put(item.body);
    put(u"\r\n");
  }
  // The closing "#" ends the last body, so its trailing empty lines survive: body "a\r\n" is
  // written "a\r\n\r\n#" and read back as "a\r\n".
  put(u"#");
  return out;
}

std::u16string CliptextUnitsToText(CliptextForm form, std::u16string_view units) {
  if (form == CliptextForm::Utf16) return std::u16string(units);
  std::string bytes;
  bytes.reserve(units.size());
  for (char16_t u : units) bytes.push_back(char(u & 0xFF));
  CodePages& pages = *CurrentPlatform().codePages;
  // The ANSI page is tried first, then 1252; each try asks for the length, then converts.
  for (int cp : {pages.AnsiCodePage(), 1252}) {
    const ConvertResult need = pages.ToUtf16(cp, bytes.data(), bytes.size(), DecodeMode::Strict, nullptr, 0);
    // An empty input is converted even when the call reports no success.
    if (!need.ok && !bytes.empty()) continue;
    std::u16string text(need.length, u'\0');
    const ConvertResult got =
        pages.ToUtf16(cp, bytes.data(), bytes.size(), DecodeMode::Strict, text.data(), text.size());
    if (!got.ok && !bytes.empty()) continue;
    text.resize(got.length);
    return text;
  }
  // Neither decodes strictly: one character per byte, so nothing is lost.
  std::u16string text;
  for (unsigned char c : bytes) text.push_back(char16_t(c));
  return text;
}

std::optional<std::u16string> CliptextTextToUnits(CliptextForm form, std::u16string_view text) {
  if (form == CliptextForm::Utf16) return std::u16string(text);
  if (text.empty()) return std::u16string();
  CodePages& pages = *CurrentPlatform().codePages;
  const int cp = pages.AnsiCodePage();
  const ConvertResult need = pages.FromUtf16(cp, text.data(), text.size(), nullptr, 0);
  // usedDefault means a character had no mapping in the code page.
  if (!need.ok || need.usedDefault) return std::nullopt;
  std::string bytes(need.length, '\0');
  const ConvertResult got = pages.FromUtf16(cp, text.data(), text.size(), bytes.data(), bytes.size());
  if (!got.ok || got.usedDefault) return std::nullopt;
  bytes.resize(got.length);
  // A character the code page lacks may also come back as another one ("?"
  // without usedDefault in some converters): only a faithful round trip counts.
  if (CliptextUnitsToText(CliptextForm::Ansi, std::u16string(bytes.begin(), bytes.end())) != text) {
    return std::nullopt;
  }
  std::u16string units;
  for (unsigned char c : bytes) units.push_back(char16_t(c));
  return units;
}

void ConvertCliptextToUtf16(CliptextLibrary& library) {
  if (library.form == CliptextForm::Utf16) return;
  // The decoded UTF-16 text becomes the new units, since the form changes to UTF-16 below.
  auto convert = [](std::u16string& units) { units = CliptextUnitsToText(CliptextForm::Ansi, units); };
  convert(library.title);
  convert(library.description);
  for (CliptextItem& item : library.items) {
    convert(item.title);
    convert(item.body);
  }
  library.form = CliptextForm::Utf16;
}

std::u16string CliptextTitle(std::u16string_view typed) {
  std::u16string title;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char16_t u = typed[i];
    // "a\r\nb" gives "a b"; a lone CR or LF becomes one blank as well.
    if (u == u'\r' && i + 1 < typed.size() && typed[i + 1] == u'\n') continue;  // CR LF: one blank
    title.push_back(u == u'\r' || u == u'\n' ? u' ' : u);
  }
  return title;
}

std::u16string CliptextBody(std::u16string_view typed) {
  std::u16string body;
  body.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char16_t u = typed[i];
    // A lone CR and a bare LF both become CR LF; CR LF stays a single break.
    if (u == u'\r') {
      body += u"\r\n";
      if (i + 1 < typed.size() && typed[i + 1] == u'\n') ++i;
    } else if (u == u'\n') {
      body += u"\r\n";
    } else {
      body.push_back(u);
    }
  }
  return body;
}

std::optional<std::size_t> CliptextBodyDirectiveLine(std::u16string_view body) {
  // Normalising first lets a lone CR start a line too: "x\r#y" gives 2.
  const std::u16string normal = CliptextBody(body);
  const std::vector<std::u16string_view> lines = LinesOf(normal);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty() && lines[i][0] == u'#') return i + 1;
  return std::nullopt;
}

bool CliptextTitleLess(std::u16string_view a, std::u16string_view b) { return CompareNoCase(a, b) < 0; }

std::size_t CliptextSortedPosition(const std::vector<CliptextItem>& items, std::u16string_view title) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (CompareNoCase(items[i].title, title) > 0) return i;
  return items.size();
}

void SortCliptextItems(std::vector<CliptextItem>& items) {
  // Stable, so titles equal ignoring case keep their file order.
  std::stable_sort(items.begin(), items.end(),
                   [](const CliptextItem& a, const CliptextItem& b) { return CliptextTitleLess(a.title, b.title); });
}

}  // namespace kastrell
