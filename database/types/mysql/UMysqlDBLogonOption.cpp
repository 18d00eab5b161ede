/*
 * Carries MySQL logon settings between this option object, stored or passed parameters, and a
 * TUniConnection. ApplyToConnection writes the fields into the connection and ReadFromConnection
 * reads them back, so both must use the same option names and values. Once connected, AfterConnect
 * checks the server's packet limit and reconnects, while ChangeDatabase switches the database of
 * an open session. Failures around the packet limit are tolerated; those of the connection itself
 * reach the caller.
 */
#include "database/types/mysql/UMysqlDBLogonOption.h"

#include "core/ULog.h"
#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"

namespace {
constexpr int64_t kWantedMaxAllowedPacket = 524288000;  // 500 MiB: room for large values
}

bool TMysqlDBLogonOption::Validate() {
  return ValidateServerLogon(Username, Server, Port);
}

const std::vector<TDBLogonOption::TIniField>& TMysqlDBLogonOption::IniFields() const {
  using T = TMysqlDBLogonOption;
  // Built once on the first call and returned by reference, so the table stays valid for the life
  // of the program. It holds member pointers, not values, and therefore serves every instance.
  static const std::vector<TIniField> fields = {{&T::Server, "Server"},
                                                {&T::Port, "Port", "3306"},
                                                {&T::Username, "Username"},
                                                {&T::Database, "Database"}};
  return fields;
}

const std::vector<TDBLogonOption::TParamField>& TMysqlDBLogonOption::ParamFields() const {
  using T = TMysqlDBLogonOption;
  static const std::vector<TParamField> fields = {
      {&T::Username, "mysql_username", "username"},
      {&T::Password, "mysql_password", "password"},
      {&T::Server, "mysql_server", "server"},
      {&T::Database, "mysql_database", "database"},
      {&T::Port, "mysql_port", "port"},
      {&T::UseUnicode, "mysql_unicode", "unicode", TParamCase::Lower}};
  return fields;
}

void TMysqlDBLogonOption::ChangeDatabase(TUniConnection& connection, const std::string& name) {
  if (connection.Connected() && name != connection.Database) {
    std::string quoted = "`";
    // A backtick inside the name is doubled so that it cannot end the quoted identifier: a`b is
    // sent as `a``b`.
    for (char c : name) quoted += c == '`' ? std::string("``") : std::string(1, c);
    connection.ExecSQL("USE " + quoted + "`");
  }
  // Set after the USE statement, so when that raises, the connection still names the database the
  // session is really in.
  connection.Database = name;
}

void TMysqlDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  ApplyServerLogon(connection, Server, Port, 3306, Username, Database);
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("UseUnicode", UseUnicode);
  // ReadFromConnection compares with "mpSSL" to restore UseSSL, so the two places must change
  // together.
  o.SetValue("Protocol", UseSSL ? "mpSSL" : "mpDefault");
  ApplySSLCertificates(o);
  // With a CA certificate the data-access layer verifies the server.
  if (UseSSL && SSLOption->CACert.empty()) WarnServerNotVerified(connection.Server);
}

void TMysqlDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  ReadServerLogon(connection, Server, Port, Username, Database);
  const TNameValueList& o = connection.SpecificOptions;
  UseUnicode = o.Value("UseUnicode");
  // A missing or different protocol value switches UseSSL off.
  UseSSL = o.Value("Protocol") == "mpSSL";
  ReadSSLCertificates(o);
}

void TMysqlDBLogonOption::ReadFromConnectionWithSSH(const TUniConnection& connection,
                                                    const TSSHConnection& tunnel) {
  TDBLogonOption::ReadFromConnectionWithSSH(connection, tunnel);
  // With an active tunnel its destination port replaces the port left by the base call, so the
  // option keeps the port on the far side of the tunnel.
  if (tunnel.IsTunnelActive()) Port = std::to_string(tunnel.DestPort);
}

std::string TMysqlDBLogonOption::GetDisplayText(const TUniConnection& connection) const {
  if (!UseSSH) return TDBLogonOption::GetDisplayText(connection);
  // With SSH the connection argument is ignored and the text comes from the option's own fields,
  // for example "SSH app@gate:3306:shop".
  return "SSH " + Username + "@" + SSHOption->Host + ":" + Port + ":" + Database;
}

void TMysqlDBLogonOption::AfterConnect(TUniConnection& connection) {
  if (!connection.Connected()) return;
  // The check must come before the reconnect: a changed global value applies only to sessions
  // opened afterwards. The reconnect follows even if the value was already high enough.
  CheckMaxAllowedPacket(connection);
  connection.Disconnect();
  connection.Connect();
}

void CheckMaxAllowedPacket(TUniConnection& connection) {
  TLogger* log = TLog::GetGlobalLogger();
  int64_t value = 0;
  try {
    TUniQuery query(&connection);
    query.SetSQL("SHOW VARIABLES LIKE '%max_allowed_packet%'");
    query.Open();
    // SHOW VARIABLES returns the name in column 0 and the value in column 1. Only the first row is
    // read; no row leaves 0, which leads to an attempt to raise the limit.
    if (!query.Eof() && query.FieldCount() >= 2) value = query.Fields(1).AsLargeInt();
  } catch (const std::exception&) {
    value = 0;
  }
  if (value >= kWantedMaxAllowedPacket) return;
  try {
    // SET GLOBAL needs an administrative privilege that ordinary accounts lack, so a refusal is
    // logged together with the value read before, and the logon goes on.
    connection.ExecSQL("set global max_allowed_packet = " + std::to_string(kWantedMaxAllowedPacket));
    log->Debug("set max_allowed_packet to " + std::to_string(kWantedMaxAllowedPacket));
  } catch (const std::exception& e) {
    log->Debug("max_allowed_packet system value: " + std::to_string(value));
    log->Debug(std::string("max_allowed_packet set exception: ") + e.what());
  }
}
