/*
 * Checks elapsed and remaining times, date texts, and the conversion between calendar dates and
 * day numbers. TDateTime values count days from 1899-12-30 with the time of day as fraction,
 * whereas DaysFromCivil and CivilFromDays count whole days from 1970-01-01. Most conversions are
 * run in both directions, so an error in one of a pair cannot hide.
 */
#include "core/UTimeUtils.h"
#include "support/TestSupport.h"

TEST(TimeUtils, FormatElapsedTimeRoundsAndCarries) {
  // The whole duration is rounded before it is split into fields, to seconds or to milliseconds
  // depending on withMs. Rounding only the last field would give 60 seconds or 1000 milliseconds
  // with no carry.
  struct Case { double ms; bool withMs; const char* expect; } cases[] = {
      {3723004, true, "01:02:03.004"},
      {3723004, false, "01:02:03"},
      {0, true, "00:00:00.000"},
      {1500, false, "00:00:02"},        // halves to even
      {2500, false, "00:00:02"},
      {2501, false, "00:00:03"},
      {59500, false, "00:01:00"},       // would be 00:00:60
      {3599600, false, "01:00:00"},     // 59:59.6 carries through minutes into hours
      {59999.6, true, "00:01:00.000"},  // the millisecond field rounds to 1000
      {999.5, true, "00:00:01.000"},
      {1000.5, true, "00:00:01.000"},   // half to even
      {360000000, false, "100:00:00"},  // hours beyond 99
      {-5, true, "00:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatElapsedTime(c.ms, c.withMs), c.expect) << c.ms;
}

TEST(TimeUtils, EstimateRemainingTime) {
  // 1000 ms for 25 of 100 steps makes 4000 ms in total, of which 3000 remain. A zero for either
  // count gives 0 instead of a division by zero.
  EXPECT_EQ(EstimateRemainingTime(1000, 25, 100), 3000);
  EXPECT_EQ(EstimateRemainingTime(1000, 0, 100), 0);
  EXPECT_EQ(EstimateRemainingTime(1000, 25, 0), 0);
  EXPECT_EQ(EstimateRemainingTime(1000, 3, 7), 1334);  // ceil(2333.33) - 1000
  // The estimate is near 1e18 ms, so it is held at the largest 32-bit value.
  EXPECT_EQ(EstimateRemainingTime(1e12, 1, 1000000), INT32_MAX);
}

TEST(TimeUtils, DateTimeTexts) {
  TDateTime dt = EncodeDateTime(2024, 2, 29, 13, 5, 9, 7);
  EXPECT_EQ(FormatFileTimestamp(dt), "2024_02_29_13_05_09");
  EXPECT_EQ(FormatDisplayTimestamp(dt), "2024-02-29 13:05:09");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:mm:ss:zzz", dt), "2024-02-29 13:05:09:007");  // mm after hh: minutes
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh.nn.ss.zzz", dt), "2024-02-29 13.05.09.007");
  EXPECT_EQ(FormatDateTime("yyyymmdd", dt), "20240229");
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12, 0, 0, 0), 36526.5);
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(EncodeDateTime(1999, 12, 31, 23, 59, 59, 999), y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}), (std::vector<int>{1999, 12, 31, 23, 59, 59, 999}));
  // Before the epoch the time of day still counts forward from midnight.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  DecodeDateTime(EncodeDateTime(1850, 7, 4, 18, 30, 15, 250), y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}), (std::vector<int>{1850, 7, 4, 18, 30, 15, 250}));
}

TEST(TimeUtils, CivilDaysAgreeBothWaysAcrossErasAndCenturyRules) {
  // Years are counted astronomically, with a leap year 0 before year 1. From 0000-03-01 back to
  // -400-03-01 is one era of 146097 days: -719468 - 146097 = -865565.
  struct Case { int64_t y; unsigned m, d; int64_t days; };
  for (const Case& c : std::vector<Case>{{1970, 1, 1, 0},        {1969, 12, 31, -1},     {2000, 2, 29, 11016},
                                         {2000, 3, 1, 11017},    {1900, 3, 1, -25508},   {1, 1, 1, -719162},
                                         {0, 2, 29, -719469},    {0, 3, 1, -719468},     {-1, 12, 31, -719529},
                                         {-400, 3, 1, -865565},  {9999, 12, 31, 2932896}}) {
    EXPECT_EQ(DaysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    int64_t y;
    unsigned m, d;
    CivilFromDays(c.days, y, m, d);
    EXPECT_EQ((std::vector<int64_t>{y, m, d}), (std::vector<int64_t>{c.y, c.m, c.d})) << c.days;
  }
  // Every day of a span that crosses year 0 and several 400-year eras steps the date by one,
  // and each month ends on its own length (leap years by the Gregorian rule).
  auto monthLength = [](int64_t y, unsigned m) -> unsigned {
    if (m == 2) return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 29 : 28;
    return m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31;
  };
  int64_t py, y;
  unsigned pm, pd, m, d;
  // Sets the previous date for the loop, which starts one day later.
  CivilFromDays(-1000000, py, pm, pd);
  for (int64_t z = -999999; z <= 1000000; ++z) {
    CivilFromDays(z, y, m, d);
    ASSERT_EQ(DaysFromCivil(y, m, d), z);
    // Exactly one of three steps is allowed: the next day, the first of the next month after a
    // full month, or 1 January after 31 December.
    const bool nextDay = y == py && m == pm && d == pd + 1;
    const bool nextMonth = y == py && m == pm + 1 && d == 1 && pd == monthLength(py, pm);
    const bool nextYear = y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31;
    ASSERT_TRUE(nextDay || nextMonth || nextYear) << z;
    py = y, pm = m, pd = d;
  }
}
