/*
 * Converts between calendar fields and day-count doubles, and turns dates and durations into text.
 * Dates pass through DaysFromCivil and CivilFromDays, which count from 1970-01-01; kEpochOffset
 * shifts that to the 1899-12-30 base, added when encoding and subtracted when decoding.
 * FormatDateTime decodes once and then walks its pattern, and the two timestamp functions only
 * supply fixed patterns. Durations are plain milliseconds and do not touch the calendar code.
 */
#include "core/UTimeUtils.h"

#include <fmt/format.h>
#include <sys/time.h>
#include <time.h>

#include <cmath>
#include <limits>

namespace {
constexpr int64_t kEpochOffset = 25569;  // days from 1899-12-30 to 1970-01-01
constexpr double kMsPerDay = 86400000.0;
}  // namespace

// H. Hinnant's algorithms.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2;
  // Integer division truncates toward zero; the -399 makes it round down, so year -1 falls in era
  // -1 with yoe 399, not in era 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 March gives 0, 1 April 31 and 1 January 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 moves the zero point from 0000-03-01 to
  // 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. For z = 0, doe is 135080 and yoe (135080 - 92
  // + 3 - 0) / 365 = 369; doy is then 306, which leads to 1 January, and the last line lifts 1969
  // to 1970.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  // For days = -1 and 06:00 the result is -1.25: the whole part names the day 1899-12-29 and the
  // fraction is 6 hours after its midnight.
  double days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                    kEpochOffset);
  double frac = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + ms;
  // Before 1899-12-30 the fraction still counts forward from midnight, away from zero.
  return days < 0 ? days - frac / kMsPerDay : days + frac / kMsPerDay;
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute, int& second, int& ms) {
  // Like the classic encoding, the fraction is the time of day also before 1899-12-30.
  double whole = std::trunc(dt);
  int64_t days = static_cast<int64_t>(whole);
  // Rounds because a double holds most milliseconds only approximately, and truncating could lose
  // one. Rounding can reach a full day: 1.9999999999 gives 86400000 and becomes day 2 at 00:00, so
  // the hour does not come out as 24.
  int64_t msOfDay = std::llround(std::fabs(dt - whole) * kMsPerDay);
  if (msOfDay >= 86400000) {
    msOfDay -= 86400000;
    days += dt >= 0 ? 1 : -1;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - kEpochOffset, y, m, d);
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
  // 45296789 splits into 12, 34, 56 and 789.
  hour = static_cast<int>(msOfDay / 3600000);
  minute = static_cast<int>(msOfDay / 60000 % 60);
  second = static_cast<int>(msOfDay / 1000 % 60);
  ms = static_cast<int>(msOfDay % 1000);
}

TDateTime Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tmv;
  // Seconds and milliseconds come from the same clock reading, so they belong together; tm_year
  // counts from 1900 and tm_mon from 0.
  time_t t = ts.tv_sec;
  localtime_r(&t, &tmv);
  return EncodeDateTime(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec,
                        static_cast<int>(ts.tv_nsec / 1000000));
}

std::string FormatDateTime(const std::string& pattern, TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  std::string out;
  // Decides what "m" means. Quoted text and plain characters leave it set, other pattern letters
  // clear it: in "yyyy-mm-dd hh:mm" the first mm is the month and the second the minutes.
  bool afterHour = false;
  size_t i = 0;
  // Length of the run of one letter from i on; setting bit 0x20 makes upper and lower case equal.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < pattern.size()) {
    char c = pattern[i];
    char lc = static_cast<char>(c | 0x20);
    if (c == '\'' || c == '"') {
      size_t e = pattern.find(c, i + 1);
      // An unclosed quote copies the rest of the pattern; i then lies past the end and the loop
      // stops.
      if (e == std::string::npos) e = pattern.size();
      out += pattern.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    size_t n;
    switch (lc) {
      case 'y':
        n = run('y');
        out += n <= 2 ? fmt::format("{:02}", y % 100) : fmt::format("{:04}", y);
        afterHour = false;
        break;
      case 'm':
        n = run('m');
        if (afterHour)
          out += n >= 2 ? fmt::format("{:02}", mi) : fmt::format("{}", mi);
        else
          out += n >= 2 ? fmt::format("{:02}", mo) : fmt::format("{}", mo);
        afterHour = false;
        break;
      case 'd':
        n = run('d');
        out += n >= 2 ? fmt::format("{:02}", d) : fmt::format("{}", d);
        afterHour = false;
        break;
      case 'h':
        n = run('h');
        out += n >= 2 ? fmt::format("{:02}", h) : fmt::format("{}", h);
        afterHour = true;
        // Advances here and skips the shared step below, as the other letters do not.
        i += n;
        continue;
      case 'n':
        n = run('n');
        out += n >= 2 ? fmt::format("{:02}", mi) : fmt::format("{}", mi);
        afterHour = false;
        break;
      case 's':
        n = run('s');
        out += n >= 2 ? fmt::format("{:02}", s) : fmt::format("{}", s);
        afterHour = false;
        break;
      case 'z':
        n = run('z');
        out += n >= 3 ? fmt::format("{:03}", ms) : fmt::format("{}", ms);
        afterHour = false;
        break;
      default:
        out += c;
        i += 1;
        continue;
    }
    i += n;
  }
  return out;
}

std::string FormatElapsedTime(double milliseconds, bool withMilliseconds) {
  // NaN and infinity must not reach the integer casts below, so they become 0 together with
  // negative values.
  double rest = std::isfinite(milliseconds) && milliseconds > 0 ? milliseconds : 0.0;
  int64_t hours = rest >= 3600000.0 ? static_cast<int64_t>(std::floor(rest / 3600000.0)) : 0;
  rest -= static_cast<double>(hours) * 3600000.0;
  int64_t minutes = rest >= 60000.0 ? static_cast<int64_t>(std::floor(rest / 60000.0)) : 0;
  rest -= static_cast<double>(minutes) * 60000.0;
  int64_t seconds, millis = 0;
  // nearbyint rounds halves to even under the default rounding mode.
  if (withMilliseconds) {
    seconds = static_cast<int64_t>(std::floor(rest / 1000.0));
    millis = static_cast<int64_t>(std::nearbyint(rest - static_cast<double>(seconds) * 1000.0));
    if (millis >= 1000) {
      millis -= 1000;
      seconds += 1;
    }
  } else {
    // Halves go to the even second: 500 ms shows 0 seconds, 1500 ms shows 2.
    seconds = static_cast<int64_t>(std::nearbyint(rest / 1000.0));
  }
  // The carries must run from seconds up to hours. 3599999.7 ms splits into 59 minutes, 59 seconds
  // and 1000 rounded milliseconds, and three carries turn that into "01:00:00.000".
  if (seconds >= 60) {
    seconds -= 60;
    minutes += 1;
  }
  if (minutes >= 60) {
    minutes -= 60;
    hours += 1;
  }
  if (withMilliseconds) return fmt::format("{:02}:{:02}:{:02}.{:03}", hours, minutes, seconds, millis);
  return fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
}

int32_t EstimateRemainingTime(double elapsedMs, int64_t done, int64_t total) {
  if (done == 0 || total == 0 || !std::isfinite(elapsedMs)) return 0;
  // Assumes a steady rate: 1000 ms for 25 of 100 gives 4000 ms in all and 3000 left. When done
  // exceeds total the result is negative.
  double whole = std::ceil(elapsedMs / (static_cast<double>(done) / static_cast<double>(total)));
  double r = whole - elapsedMs;
  if (!std::isfinite(r)) return 0;
  // Clamped before the cast, because converting a double outside the int32 range is undefined.
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

std::string FormatFileTimestamp(TDateTime dt) { return FormatDateTime("yyyy_mm_dd_hh_nn_ss", dt); }

std::string FormatDisplayTimestamp(TDateTime dt) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", dt); }
