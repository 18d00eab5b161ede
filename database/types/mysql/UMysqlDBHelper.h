#pragma once
#include "database/UDBHelper.h"

// MySQL and MariaDB.
class TMysqlDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TMysqlDBHelper"; }
  std::string QuoteName(const std::string& name) const override;
  // Backslashes doubled, then every "'" written as "\'".
  std::string EscapeString(const std::string& text) const override;
  std::string GetUpsertSQL(const std::string& schema, const std::string& table,
                           const std::string& keyColumn, const TStringList& columns,
                           const TStringList& values) const override;
  bool NeedsStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType) const override { return "str_to_date"; }
  std::string GetServerTimeSQL() const override { return "select now()"; }
  std::string LimitRows(const std::string& query, int rowCount,
                        TUniConnection* connection) const override;
  std::string GetClobTypeNames() const override { return "TEXT"; }
  std::string GetAutoIncrementClause() const override { return "AUTO_INCREMENT"; }
  std::string GetDefaultClause(const TFieldInfo& field) const override;
  bool CanPositionColumn() const override { return true; }
  std::string GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                const TFieldInfo& newField) const override;
  std::string GetDropIndexSQL(const std::string& table, const std::string& indexName) const override;
  bool CanCountRecords(TUniConnection* connection, const std::string& query) const override;
  // When the varchar lengths of the list add up to more than 20000 (the row size
  // limit), every varchar longer than 250 becomes "text". A length that is not a
  // whole number raises an Exception.
  void AdjustFieldTypes(TStringList& fieldTypes) const override;
};
