#pragma once
// Logon settings of SQLite: the database file and, for keyed files, its password.

#include "database/ULogonOption.h"

class TSqliteDBLogonOption : public TDBLogonOption {
public:
  std::string Database;

  std::string GetDBTypeName() const override { return "SQLite"; }
  bool Validate() override;
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;
  void SetConnectionDefaults(TUniConnection& connection) override;

protected:
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};
