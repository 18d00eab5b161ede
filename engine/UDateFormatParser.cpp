/*
 * Converts a text to a date-time by a named layout. ParseDateTime fetches the pattern from the
 * detector, matches the text, sorts the captured groups into date parts by the pattern's Elements,
 * and checks the ranges before it encodes the day count. Month words go through the translator,
 * and the Excel layouts take a short way of their own. Failures found here end in CannotConvert.
 */
#include "engine/UDateFormatParser.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "core/UException.h"
#include "core/UStrUtils.h"
#include "core/UTimeUtils.h"

namespace {

// Being noreturn, it lets callers use a pointer or optional right after their check.
[[noreturn]] void CannotConvert(const std::string& text, const std::string& format) {
  throw Exception(fmt::format("cannot convert '{}' with '{}'", text, format));
}

// The whole text has to be a number: "12a", an empty text and a value too large for int all give
// nullopt.
std::optional<int> ToInt(const std::string& s) {
  int v = 0;
  if (s.empty()) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// "0." + digits as a number below 1.
double DigitsFraction(const std::string& digits) {
  double v = 0, scale = 1;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    scale *= 10;
  }
  return v / scale;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month has to be 1 to 12 already, as it indexes the table.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Date and time of day to the day count; before 1899-12-30 the time still counts forward
// from midnight, as the day count's sign does not carry into the fraction.
TDateTime Combine(double days, double secondsOfDay) {
  double t = secondsOfDay / 86400.0;
  // Day -1 at 06:00 is -1.25, not -0.75.
  return days >= 0 ? days + t : days - t;
}

// An Excel serial day: day 1 is 1900-01-01 and day 60 the 29 February 1900 that never was;
// from day 61 on it equals the day count here.
std::optional<double> ExcelDays(const std::string& digits) {
  auto n = ToInt(digits);
  if (!n || *n <= 0 || *n == 60) return std::nullopt;
  // Serial 59 becomes 60, which is 1900-02-28, and serial 61 stays 61, which is 1900-03-01.
  return *n < 60 ? *n + 1.0 : static_cast<double>(*n);
}

}  // namespace

TDateTime TDateFormatParser::ParseDateTime(const std::string& text, const std::string& formatName) const {
  const TDatePattern* pattern = Detector.FindFormat(formatName);
  // ISODate can be detected but has no groups to convert from.
  if (!pattern || formatName == "ISODate") CannotConvert(text, formatName);

  TStringList groups;
  RegexGroups(text, pattern->Expression, groups);
  if (groups.size() != pattern->Elements.size()) {
    RegexGroups(TDateFormatDetector::PrepareText(text), pattern->Expression, groups);
    if (groups.size() != pattern->Elements.size()) CannotConvert(text, formatName);
  }

  double base1900 = EncodeDateTime(1900, 1, 1, 0, 0, 0, 0);
  if (formatName == "Excel Time") {
    // "0.5" gives 1900-01-01 12:00.
    return Combine(base1900, DigitsFraction(Trim(groups[0])) * 86400.0);
  }
  if (formatName == "Excel Date" || formatName == "Excel DateTime") {
    auto days = ExcelDays(Trim(groups[0]));
    if (!days) CannotConvert(text, formatName);
    double frac = formatName == "Excel DateTime" ? DigitsFraction(Trim(groups[1])) : 0.0;
    return Combine(*days, frac * 86400.0);
  }

  std::string year4, year2, century, month, day, hour, minute, second, fraction, ampm;
  bool monthIsWord = false;
  for (size_t i = 0; i < groups.size(); ++i) {
    std::string v = Trim(groups[i]);
    switch (pattern->Elements[i]) {
      case TDateElement::Year4: year4 = v; break;
      case TDateElement::Year2: year2 = v; break;
      case TDateElement::Century: century = v; break;
      case TDateElement::Month: month = v; break;
      case TDateElement::MonthWord:
        month = Translator.MonthNumber(v);
        monthIsWord = true;
        break;
      case TDateElement::Day: day = v; break;
      case TDateElement::Hour: hour = v; break;
      case TDateElement::Minute: minute = v; break;
      case TDateElement::Second: second = v; break;
      case TDateElement::Fraction: fraction = v; break;
      case TDateElement::AmPm: ampm = UpperCase(v); break;
      case TDateElement::None: break;
    }
  }

  int y = 1900;
  if (!year4.empty()) {
    y = ToInt(year4).value_or(-1);
  } else if (!year2.empty()) {
    // "99" alone gives 2099, with the century group "19" it gives 1999.
    y = ToInt((century.empty() ? std::string("20") : century) + year2).value_or(-1);
  }
  // A missing part takes its default, while one that is no number becomes -1 and fails the range
  // check below.
  auto number = [](const std::string& s, int fallback) { return s.empty() ? fallback : ToInt(s).value_or(-1); };
  int mo = number(month, 1);
  // The word group can match nothing; without this line the empty month would pass as January.
  if (monthIsWord && month.empty()) mo = -1;
  int d = number(day, 1);
  int h = number(hour, 0);
  int mi = number(minute, 0);
  int s = number(second, 0);
  if (!ampm.empty()) {
    // 12 PM stays 12, 12 AM becomes 0, and hours from 13 up are left as they are.
    if (ampm.find("PM") != std::string::npos) {
      if (h >= 1 && h <= 11) h += 12;
    } else if (ampm.find("AM") != std::string::npos && h == 12) {
      h = 0;
    }
  }
  double frac = DigitsFraction(fraction);

  // The month is checked before DaysInMonth is called with it.
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h < 0 || mi < 0 || mi > 59 ||
      s < 0 || s > 59)
    CannotConvert(text, formatName);
  // 24:00:00 is the midnight that ends the day; any later hour is invalid.
  if (h > 24 || (h == 24 && (mi != 0 || s != 0 || frac != 0))) CannotConvert(text, formatName);

  double days = EncodeDateTime(y, mo, d, 0, 0, 0, 0);
  if (h == 24) return days + 1;
  return Combine(days, h * 3600.0 + mi * 60.0 + s + frac);
}
