#pragma once
#include "database/UDBHelper.h"

class TAccessDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TAccessDBHelper"; }
  std::string QuoteName(const std::string& name) const override;
  bool NeedsStringToDateFunction() const override { return false; }
  // With the connection's option Direct = "False" the query goes through a driver that
  // speaks Jet SQL (TOP); otherwise LIMIT.
  std::string LimitRows(const std::string& query, int rowCount,
                        TUniConnection* connection) const override;
  std::string GetBlobTypeNames() const override { return "OLE Object"; }
  std::string GetClobTypeNames() const override { return "Memo"; }
  std::string GetAutoIncrementClause() const override { return "AUTOINCREMENT"; }
  std::string GetDefaultClause(const TFieldInfo&) const override { return {}; }
  bool CanRenameTable() const override { return false; }
  // An auto-increment column is written as its name and AUTOINCREMENT alone.
  std::string GetColumnDefinition(const TFieldInfo& field) const override;
  bool CanRenameColumn() const override { return false; }
  bool CanAlterColumnNullable() const override { return false; }
  bool CanAlterColumnKey() const override { return false; }
  std::string GetDropIndexSQL(const std::string& table, const std::string& indexName) const override;
};
