#pragma once
// SQL Server (and Azure SQL): table structure from the server's own catalog views.

#include "database/UUniDBDictionary.h"

class TMsSqlDBDictionary : public TUniDBDictionary {
public:
  TMsSqlDBDictionary();
  TStringList GetSchemas() override;
  std::string GetDefaultSchema() override;
  TExactNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                           const std::string& table) override;
  void GetColumnCollations(const std::string& schema, const std::string& table,
                           TExactNameValueList& list) override;
};

// The databases of the server, for the logon dialog.
TStringList GetMsSqlDatabaseNames(TDBDictionary& dictionary);
// The release year in the server's version banner ("Microsoft SQL Server 2019 - ..."),
// 0 when the banner cannot be read.
int GetMsSqlServerVersion(TDBDictionary& dictionary);
