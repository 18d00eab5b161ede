// fuzz-link: vk_desktop
// The query window's rules on its SQL text (query or script, the query's cleaning, the
// Access brackets, the caption's first line, where a statement starts, number formats) on
// any text: no crash, no hang, and each result within its bounds.
#include <cstdlib>
#include <string>

#include "desktop/query/USqlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SqlText::IsQueryText(text);
  SqlText::ReturnsRows(text);
  if (SqlText::QueryText(text).size() > text.size()) abort();
  if (SqlText::WithoutNameBrackets(text).size() > text.size()) abort();
  const std::string first = SqlText::FirstLine(text);
  if (first.size() > text.size() || first.find('\n') != std::string::npos) abort();
  // The text split in two: a statement and the script it is looked for in.
  const size_t cut = size ? data[0] % (size + 1) : 0;
  const std::string statement = text.substr(0, cut), script = text.substr(cut);
  if (SqlText::StatementOffset(script, 1 + (size ? data[size - 1] % 8 : 0), statement) > script.size()) abort();
  SqlText::FormatNumber(statement, script);
  return 0;
}
