#pragma once
// Logon settings of SQL Server and Azure SQL (through ODBC and FreeTDS).

#include "database/ULogonOption.h"

class TMsSqlDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Server;
  std::string Port = "1433";
  std::string Database;
  std::string Authentication;  // "SQL Server Authentication" or "Windows Authentication"
  bool SSLEncrypt = false;

  std::string GetDBTypeName() const override { return "SQL Server"; }
  bool Validate() override;
  // Raises EConvertError when mssql_ssl_encrypt is neither empty nor a Boolean text.
  void LoadFromParams(const TStringList& params) override;
  std::string GetCmdLineParams() const override;
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;

protected:
  void ReadIni(TIniFile& ini, const std::string& section) override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};
