/*
 * Carries PostgreSQL logon settings between the option object, its stored and parameter names, and
 * a connection. ApplyToConnection and ReadFromConnection are counterparts and must agree on the
 * names and values of the specific options. Once the connection is open, AfterConnect reads the
 * encoding of the database and may switch the client's encoding to match.
 */
#include "database/types/postgres/UPostgresDBLogonOption.h"

#include "core/ULog.h"
#include "core/USysUtils.h"
#include "database/dac/UUniDAC.h"

bool TPostgresDBLogonOption::Validate() {
  return ValidateServerLogon(Username, Server, Port);
}

const std::vector<TDBLogonOption::TIniField>& TPostgresDBLogonOption::IniFields() const {
  using T = TPostgresDBLogonOption;
  // Built on the first call and shared by all instances, which works because it holds member
  // pointers and not values. Password is not among these fields, though ParamFields does list it.
  static const std::vector<TIniField> fields = {{&T::Server, "Server"},
                                                {&T::Port, "Port", "5432"},
                                                {&T::Username, "Username"},
                                                {&T::Database, "Database"}};
  return fields;
}

const std::vector<TDBLogonOption::TParamField>& TPostgresDBLogonOption::ParamFields() const {
  using T = TPostgresDBLogonOption;
  // Each member has a PostgreSQL-specific name and a generic one, such as "postgres_server" and
  // "server".
  static const std::vector<TParamField> fields = {
      {&T::Username, "postgres_username", "username"},
      {&T::Password, "postgres_password", "password"},
      {&T::Server, "postgres_server", "server"},
      {&T::Database, "postgres_database", "database"},
      {&T::Port, "postgres_port", "port"},
      {&T::UseUnicode, "postgres_unicode", "unicode", TParamCase::Lower}};
  return fields;
}

void TPostgresDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  ApplyServerLogon(connection, Server, Port, 5432, Username, Database);
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("UseUnicode", UseUnicode);
  // Without SSL asked for, libpq's default: TLS when the server offers it, or what the
  // user's PGSSLMODE says. With it: the server verified when a CA certificate says
  // whom to trust, else encrypted only, with a warning.
  if (!UseSSL) {
    // Removed outright, so a connection object used with SSL before does not keep its old mode.
    o.Remove("SSLMode");
  } else if (!SSLOption->CACert.empty()) {
    // Full verification also compares the host name with the certificate, so Server must be a name
    // the certificate covers.
    o.SetValue("SSLMode", "smVerifyFull");
  } else {
    o.SetValue("SSLMode", "smRequire");
    WarnServerNotVerified(connection.Server);
  }
  ApplySSLCertificates(o);
}

void TPostgresDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  ReadServerLogon(connection, Server, Port, Username, Database);
  const TNameValueList& o = connection.SpecificOptions;
  UseUnicode = o.Value("UseUnicode");
  const std::string mode = o.Value("SSLMode");
  // ApplyToConnection never writes smVerifyCA, but a connection set up elsewhere may hold it.
  // Applied again, it turns into smVerifyFull or smRequire, depending on whether there is a CA
  // certificate.
  UseSSL = mode == "smRequire" || mode == "smVerifyCA" || mode == "smVerifyFull";
  ReadSSLCertificates(o);
}

std::string ReadDatabaseEncoding(TUniConnection& connection) {
  try {
    TUniQuery query(&connection);
    query.SetSQL(
        "select pg_encoding_to_char(encoding) from pg_database where datname = :datname");
    // Bound as a parameter, so quotes in a database name need no escaping.
    query.ParamByName("datname").SetAsString(connection.Database);
    query.Open();
    return query.Eof() ? std::string() : query.Fields(0).AsString();
  } catch (const std::exception&) {
    return {};
  }
}

void TPostgresDBLogonOption::AfterConnect(TUniConnection& connection) {
  if (!connection.Connected()) return;
  TLogger* log = TLog::GetGlobalLogger();
  std::string serverEncoding = ReadDatabaseEncoding(connection);
  std::string clientEncoding;  // not read: the step only ever sets UTF8
  log->Debug("server encoding " + serverEncoding + ".");
  log->Debug("client encoding " + clientEncoding + ".");
  log->Debug("system language " + GetUILanguage() + ".");
  log->Debug("use unicode " + UseUnicode + ".");
  // Another encoding, or an empty text because the query failed, leaves the client encoding as it
  // is.
  if (serverEncoding != "UTF8") return;
  std::string text = "set client_encoding from " + clientEncoding + " to UTF8";
  try {
    // This setting lasts only for the session, so it has to be made again after each connect.
    connection.ExecSQL("set client_encoding to UTF8");
    log->Debug(text + ", ok.");
  } catch (const std::exception&) {
    log->Debug(text + ", failed.");
  }
}
