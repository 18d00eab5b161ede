#include "database/types/interbase/UInterbaseDBHelper.h"

#include <fmt/format.h>

std::string TInterbaseDBHelper::LimitRows(const std::string& query, int rowCount,
                                          TUniConnection*) const {
  return query + " rows " + std::to_string(rowCount);
}

std::string TInterbaseDBHelper::GetColumnDefinition(const TFieldInfo& field) const {
  // The dialect has no auto-increment clause, so an auto-increment column keeps its
  // ordinary definition instead of being reduced to a bare name without a type.
  std::string clause = GetAutoIncrementClause();
  if (field.AutoIncrement && !clause.empty()) return QuoteName(field.Name) + " " + clause;
  return TDBHelper::GetColumnDefinition(field);
}

std::string TInterbaseDBHelper::GetDropIndexSQL(const std::string& table,
                                                const std::string& indexName) const {
  return fmt::format("DROP INDEX {} ON {};", indexName, table);
}
