/*
 * Checks the date parser from both ends: DetectFormat names the layout of a sample text, and
 * ParseDateTime turns a text into a day count under a layout it is given. A day count is a number
 * in which 1 is a day, so expected values are built from calendar fields and compared within a
 * small tolerance. The two steps are separate, and a text whose layout is recognised may still
 * fail to convert. Detection answers a failure with a fixed text, conversion with an exception.
 */
#include <gtest/gtest.h>

#include "core/UException.h"
#include "core/UTimeUtils.h"
#include "engine/UDateFormatParser.h"

namespace {

struct Expected {
  // The time defaults to midnight, so a row with only a date needs three numbers.
  int y, mo, d, h = 0, mi = 0, s = 0;
  double extraSeconds = 0;  // fraction of a second
};

TDateTime Value(const Expected& e) {
  // The fraction is added as a part of a day, 86400 seconds long, because the milliseconds of
  // EncodeDateTime are too coarse for a value such as 0.000123.
  return EncodeDateTime(e.y, e.mo, e.d, e.h, e.mi, e.s, 0) + e.extraSeconds / 86400.0;
}

std::string Message(const TDateFormatParser& p, const std::string& text, const std::string& format) {
  try {
    p.ParseDateTime(text, format);
  } catch (const Exception& e) {
    return e.what();
  }
  // Returned when nothing was raised, so an unexpected success shows up as a readable mismatch.
  return "(converted)";
}

}  // namespace

TEST(DateFormat, DetectsLayoutAndConvertsSampleTexts) {
  TDateFormatParser p;
  // Where day and month could be swapped, the month is taken first: "03/04/2021" is 4 March. In
  // "13/04/2021" the 13 cannot be a month, so the day leads.
  struct Case {
    std::string text, format;
    // Parts that the text lacks are filled in: "199912" means the first of the month, and a bare
    // time falls on 1 January 1900. A zone offset is accepted but does not shift the clock time,
    // while 24:00:00 becomes midnight of the next day.
    Expected value;
  } cases[] = {
      {"2021-03-15 10:30:00", "yyyy-mm-dd hh24:mi:ss", {2021, 3, 15, 10, 30, 0}},
      {"\"2021-03-15\"", "yyyy-mm-dd", {2021, 3, 15}},
      {"  2021-03-15 \t", "yyyy-mm-dd", {2021, 3, 15}},
      {"2021-03-15t10:00:00", "yyyy-mm-ddThh24:mi:ss", {2021, 3, 15, 10, 0, 0}},
      {"19991231", "yyyymmdd", {1999, 12, 31}},
      {"20210315", "yyyymmdd", {2021, 3, 15}},
      {"199912", "yyyymm", {1999, 12, 1}},
      {"21-03-15 10:30", "dd-mm-yy hh24:mi", {2021, 3, 15, 10, 30, 0}},
      {"2021-03-15 10:30:45.12", "yyyy-mm-dd hh24:mi:ss.ff", {2021, 3, 15, 10, 30, 45, 0.12}},
      {"2021-03-15 10:30:45.5", "yyyy-mm-dd hh24:mi:ss.f", {2021, 3, 15, 10, 30, 45, 0.5}},
      {"2021-03-15 10:30:00.250000", "yyyy-mm-dd hh24:mi:ss.ffffff", {2021, 3, 15, 10, 30, 0, 0.25}},
      {"2021-03-15 10:30:00.000123", "yyyy-mm-dd hh24:mi:ss.ffffff", {2021, 3, 15, 10, 30, 0, 0.000123}},
      {"03/04/21 10:30:00 PM", "mm/dd/yy hh:mi:ss AM", {2021, 3, 4, 22, 30, 0}},
      {"03/04/21 12:30:00 PM", "mm/dd/yy hh:mi:ss AM", {2021, 3, 4, 12, 30, 0}},
      {"03/04/21 12:30:00 AM", "mm/dd/yy hh:mi:ss AM", {2021, 3, 4, 0, 30, 0}},
      {"Mar 15 2021 10:30PM", "mon dd yyyy hh:miAM", {2021, 3, 15, 22, 30, 0}},
      {"15 MARCH 2021", "dd mon yyyy", {2021, 3, 15}},
      {"15 Mar 2021", "dd mon yyyy", {2021, 3, 15}},
      {"03/04/2021", "mm/dd/yyyy", {2021, 3, 4}},
      {"13/04/2021", "dd/mm/yyyy", {2021, 4, 13}},
      {"10:30:15", "hh24:mi:ss", {1900, 1, 1, 10, 30, 15}},
      {"2021-03-15 10:30:00+05:30", "yyyy-mm-dd hh24:mi:ssTZR", {2021, 3, 15, 10, 30, 0}},
      {"2021-03-15 10:30:00+05", "yyyy-mm-dd hh24:mi:ssTZR", {2021, 3, 15, 10, 30, 0}},
      {"Mon, 15 Mar 2021 10:30:00 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", {2021, 3, 15, 10, 30, 0}},
      {"Mon Mar 15 2021 10:30:00 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR", {2021, 3, 15, 10, 30, 0}},
      {"2021-03-15 10:30:00 UTC", "yyyy-mm-dd hh24:mi:ss UTC", {2021, 3, 15, 10, 30, 0}},
      {"2021-03-15T10:30:00.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ", {2021, 3, 15, 10, 30, 0, 0.123}},
      {"2021-03-15 24:00:00", "yyyy-mm-dd hh24:mi:ss", {2021, 3, 16}},
      {"44197", "Excel Date", {2021, 1, 1}},
      {"44197.5", "Excel DateTime", {2021, 1, 1, 12, 0, 0}},
      {"0.5", "Excel Time", {1900, 1, 1, 12, 0, 0}},
      {"59", "Excel Date", {1900, 2, 28}},
      {"1", "Excel Date", {1900, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(p.DetectFormat(c.text), c.format);
    // The tolerance of 1e-10 day is about 9 microseconds, fine enough to notice if the 123
    // microseconds of one row were lost.
    EXPECT_NEAR(p.ParseDateTime(c.text, c.format), Value(c.value), 1e-10);
  }
}

TEST(DateFormat, UnknownLayoutsAreNotDetected) {
  TDateFormatParser p;
  // "2021-13-45" has the shape of a date, but its month and day are out of range, which is enough
  // to refuse the layout.
  for (const char* text : {"", "   ", "2021-13-45", "\"\"", "hello", "2021/02/30x"})
    EXPECT_EQ(p.DetectFormat(text), "Cannot Detect") << text;
}

TEST(DateFormat, TextsThatCannotBeConvertedAreErrors) {
  TDateFormatParser p;
  // Hour 24 is taken only as exact midnight, so 24:30 fails. Excel counts a 29 February 1900 that
  // never existed; its number 60 has no real date, while 59 is still 28 February.
  struct Case {
    std::string text, format;
  } cases[] = {
      {"2021-03-15", "dd/mm/yyyy"},           // does not match the run's layout
      {"2021-03-15", "Cannot Detect"},        // no layout
      {"ISODATE2021", "ISODate"},             // no conversion for this layout
      {"2021-02-29", "yyyy-mm-dd"},           // not a leap year
      {"2021-04-31", "yyyy-mm-dd"},           // 30-day month
      {"0000-01-01", "yyyy-mm-dd"},           // no year 0
      {"2021-03-15 24:30", "yyyy-mm-dd hh24:mi"},
      {"15 FOO 2021", "dd mon yyyy"},         // unknown month word
      {"60", "Excel Date"},                   // Excel's 29 February 1900
  };
  for (const auto& c : cases)
    EXPECT_EQ(Message(p, c.text, c.format), "cannot convert '" + c.text + "' with '" + c.format + "'");
  // Detection does not check the length of the month, so this text has a layout although its
  // conversion fails above.
  EXPECT_EQ(p.DetectFormat("2021-02-29"), "yyyy-mm-dd");
}

TEST(DateFormat, DatesBeforeTheDayCountStartKeepTheirTime) {
  TDateFormatParser p;
  TDateTime v = p.ParseDateTime("1899-12-29 06:00", "yyyy-mm-dd hh24:mi");
  // Before day zero, 30 December 1899, the whole part counts backwards but the time is still added
  // in size: day -1 and a quarter give -1.25. A plain sum would give -0.75, which is another
  // moment.
  EXPECT_DOUBLE_EQ(v, -1.25);
}

TEST(DateFormat, MonthWordsLocalAndEnglish) {
  TDateLocaleTranslator german({"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"});
  EXPECT_EQ(german.MonthNumber("Mär"), "3");
  // A trailing dot is ignored. English names work beside the German ones, in any case, and an
  // unknown word comes back unchanged.
  EXPECT_EQ(german.MonthNumber("Dez."), "12");
  EXPECT_EQ(german.MonthNumber("MAY"), "5");
  EXPECT_EQ(german.MonthNumber("Foo"), "Foo");
  // Only the first month word is replaced; the second "Mai" stays.
  EXPECT_EQ(german.TranslateMonthNames("1 Mai und Mai"), "1 may und Mai");
  TDateLocaleTranslator local;
  EXPECT_EQ(local.MonthNumber("october"), "10");
}
