#pragma once
// Detects the date-time layout of a key text and converts key texts with a layout.

#include <string>

#include "core/UTypes.h"
#include "engine/UDateFormatDetector.h"
#include "engine/UDateLocaleTranslator.h"

class TDateFormatParser {
public:
  TDateFormatParser() = default;
  virtual ~TDateFormatParser() = default;

  std::string DetectFormat(const std::string& text) const { return Detector.DetectFormat(text); }
  // The date-time that the layout reads from the text. The text is matched as given, and
  // else as detection prepares it (trimmed, upper case, unquoted). Missing parts default
  // to 1900-01-01 00:00:00; a century group and a two-digit year make the year ("20" when
  // there is no century group); a fraction counts by its digits (".5" is 500 ms); a zone
  // offset is not applied. Raises "cannot convert '<text>' with '<layout>'" when the text
  // does not match, the layout has no conversion, a month word is unknown or the parts do
  // not make a valid date-time.
  TDateTime ParseDateTime(const std::string& text, const std::string& formatName) const;

  TDateFormatDetector Detector;
  TDateLocaleTranslator Translator;
};
