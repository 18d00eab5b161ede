/*
 * Moves the Firebird/InterBase logon settings between this object, the stored settings, the
 * command-line parameters and a TUniConnection. Two static tables tie members to their external
 * names, while ApplyToConnection and ReadFromConnection mirror each other for the live connection.
 * A setting added to one of that pair must be added to the other, or it is lost on the way back.
 */
#include "database/types/interbase/UInterbaseDBLogonOption.h"

#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"

bool TInterbaseDBLogonOption::Validate() {
  return ValidateServerLogon(Username, Server, Port);
}

const std::vector<TDBLogonOption::TIniField>& TInterbaseDBLogonOption::IniFields() const {
  using T = TInterbaseDBLogonOption;
  // Built once, on the first call, and shared by all objects, which is why it holds member
  // pointers and not values. Password and UseUnicode appear in ParamFields but not here.
  static const std::vector<TIniField> fields = {{&T::Server, "Server"},
                                                {&T::Port, "Port", "3050"},
                                                {&T::Username, "Username"},
                                                {&T::Database, "Database"},
                                                {&T::ClientLibrary, "ClientLibrary"}};
  return fields;
}

// No generic names, and no default for an absent Unicode parameter.
const std::vector<TDBLogonOption::TParamField>& TInterbaseDBLogonOption::ParamFields() const {
  using T = TInterbaseDBLogonOption;
  static const std::vector<TParamField> fields = {
      {&T::Username, "interbase_username"},
      {&T::Password, "interbase_password"},
      {&T::Server, "interbase_server"},
      {&T::Database, "interbase_database"},
      {&T::Port, "interbase_port"},
      {&T::ClientLibrary, "interbase_client_library"},
      {&T::UseUnicode, "interbase_unicode", "", TParamCase::Lower}};
  return fields;
}

void TInterbaseDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  ApplyServerLogon(connection, Server, Port, 3050, Username, Database);
  connection.SpecificOptions.SetValue("ClientLibrary", ClientLibrary);
  connection.SpecificOptions.SetValue("UseUnicode", UseUnicode);
}

void TInterbaseDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  ReadServerLogon(connection, Server, Port, Username, Database);
  ClientLibrary = connection.SpecificOptions.Value("ClientLibrary");
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}

void TInterbaseDBLogonOption::ReadFromConnectionWithSSH(const TUniConnection& connection,
                                                        const TSSHConnection& tunnel) {
  TDBLogonOption::ReadFromConnectionWithSSH(connection, tunnel);
  // Must follow the base call: with an active tunnel, the tunnel's destination port replaces
  // whatever that call left in Port.
  if (tunnel.IsTunnelActive()) Port = std::to_string(tunnel.DestPort);
}

std::string TInterbaseDBLogonOption::GetDisplayText(const TUniConnection& connection) const {
  if (!UseSSH) return TDBLogonOption::GetDisplayText(connection);
  // The host is the SSH server's, but user, port and database are those of the database logon, as
  // in "SSH sysdba@gate:3050:stock".
  return "SSH " + Username + "@" + SSHOption->Host + ":" + Port + ":" + Database;
}
