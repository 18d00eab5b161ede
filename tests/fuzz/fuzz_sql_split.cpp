// fuzz-link: vk_dac
// The statement splitter of every dialect on any script: no crash, no hang; every
// statement it gives back is a non-empty piece without surrounding white space, no longer
// than the script, on a line of the script, in order; a refusal names a line of the script.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "database/dac/UUniDAC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  const size_t lines = static_cast<size_t>(std::count(script.begin(), script.end(), '\n')) + 1;
  for (auto dialect : {TScriptDialect::Generic, TScriptDialect::SQLite, TScriptDialect::PostgreSQL,
                       TScriptDialect::MySQL, TScriptDialect::InterBase, TScriptDialect::SqlServer,
                       TScriptDialect::Oracle}) {
    try {
      size_t total = 0, line = 1;
      for (const auto& statement : SplitSqlScript(script, dialect)) {
        const std::string& text = statement.Text;
        if (text.empty()) abort();
        if (std::isspace(static_cast<unsigned char>(text.front())) ||
            std::isspace(static_cast<unsigned char>(text.back())))
          abort();
        if (statement.Line < line || statement.Line > lines) abort();
        line = statement.Line;
        total += text.size();
      }
      if (total > script.size()) abort();
    } catch (const ESqlScriptError& e) {
      if (e.Line < 1 || e.Line > lines || e.FirstLine.size() > 110) abort();
    }
  }
  return 0;
}
