#include "core/UTimeUtils.h"
#include "support/TestSupport.h"

TEST(TimeUtils, FormatElapsedTimeRoundsAndCarries) {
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
  EXPECT_EQ(EstimateRemainingTime(1000, 25, 100), 3000);
  EXPECT_EQ(EstimateRemainingTime(1000, 0, 100), 0);
  EXPECT_EQ(EstimateRemainingTime(1000, 25, 0), 0);
  EXPECT_EQ(EstimateRemainingTime(1000, 3, 7), 1334);  // ceil(2333.33) - 1000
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
