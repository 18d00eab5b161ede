#include "database/types/mssql/UMsSqlDBLogonOption.h"

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/dac/UUniDAC.h"

bool TMsSqlDBLogonOption::Validate() {
  ErrorMessage.clear();
  if (Server.empty()) ErrorMessage = "Please choose Server.";
  else if (Database.empty()) ErrorMessage = "Please choose Database.";
  else if (Authentication.empty()) ErrorMessage = "Please choose Authentication.";
  return ErrorMessage.empty();
}

const std::vector<TDBLogonOption::TIniField>& TMsSqlDBLogonOption::IniFields() const {
  using T = TMsSqlDBLogonOption;
  static const std::vector<TIniField> fields = {{&T::Server, "Server"},
                                                {&T::Port, "Port", "1433"},
                                                {&T::Authentication, "Authentication"},
                                                {&T::Username, "Username"},
                                                {&T::Database, "Database"}};
  return fields;
}

// No Unicode parameter: the setting stays as it was.
const std::vector<TDBLogonOption::TParamField>& TMsSqlDBLogonOption::ParamFields() const {
  using T = TMsSqlDBLogonOption;
  static const std::vector<TParamField> fields = {
      {&T::Username, "mssql_username", "username"},
      {&T::Password, "mssql_password", "password"},
      {&T::Server, "mssql_server", "server"},
      {&T::Port, "mssql_port", "port"},
      {&T::Database, "mssql_database", "database"},
      {&T::Authentication, "mssql_auth", "auth", TParamCase::Lower}};
  return fields;
}

// SSLEncrypt, the one Boolean, comes last in the section and on the command line.
void TMsSqlDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  SSLEncrypt = ini.ReadBool(section, "SSLEncrypt", false);
}

void TMsSqlDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteBool(section, "SSLEncrypt", SSLEncrypt);
}

void TMsSqlDBLogonOption::LoadFromParams(const TStringList& params) {
  TDBLogonOption::LoadFromParams(params);
  std::string encrypt = LowerCase(ParamValue(params, "mssql_ssl_encrypt"));
  SSLEncrypt = encrypt.empty() ? false : StrToBool(encrypt);
}

std::string TMsSqlDBLogonOption::GetCmdLineParams() const {
  return TDBLogonOption::GetCmdLineParams() +
         FormatCmdLineParams({{"mssql_ssl_encrypt", BoolToStr(SSLEncrypt)}});
}

void TMsSqlDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  ApplyServerLogon(connection, Server, Port, 1433, Username, Database);
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("Provider", "prDirect");
  o.SetValue("Encrypt", BoolToStr(SSLEncrypt));
  // FreeTDS signs on with user name and password either way; for Windows
  // Authentication the user name is DOMAIN\user and FreeTDS speaks NTLM.
  o.SetValue("Authentication", SameText(Authentication, "Windows Authentication") ? "auWindows" : "auServer");
  o.SetValue("ODBCDriver", "FreeTDS");
  // Encryption negotiated when the server offers it, demanded when asked for; then the
  // server is verified against the CA certificate of the logon's SSL settings, or a
  // warning says that it is not.
  o.SetValue("ODBCAttributes",
             std::string("TDS_Version=7.4;Encryption=") + (SSLEncrypt ? "require" : "request") + ";");
  if (SSLEncrypt && !SSLOption->CACert.empty()) {
    o.SetValue("SSLCACert", SSLOption->CACert);
  } else {
    o.Remove("SSLCACert");
    if (SSLEncrypt) WarnServerNotVerified(connection.Server);
  }
}

void TMsSqlDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  ReadServerLogon(connection, Server, Port, Username, Database);
  if (connection.Port == 0) Port = "1433";
  SSLEncrypt = StrToBool(connection.SpecificOptions.Value("Encrypt"));
  Authentication = connection.SpecificOptions.Value("Authentication") == "auServer"
                       ? "SQL Server Authentication"
                       : "Windows Authentication";
}
