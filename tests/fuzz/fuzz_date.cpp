// fuzz-link: vk_engine
// Date-format detection and conversion on any text: a layout is found or not, and a
// conversion either gives a date-time or raises our exception.
#include <string>

#include "core/UException.h"
#include "engine/UDateFormatParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TDateFormatParser parser;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string layout = parser.DetectFormat(text);
  try {
    (void)parser.ParseDateTime(text, layout);
  } catch (const Exception&) {
  }
  // A layout name taken from the input itself must not break the converter either.
  auto cut = text.find('\n');
  if (cut != std::string::npos) {
    try {
      (void)parser.ParseDateTime(text.substr(cut + 1), text.substr(0, cut));
    } catch (const Exception&) {
    }
  }
  return 0;
}
