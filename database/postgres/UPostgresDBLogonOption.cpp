/*
 * Keeps the logon settings for PostgreSQL, copies them between ini section, command line and
 * connection, and settles the client encoding after the logon. SSL settings pass only between the
 * option and the connection here, not through the ini or command-line methods. Once connected,
 * AfterConnect asks ReadDatabaseEncoding for the database's encoding and switches the session to
 * UTF8 only if the database uses it too.
 */
#include "database/postgres/UPostgresDBLogonOption.h"

#include "core/UIniFile.h"
#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "database/access/UUniDAC.h"

bool TPostgresDBLogonOption::Validate() {
  ErrorMessage.clear();
  // Reports the first empty field only. Database is not among the required ones.
  if (Username.empty()) ErrorMessage = "Please enter Username.";
  else if (Password.empty()) ErrorMessage = "Please enter Password.";
  else if (Server.empty()) ErrorMessage = "Please enter Server (hostname or ip).";
  else if (Port.empty()) ErrorMessage = "Please enter Port.";
  return ErrorMessage.empty();
}

void TPostgresDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "5432");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
}

void TPostgresDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
}

void TPostgresDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = ParamValue(params, "postgres_username", "username");
  Password = ParamValue(params, "postgres_password", "password");
  Server = ParamValue(params, "postgres_server", "server");
  Database = ParamValue(params, "postgres_database", "database");
  Port = ParamValue(params, "postgres_port", "port");
  UseUnicode = LowerCase(ParamValue(params, "postgres_unicode", "unicode"));
}

std::string TPostgresDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams({{"postgres_username", Username},
                              {"postgres_password", Password},
                              {"postgres_server", Server},
                              {"postgres_database", Database},
                              {"postgres_port", Port},
                              {"postgres_unicode", UseUnicode}});
}

void TPostgresDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Username = Username;
  connection.Password = Password;
  connection.Server = Server;
  connection.Database = Database;
  // The text becomes a number, with 5432 standing in for an empty or non-numeric Port.
  connection.Port = StrToIntDef(Port, 5432);
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("UseUnicode", UseUnicode);
  if (UseSSL) {
    // This is the one value ReadFromConnection takes as UseSSL; "smAllow" reads back as no SSL.
    o.SetValue("SSLMode", "smRequire");
    o.SetValue("SSLCACert", SSLOption->CACert);
    o.SetValue("SSLCert", SSLOption->Cert);
    o.SetValue("SSLKey", SSLOption->Key);
  } else {
    o.SetValue("SSLMode", "smAllow");
    // The options outlive a single logon, so certificate entries from an earlier SSL logon on this
    // connection are taken out.
    o.Remove("SSLCACert");
    o.Remove("SSLCert");
    o.Remove("SSLKey");
  }
}

void TPostgresDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Username = connection.Username;
  Password = connection.Password;
  Server = connection.Server;
  Database = connection.Database;
  Port = std::to_string(connection.Port);
  const TNameValueList& o = connection.SpecificOptions;
  UseUnicode = o.Value("UseUnicode");
  UseSSL = o.Value("SSLMode") == "smRequire";
  // SSLOption must exist in either case, since without SSL its fields are emptied.
  SSLOption->CACert = UseSSL ? o.Value("SSLCACert") : "";
  SSLOption->Cert = UseSSL ? o.Value("SSLCert") : "";
  SSLOption->Key = UseSSL ? o.Value("SSLKey") : "";
}

// Looks up the current database in the server's catalog, where pg_encoding_to_char turns the
// stored number into a name such as "UTF8". The result is empty both when no row matches and when
// the query fails, so callers cannot tell the two apart.
std::string ReadDatabaseEncoding(TUniConnection& connection) {
  try {
    TUniQuery query(&connection);
    query.SetSQL(
        "select pg_encoding_to_char(encoding) from pg_database where datname = :datname");
    // Binding the name as a parameter lets it contain quotes without disturbing the statement.
    query.ParamByName("datname").SetAsString(connection.Database);
    query.Open();
    return query.Eof() ? std::string() : query.Fields(0).AsString();
  } catch (const std::exception&) {
    return {};
  }
}

// Needs an open connection and does nothing without one. The encodings, interface language and
// unicode setting are logged before any decision, so the log shows them even when nothing is
// changed.
void TPostgresDBLogonOption::AfterConnect(TUniConnection& connection) {
  if (!connection.Connected()) return;
  TLogger* log = TLog::GetGlobalLogger();
  std::string serverEncoding = ReadDatabaseEncoding(connection);
  std::string clientEncoding;  // not read: the step only ever sets UTF8
  log->Debug("server encoding " + serverEncoding + ".");
  log->Debug("client encoding " + clientEncoding + ".");
  log->Debug("system language " + GetUILanguage() + ".");
  log->Debug("use unicode " + UseUnicode + ".");
  // Any other encoding, or the empty text of a failed lookup, leaves the session's encoding as it
  // is.
  if (serverEncoding != "UTF8") return;
  std::string text = "set client_encoding from " + clientEncoding + " to UTF8";
  // A refused change is only logged; the connection stays open and the logon goes on.
  try {
    connection.ExecSQL("set client_encoding to UTF8");
    log->Debug(text + ", ok.");
  } catch (const std::exception&) {
    log->Debug(text + ", failed.");
  }
}
