// The texts of the date and time commands: the system's short and long date
// and time for the locale of LC_TIME, or a user format whose $(picture)
// macros are replaced by parts of the date and time. Formatting is ICU's.
#pragma once
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace kastrell {

enum class DateKind { Date, DateLong, Time, TimeLong };

// The ICU locale of the time formats: LC_ALL, else LC_TIME, else LANG, without
// its code set and modifier ("zh_CN.UTF-8" gives "zh_CN"); "en_US" for the C
// and POSIX locales and when nothing is set.
std::string TimeLocaleName();

// The system's format of the kind: the short or long date, the time without
// or with seconds.
std::u16string SystemDateText(DateKind kind, const LocalTime& t, const std::string& locale);

// A user format: copied literally except that $(d) $(dd) $(ddd) $(dddd) $(M)
// $(MM) $(MMM) $(MMMM) $(y) $(yy) $(yyyy) $(gg) $(h) $(hh) $(H) $(HH) $(m)
// $(mm) $(s) $(ss) $(t) $(tt) become that part of t, and "$" followed by
// another character gives that character. A "$" at the end, an unclosed
// "$(" and an unknown macro are copied as they stand.
std::u16string ExpandDatePicture(std::u16string_view format, const LocalTime& t, const std::string& locale);

// The text of a date or time command: the user format when it is set, else
// the system's.
std::u16string DateCommandText(DateKind kind, std::u16string_view userFormat, const LocalTime& t,
                               const std::string& locale);

}  // namespace kastrell
