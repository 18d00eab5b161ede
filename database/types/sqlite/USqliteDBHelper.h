#pragma once
#include "database/UDBHelper.h"

class TSqliteDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TSqliteDBHelper"; }
  bool CanUndoTableChanges() const override { return true; }
  std::string GetAllColumnsSelectList() const override { return "*,rowid"; }
  // Square brackets; a name holding "]" (which brackets cannot escape) gets double
  // quotes with its own double quotes doubled.
  std::string QuoteName(const std::string& name) const override;
  // One database file has no schemas: the schema is ignored.
  std::string QualifyName(const std::string& schema, const std::string& name) const override;
  std::string GetUpsertSQL(const std::string& schema, const std::string& table,
                           const std::string& keyColumn, const TStringList& columns,
                           const TStringList& values) const override;
  bool NeedsStringToDateFunction() const override { return false; }
  std::string LimitRows(const std::string& query, int rowCount,
                        TUniConnection* connection) const override;
  std::string GetAutoIncrementClause() const override { return "PRIMARY KEY AUTOINCREMENT"; }
  bool CanDropColumn() const override { return false; }
  bool CanAlterColumn() const override { return false; }
};
