// fuzz-link: vk_dac
// The editable dataset's reader of a SELECT text, for every quoting style, on any text: no
// crash, no hang; the byte ranges it gives lie inside the text and in order.
#include <cstdlib>
#include <string>

#include "database/dac/USelectShape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  for (TScriptDialect dialect : {TScriptDialect::Generic, TScriptDialect::SQLite, TScriptDialect::PostgreSQL,
                                 TScriptDialect::MySQL, TScriptDialect::InterBase, TScriptDialect::SqlServer,
                                 TScriptDialect::Oracle}) {
    const TSelectShape s = ParseSelectShape(sql, dialect);
    if (s.ListEnd > sql.size() || s.TextEnd > sql.size()) abort();
    size_t last = 0;
    for (const TSelectItem& item : s.Items) {
      if (item.Begin > item.End || item.End > sql.size() || item.Begin < last) abort();
      last = item.End;
    }
  }
  return 0;
}
