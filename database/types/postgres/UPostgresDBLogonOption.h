#pragma once
// Logon settings of PostgreSQL.

#include "database/ULogonOption.h"

class TPostgresDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Server;
  std::string Database;
  std::string Port = "5432";

  std::string GetDBTypeName() const override { return "PostgreSQL"; }
  bool Validate() override;
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;
  // Sets the client encoding to UTF8 when the database is UTF8; errors only logged.
  void AfterConnect(TUniConnection& connection) override;

protected:
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};

// The character set of the connection's database ("UTF8", "LATIN1", ...); "" on any error.
std::string ReadDatabaseEncoding(TUniConnection& connection);
