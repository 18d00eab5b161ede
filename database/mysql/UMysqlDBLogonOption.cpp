/*
 * Keeps the logon settings for MySQL, copies them between ini section, command line and
 * connection, and tunes the server once a connection is open. SSL settings pass only between the
 * option and the connection here; the ini and command-line methods do not carry them. After the
 * logon, AfterConnect has CheckMaxAllowedPacket raise the server's packet limit where it is too
 * low, and then reconnects so that the session works with the new limit.
 */
#include "database/mysql/UMysqlDBLogonOption.h"

#include "core/UIniFile.h"
#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "database/USSHConnection.h"
#include "database/access/UUniDAC.h"

namespace {
// Serves both as the threshold for leaving the server alone and as the value set when it is below
// that.
constexpr int64_t kWantedMaxAllowedPacket = 524288000;  // 500 MiB: room for large values
}

bool TMysqlDBLogonOption::Validate() {
  ErrorMessage.clear();
  // The first empty field decides the message. Database may stay empty, since a MySQL session can
  // start without a default database.
  if (Username.empty()) ErrorMessage = "Please enter Username.";
  else if (Password.empty()) ErrorMessage = "Please enter Password.";
  else if (Server.empty()) ErrorMessage = "Please enter Server (hostname or ip).";
  else if (Port.empty()) ErrorMessage = "Please enter Port.";
  return ErrorMessage.empty();
}

void TMysqlDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "3306");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
}

void TMysqlDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
}

void TMysqlDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = ParamValue(params, "mysql_username", "username");
  Password = ParamValue(params, "mysql_password", "password");
  Server = ParamValue(params, "mysql_server", "server");
  Database = ParamValue(params, "mysql_database", "database");
  Port = ParamValue(params, "mysql_port", "port");
  UseUnicode = LowerCase(ParamValue(params, "mysql_unicode", "unicode"));
}

std::string TMysqlDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams({{"mysql_username", Username},
                              {"mysql_password", Password},
                              {"mysql_server", Server},
                              {"mysql_database", Database},
                              {"mysql_port", Port},
                              {"mysql_unicode", UseUnicode}});
}

void TMysqlDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Server = Server;
  connection.Port = StrToIntDef(Port, 3306);
  connection.Username = Username;
  connection.Password = Password;
  connection.Database = Database;
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("UseUnicode", UseUnicode);
  // "Protocol" records the choice: ReadFromConnection takes "mpSSL" as UseSSL and anything else as
  // no SSL.
  if (UseSSL) {
    o.SetValue("Protocol", "mpSSL");
    o.SetValue("SSLCACert", SSLOption->CACert);
    o.SetValue("SSLCert", SSLOption->Cert);
    o.SetValue("SSLKey", SSLOption->Key);
  } else {
    o.SetValue("Protocol", "mpDefault");
    // Certificates of an earlier SSL logon on this connection do not apply any more.
    o.Remove("SSLCACert");
    o.Remove("SSLCert");
    o.Remove("SSLKey");
  }
}

void TMysqlDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Server = connection.Server;
  Port = std::to_string(connection.Port);
  Username = connection.Username;
  Password = connection.Password;
  Database = connection.Database;
  const TNameValueList& o = connection.SpecificOptions;
  UseUnicode = o.Value("UseUnicode");
  UseSSL = o.Value("Protocol") == "mpSSL";
  // SSLOption must exist even without SSL, because its fields are then emptied rather than
  // skipped. UseSSL has to be set before these lines.
  SSLOption->CACert = UseSSL ? o.Value("SSLCACert") : "";
  SSLOption->Cert = UseSSL ? o.Value("SSLCert") : "";
  SSLOption->Key = UseSSL ? o.Value("SSLKey") : "";
}

void TMysqlDBLogonOption::ReadFromConnectionWithSSH(const TUniConnection& connection,
                                                    const TSSHConnection& tunnel) {
  TDBLogonOption::ReadFromConnectionWithSSH(connection, tunnel);
  // Comes after the base call so that the tunnel's destination port replaces any Port set there.
  if (tunnel.IsTunnelActive()) Port = std::to_string(tunnel.DestPort);
}

std::string TMysqlDBLogonOption::GetDisplayText(const TUniConnection& connection) const {
  if (!UseSSH) return TDBLogonOption::GetDisplayText(connection);
  return "SSH " + Username + "@" + SSHOption->Host + ":" + Port + ":" + Database;
}

// MySQL gives a changed global max_allowed_packet only to sessions opened afterwards, hence the
// reconnect. It takes place even if the check changed nothing, so session state set up before this
// call is lost.
void TMysqlDBLogonOption::AfterConnect(TUniConnection& connection) {
  if (!connection.Connected()) return;
  CheckMaxAllowedPacket(connection);
  connection.Disconnect();
  connection.Connect();
}

// Works on a best-effort basis: setting a global variable needs a privilege many accounts lack, so
// a refusal is written to the debug log and the logon carries on.
void CheckMaxAllowedPacket(TUniConnection& connection) {
  TLogger* log = TLog::GetGlobalLogger();
  int64_t value = 0;
  try {
    TUniQuery query(&connection);
    query.SetSQL("SHOW VARIABLES LIKE '%max_allowed_packet%'");
    query.Open();
    // SHOW VARIABLES returns the name in column 0 and the value in column 1. Without a row, value
    // stays 0.
    if (!query.Eof() && query.FieldCount() >= 2) value = query.Fields(1).AsLargeInt();
  } catch (const std::exception&) {
    // A failed read counts as 0, which is below the threshold, so the raise is still tried.
    value = 0;
  }
  // A larger limit is never lowered: 1073741824 returns here, while 67108864 goes on to be raised.
  if (value >= kWantedMaxAllowedPacket) return;
  try {
    connection.ExecSQL("set global max_allowed_packet = " + std::to_string(kWantedMaxAllowedPacket));
    log->Debug("set max_allowed_packet to " + std::to_string(kWantedMaxAllowedPacket));
  } catch (const std::exception& e) {
    log->Debug("max_allowed_packet system value: " + std::to_string(value));
    log->Debug(std::string("max_allowed_packet set exception: ") + e.what());
  }
}
