/*
 * Turns script calls on dates into arithmetic on a real that counts days, with the time of day as
 * its fraction. Building a date goes from a struct tm through ReturnComposed to seconds and then
 * to days; the getters take the opposite way through ReturnPart, and stepping goes there and back
 * in Increase. Spans and comparisons work on the reals directly, without a calendar. Composing,
 * the getters and the today test read g_DateTimezoneUTC at the moment of the call, while stepping
 * passes UTC outright. A handler that gives up returns without writing its result.
 */
#include "Files/Function/Function_Date.h"

#include <climits>
#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Support/Support_Date.h"

namespace {

// A field of a broken-down time from a 64-bit sum; false when it does not fit.
bool Field(int64_t v, int* field) {
  // The range test has to come before the cast, which would cut a larger value to a different int.
  // On failure the target keeps its old value.
  if (v < INT_MIN || v > INT_MAX) return false;
  *field = int(v);
  return true;
}

// --- Now and dates from parts ----------------------------------------------------------

void F_DateCurrentDateTime(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, Date_Now()); }

// Seconds of the broken-down time in the switch's zone, made into a date; a
// time before 1970 is the fatal error.
void ReturnComposed(RValue& result, struct tm* fields) {
  int64_t seconds = 0;
  if (!Date_Compose(fields, g_DateTimezoneUTC, &seconds)) {
    RValue_ReportFatal("%s", "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return;
  }
  Code_ReturnReal(result, Date_FromSeconds(seconds));
}

// Years before 1900 are raised to 1900 here, which date_create_date does not do: 1850 gives -50
// and then 0, while the other keeps -50. Only year and month pass through Field, because they are
// shifted after conversion; the other four are stored as converted, with no range test on this
// side.
void F_DateCreateDateTime(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  struct tm fields = {};
  // struct tm counts years from 1900 and months from 0, so 2024 and March become 124 and 2. The
  // subtraction is done in 64 bits, since the lowest 32-bit values would wrap.
  const int64_t year = int64_t(Code_LooseArgQuantityRoundedOrZero(argc, arg, 0)) - 1900;
  if (!Field(year < 0 ? 0 : year, &fields.tm_year) ||
      !Field(int64_t(Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 1))) - 1, &fields.tm_mon))
    return;
  fields.tm_mday = Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 2));
  fields.tm_hour = Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 3));
  fields.tm_min = Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 4));
  fields.tm_sec = Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 5));
  ReturnComposed(Result, &fields);
}

void F_DateCreateDate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The zeroed struct supplies the time of day, so the date is midnight in the zone ReturnComposed
  // uses.
  struct tm fields = {};
  if (!Field(int64_t(Code_LooseArgQuantityRoundedOrZero(argc, arg, 0)) - 1900, &fields.tm_year) ||
      !Field(int64_t(Code_LooseArgQuantityRoundedOrZero(argc, arg, 1)) - 1, &fields.tm_mon))
    return;
  fields.tm_mday = Code_LooseArgQuantityRoundedOrZero(argc, arg, 2);
  ReturnComposed(Result, &fields);
}

// A time of day on day 0 (30 December 1899), carrying the half second.
void F_DateCreateTime(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Each part becomes a double before it is multiplied, so large hours cannot overflow an int. The
  // parts 1, 30, 0 give 5400 seconds, and 25 hours give 90000, as no part is held to its clock
  // range.
  const double seconds = double(Code_LooseArgQuantityRoundedOrZero(argc, arg, 0)) * 3600.0 + double(Code_LooseArgQuantityRoundedOrZero(argc, arg, 1)) * 60.0 +
                         double(Code_LooseArgQuantityRoundedOrZero(argc, arg, 2));
  Code_ReturnReal(Result, (seconds + 0.5) / kDateSecondsPerDay);
}

// --- Validity ------------------------------------------------------------------------------

// The arguments as integers when there are exactly count reals with integral values.
bool IntegralArgs(int argc, const RValue* arg, int count, int64_t* out) {
  // The count must match exactly, so a surplus argument fails the test just as a missing one does.
  if (argc != count) return false;
  for (int i = 0; i < count; i++) {
    if (RValue_Kind(&arg[i]) != VALUE_REAL) return false;
    const double v = arg[i].val;
    // The floor test fails for fractions and for NaN, and the limit stops infinity, which equals
    // its own floor. It also keeps the value where a double holds integers exactly.
    if (!(std::floor(v) == v) || std::fabs(v) > 1e15) return false;
    out[i] = Real_ToInt64(v);
  }
  return true;
}
// The month is tested before the day, so that Date_DaysInMonth is called with 1 to 12 only. For
// 2023, 2, 29 the month has 28 days and the result is false.
bool ValidDate(const int64_t* p) {
  return p[0] >= 0 && p[0] >= 1970 && p[1] >= 1 && p[1] <= 12 && p[2] >= 1 && p[2] <= Date_DaysInMonth(p[0], p[1]);
}
bool ValidTime(const int64_t* p) {
  return p[0] >= 0 && p[0] <= 23 && p[1] >= 0 && p[1] <= 59 && p[2] >= 0 && p[2] <= 59;
}

void F_DateValidDateTime(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int64_t p[6];
  // The order of the && chain matters: IntegralArgs may stop with p partly filled, and p is read
  // only after it has succeeded. The time is the second half of the array, hence p + 3.
  Code_ReturnReal(Result, IntegralArgs(argc, arg, 6, p) && ValidDate(p) && ValidTime(p + 3) ? 1.0 : 0.0);
}
void F_DateValidDate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int64_t p[3];
  Code_ReturnReal(Result, IntegralArgs(argc, arg, 3, p) && ValidDate(p) ? 1.0 : 0.0);
}
void F_DateValidTime(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int64_t p[3];
  Code_ReturnReal(Result, IntegralArgs(argc, arg, 3, p) && ValidTime(p) ? 1.0 : 0.0);
}

// --- Stepping (always in UTC) ----------------------------------------------------------------

enum class Step { Year, Month, Day, Hour, Minute, Second };

// Adds n to one field of the broken-down date and lets timegm carry the excess into the others. 31
// January 2023 plus one month becomes 31 February, which timegm turns into 3 March; the day is not
// held to the month's end. A negative n steps back the same way.
void Increase(RValue& result, int argc, const RValue* arg, Step step, int64_t n) {
  struct tm fields;
  // UTC both here and in timegm keeps the two conversions inverse to each other; a local zone on
  // one side would shift the time by its offset.
  if (!Date_BreakDown(Date_ToSeconds(Code_LooseArgRealOrZero(argc, arg, 0)), true, &fields)) return;
  int* field = nullptr;
  switch (step) {
    case Step::Year: field = &fields.tm_year; break;
    case Step::Month: field = &fields.tm_mon; break;
    case Step::Day: field = &fields.tm_mday; break;
    case Step::Hour: field = &fields.tm_hour; break;
    case Step::Minute: field = &fields.tm_min; break;
    case Step::Second: field = &fields.tm_sec; break;
  }
  // The sum is formed in 64 bits, so a huge step is refused by Field instead of wrapping.
  if (!Field(int64_t(*field) + n, field)) return;
  fields.tm_isdst = -1;
  const time_t t = timegm(&fields);
  if (t == time_t(-1)) return;
  Code_ReturnReal(result, Date_FromSeconds(int64_t(t)));
}
void F_DateIncYear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Increase(Result, argc, arg, Step::Year, Code_LooseArgQuantityRoundedOrZero(argc, arg, 1));
}
void F_DateIncMonth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Increase(Result, argc, arg, Step::Month, Code_LooseArgQuantityRoundedOrZero(argc, arg, 1));
}
void F_DateIncWeek(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // A week is stepped as seven days, multiplied in 64 bits because a large count times 7 need not
  // fit an int.
  Increase(Result, argc, arg, Step::Day, int64_t(Code_LooseArgQuantityRoundedOrZero(argc, arg, 1)) * 7);
}
void F_DateIncDay(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The count goes through Real_QuantityToInt32, where the other steps use
  // Code_LooseArgQuantityRoundedOrZero. Compare how both treat a fraction before making them
  // alike.
  Increase(Result, argc, arg, Step::Day, Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 1)));
}
void F_DateIncHour(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Increase(Result, argc, arg, Step::Hour, Code_LooseArgQuantityRoundedOrZero(argc, arg, 1));
}
void F_DateIncMinute(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Increase(Result, argc, arg, Step::Minute, Code_LooseArgQuantityRoundedOrZero(argc, arg, 1));
}
void F_DateIncSecond(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Increase(Result, argc, arg, Step::Second, Code_LooseArgQuantityRoundedOrZero(argc, arg, 1));
}

// --- Parts ---------------------------------------------------------------------------------

// The broken-down form of the first argument in the switch's zone; a date that
// cannot be broken down gives 0 from every getter.
using Part = int64_t (*)(const struct tm& t);
// The part function runs only after Date_BreakDown has succeeded, since fields is uninitialised
// until then. Part is a plain function pointer, so the lambdas below must capture nothing.
void ReturnPart(RValue& result, int argc, const RValue* arg, Part part) {
  struct tm fields;
  if (Date_BreakDown(Date_ToSeconds(Code_LooseArgRealOrZero(argc, arg, 0)), g_DateTimezoneUTC, &fields)) Code_ReturnReal(result, double(part(fields)));
}
// Turns the struct's year and month back into calendar numbers first. dayShift can take the day
// past the month's end, as 31 becomes 32 for date_get_day_of_year.
int64_t SecondsOfYear(const struct tm& t, int64_t dayShift) {
  return Date_SecondsOfYear(int64_t(t.tm_year) + 1900, t.tm_mon + 1, t.tm_mday + dayShift, t.tm_hour, t.tm_min, t.tm_sec);
}

void F_DateGetYear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(t.tm_year) + 1900; });
}
void F_DateGetMonth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(t.tm_mon) + 1; });
}
void F_DateGetWeek(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Blocks of seven days from 1 January, numbered from 0 whatever the weekday: 7 January has
  // tm_yday 6 and gives 0, 8 January gives 1, 31 December gives 52.
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(t.tm_yday / 7); });
}
void F_DateGetDay(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(t.tm_mday); });
}
void F_DateGetHour(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(t.tm_hour); });
}
void F_DateGetMinute(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(t.tm_min); });
}
void F_DateGetSecond(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(t.tm_sec); });
}
void F_DateGetWeekday(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(t.tm_wday); });
}
void F_DateGetDayOfYear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The day is passed one later here, unlike in the three counters below, and the integer division
  // then drops the time of day.
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return SecondsOfYear(t, 1) / 86400; });
}
void F_DateGetHourOfYear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return SecondsOfYear(t, 0) / 3600; });
}
void F_DateGetMinuteOfYear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return SecondsOfYear(t, 0) / 60; });
}
void F_DateGetSecondOfYear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return SecondsOfYear(t, 0); });
}
void F_DateDaysInMonth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg,
             [](const struct tm& t) { return int64_t(Date_DaysInMonth(int64_t(t.tm_year) + 1900, t.tm_mon + 1)); });
}
void F_DateDaysInYear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg,
             [](const struct tm& t) { return int64_t(Date_IsLeapYear(int64_t(t.tm_year) + 1900) ? 366 : 365); });
}
void F_DateLeapYear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnPart(Result, argc, arg, [](const struct tm& t) { return int64_t(Date_IsLeapYear(int64_t(t.tm_year) + 1900)); });
}
void F_DateIsToday(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  struct tm now;
  if (!Date_GetCurrentTime(&now)) return;
  struct tm fields;
  if (!Date_BreakDown(Date_ToSeconds(Code_LooseArgRealOrZero(argc, arg, 0)), g_DateTimezoneUTC, &fields)) return;
  // This is a calendar test, not a 24-hour one: a time late yesterday gives 0 even if it is only
  // minutes ago.
  Code_ReturnReal(Result, fields.tm_year == now.tm_year && fields.tm_mon == now.tm_mon && fields.tm_yday == now.tm_yday);
}

// --- Spans and comparisons --------------------------------------------------------------------

double Span(int argc, const RValue* arg) { return std::fabs(Code_LooseArgRealOrZero(argc, arg, 0) - Code_LooseArgRealOrZero(argc, arg, 1)); }
void F_DateYearSpan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The scaled span stays fractional: 730.5 days come to about 2, and 365 days to a little under
  // 1.
  Code_ReturnReal(Result, Span(argc, arg) * 0.0027378507871321013);
}
void F_DateMonthSpan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Span(argc, arg) * 0.03285420944558522);
}
void F_DateWeekSpan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Code_ReturnReal(Result, Span(argc, arg) / 7.0); }
void F_DateDaySpan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Code_GetArgReal takes no argument count, so this test has to stand before it. The other spans
  // go through Span, whose helper is given argc.
  if (argc < 2) return;
  Code_ReturnReal(Result, std::fabs(Code_GetArgReal(arg, 0) - Code_GetArgReal(arg, 1)));
}
void F_DateHourSpan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Code_ReturnReal(Result, Span(argc, arg) * 24.0); }
void F_DateMinuteSpan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Span(argc, arg) * 1440.0);
}
void F_DateSecondSpan(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Span(argc, arg) * 86400.0);
}

// Equality is exact, with no tolerance for rounding. With NaN on either side both tests fail and
// the result is -1.
void ReturnComparison(RValue& result, double a, double b) { Code_ReturnReal(result, a == b ? 0.0 : (a > b ? 1.0 : -1.0)); }
// Truncates toward zero, so a negative date keeps its sign: -1.25 gives -0.25, where floor would
// lead to 0.75.
double Fraction(double v) { return v - std::trunc(v); }
void F_DateCompareDateTime(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnComparison(Result, Code_LooseArgRealOrZero(argc, arg, 0), Code_LooseArgRealOrZero(argc, arg, 1));
}
void F_DateCompareDate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Both dates go through the conversion date_date_of uses, so they compare as 0 exactly when that
  // builtin gives the same day for both.
  ReturnComparison(Result, Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 0)), Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 1)));
}
void F_DateCompareTime(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The day is removed first: 10.25 against 3.5 becomes 0.25 against 0.5 and gives -1, although
  // its date is later.
  ReturnComparison(Result, Fraction(Code_LooseArgRealOrZero(argc, arg, 0)), Fraction(Code_LooseArgRealOrZero(argc, arg, 1)));
}
void F_DateDateOf(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Real_QuantityToInt32(Code_LooseArgRealOrZero(argc, arg, 0)));
}
void F_DateTimeOf(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Fraction(Code_LooseArgRealOrZero(argc, arg, 0)));
}

// --- Text forms and the timezone switch --------------------------------------------------------

void ReturnFormatted(RValue& result, int argc, const RValue* arg, const char* format) {
  char text[1024];
  Date_Format(Date_ToSeconds(Code_LooseArgRealOrZero(argc, arg, 0)), format, text, sizeof text);
  Code_ReturnString(result, text);
}
void F_DateDateTimeString(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnFormatted(Result, argc, arg, "%c");
}
void F_DateDateString(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnFormatted(Result, argc, arg, "%x");
}
void F_DateTimeString(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnFormatted(Result, argc, arg, "%X");
}

void F_DateSetTimezone(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Stays in force for later calls. Dates already stored are plain numbers and do not change, only
  // the way they are composed and taken apart. A nonzero integer of either sign selects UTC.
  g_DateTimezoneUTC = Code_LooseArgQuantityRoundedOrZero(argc, arg, 0) != 0;
}
void F_DateGetTimezone(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, g_DateTimezoneUTC ? 1 : 0); }

}  // namespace

// The third value is the number of arguments. The first three names share one handler, so the
// date-only and time-only forms return the full Date_Now value as well.
static const BuiltinRecord g_DateFunctions[] = {
    {"date_current_datetime", F_DateCurrentDateTime, 0},
    {"date_current_date", F_DateCurrentDateTime, 0},
    {"date_current_time", F_DateCurrentDateTime, 0},
    {"date_create_datetime", F_DateCreateDateTime, 6},
    {"date_create_date", F_DateCreateDate, 3},
    {"date_create_time", F_DateCreateTime, 3},
    {"date_valid_datetime", F_DateValidDateTime, 6},
    {"date_valid_date", F_DateValidDate, 3},
    {"date_valid_time", F_DateValidTime, 3},
    {"date_inc_year", F_DateIncYear, 2},
    {"date_inc_month", F_DateIncMonth, 2},
    {"date_inc_week", F_DateIncWeek, 2},
    {"date_inc_day", F_DateIncDay, 2},
    {"date_inc_hour", F_DateIncHour, 2},
    {"date_inc_minute", F_DateIncMinute, 2},
    {"date_inc_second", F_DateIncSecond, 2},
    {"date_get_year", F_DateGetYear, 1},
    {"date_get_month", F_DateGetMonth, 1},
    {"date_get_week", F_DateGetWeek, 1},
    {"date_get_day", F_DateGetDay, 1},
    {"date_get_hour", F_DateGetHour, 1},
    {"date_get_minute", F_DateGetMinute, 1},
    {"date_get_second", F_DateGetSecond, 1},
    {"date_get_weekday", F_DateGetWeekday, 1},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1},
    {"date_year_span", F_DateYearSpan, 2},
    {"date_month_span", F_DateMonthSpan, 2},
    {"date_week_span", F_DateWeekSpan, 2},
    {"date_day_span", F_DateDaySpan, 2},
    {"date_hour_span", F_DateHourSpan, 2},
    {"date_minute_span", F_DateMinuteSpan, 2},
    {"date_second_span", F_DateSecondSpan, 2},
    {"date_compare_datetime", F_DateCompareDateTime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", F_DateDateTimeString, 1},
    {"date_date_string", F_DateDateString, 1},
    {"date_time_string", F_DateTimeString, 1},
    {"date_days_in_month", F_DateDaysInMonth, 1},
    {"date_days_in_year", F_DateDaysInYear, 1},
    {"date_leap_year", F_DateLeapYear, 1},
    {"date_is_today", F_DateIsToday, 1},
    {"date_set_timezone", F_DateSetTimezone, 1},
    {"date_get_timezone", F_DateGetTimezone, 0},
};
void Function_Date_Register() { Code_Function_AddTable(g_DateFunctions); }
