/*
 * Converts Oracle logon settings between separate fields and one server text, and moves them to
 * and from a TUniConnection. The text is either an alias or "host:port:service";
 * ParseConnectString splits it and GetConnectString joins it again, with Protocol recording which
 * form applies. LoadFromParams and ReadFromConnection both parse through the same method.
 * ApplyToConnection also derives the driver's connection string from the result.
 */
#include "database/types/oracle/UOracleDBLogonOption.h"

#include <cstdlib>

#include "core/UStrUtils.h"
#include "database/dac/UUniDAC.h"

namespace {
// The name under which the vendor's driver is registered in odbcinst.ini; it differs per
// installation ("Oracle 19 ODBC driver", ...).
std::string OracleOdbcDriverName() {
  const char* name = std::getenv("VENDRAKOLITH_ORACLE_ODBC_DRIVER");
  // A variable that is set but empty counts as not set.
  return name && *name ? name : "Oracle";
}
// Two colons mark "host:port:service"; an alias or "host:port" is not enough.
bool IsWholeServerText(const std::string& text) { return CountOccurrences(":", text) >= 2; }
}  // namespace

bool TOracleDBLogonOption::Validate() {
  // Cleared first, because an empty message is what signals success and an earlier failure would
  // otherwise persist.
  ErrorMessage.clear();
  if (Username.empty()) ErrorMessage = "Please enter Username.";
  else if (Password.empty()) ErrorMessage = "Please enter Password.";
  else if (Database.empty()) ErrorMessage = "Please choose Database.";
  return ErrorMessage.empty();
}

const std::vector<TDBLogonOption::TIniField>& TOracleDBLogonOption::IniFields() const {
  using T = TOracleDBLogonOption;
  static const std::vector<TIniField> fields = {{&T::Username, "Username"},
                                                {&T::Protocol, "Protocol"},
                                                {&T::Server, "Server"},
                                                {&T::Port, "Port", "1521"},
                                                {&T::Database, "Database"},
                                                {&T::Mode, "Mode"}};
  return fields;
}

// The database parameter is a whole server text; LoadFromParams splits it.
const std::vector<TDBLogonOption::TParamField>& TOracleDBLogonOption::ParamFields() const {
  using T = TOracleDBLogonOption;
  static const std::vector<TParamField> fields = {
      {&T::Username, "oracle_username", "username"},
      {&T::Password, "oracle_password", "password"},
      {&T::Database, "oracle_database", "database", &T::GetConnectString},
      {&T::Mode, "oracle_mode", "mode", TParamCase::Lower},
      {&T::UseUnicode, "oracle_unicode", "unicode", TParamCase::Lower, "False"}};
  return fields;
}

void TOracleDBLogonOption::LoadFromParams(const TStringList& params) {
  TDBLogonOption::LoadFromParams(params);
  // Read as a server text (an alias, "host:port" or "host:port:service"), so that no
  // server text is later built from the empty host and port of a fresh option.
  if (!Database.empty()) ParseConnectString(std::string(Database));
}

std::string TOracleDBLogonOption::GetConnectString() const {
  // An alias stands alone, so host and port are left out; otherwise the result looks like
  // "db1:1521:sales".
  if (Protocol == "OCI Connect") return Database;
  return Server + ":" + Port + ":" + Database;
}

void TOracleDBLogonOption::ParseConnectString(const std::string& text) {
  // The argument must not refer to one of these fields, or it would be emptied before it is read;
  // LoadFromParams passes a copy of Database for this reason.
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
  // The last part is stored before the loop ends, so "db1:1521:sales" gives three parts and a
  // trailing colon gives an empty last one.
  for (;;) {
    size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  Server = parts[0];
  Port = parts.size() > 1 ? parts[1] : "1521";
  // "db1:1522" has no third part and gets the service "ORCL"; parts after the third are ignored.
  Database = parts.size() > 2 ? parts[2] : "ORCL";
}

void TOracleDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Username = Username;
  connection.Password = Password;
  // Database may itself hold a whole server text, which then takes precedence over Server and
  // Port.
  connection.Server = IsWholeServerText(Database) ? Database : GetConnectString();
  bool direct = IsWholeServerText(connection.Server);
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("Direct", direct ? "True" : "False");
  o.SetValue("UseUnicode", UseUnicode);
  o.SetValue("CharLength", LowerCase(UseUnicode) == "true" ? "0" : "1");
  o.SetValue("ConnectMode", Mode.empty() ? "cmNormal" : "cm" + Mode);
  // The vendor's driver takes a TNS alias, or host:port/service (EZConnect) for a direct
  // server text; the data-access layer adds UID and PWD.
  std::string dbq = connection.Server;
  if (direct) {
    auto last = dbq.rfind(':');
    // Only the last colon is replaced: "db1:1521:sales" becomes "db1:1521/sales".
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
  // Removes the "cm" prefix that ApplyToConnection adds, so "cmNormal" is read as "normal"; a
  // value without the prefix is just lower-cased.
  mode = LowerCase(mode.rfind("cm", 0) == 0 ? mode.substr(2) : mode);
  Mode = mode.empty() ? "normal" : mode;
}
