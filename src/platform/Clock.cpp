/*
 * Turns seconds since the epoch into local calendar fields through localtime_r; a failed
 * conversion returns the LocalTime defaults.
 */
#include "platform/Clock.h"

#include <time.h>

namespace kastrell {

LocalTime LocalTimeOf(std::int64_t secondsSinceEpoch) {
  const time_t seconds = time_t(secondsSinceEpoch);
  tm t{};
  LocalTime lt;
  if (!localtime_r(&seconds, &t)) return lt;
  // tm counts years from 1900 and months from 0; millisecond stays 0.
  lt.year = t.tm_year + 1900;
  lt.month = t.tm_mon + 1;
  lt.day = t.tm_mday;
  lt.hour = t.tm_hour;
  lt.minute = t.tm_min;
  lt.second = t.tm_sec;
  lt.dayOfWeek = t.tm_wday;
  return lt;
}

}  // namespace kastrell
