/*
 * Declares the Oracle dialect, which replaces the parts of TDBHelper where Oracle needs its own
 * syntax. Callers work through the base interface and receive SQL text to run themselves.
 */
#pragma once
#include "database/UDBHelper.h"

class TOracleDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TOracleDBHelper"; }
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSQL(const std::string& schema, const std::string& table,
                           const std::string& keyColumn, const TStringList& columns,
                           const TStringList& values) const override;
  std::string GetNowFunction() const override { return "sysdate"; }
  bool NeedsStringToDateFunction() const override { return true; }
  // The result depends on the field type, and callers must expect empty text for types that are
  // neither date, time nor timestamp.
  std::string GetStringToDateFunction(TFieldType fieldType) const override;
  std::string GetServerTimeSQL() const override { return "select sysdate from dual"; }
  // Without WHERE or ORDER BY the ROWNUM condition is appended; otherwise the query is
  // wrapped, so the condition neither joins an existing one nor precedes the sorting.
  std::string LimitRows(const std::string& query, int rowCount,
                        TUniConnection* connection) const override;
  // An empty format, or "default" in any case, selects the bare quoted column.
  std::string GetColumnSelectExpression(const std::string& column,
                                        const std::string& format) const override;
  std::string GetTrimmedColumnSelectExpression(const std::string& column,
                                               const std::string& format) const override;
  std::string GetDefaultClause(const TFieldInfo& field) const override;
  // The old name may carry a schema; the new one must not.
  std::string GetRenameTableSQL(const std::string& oldName, const std::string& newName) const override;
  // Needs both versions of the field, because default and nullability are written only where they
  // differ.
  std::string GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                const TFieldInfo& newField) const override;
  // Declines queries that use PIVOT or UNPIVOT.
  bool CanCountRecords(TUniConnection* connection, const std::string& query) const override;
};
