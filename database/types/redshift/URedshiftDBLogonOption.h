#pragma once
// Logon settings of Amazon Redshift: an endpoint "host:port/database" and a user.

#include "database/ULogonOption.h"

class TRedshiftDBLogonOption : public TDBLogonOption {
public:
  std::string Endpoint;
  std::string Username;

  std::string GetDBTypeName() const override { return "Redshift"; }
  bool Validate() override;
  // Raises EConvertError when the endpoint has no numeric port between ":" and "/".
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;

protected:
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};
