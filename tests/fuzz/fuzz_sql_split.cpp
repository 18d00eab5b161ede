// fuzz-link: vk_database
// The statement splitter of every dialect on any script: no crash, no hang, and every
// statement it gives back is a non-empty piece without surrounding white space, no longer than the script.
#include <cctype>
#include <cstdlib>
#include <string>

#include "database/dac/UUniDAC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  for (auto dialect : {TScriptDialect::Generic, TScriptDialect::SQLite, TScriptDialect::PostgreSQL,
                       TScriptDialect::MySQL, TScriptDialect::InterBase, TScriptDialect::SqlServer,
                       TScriptDialect::Oracle}) {
    size_t total = 0;
    for (const auto& statement : SplitSqlStatements(script, dialect)) {
      if (statement.empty()) abort();
      if (std::isspace(static_cast<unsigned char>(statement.front())) ||
          std::isspace(static_cast<unsigned char>(statement.back())))
        abort();
      total += statement.size();
    }
    if (total > script.size()) abort();
  }
  return 0;
}
