/*
 * Declares the settings of one logon and the overrides that check them, show them and carry them
 * to and from a connection; the protected tables tell the base class which members have which
 * external names.
 */
#pragma once
// Logon settings of Firebird/InterBase.

#include "database/ULogonOption.h"

class TInterbaseDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Server;
  std::string Database;
  // Text like the other settings, so a numeric port is converted before it is stored here.
  std::string Port = "3050";
  std::string ClientLibrary;

  std::string GetDBTypeName() const override { return "InterBase"; }
  bool Validate() override;
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;
  void ReadFromConnectionWithSSH(const TUniConnection& connection,
                                 const TSSHConnection& tunnel) override;
  std::string GetDisplayText(const TUniConnection& connection) const override;

protected:
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};
