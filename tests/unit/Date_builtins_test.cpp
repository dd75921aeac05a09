// The date builtins as game code calls them: exact values, and dates the
// platform cannot break down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Code/Code_Function.h"
#include "Files/Support/Support_Date.h"

namespace {

// Calls the date builtins by name through the function table and compares the numbers and strings
// they return with exact expected values. SetUp fills the table and turns on the shared UTC
// switch, and TearDown undoes both, so a test that wants local time has to change the switch
// itself. Number and Text both go through Call and turn a result of the wrong kind into a marker
// value, which then fails the comparison. Dates count days, with 25569 as 1 January 1970 and the
// time of day as the fraction.
class DateBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Code_Function_Free();
    Function_Misc_Register();
    g_DateTimezoneUTC = true;
  }
  void TearDown() override {
    Code_Function_Free();
    g_DateTimezoneUTC = false;
  }
  static RValue Call(const char* name, const std::vector<double>& values) {
    int32_t id = -1;
    EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
    std::vector<RValue> args(values.size());
    for (size_t i = 0; i < values.size(); i++) RValue_SetReal(&args[i], values[i]);
    RValue result{};
    RValue_SetReal(&result, 0);
    // EXPECT records a failed lookup but does not leave the function, so the entry is checked for
    // null before its routine is called.
    const BuiltinFunction* f = Code_Function_Get(id);
    if (f != nullptr) f->routine(result, nullptr, nullptr, int(args.size()), args.data());
    return result;
  }
  static double Number(const char* name, const std::vector<double>& values) {
    RValue r = Call(name, values);
    const double d = RValue_Kind(&r) == VALUE_REAL ? r.val : -12345;
    RValue_Free(&r);
    return d;
  }
  static std::string Text(const char* name, const std::vector<double>& values) {
    RValue r = Call(name, values);
    // The text is copied out before RValue_Free, since pString must not be read after that.
    std::string s = RValue_Kind(&r) == VALUE_STRING && r.pString != nullptr ? r.pString : "<none>";
    RValue_Free(&r);
    return s;
  }
};

TEST_F(DateBuiltinsTest, ExactValues) {
  const double d = Number("date_create_datetime", {1970, 1, 2, 0, 0, 0});
  // Created dates carry an extra half second: one day after 25569 gives 25570, plus 0.5 / 86400.
  EXPECT_EQ(d, 25570 + 0.5 / 86400);
  EXPECT_EQ(Number("date_get_weekday", {d}), 5);
  EXPECT_EQ(Number("date_create_time", {12, 0, 0}), (43200 + 0.5) / 86400);
  // The time comparison looks at the fractions, 0.9 against 0.1; the date comparison sees day
  // 25569 twice.
  EXPECT_EQ(Number("date_compare_time", {25569.9, 25569.1}), 1);
  EXPECT_EQ(Number("date_compare_date", {25569.9, 25569.1}), 0);
  // The fraction keeps its sign; rounding down would have given 0.75 here.
  EXPECT_EQ(Number("date_time_of", {-1.25}), -0.25);
  EXPECT_EQ(Number("date_year_span", {0, 365.25}), 365.25 * 0.0027378507871321013);
  const double jan31 = Number("date_create_date", {2015, 1, 31});
  const double march3 = Number("date_create_date", {2015, 3, 3});
  // 31 January plus a month is 31 February, which in 2015 runs three days past the 28th to 3
  // March.
  EXPECT_EQ(Number("date_inc_month", {jan31, 1}), march3);
  EXPECT_EQ(Number("date_inc_week", {jan31, 1}), Number("date_create_date", {2015, 2, 7}));
  EXPECT_EQ(Number("date_get_second_of_year", {Number("date_create_datetime", {2016, 3, 1, 1, 2, 3})}),
            (31 + 29) * 86400 + 3723);
  EXPECT_EQ(Number("date_valid_datetime", {2016, 2, 29, 23, 59, 59}), 1);
  EXPECT_EQ(Number("date_valid_datetime", {2016, 2, 29, 23, 60, 59}), 0);
  Number("date_set_timezone", {0.5});
  EXPECT_EQ(Number("date_get_timezone", {}), 0);
  Number("date_set_timezone", {2});
  EXPECT_EQ(Number("date_get_timezone", {}), 1);
}

TEST_F(DateBuiltinsTest, DatesThatCannotBeBrokenDownGiveZeroAndInvalidTime) {
  for (const char* getter : {"date_get_year", "date_get_month", "date_get_day", "date_get_weekday",
                             "date_get_day_of_year", "date_days_in_month", "date_leap_year", "date_is_today",
                             "date_inc_month", "date_inc_day"}) {
    const std::vector<double> args = std::string(getter).rfind("date_inc_", 0) == 0 ? std::vector<double>{1e300, 1}
                                                                                     : std::vector<double>{1e300};
    EXPECT_EQ(Number(getter, args), 0) << getter;
  }
  EXPECT_EQ(Text("date_datetime_string", {1e300}), "invalid time");
  EXPECT_EQ(Text("date_time_string", {1e300}), "invalid time");
  // Day 25572 is three days after 1 January 1970, printed month first.
  EXPECT_EQ(Text("date_date_string", {25572.5}), "01/04/70");  // the C locale's form
}

TEST_F(DateBuiltinsTest, TheSwitchChoosesLocalTimeOrUTCButSteppingIsAlwaysUTC) {
  // Five hours behind UTC all year (a POSIX zone needs no time-zone data).
  const char* const saved = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string savedZone = saved != nullptr ? saved : "";
  setenv("TZ", "EST5", 1);
  tzset();
  Number("date_set_timezone", {0});
  const double local = Number("date_create_datetime", {1970, 1, 2, 0, 0, 0});
  EXPECT_EQ(local, 25570 + (5 * 3600 + 0.5) / 86400);  // local midnight is 05:00 UTC
  EXPECT_EQ(Number("date_get_hour", {local}), 0);
  EXPECT_EQ(Text("date_time_string", {local}), "00:00:00");
  // Stepping breaks the date down in UTC whatever the switch says.
  EXPECT_EQ(Number("date_inc_hour", {local, 1}), 25570 + (6 * 3600 + 0.5) / 86400);
  Number("date_set_timezone", {1});
  EXPECT_EQ(Number("date_get_hour", {local}), 5);
  // TZ belongs to the whole process, so it is put back for later tests; an unset variable is
  // removed again, not left empty.
  if (saved != nullptr) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
