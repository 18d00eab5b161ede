#pragma once
// Redshift: PostgreSQL's catalog for columns; its tables have no indexes or keys to read.

#include "database/types/postgres/UPostgresDBDictionary.h"

class TRedshiftDBDictionary : public TPostgresDBDictionary {
public:
  TRedshiftDBDictionary();
  TStringList GetSchemas() override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                           const std::string& table) override;
};
