#pragma once
#include "database/UDBHelper.h"

class TInterbaseDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TInterbaseDBHelper"; }
  bool NeedsStringToDateFunction() const override { return false; }
  std::string LimitRows(const std::string& query, int rowCount,
                        TUniConnection* connection) const override;
  std::string GetClobTypeNames() const override { return "varchar(32765)"; }
  std::string GetDefaultClause(const TFieldInfo&) const override { return {}; }
  bool CanRenameTable() const override { return false; }
  std::string GetColumnDefinition(const TFieldInfo& field) const override;
  bool CanRenameColumn() const override { return false; }
  bool CanAlterColumnNullable() const override { return false; }
  bool CanAlterColumnKey() const override { return false; }
  std::string GetDropIndexSQL(const std::string& table, const std::string& indexName) const override;
};
