/*
 * Declares the PostgreSQL dialect as overrides of the common helper, with the short answers given
 * inline and the longer SQL builders defined in the source file. The class is not final, so a
 * related dialect can inherit it and change single answers.
 */
#pragma once
#include "database/UDBHelper.h"

class TPostgresDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TPostgresDBHelper"; }
  // PostgreSQL runs ALTER TABLE inside transactions, so table changes can be rolled back.
  bool CanUndoTableChanges() const override { return true; }
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSQL(const std::string& schema, const std::string& table,
                           const std::string& keyColumn, const TStringList& columns,
                           const TStringList& values) const override;
  bool NeedsStringToDateFunction() const override { return true; }
  // The field type is ignored: plain dates are converted with to_timestamp as well.
  std::string GetStringToDateFunction(TFieldType) const override { return "to_timestamp"; }
  std::string GetServerTimeSQL() const override { return "select now()"; }
  std::string LimitRows(const std::string& query, int rowCount,
                        TUniConnection* connection) const override;
  std::string GetBlobTypeNames() const override { return "BYTEA"; }
  std::string GetClobTypeNames() const override { return "TEXT"; }
  std::string GetDefaultClause(const TFieldInfo& field) const override;
  // One statement per changed property (type, default, nullability), each on its own
  // line; empty when none of them changed.
  std::string GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                const TFieldInfo& newField) const override;
};
