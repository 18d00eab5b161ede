#pragma once
// PostgreSQL: table structure from INFORMATION_SCHEMA and pg_catalog.

#include "database/UUniDBDictionary.h"

class TPostgresDBDictionary : public TUniDBDictionary {
public:
  TPostgresDBDictionary();
  // Names with capitals are quoted; all-lower-case names pass as they are.
  std::string MetaDataName(const std::string& name) override;
  TStringList GetSchemas() override;
  // current_schema(), "public" when it cannot be read.
  std::string GetDefaultSchema() override;
  TExactNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                           const std::string& table) override;

protected:
  // Redshift's dictionary, with its own dialect.
  explicit TPostgresDBDictionary(std::unique_ptr<TDBHelper> dialect);
  // The columns of the table into `info`, as PostgreSQL and Redshift share them.
  void ReadCatalogColumns(const std::string& schema, const std::string& table, TTableInfo& info);
};

// The databases of the server that are not templates, for the logon dialog.
TStringList GetPostgresDatabaseNames(TDBDictionary& dictionary);
