#pragma once
#include "database/UDBHelper.h"

// InterBase and Firebird.
class TInterbaseDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TInterbaseDBHelper"; }
  bool CanUndoTableChanges() const override { return true; }
  bool NeedsStringToDateFunction() const override { return false; }
  std::string LimitRows(const std::string& query, int rowCount,
                        TUniConnection* connection) const override;
  std::string GetClobTypeNames() const override { return "varchar(32765)"; }
  // A Boolean takes TRUE or FALSE: the text '1' is stored as the default and only
  // fails later, at the first insert that uses it.
  std::string GetDefaultClause(const TFieldInfo& field) const override;
  bool CanRenameTable() const override { return false; }
  std::string GetColumnDefinition(const TFieldInfo& field) const override;
  bool CanRenameColumn() const override { return false; }
  // "ALTER COLUMN c TYPE t" and "SET DEFAULT"/"DROP DEFAULT", one statement per change:
  // the database takes no column definition after ALTER COLUMN.
  std::string GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                const TFieldInfo& newField) const override;
  std::string GetDropColumnSQL(const std::string& table, const std::string& column) const override;
  bool CanAlterColumnNullable() const override { return false; }
  bool CanAlterColumnKey() const override { return false; }
};
