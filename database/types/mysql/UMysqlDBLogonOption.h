#pragma once
// Logon settings of MySQL and MariaDB.

#include "database/ULogonOption.h"

class TMysqlDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Server;
  std::string Database;
  std::string Port = "3306";

  std::string GetDBTypeName() const override { return "MySQL"; }
  bool Validate() override;
  void ApplyToConnection(TUniConnection& connection) override;
  void ReadFromConnection(const TUniConnection& connection) override;
  void ReadFromConnectionWithSSH(const TUniConnection& connection,
                                 const TSSHConnection& tunnel) override;
  std::string GetDisplayText(const TUniConnection& connection) const override;
  // Raises max_allowed_packet to 500 MiB where it is lower (errors only logged), then
  // reconnects so that the session sees the new value; a failed reconnect raises.
  void AfterConnect(TUniConnection& connection) override;
  // "USE" on an open connection when the name differs; the name is kept in any case.
  void ChangeDatabase(TUniConnection& connection, const std::string& name) override;

protected:
  const std::vector<TIniField>& IniFields() const override;
  const std::vector<TParamField>& ParamFields() const override;
};

// Reads max_allowed_packet and raises it to 524288000 when lower; never raises.
void CheckMaxAllowedPacket(TUniConnection& connection);
