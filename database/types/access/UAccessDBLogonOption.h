#pragma once
// Logon settings of a Microsoft Access database file (read through ODBC and mdbtools).

#include "database/ULogonOption.h"

class TAccessDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Database;  // the database file

  std::string GetDBTypeName() const override { return "Access"; }
  bool Validate() override;
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;

protected:
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};
