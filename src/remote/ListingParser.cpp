// The LIST parser: one function per dialect, the date finishing shared.
#include "remote/ListingParser.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <tuple>

#include "remote/FieldReader.h"

namespace kastrell {
namespace {

// Upper case for ASCII letters only; any other character compares as it is.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  return true;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Out-of-range values clamp to 16 bits, so a year of 99999 becomes 32767.
int Clamp16(std::int64_t v) { return int(std::clamp<std::int64_t>(v, -32768, 32767)); }

// The AM/PM marker and the two-digit years, shared by every dialect.
void FinishDate(ListingDate& d, std::u16string_view marker) {
  // Years below 51 gain 2000 and other years under 1000 gain 1900, so 8 becomes 2008 and 98
  // becomes 1998.
  if (d.year < 1000) d.year += d.year < 51 ? 2000 : 1900;
  if (!marker.empty()) {
    // PM adds 12 to hours below 12, so 02:30 PM is 14:30 and 12 PM stays 12.
    if ((marker[0] == u'p' || marker[0] == u'P') && d.hour < 12) d.hour += 12;
    // 12 AM is midnight.
    if ((marker[0] == u'a' || marker[0] == u'A') && d.hour == 12) d.hour = 0;
  }
}

struct LineDate {
  // The defaults give 1900-01-01 00:00 for whatever a line lacks.
  std::int64_t year = 1900, month = 1, day = 1, hour = 0, minute = 0;
  ListingDate Get() const {
    return ListingDate{Clamp16(year), Clamp16(month), Clamp16(day), Clamp16(hour), Clamp16(minute)};
  }
};

// True when the field starting at pos holds only digits up to the next blank; an empty field, at
// the end or at a blank, counts as numeric.
bool IsNumericField(std::u16string_view text, std::size_t pos) {
  for (; pos < text.size() && !IsBlank(text[pos]); ++pos)
    if (!IsDigit(text[pos])) return false;
  return true;
}

// Gives an empty view at or past the end, so callers never take substr out of range.
std::u16string_view From(std::u16string_view text, std::size_t pos) {
  return pos < text.size() ? text.substr(pos) : std::u16string_view();
}

// The first n characters must be digits or extra; an extra of 0 allows digits only.
bool AllOf(std::u16string_view text, std::size_t n, char16_t extra) {
  if (text.size() < n) return false;
  return std::all_of(text.begin(), text.begin() + n, [extra](char16_t c) { return IsDigit(c) || c == extra; });
}

// A Windows line with a four-digit year: "01-15-2008  02:30PM ...".
bool IsLongYearWindowsLine(std::u16string_view line) {
  return line.size() > 10 && IsDigit(line[0]) && IsDigit(line[1]) && line[2] == u'-' && IsDigit(line[3]) &&
         IsDigit(line[4]) && line[5] == u'-' && AllOf(line.substr(6), 4, 0) && IsBlank(line[10]);
}

// s is the number of fields before the size. A 10- or 11-character permissions token gives 4
// (permissions, links, owner, group). A three-character token starting with "-", "d" or "l" gives
// 1. Any other first field is accepted only when its leading run of non-blank, non-digit
// characters is 10 or 11 long, and then gives 3.
bool ParseUnix(std::u16string_view line, const ListingDate& now, RemoteDirEntry& e) {
  std::u16string perms;
  if (ScanFields(line, "%11s", {&perms}).count != 1) return false;
  int s;
  bool shortToken = false;
  if (perms.size() == 10 || perms.size() == 11) {
    s = 4;
  } else if (perms.size() == 3 && (perms[0] == u'-' || perms[0] == u'd' || perms[0] == u'l')) {
    s = 1;
    shortToken = true;
  } else {
    std::size_t n = 0;
    while (n < line.size() && line[n] != u' ' && !IsDigit(line[n])) ++n;
    if (n != 10 && n != 11) return false;
    s = 3;
  }
  const std::size_t f3 = SkipFields(line, 0, 3);
  // A month name followed by a space in field 3 puts the size in field 2, as in "-rw-r--r-- owner
  // 1234 Jan 15 10:00 a".
  if (f3 + 3 < line.size() && line[f3 + 3] == u' ' && MonthNumber(line.substr(f3, 3)) != 0) {
    s = 2;
  } else if (IsNumericField(line, SkipFields(line, 0, s + 1)) && !IsNumericField(line, SkipFields(line, 0, s))) {
    s -= 1;
  }
  std::int64_t size = 0;
  // A size that overflows 64 bits rejects the whole line.
  if (ScanFields(From(line, SkipFields(line, 0, s)), "%d", {&size}).overflow) return false;

  LineDate d;
  std::size_t dpos = SkipFields(line, 0, s + 1);
  const std::u16string_view date = From(line, dpos);
  // Ten characters of digits and dots or dashes, such as "2008.01.15" or "2008-01-15", fill the
  // year, month and day; the time stays 00:00.
  if (AllOf(date, 10, u'.')) {
    ScanFields(date, "%4d.%2d.%2d", {&d.year, &d.month, &d.day});
  } else if (AllOf(date, 10, u'-')) {
    ScanFields(date, "%4d-%2d-%2d", {&d.year, &d.month, &d.day});
  } else {
    LineDate alt;
    // The "15-01 2008" form, day-month then year, takes one more field, so the name starts one
    // field later.
    if (ScanFields(date, "%02d-%02d %04d", {&alt.day, &alt.month, &alt.year}).count == 3) {
      d = alt;
      dpos = SkipFields(line, dpos, 1);
    } else {
      std::u16string monthName;
      ScanFields(date, "%3s %2d", {&monthName, &d.day});
      // The "Jan 15" form. A month field that is a positive number is used as it is; anything else
      // gives January.
      d.month = MonthNumber(monthName);
      if (d.month == 0) {
        std::int64_t asNumber = 0;
        ScanFields(monthName, "%d", {&asNumber});
        d.month = asNumber > 0 ? asNumber : 1;
      }
      dpos = SkipFields(line, dpos, 2);
      std::u16string yearOrTime;
      ScanFields(From(line, dpos), "%5s", {&yearOrTime});
      // A third date field with no colon is a year. A field with a colon is a time, and the year
      // then comes from InferListingYear, so "Nov 3 10:00" seen in March is dated the year before.
      if (yearOrTime.find(u':') == std::u16string::npos) {
        ScanFields(yearOrTime, "%d", {&d.year});
      } else {
        ScanFields(yearOrTime, "%d:%d", {&d.hour, &d.minute});
        d.year = InferListingYear(d.Get(), now);
      }
    }
  }
  std::u16string name(From(line, SkipFields(line, dpos, 1)));
  // Lines for "." and ".." give no entry.
  if (name == u"." || name == u"..") return false;
  if (perms[0] == u'd') {
    e.type = kEntryDirectory;
    // A short-token directory loses a trailing "/", but a name that is only "/" is kept.
    if (shortToken && name.size() > 1 && name.back() == u'/') name.pop_back();
  } else if (perms[0] == u'l') {
    e.type = kEntryLink;
    // A link's name stops before " ->", so "a -> b" becomes "a".
    const std::size_t arrow = name.find(u" ->");
    if (arrow != std::u16string::npos) name.resize(arrow);
  }
  e.size = size;
  e.date = d.Get();
  FinishDate(e.date, {});
  e.name = std::move(name);
  e.permissions = std::move(perms);
  return true;
}

bool ParseWindows(std::u16string_view line, RemoteDirEntry& e) {
  LineDate d;
  std::u16string marker;
  // "01-15-08  02:30PM" fills month 1, day 15, year 8 and the marker "PM". The year becomes 2008
  // here, and FinishDate makes the time 14:30.
  ScanFields(line, "%d-%d-%d  %d:%d%2s", {&d.month, &d.day, &d.year, &d.hour, &d.minute, &marker});
  if (d.year < 100) d.year += d.year < 51 ? 2000 : 1900;
  std::size_t pos = SkipFields(line, 0, 2);
  const std::u16string_view field = From(line, pos);
  if (StartsWithNoCase(field, u"<DIR>")) {
    e.type = kEntryDirectory;
  } else {
    // IIS groups thousands with commas, as DOS does.
    std::int64_t size = 0;
    // A size column that starts with a digit but cannot be read as a grouped number rejects the
    // line; a column that is not numeric gives size 0.
    if (!ReadGroupedNumber(field, size) && !field.empty() && IsDigit(field[0])) return false;
    e.size = size;
  }
  e.name.assign(From(line, SkipFields(line, pos, 1)));
  e.date = d.Get();
  FinishDate(e.date, marker);
  return true;
}

bool ParseVms(std::u16string_view input, ListingState& state, RemoteDirEntry& e) {
  std::u16string joined;
  std::u16string_view line = input;
  // An entry may span two lines: a line starting with a blank continues the pending name line, and
  // the two are parsed joined.
  if (!state.vmsPending.empty() && !input.empty() && IsBlank(input[0])) {
    joined = state.vmsPending + std::u16string(input);
    line = joined;
  }
  const std::size_t semi = line.find(u';');
  if (semi == std::u16string_view::npos) return false;
  std::u16string name(line.substr(0, semi));
  if (name.size() > 4 && EndsWithNoCase(name, u".DIR")) {
    name.resize(name.size() - 4);
    e.type = kEntryDirectory;
  }
  const std::size_t sizePos = SkipFields(line, 0, 1);
  // A line that holds only the name is kept pending for the next line and gives no entry now.
  if (sizePos >= line.size()) {
    state.vmsPending.assign(line);
    return false;
  }
  state.vmsPending.clear();
  std::int64_t blocks = 0;
  // At most 20 digits are read, with an overflow check before each step and again before the
  // multiply by 512. A count too large rejects the line; 12 blocks give 6144 bytes.
  for (std::size_t i = sizePos; i < line.size() && i < sizePos + 20 && IsDigit(line[i]); ++i) {
    if (blocks > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return false;
    blocks = blocks * 10 + (line[i] - u'0');
  }
  if (blocks > std::numeric_limits<std::int64_t>::max() / 512) return false;
  LineDate d;
  std::u16string monthName;
  // The "15-JAN-2008 14:30" form; a missing month name leaves January.
  ScanFields(From(line, SkipFields(line, sizePos, 1)), "%d-%3s-%d %2d:%2d",
             {&d.day, &monthName, &d.year, &d.hour, &d.minute});
  if (!monthName.empty()) d.month = MonthNumber(monthName);
  e.size = blocks * 512;
  e.name = std::move(name);
  e.date = d.Get();
  FinishDate(e.date, {});
  return true;
}

bool ParseDos(std::u16string_view line, RemoteDirEntry& e) {
  if (line.empty() || IsBlank(line[0])) return false;
  std::u16string first, second;
  ScanFields(line, "%500s", {&first});
  std::size_t pos = SkipFields(line, 0, 1);
  ScanFields(From(line, pos), "%500s", {&second});
  std::u16string name = first;
  // A field starting at column 9 means an eight-character name column, so "README   TXT  1,234
  // 01-15-08 2:30p" gives the name "README.TXT".
  if (pos == 9) {
    // The 8.3 layout: an eight-character name column, then the extension.
    name += u'.';
    name += second;
    pos = SkipFields(line, pos, 1);
    second.clear();
    ScanFields(From(line, pos), "%500s", {&second});
  }
  if (second.size() == 5 && StartsWithNoCase(second, u"<DIR>")) {
    e.type = kEntryDirectory;
  } else {
    std::int64_t size = 0;
    if (!ReadGroupedNumber(second, size) && !second.empty() && IsDigit(second[0])) return false;
    e.size = size;
  }
  LineDate d;
  pos = SkipFields(line, pos, 1);
  ScanFields(From(line, pos), "%d-%d-%d", {&d.month, &d.day, &d.year});
  std::u16string marker;
  // A "2:30p" time gives the marker "p", which FinishDate turns into 14:30.
  ScanFields(From(line, SkipFields(line, pos, 1)), "%2d:%2d%2s", {&d.hour, &d.minute, &marker});
  e.name = std::move(name);
  e.date = d.Get();
  FinishDate(e.date, marker);
  return true;
}

}  // namespace

int MonthNumber(std::u16string_view name) {
  static constexpr std::array<std::u16string_view, 12> kMonths = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                                                  u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
  // Only exactly three letters match, with case ignored: "jan" gives 1, while "January" gives 0.
  if (name.size() != 3) return 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (StartsWithNoCase(name, kMonths[i])) return int(i) + 1;
  return 0;
}

ListingDate UtcListingNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

// Places a year-less date within about six months of now. In March, a November date falls in the
// year before (8 months ahead). In November, a February date falls in the year after. At exactly
// six months the day and time decide.
int InferListingYear(const ListingDate& file, const ListingDate& now) {
  const int c = now.month, m = file.month;
  const auto later = [&] {
    return std::tie(file.day, file.hour, file.minute) > std::tie(now.day, now.hour, now.minute);
  };
  const auto earlier = [&] {
    return std::tie(file.day, file.hour, file.minute) < std::tie(now.day, now.hour, now.minute);
  };
  if (c <= 6 && m >= 7) {
    if (m - c >= 7 || (m - c == 6 && later())) return now.year - 1;
  } else if (c >= 7 && m <= 6) {
    if (c - m >= 7 || (c - m == 6 && earlier())) return now.year + 1;
  }
  return now.year;
}

bool ParseListingLine(std::u16string_view line, ListingDialect dialect, const ListingDate& now,
                      ListingState& state, RemoteDirEntry& entry) {
  // Overlong lines are cut to kMaxListingLine before any dialect reads them.
  if (line.size() > kMaxListingLine) line = line.substr(0, kMaxListingLine);
  RemoteDirEntry e;
  bool ok;
  switch (dialect) {
    case ListingDialect::Windows:
      // A blank at column 8, as in "01-15-08 ...", or a date with a four-digit year chooses the
      // Windows form; any other line is read as Unix.
      ok = (line.size() > 8 && line[8] == u' ') || IsLongYearWindowsLine(line) ? ParseWindows(line, e)
                                                                                : ParseUnix(line, now, e);
      break;
    case ListingDialect::Vms:
      ok = ParseVms(line, state, e);
      break;
    case ListingDialect::Dos:
      ok = ParseDos(line, e);
      break;
    default:
      ok = ParseUnix(line, now, e);
      break;
  }
  if (!ok) return false;
  // Negative sizes become 0, and names longer than kMaxEntryName are cut.
  if (e.size < 0) e.size = 0;
  if (e.name.size() > kMaxEntryName) e.name.resize(kMaxEntryName);
  entry = std::move(e);
  return true;
}

bool IsSafeEntryName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // The view is given its length of 4 so that the NUL is part of the set.
  return name.find_first_of(std::u16string_view(u"/\r\n\0", 4)) == std::u16string_view::npos;
}

std::vector<RemoteDirEntry> ParseListing(std::u16string_view text, ListingDialect dialect, const ListingDate& now,
                                   bool directoryListing) {
  std::vector<RemoteDirEntry> entries;
  ListingState state;
  std::size_t start = 0;
  // Lines end at "\n" with a trailing "\r" dropped, and the last line needs no terminator. One
  // ListingState spans all lines so that VMS continuations join.
  while (start < text.size()) {
    std::size_t end = text.find(u'\n', start);
    const std::size_t next = end == std::u16string_view::npos ? text.size() : end + 1;
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    RemoteDirEntry e;
    // In a directory listing, names that are empty, ".", "..", or hold a slash, CR, LF or NUL are
    // dropped. index is the entry's position in the result.
    if (ParseListingLine(line, dialect, now, state, e) && (!directoryListing || IsSafeEntryName(e.name))) {
      e.index = int(entries.size());
      entries.push_back(std::move(e));
    }
    start = next;
  }
  return entries;
}

}  // namespace kastrell
