// Date values and their conversions. A date value is a real: days since
// 1899-12-30 00:00, the fraction the time of day; 25569 is 1970-01-01 00:00
// UTC. Every date the runner makes carries half a second, (s + 0.5) / 86400 +
// 25569, so truncating it back to seconds is stable. Broken-down times come
// from the C library, in local time or UTC as the timezone switch says.
#pragma once

#include <cstdint>
#include <ctime>

constexpr double kDateUnixEpoch = 25569.0;
constexpr double kDateSecondsPerDay = 86400.0;

// The timezone switch: false (local time, the start) or true (UTC).
extern bool g_DateTimezoneUTC;

// Seconds since 1970 of a date value: (d - 25569) x 86400, truncated toward
// zero to 64 bits (saturating; NaN gives 0).
int64_t Date_ToSeconds(double date);
// The date value of seconds since 1970: (s + 0.5) / 86400 + 25569.
double Date_FromSeconds(int64_t seconds);
// The broken-down form of seconds since 1970, local or UTC as utc says. false
// when the platform cannot convert them; *out is then all zero.
bool Date_BreakDown(int64_t seconds, bool utc, struct tm* out);
// The seconds since 1970 of a broken-down time (its fields normalised), local
// or UTC. false when the conversion fails or the time lies before 1970.
bool Date_Compose(struct tm* fields, bool utc, int64_t* seconds);
// The broken-down current time, local or UTC as the switch says.
bool Date_GetCurrentTime(struct tm* out);
// The date value of now.
double Date_Now();

// 1 for a leap year: divisible by 4 and either by 400 or not by 100.
bool Date_IsLeapYear(int64_t year);
// Days of month 1 .. 12 of a year; 0 for another month.
int32_t Date_DaysInMonth(int64_t year, int64_t month);
// (day - 1) x 86400 + the days of the months before month x 86400 + hour x
// 3600 + minute x 60 + second; 0 for a year below 0.
int64_t Date_SecondsOfYear(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
// The broken-down time as text with a C-library time format, in the user's
// default locale, into out (size bytes); "invalid time" when the seconds
// cannot be broken down.
void Date_Format(int64_t seconds, const char* format, char* out, size_t size);
