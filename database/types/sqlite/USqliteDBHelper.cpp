/*
 * Writes the SQLite forms of quoted names, upserts and row limits. The name methods build on each
 * other: qualifying a name trims it and then quotes it.
 */
#include "database/types/sqlite/USqliteDBHelper.h"

#include "database/UNameText.h"

using namespace vkdb;

// A name already enclosed is returned as it is, so quoting twice is harmless. Otherwise my table
// becomes [my table], and a]b becomes "a]b".
std::string TSqliteDBHelper::QuoteName(const std::string& name) const {
  if (IsEnclosed(name, '[', ']') || IsEnclosed(name, '"', '"')) return name;
  if (Contains(name, "]")) return EncloseEscaped(name, '"', '"');
  return "[" + name + "]";
}

std::string TSqliteDBHelper::QualifyName(const std::string&, const std::string& name) const {
  return QuoteName(Trim(name));
}

// On a key conflict SQLite deletes the old row and inserts a new one, so columns left out of the
// list get their defaults, not their former values.
std::string TSqliteDBHelper::GetUpsertSQL(const std::string& schema, const std::string& table,
                                          const std::string& keyColumn, const TStringList& columns,
                                          const TStringList& values) const {
  // The key column is not used: REPLACE goes by the table's own keys.
  TUpsertParts p = BuildUpsertParts(schema, table, keyColumn, columns, values, false, false);
  return "INSERT OR REPLACE INTO " + p.Table + " (" + p.Columns + ")\r\n" + "VALUES (" + p.Values + ")";
}

std::string TSqliteDBHelper::LimitRows(const std::string& query, int rowCount,
                                       TUniConnection*) const {
  return query + " limit " + std::to_string(rowCount);
}
