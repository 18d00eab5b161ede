/*
 * Keeps the logon settings for Oracle, where the database is named either by an alias or by host,
 * port and service. GetConnectString joins these parts into one server text and ParseConnectString
 * splits it again, setting Protocol to match. Command line and connection carry the joined text,
 * while the ini section stores the parts one by one. ApplyToConnection also builds an ODBC
 * connection string from the same text.
 */
#include "database/oracle/UOracleDBLogonOption.h"

#include <cstdlib>

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/access/UUniDAC.h"

namespace {
// The name under which the vendor's driver is registered in odbcinst.ini; it differs per
// installation ("Oracle 19 ODBC driver", ...).
std::string OracleOdbcDriverName() {
  // A variable that is set but empty counts as not set, and the name "Oracle" is used.
  const char* name = std::getenv("VENDRAKOLITH_ORACLE_ODBC_DRIVER");
  return name && *name ? name : "Oracle";
}
// Two colons mark the full form: "db1:1521:ORCL" passes, while "db1:1521" and a bare alias do not.
bool IsWholeServerText(const std::string& text) { return CountOccurrences(":", text) >= 2; }
}  // namespace

bool TOracleDBLogonOption::Validate() {
  ErrorMessage.clear();
  // Server and Port are not checked, as an alias in Database needs neither.
  if (Username.empty()) ErrorMessage = "Please enter Username.";
  else if (Password.empty()) ErrorMessage = "Please enter Password.";
  else if (Database.empty()) ErrorMessage = "Please choose Database.";
  return ErrorMessage.empty();
}

void TOracleDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Username = ini.ReadString(section, "Username", "");
  Protocol = ini.ReadString(section, "Protocol", "");
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "1521");
  Database = ini.ReadString(section, "Database", "");
  Mode = ini.ReadString(section, "Mode", "");
}

void TOracleDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Protocol", Protocol);
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Database", Database);
  ini.WriteString(section, "Mode", Mode);
}

void TOracleDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = ParamValue(params, "oracle_username", "username");
  Password = ParamValue(params, "oracle_password", "password");
  std::string database = ParamValue(params, "oracle_database", "database");
  // Read as a server text (an alias, "host:port" or "host:port:service"), so that no
  // server text is later built from the empty host and port of a fresh option.
  if (database.empty()) Database.clear();
  else ParseConnectString(database);
  Mode = LowerCase(ParamValue(params, "oracle_mode", "mode"));
  UseUnicode = LowerCase(ParamValue(params, "oracle_unicode", "unicode"));
  if (UseUnicode.empty()) UseUnicode = "False";
}

// Server, Port and Protocol have no parameters of their own; they travel inside oracle_database,
// from which LoadFromParams recovers them.
std::string TOracleDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams({{"oracle_username", Username},
                              {"oracle_password", Password},
                              {"oracle_database", GetConnectString()},
                              {"oracle_mode", Mode},
                              {"oracle_unicode", UseUnicode}});
}

std::string TOracleDBLogonOption::GetConnectString() const {
  // Only this exact Protocol yields the bare alias. Any other value, an empty one included, joins
  // all three parts.
  if (Protocol == "OCI Connect") return Database;
  return Server + ":" + Port + ":" + Database;
}

void TOracleDBLogonOption::ParseConnectString(const std::string& text) {
  // All three are emptied first because the alias branch fills only Database; an earlier host and
  // port would otherwise remain.
  Server.clear();
  Port.clear();
  Database.clear();
  if (text.find(':') == std::string::npos) {
    Protocol = "OCI Connect";
    Database = text;
    return;
  }
  Protocol = "TCP/IP Connect";
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = text.find(':', start);
    // Empty pieces are kept so that positions hold: ":1521:ORCL" gives an empty host, not a
    // shifted port.
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  Server = parts[0];
  // Missing trailing parts get defaults: "db1:1522" becomes host "db1", port "1522" and database
  // "ORCL". Parts after the third are dropped.
  Port = parts.size() > 1 ? parts[1] : "1521";
  Database = parts.size() > 2 ? parts[2] : "ORCL";
}

void TOracleDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Username = Username;
  connection.Password = Password;
  // Database may itself hold a full "host:port:service" text; it is then used as it stands,
  // whatever Protocol, Server and Port say.
  connection.Server = IsWholeServerText(Database) ? Database : GetConnectString();
  bool direct = IsWholeServerText(connection.Server);
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("Direct", direct ? "True" : "False");
  o.SetValue("UseUnicode", UseUnicode);
  o.SetValue("CharLength", LowerCase(UseUnicode) == "true" ? "0" : "1");
  // Mode keeps its case behind the prefix, so "sysdba" becomes "cmsysdba"; ReadFromConnection
  // strips the prefix again.
  o.SetValue("ConnectMode", Mode.empty() ? "cmNormal" : "cm" + Mode);
  // The vendor's driver takes a TNS alias, or host:port/service (EZConnect) for a direct
  // server text; the data-access layer adds UID and PWD.
  std::string dbq = connection.Server;
  if (direct) {
    // Only the last colon changes: "db1:1521:ORCL" becomes "db1:1521/ORCL". A direct text has at
    // least two colons, so the search always finds one.
    auto last = dbq.rfind(':');
    dbq = dbq.substr(0, last) + "/" + dbq.substr(last + 1);
  }
  o.SetValue("ConnectionString",
             "DRIVER={" + OracleOdbcDriverName() + "};DBQ=" + OdbcAttributeValue(dbq) + ";");
}

void TOracleDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Username = connection.Username;
  Password = connection.Password;
  ParseConnectString(connection.Server);
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
  std::string mode = connection.SpecificOptions.Value("ConnectMode");
  // The prefix is cut only when the text starts with it: "cmSYSDBA" becomes "sysdba". An empty
  // result is reported as "normal".
  mode = LowerCase(mode.rfind("cm", 0) == 0 ? mode.substr(2) : mode);
  Mode = mode.empty() ? "normal" : mode;
}
