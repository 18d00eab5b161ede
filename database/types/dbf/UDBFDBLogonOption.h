#pragma once
// Logon settings of a folder of dBase/FoxPro tables.

#include "database/ULogonOption.h"

class TDBFDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Database;  // the folder of the tables
  std::string DBFFormat = "dfdBaseVII";
  std::string CodePage = "dpDefault";

  std::string GetDBTypeName() const override { return "DBF"; }
  bool Validate() override;
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;
  std::string Describe() const override;

protected:
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};
