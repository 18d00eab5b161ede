/*
 * Keeps the logon settings for an InterBase server and copies them to and from an ini section,
 * command-line parameters and a connection. Port is text here but a number in the connection, so
 * it is converted on each crossing. When an SSH tunnel is in use, the port is taken from the
 * tunnel, and the display text is built from the option's own fields.
 */
#include "database/interbase/UInterbaseDBLogonOption.h"

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/USSHConnection.h"
#include "database/access/UUniDAC.h"

bool TInterbaseDBLogonOption::Validate() {
  ErrorMessage.clear();
  // The chain stops at the first empty field, so one message is shown at a time. Database is not
  // checked, and a logon without one passes.
  if (Username.empty()) ErrorMessage = "Please enter Username.";
  else if (Password.empty()) ErrorMessage = "Please enter Password.";
  else if (Server.empty()) ErrorMessage = "Please enter Server (hostname or ip).";
  else if (Port.empty()) ErrorMessage = "Please enter Port.";
  return ErrorMessage.empty();
}

void TInterbaseDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "3050");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
  ClientLibrary = ini.ReadString(section, "ClientLibrary", "");
}

void TInterbaseDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  ini.WriteString(section, "ClientLibrary", ClientLibrary);
}

void TInterbaseDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = ParamValue(params, "interbase_username");
  Password = ParamValue(params, "interbase_password");
  Server = ParamValue(params, "interbase_server");
  Database = ParamValue(params, "interbase_database");
  Port = ParamValue(params, "interbase_port");
  ClientLibrary = ParamValue(params, "interbase_client_library");
  // An empty value stays empty here and reaches the connection as it is.
  UseUnicode = LowerCase(ParamValue(params, "interbase_unicode"));
}

std::string TInterbaseDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams({{"interbase_username", Username},
                              {"interbase_password", Password},
                              {"interbase_server", Server},
                              {"interbase_database", Database},
                              {"interbase_port", Port},
                              {"interbase_client_library", ClientLibrary},
                              {"interbase_unicode", UseUnicode}});
}

void TInterbaseDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Server = Server;
  // Text that is no number falls back to 3050: "3051" gives 3051, an empty Port gives 3050, which
  // ReadFromConnection then turns into the text "3050".
  connection.Port = StrToIntDef(Port, 3050);
  connection.Username = Username;
  connection.Password = Password;
  connection.Database = Database;
  connection.SpecificOptions.SetValue("ClientLibrary", ClientLibrary);
  connection.SpecificOptions.SetValue("UseUnicode", UseUnicode);
}

void TInterbaseDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Server = connection.Server;
  Port = std::to_string(connection.Port);
  Username = connection.Username;
  Password = connection.Password;
  Database = connection.Database;
  ClientLibrary = connection.SpecificOptions.Value("ClientLibrary");
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}

void TInterbaseDBLogonOption::ReadFromConnectionWithSSH(const TUniConnection& connection,
                                                        const TSSHConnection& tunnel) {
  TDBLogonOption::ReadFromConnectionWithSSH(connection, tunnel);
  // Has to follow the base call, so that the tunnel's destination port has the last word over any
  // Port set there.
  if (tunnel.IsTunnelActive()) Port = std::to_string(tunnel.DestPort);
}

std::string TInterbaseDBLogonOption::GetDisplayText(const TUniConnection& connection) const {
  // SSHOption is used only when UseSSH is set. With user "ann", SSH host "gate", port "3050" and
  // database "stock" the text is "SSH ann@gate:3050:stock".
  if (!UseSSH) return TDBLogonOption::GetDisplayText(connection);
  return "SSH " + Username + "@" + SSHOption->Host + ":" + Port + ":" + Database;
}
