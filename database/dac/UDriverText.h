#pragma once
// Text forms shared by the server providers (PostgreSQL, MySQL, InterBase): the values
// they hand to TField and the parameters they send as text. Only providers include this.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "core/UTimeUtils.h"
#include "core/UTypes.h"

namespace vkdrv {

// "2024-01-31" from days since 1970-01-01.
inline std::string DateText(int64_t daysSince1970) {
  int64_t y;
  unsigned m, d;
  CivilFromDays(daysSince1970, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

// "13:45:00" or "13:45:00.25": fraction only when not zero, trailing zeros dropped.
inline std::string TimeText(int64_t microsOfDay) {
  const int64_t secs = microsOfDay / 1000000, frac = microsOfDay % 1000000;
  std::string text = fmt::format("{:02}:{:02}:{:02}", secs / 3600, secs / 60 % 60, secs % 60);
  if (frac) {
    std::string f = fmt::format("{:06}", frac);
    while (f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text;
}

// "2024-01-31 13:45:00[.ffffff]" from microseconds since 1970-01-01 00:00.
inline std::string DateTimeText(int64_t microsSince1970) {
  int64_t days = microsSince1970 / 86400000000LL, rest = microsSince1970 % 86400000000LL;
  if (rest < 0) { rest += 86400000000LL; --days; }
  return DateText(days) + " " + TimeText(rest);
}

// The parts of a TDateTime, rounded to the millisecond: the whole part counts the days,
// the fraction's magnitude is the time of day (also before 1899-12-30, as TDateTime has it).
struct TDateTimeParts {
  int64_t Year;
  unsigned Month, Day, Hour, Minute, Second, Micro;
};
inline TDateTimeParts SplitDateTime(TDateTime value) {
  const double whole = std::trunc(value);
  int64_t rest = std::llround(std::fabs(value - whole) * 86400000.0);
  int64_t days = static_cast<int64_t>(whole) - 25569;
  if (rest >= 86400000LL) { rest -= 86400000LL; days += value < 0 ? -1 : 1; }
  TDateTimeParts parts{};
  CivilFromDays(days, parts.Year, parts.Month, parts.Day);
  parts.Hour = static_cast<unsigned>(rest / 3600000);
  parts.Minute = static_cast<unsigned>(rest / 60000 % 60);
  parts.Second = static_cast<unsigned>(rest / 1000 % 60);
  parts.Micro = static_cast<unsigned>(rest % 1000 * 1000);
  return parts;
}

// Shortest text that reads back as the same double; the spellings servers accept.
inline std::string FloatText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return fmt::format("{}", value);
}

// A scaled integer (Firebird NUMERIC, value * 10^scale) as decimal text: -12345, -2 -> "-123.45".
inline std::string ScaledIntegerText(int64_t value, int scale) {
  if (scale >= 0) {
    std::string text = std::to_string(value);
    if (value != 0) text.append(static_cast<size_t>(scale), '0');
    return text;
  }
  const bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  const size_t places = static_cast<size_t>(-scale);
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  digits.insert(digits.size() - places, ".");
  return negative ? "-" + digits : digits;
}

// A metadata restriction as the catalog stores the name: a name in `quote` characters
// (as the dictionaries pass names that need quoting) loses them, doubled quotes read as one.
inline std::string UnquoteName(const std::string& name, char open, char close) {
  if (name.size() >= 2 && name.front() == open && name.back() == close) {
    std::string inner;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
      inner += name[i];
      if (name[i] == close && i + 2 < name.size() && name[i + 1] == close) ++i;
    }
    return inner;
  }
  return name;
}

// The WHERE clause of a catalog query: " WHERE a = ? AND b = ?" (or "$1", "$2", ...) for
// the restrictions that are set, their values bound as parameters. With `quote`, a name
// in those quotes loses them (UnquoteName); without, values are taken as given.
struct TConditions {
  enum Style { Question, DollarNumber };
  explicit TConditions(Style style, char quote = 0) : style_(style), quote_(quote) {}
  std::vector<std::string> Terms;
  std::vector<std::string> Params;
  void Equal(const std::string& column, const std::string& value) {
    if (value.empty()) return;
    Params.push_back(quote_ ? UnquoteName(value, quote_, quote_) : value);
    Terms.push_back(style_ == DollarNumber ? fmt::format("{} = ${}", column, Params.size()) : column + " = ?");
  }
  void Add(const std::string& term) { Terms.push_back(term); }
  std::string Where() const {
    std::string text;
    for (const auto& term : Terms) text += (text.empty() ? " WHERE " : " AND ") + term;
    return text;
  }

private:
  Style style_;
  char quote_;
};

// The TABLE_TYPE restriction: "TABLE", "BASE TABLE", "VIEW" or several comma-separated;
// empty means both.
struct TTableTypeFilter {
  bool Tables = true;
  bool Views = true;
};
inline TTableTypeFilter ParseTableTypes(const std::string& restriction) {
  TTableTypeFilter filter;
  if (restriction.empty()) return filter;
  filter.Tables = filter.Views = false;
  size_t start = 0;
  while (start <= restriction.size()) {
    size_t comma = restriction.find(',', start);
    if (comma == std::string::npos) comma = restriction.size();
    std::string word = restriction.substr(start, comma - start);
    word = UpperCase(Trim(word));
    if (word == "TABLE" || word == "BASE TABLE") filter.Tables = true;
    if (word == "VIEW" || word == "SYSTEM VIEW") filter.Views = true;
    start = comma + 1;
  }
  return filter;
}

}  // namespace vkdrv
