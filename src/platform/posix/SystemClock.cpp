/*
 * Reads the wall clock as local time with milliseconds, and a monotonic millisecond count that
 * changes to the wall clock do not move.
 */
#include "platform/posix/SystemClock.h"

#include <time.h>

namespace kastrell {

LocalTime SystemClock::Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime lt = LocalTimeOf(ts.tv_sec);
  lt.millisecond = int(ts.tv_nsec / 1000000);
  return lt;
}

std::int64_t SystemClock::MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace kastrell
