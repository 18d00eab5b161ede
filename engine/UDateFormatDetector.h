#pragma once
// Detection of a date-time layout from a sample text: an ordered table of regular
// expressions, each with a format name; the first expression that matches wins.

#include <string>
#include <vector>

// What a capture group of a layout holds.
enum class TDateElement {
  None,  // ignored (AM/PM word, zone offset, literal GMT/UTC, Excel numbers)
  Year4,
  Year2,
  Century,  // the "19"/"20" in front of a two-digit year
  Month,
  MonthWord,
  Day,
  Hour,
  Minute,
  Second,
  Fraction,  // digits after the seconds; their count gives the unit
  AmPm,
};

struct TDatePattern {
  std::string Expression;
  std::string FormatName;
  // One entry per capture group of Expression, in order.
  std::vector<TDateElement> Elements;
};

class TDateFormatDetector {
public:
  TDateFormatDetector();
  virtual ~TDateFormatDetector() = default;

  // Format name of the first row whose expression matches the prepared text, or
  // "Cannot Detect".
  std::string DetectFormat(const std::string& text) const;
  // Null when the name is not in the table.
  const TDatePattern* FindFormat(const std::string& formatName) const;

  // Blanks and control characters cut, ASCII upper case, one level of double and then
  // single quotes removed.
  static std::string PrepareText(const std::string& text);

  static constexpr const char* CannotDetect = "Cannot Detect";

private:
  std::vector<TDatePattern> Patterns_;
};
