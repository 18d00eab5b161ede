/*
 * Writes the SQL in which PostgreSQL differs from the common dialect: quoted names,
 * update-or-insert, row limits, default clauses and column changes. The methods only build text
 * from their arguments; running it is left to the caller.
 */
#include "database/types/postgres/UPostgresDBHelper.h"

#include <fmt/format.h>

#include "database/UNameText.h"

using namespace vkdb;

std::string TPostgresDBHelper::QuoteName(const std::string& name) const {
  return QuotePair(name, '"', '"');
}

// Puts update and insert into one statement: the WITH part updates by key and returns the rows it
// touched, and the insert adds its row only when none came back. Unlike ON CONFLICT, this needs no
// unique index on the key column.
std::string TPostgresDBHelper::GetUpsertSQL(const std::string& schema, const std::string& table,
                                            const std::string& keyColumn,
                                            const TStringList& columns,
                                            const TStringList& values) const {
  TUpsertParts p = BuildUpsertParts(schema, table, keyColumn, columns, values, true);
  return "WITH upsert AS (UPDATE " + p.Table + " SET " + p.Assignments + " WHERE " +
         p.KeyCondition + " RETURNING *)\r\n" + "INSERT INTO " + p.Table + " (" + p.Columns +
         ") SELECT " + p.Values + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}

std::string TPostgresDBHelper::LimitRows(const std::string& query, int rowCount,
                                         TUniConnection*) const {
  // The limit goes at the very end, so the query must not close with a semicolon or carry a limit
  // of its own.
  return query + " limit " + std::to_string(rowCount);
}

std::string TPostgresDBHelper::GetDefaultClause(const TFieldInfo& field) const {
  // These types get now() whatever default the field carries; the others are left to the base
  // class.
  if (Contains(field.FieldType, "timestamp") || field.FieldType == "date") return " DEFAULT now() ";
  return TDBHelper::GetDefaultClause(field);
}

// The statements address the column by its new name, so a rename has to run before them. Going
// from integer to bigint and to not null gives two lines, the TYPE change first and SET NOT NULL
// second.
std::string TPostgresDBHelper::GetAlterColumnSQL(const std::string& table,
                                                 const TFieldInfo& oldField,
                                                 const TFieldInfo& newField) const {
  std::string result;
  const std::string& name = newField.Name;
  if (newField.FieldType != oldField.FieldType)
    result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} TYPE {};", table, name, newField.FieldType);
  // Comes after the type change, so a new default meets the column's new type.
  if (newField.DefaultValue != oldField.DefaultValue) {
    if (newField.DefaultValue.empty()) {
      result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} DROP DEFAULT;", table, name);
    } else {
      result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} SET DEFAULT {};", table, name,
                            DefaultValueSQL(newField.DefaultValue, newField.FieldType));
    }
  }
  if (newField.NotNull != oldField.NotNull)
    result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} {} NOT NULL;", table, name,
                          newField.NotNull ? "SET" : "DROP");
  // Each statement opens with a line break; this removes the one before the first.
  return Trim(result);
}
