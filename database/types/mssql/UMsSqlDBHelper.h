/*
 * Declares the SQL Server dialect as overrides of TDBHelper. Short answers, such as type names and
 * capability flags, are given inline, and the longer statements are built in the source file. The
 * flags must agree with what the SQL builders write: a change that GetAlterColumnSQL cannot
 * express has to be reported as unsupported.
 */
#pragma once
#include "database/UDBHelper.h"

// SQL Server and Azure SQL.
class TMsSqlDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TMsSqlDBHelper"; }
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSQL(const std::string& schema, const std::string& table,
                           const std::string& keyColumn, const TStringList& columns,
                           const TStringList& values) const override;
  std::string GetParamExpression(const std::string& name, const std::string& typeName) const override;
  bool NeedsStringToDateFunction() const override { return false; }
  std::string GetServerTimeSQL() const override { return "select getdate()"; }
  std::string LimitRows(const std::string& query, int rowCount,
                        TUniConnection* connection) const override;
  std::string GetBlobTypeNames() const override { return "IMAGE, VARBINARY(MAX)"; }
  std::string GetClobTypeNames() const override { return "[N]TEXT, [N]VARCHAR(MAX)"; }
  std::string GetWideClobTypeNames() const override { return "NVARCHAR(MAX)"; }
  // Without a seed and step SQL Server counts from 1 in steps of 1.
  std::string GetAutoIncrementClause() const override { return "IDENTITY"; }
  // sp_rename with its names as N'' literals (a name may hold "'" or blanks), the old
  // name as the caller quoted it and the new one without its quotes.
  std::string GetRenameTableSQL(const std::string& oldName, const std::string& newName) const override;
  std::string GetRenameColumnSQL(const std::string& table, const std::string& oldName,
                                 const std::string& newName) const override;
  std::string GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                const TFieldInfo& newField) const override;
  // A default is a separate constraint in SQL Server, not part of ALTER COLUMN, and
  // GetAlterColumnSQL writes none.
  bool CanAlterColumnDefault() const override { return false; }
  // GetAlterColumnSQL carries only type and nullability, no key clause.
  bool CanAlterColumnKey() const override { return false; }
  std::string GetDropIndexSQL(const std::string& table, const std::string& indexName) const override;
};
