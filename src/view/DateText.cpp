/*
 * Turns a local clock reading into text for the date commands, either in the locale's short or
 * long ICU styles or by expanding "$(...)" pictures in a user format. Every calendar and formatter
 * uses the UTC zone, so the given fields come back unchanged with no time-zone shift. Format takes
 * and closes each formatter it is handed, so each picture opens a fresh one.
 */
#include "view/DateText.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace kastrell {

namespace {

constexpr UChar kUtc[] = u"UTC";

// The local date and time as ICU's milliseconds, read back in UTC, so that the
// fields come out exactly as the clock gave them.
UDate ToUDate(const LocalTime& t, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCalendar* cal = ucal_open(kUtc, -1, locale.c_str(), UCAL_GREGORIAN, &status);
  // Any ICU failure makes the result 0 rather than an error.
  if (U_FAILURE(status)) return 0;
  ucal_clear(cal);
  // ICU months count from 0, the LocalTime month from 1.
  ucal_setDateTime(cal, t.year, t.month - 1, t.day, t.hour, t.minute, t.second, &status);
  ucal_set(cal, UCAL_MILLISECOND, t.millisecond);
  const UDate d = ucal_getMillis(cal, &status);
  ucal_close(cal);
  return U_SUCCESS(status) ? d : 0;
}

std::u16string Format(UDateFormat* fmt, UDate d) {
  if (!fmt) return {};
  // Formatted text has to fit this 256-unit buffer.
  std::array<UChar, 256> buf{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = udat_format(fmt, d, buf.data(), int32_t(buf.size()), nullptr, &status);
  // The formatter is closed here whatever the outcome, so callers hand it over and must not use it
  // again.
  udat_close(fmt);
  if (U_FAILURE(status) || n <= 0) return {};
  std::u16string out(reinterpret_cast<const char16_t*>(buf.data()), std::size_t(std::min<int32_t>(n, int32_t(buf.size()))));
  // ICU puts no-break spaces into some formats ("3:04 AM"); a document gets
  // plain spaces, which every code page can save.
  for (char16_t& u : out)
    if (u == 0x202F || u == 0x00A0) u = u' ';
  return out;
}

UDateFormat* PatternFormat(std::u16string_view pattern, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  UDateFormat* fmt = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.c_str(), kUtc, -1,
                               reinterpret_cast<const UChar*>(pattern.data()), int32_t(pattern.size()), &status);
  // A null result makes Format return empty text.
  return U_SUCCESS(status) ? fmt : nullptr;
}

// A picture's ICU pattern; "y" (the year in one or two digits) has none.
struct Picture {
  std::u16string_view name;
  std::u16string_view pattern;
};
// Names match exactly, case included, so "D" or "yyy" are unknown and stay as written; "t" and
// "tt" both use the AM/PM marker.
constexpr std::array<Picture, 22> kPictures{{
    {u"d", u"d"},     {u"dd", u"dd"},   {u"ddd", u"EEE"},  {u"dddd", u"EEEE"}, {u"M", u"M"},   {u"MM", u"MM"},
    {u"MMM", u"LLL"}, {u"MMMM", u"LLLL"}, {u"y", u""},     {u"yy", u"yy"},     {u"yyyy", u"yyyy"}, {u"gg", u"G"},
    {u"h", u"h"},     {u"hh", u"hh"},   {u"H", u"H"},      {u"HH", u"HH"},     {u"m", u"m"},   {u"mm", u"mm"},
    {u"s", u"s"},     {u"ss", u"ss"},   {u"t", u"a"},      {u"tt", u"a"},
}};

}  // namespace

std::string TimeLocaleName() {
  const char* value = nullptr;
  // The first non-empty of LC_ALL, LC_TIME and LANG wins.
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  std::string locale = value ? value : "";
  // Codeset and modifier are cut, so "de_DE.UTF-8" becomes "de_DE".
  const std::size_t cut = locale.find_first_of(".@");
  if (cut != std::string::npos) locale.resize(cut);
  if (locale.empty() || locale == "C" || locale == "POSIX") return "en_US";
  return locale;
}

std::u16string SystemDateText(DateKind kind, const LocalTime& t, const std::string& locale) {
  // Each kind sets one style and leaves the other at none, so a date kind prints no time and a
  // time kind no date.
  UDateFormatStyle date = UDAT_NONE, time = UDAT_NONE;
  switch (kind) {
    case DateKind::Date: date = UDAT_SHORT; break;
    case DateKind::DateLong: date = UDAT_LONG; break;
    case DateKind::Time: time = UDAT_SHORT; break;
    case DateKind::TimeLong: time = UDAT_MEDIUM; break;
  }
  UErrorCode status = U_ZERO_ERROR;
  UDateFormat* fmt = udat_open(time, date, locale.c_str(), kUtc, -1, nullptr, 0, &status);
  if (U_FAILURE(status)) return {};
  return Format(fmt, ToUDate(t, locale));
}

std::u16string ExpandDatePicture(std::u16string_view format, const LocalTime& t, const std::string& locale) {
  std::u16string out;
  const UDate d = ToUDate(t, locale);
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t u = format[i];
    // A "$" at the very end is copied as is.
    if (u != u'$' || i + 1 >= format.size()) {
      out.push_back(u);
      continue;
    }
    if (format[i + 1] != u'(') {
      // Any "$x" other than "$(" emits x alone, so "$$" gives one "$".
      out.push_back(format[++i]);
      continue;
    }
    const std::size_t close = format.find(u')', i + 2);
    const Picture* found = nullptr;
    if (close != std::u16string_view::npos) {
      const std::u16string_view name = format.substr(i + 2, close - i - 2);
      for (const Picture& p : kPictures)
        if (p.name == name) found = &p;
    }
    if (!found) {  // an unclosed "$(" or an unknown picture stays as written
      // Only the "$" is copied here; the following iterations copy the "(" and the rest literally.
      out.push_back(u);
      continue;
    }
    if (found->name == u"y") {
      // The year modulo 100 without padding: 2024 gives "24", 2005 gives "5"; adding 100 keeps
      // negative years non-negative.
      const std::string year = std::to_string(((t.year % 100) + 100) % 100);
      out.append(year.begin(), year.end());
    } else {
      std::u16string part = Format(PatternFormat(found->pattern, locale), d);
      // "t" is the first character of the marker.
      if (found->name == u"t" && part.size() > 1) part.resize(1);
      out += part;
    }
    // Jumps to the ")" so the loop's increment resumes after it.
    i = close;
  }
  return out;
}

std::u16string DateCommandText(DateKind kind, std::u16string_view userFormat, const LocalTime& t,
                               const std::string& locale) {
  // An empty user format falls back to the locale's own style for the kind.
  return userFormat.empty() ? SystemDateText(kind, t, locale) : ExpandDatePicture(userFormat, t, locale);
}

}  // namespace kastrell
