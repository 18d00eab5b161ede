#pragma once
// Logon settings of Oracle (through ODBC and the vendor's driver).

#include "database/ULogonOption.h"

class TOracleDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Protocol;  // "OCI Connect" or "TCP/IP Connect"
  std::string Server;    // host
  std::string Port = "1521";
  std::string Database;  // alias, service or SID, or a whole "host:port:service"
  std::string Mode;      // connect mode in lower case, such as "normal"

  std::string GetDBTypeName() const override { return "Oracle"; }
  bool Validate() override;
  void LoadFromParams(const TStringList& params) override;
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;

  // The server text: Database for "OCI Connect", else Server:Port:Database.
  std::string GetConnectString() const;
  // Splits a server text into Protocol, Server, Port ("1521") and Database ("ORCL").
  void ParseConnectString(const std::string& text);

protected:
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};
