/*
 * Builds the SQL texts in which Access differs from the generic dialect: bracketed names, row
 * limits, auto-increment columns and dropping an index.
 */
#include "database/types/access/UAccessDBHelper.h"

#include <fmt/format.h>

std::string TAccessDBHelper::QuoteName(const std::string& name) const {
  return QuotePair(name, '[', ']');
}

std::string TAccessDBHelper::LimitRows(const std::string& query, int rowCount,
                                       TUniConnection* connection) const {
  // Without a connection the option cannot be read, so the LIMIT form is used: "select * from t"
  // with 10 rows becomes "select * from t limit 10".
  if (connection && connection->SpecificOptions.Value("Direct") == "False")
    return LimitWithTop(query, rowCount);
  return query + " limit " + std::to_string(rowCount);
}

std::string TAccessDBHelper::GetColumnDefinition(const TFieldInfo& field) const {
  if (field.AutoIncrement) return QuoteName(field.Name) + " " + GetAutoIncrementClause();
  return TDBHelper::GetColumnDefinition(field);
}

std::string TAccessDBHelper::GetDropIndexSQL(const std::string& table,
                                             const std::string& indexName) const {
  return fmt::format("DROP INDEX {} ON {};", indexName, table);
}
