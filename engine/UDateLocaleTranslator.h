#pragma once
// Month words, local or English, to month numbers.

#include <string>

#include "core/UTypes.h"

class TDateLocaleTranslator {
public:
  // Local names from the environment's time locale; the C locale's when it has none.
  TDateLocaleTranslator();
  // For tests: explicit local short names, January first.
  explicit TDateLocaleTranslator(const TStringList& localMonthNames);
  virtual ~TDateLocaleTranslator() = default;

  // "1" to "12", or the word after TranslateMonthNames when no month matches.
  std::string MonthNumber(const std::string& word) const;
  // The first occurrence of each local short name (case counts) becomes the English one.
  std::string TranslateMonthNames(const std::string& text) const;

  TStringList LocalMonthNames;
  TStringList EnglishMonthNames{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
};
