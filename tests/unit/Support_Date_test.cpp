// The date engine: date values to seconds and back, broken-down forms,
// composition with its refusal of times before 1970, and the text forms.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Support/Support_Date.h"

namespace {

TEST(SupportDate, SecondsAndDateValuesCarryTheHalfSecond) {
  // Second 0 is date value 25569, and 0.5 / 86400 of a day is half a second; on the way back
  // 86400.5 must come out as 86400.
  EXPECT_EQ(Date_FromSeconds(0), 25569.0 + 0.5 / 86400.0);
  EXPECT_EQ(Date_FromSeconds(86400), 25570.0 + 0.5 / 86400.0);
  EXPECT_EQ(Date_ToSeconds(Date_FromSeconds(86400)), 86400);
  // Near 25569 too the seconds come from (d - 25569) x 86400.
  EXPECT_EQ(Date_ToSeconds(25569.00005), 4);
  // Half a day before 25569 gives -0.5 x 86400, so this conversion accepts the negative seconds
  // that Date_Compose refuses.
  EXPECT_EQ(Date_ToSeconds(25568.5), -43200);
  // NaN gives 0 and a huge value saturates; a plain cast of either to int64_t would be undefined.
  EXPECT_EQ(Date_ToSeconds(0.0 / 0.0), 0);
  EXPECT_EQ(Date_ToSeconds(1e300), INT64_MAX);
}

TEST(SupportDate, ComposeNormalisesAndRefusesTimesBefore1970) {
  struct tm fields = {};
  fields.tm_year = 115;  // 2015
  fields.tm_mon = 1;     // February 31st is 3 March
  fields.tm_mday = 31;
  int64_t seconds = 0;
  ASSERT_TRUE(Date_Compose(&fields, true, &seconds));
  struct tm back;
  ASSERT_TRUE(Date_BreakDown(seconds, true, &back));
  // Months count from 0 here, so 2 is March; 31 - 28 days leaves the 3rd.
  EXPECT_EQ(back.tm_mon, 2);
  EXPECT_EQ(back.tm_mday, 3);

  struct tm early = {};
  early.tm_year = 69;
  early.tm_mday = 31;
  early.tm_mon = 11;
  // A marker value, to show that a refusal leaves the caller's output untouched.
  seconds = 12345;
  EXPECT_FALSE(Date_Compose(&early, true, &seconds));
  EXPECT_EQ(seconds, 12345);
}

TEST(SupportDate, FailedBreakDownGivesAClearedRecordAndInvalidTime) {
  struct tm fields;
  // Non-zero filler, so the zeros checked below must come from Date_BreakDown.
  std::memset(&fields, 0x55, sizeof fields);
  // The year of this second does not fit the int tm_year.
  EXPECT_FALSE(Date_BreakDown(INT64_MAX, true, &fields));
  EXPECT_EQ(fields.tm_year, 0);
  EXPECT_EQ(fields.tm_mday, 0);
  char text[64];
  g_DateTimezoneUTC = true;
  Date_Format(INT64_MAX, "%c", text, sizeof text);
  EXPECT_STREQ(text, "invalid time");
  Date_Format(86400, "%Y-%m-%d %H:%M:%S", text, sizeof text);
  EXPECT_STREQ(text, "1970-01-02 00:00:00");
  // The flag is global, so later tests in this process would inherit it.
  g_DateTimezoneUTC = false;
}

TEST(SupportDate, CalendarRules) {
  EXPECT_TRUE(Date_IsLeapYear(2016));
  EXPECT_TRUE(Date_IsLeapYear(2000));
  EXPECT_FALSE(Date_IsLeapYear(1900));
  EXPECT_FALSE(Date_IsLeapYear(2015));
  EXPECT_EQ(Date_DaysInMonth(2016, 2), 29);
  EXPECT_EQ(Date_DaysInMonth(2015, 2), 28);
  EXPECT_EQ(Date_DaysInMonth(2015, 13), 0);
  // Months count from 1 here; the 1st adds no full day, so the sum is 5184000 + 3723.
  EXPECT_EQ(Date_SecondsOfYear(2016, 3, 1, 1, 2, 3), (31 + 29) * 86400 + 3600 + 120 + 3);
  EXPECT_EQ(Date_SecondsOfYear(-1, 3, 1, 1, 2, 3), 0);
}

}  // namespace
