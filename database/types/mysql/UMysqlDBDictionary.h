/*
 * Declares the MySQL side of the shared dictionary: lookups for schemas, tables, field types and
 * complete table information, each answered by an override of the common base class.
 */
#pragma once
// MySQL and MariaDB: table structure from INFORMATION_SCHEMA.

#include "database/UUniDBDictionary.h"

class TMysqlDBDictionary : public TUniDBDictionary {
public:
  TMysqlDBDictionary();
  std::string MetaDataName(const std::string& name) override;
  TStringList GetSchemas() override;
  std::string GetDefaultSchema() override;
  TStringList GetTables(const std::string& schema) override;
  TExactNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  // The caller owns the returned object.
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                           const std::string& table) override;
};
