#pragma once
// SQLite: the generic readers for columns and indexes; keys from PRAGMA table_info.

#include "database/UUniDBDictionary.h"

class TSqliteDBDictionary : public TUniDBDictionary {
public:
  TSqliteDBDictionary();
  bool HasSchemas() const override { return false; }
  std::string MetaDataName(const std::string& name) override;
  TStringList GetSchemas() override;
  std::string GetDefaultSchema() override;
  // The base list without SQLite's own "sqlite_sequence".
  TStringList GetTables(const std::string& schema) override;
  void GetConstraints(const std::string& schema, const std::string& table,
                      TTableInfo& info) override;
  // The primary-key columns, in column order.
  TStringList GetUniqueIndexFields(const std::string& schema, const std::string& table) override;

private:
  // PRAGMA takes no parameters: the name goes in as a string literal.
  std::unique_ptr<TUniQuery> OpenTableInfoPragma(const std::string& table);
};
