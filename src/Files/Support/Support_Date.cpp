/*
 * Converts between real date values, whole seconds since 1970 and the C library's broken-down
 * fields. Seconds are the hub: date values become seconds, and seconds are what gets broken down
 * or formatted. Both current-time calls read the same game wall clock, but only the broken-down
 * form follows g_DateTimezoneUTC.
 */
#include "Files/Support/Support_Date.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "Files/Base/RealToInt.h"
#include "Files/Base/Timing.h"
#include "Files/Support/Support_String.h"

bool g_DateTimezoneUTC = false;

namespace {

constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

int64_t Date_ToSeconds(double date) {
  const double s = (date - kDateUnixEpoch) * kDateSecondsPerDay;
  return Real_ToInt64(s);
}

// Second 10 is stored as 10.5, so rounding in the division and addition cannot drop it to 9 when
// Date_ToSeconds truncates.
double Date_FromSeconds(int64_t seconds) { return (double(seconds) + 0.5) / kDateSecondsPerDay + kDateUnixEpoch; }

bool Date_BreakDown(int64_t seconds, bool utc, struct tm* out) {
  std::memset(out, 0, sizeof *out);
  const time_t t = time_t(seconds);
  // Catches seconds that a time_t narrower than 64 bits would cut off.
  if (int64_t(t) != seconds) return false;
  const struct tm* made = utc ? gmtime_r(&t, out) : localtime_r(&t, out);
  if (made == nullptr) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  return true;
}

bool Date_Compose(struct tm* fields, bool utc, int64_t* seconds) {
  // Makes mktime work out daylight saving itself; a stale flag could shift the result by an hour.
  fields->tm_isdst = -1;
  const time_t t = utc ? timegm(fields) : mktime(fields);
  if (t < 0) return false;  // a failure (-1) or a time before 1970
  *seconds = int64_t(t);
  return true;
}

bool Date_GetCurrentTime(struct tm* out) { return Date_BreakDown(Timing_GameWallSeconds(), g_DateTimezoneUTC, out); }

double Date_Now() { return Date_FromSeconds(Timing_GameWallSeconds()); }

bool Date_IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t Date_DaysInMonth(int64_t year, int64_t month) {
  if (month < 1 || month > 12) return 0;
  return month == 2 && Date_IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

int64_t Date_SecondsOfYear(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
  if (year < 0) return 0;
  int64_t days = day - 1;
  // For 1 March 2024 the sum is 0 + 31 + 29 = 60 days, or 5184000 seconds.
  for (int64_t m = 1; m < month && m <= 12; m++) days += Date_DaysInMonth(year, m);
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

void Date_Format(int64_t seconds, const char* format, char* out, size_t size) {
  struct tm fields;
  if (!Date_BreakDown(seconds, g_DateTimezoneUTC, &fields)) {
    std::snprintf(out, size, "%s", "invalid time");
    return;
  }
  // A return of 0 leaves the buffer's contents unspecified, so it is terminated here unless it has
  // no room.
  if (strftime_l(out, size, format, &fields, Support_UserLocale()) == 0 && size > 0) out[0] = '\0';
}
