/*
 * Keeps the logon settings for SQL Server and turns them into a connection that goes through the
 * FreeTDS ODBC driver. Ini section and command line hold the settings as text, with SSLEncrypt
 * converted to and from a flag. ApplyToConnection writes encryption twice, once as the "Encrypt"
 * option and once inside the ODBC attributes; ReadFromConnection relies on the first and never
 * parses the second.
 */
#include "database/mssql/UMsSqlDBLogonOption.h"

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/access/UUniDAC.h"

bool TMsSqlDBLogonOption::Validate() {
  ErrorMessage.clear();
  // Username and Password are not checked here, whichever kind of authentication is chosen.
  if (Server.empty()) ErrorMessage = "Please choose Server.";
  else if (Database.empty()) ErrorMessage = "Please choose Database.";
  else if (Authentication.empty()) ErrorMessage = "Please choose Authentication.";
  return ErrorMessage.empty();
}

void TMsSqlDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "1433");
  Authentication = ini.ReadString(section, "Authentication", "");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
  SSLEncrypt = ini.ReadBool(section, "SSLEncrypt", false);
}

void TMsSqlDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Authentication", Authentication);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  ini.WriteBool(section, "SSLEncrypt", SSLEncrypt);
}

void TMsSqlDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = ParamValue(params, "mssql_username", "username");
  Password = ParamValue(params, "mssql_password", "password");
  Server = ParamValue(params, "mssql_server", "server");
  Port = ParamValue(params, "mssql_port", "port");
  Database = ParamValue(params, "mssql_database", "database");
  // Lower-casing changes the caption, as in "windows authentication", so later comparisons with it
  // must ignore case, as ApplyToConnection does.
  Authentication = LowerCase(ParamValue(params, "mssql_auth", "auth"));
  std::string encrypt = LowerCase(ParamValue(params, "mssql_ssl_encrypt"));
  // Empty text means no encryption and is kept away from StrToBool, which gets only text that was
  // really given.
  SSLEncrypt = encrypt.empty() ? false : StrToBool(encrypt);
}

std::string TMsSqlDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams({{"mssql_username", Username},
                              {"mssql_password", Password},
                              {"mssql_server", Server},
                              {"mssql_port", Port},
                              {"mssql_database", Database},
                              {"mssql_auth", Authentication},
                              {"mssql_ssl_encrypt", BoolToStr(SSLEncrypt)}});
}

void TMsSqlDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Server = Server;
  // A Port that is empty or not a number becomes 1433.
  connection.Port = StrToIntDef(Port, 1433);
  connection.Database = Database;
  connection.Username = Username;
  connection.Password = Password;
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("Provider", "prDirect");
  // This option is what ReadFromConnection restores SSLEncrypt from, so the two must agree on its
  // name and text form.
  o.SetValue("Encrypt", BoolToStr(SSLEncrypt));
  // FreeTDS signs on with user name and password either way; for Windows
  // Authentication the user name is DOMAIN\user and FreeTDS speaks NTLM.
  o.SetValue("Authentication", SameText(Authentication, "Windows Authentication") ? "auWindows" : "auServer");
  // The attributes set next are written for this driver, so the two belong together. With
  // SSLEncrypt on they read "TDS_Version=7.4;Encryption=require;".
  o.SetValue("ODBCDriver", "FreeTDS");
  // Encryption negotiated when the server offers it, demanded when asked for.
  o.SetValue("ODBCAttributes",
             std::string("TDS_Version=7.4;Encryption=") + (SSLEncrypt ? "require" : "request") + ";");
}

void TMsSqlDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Server = connection.Server;
  // Port 0 counts as not set and is shown as "1433"; 14330 becomes "14330".
  Port = connection.Port == 0 ? "1433" : std::to_string(connection.Port);
  Database = connection.Database;
  Username = connection.Username;
  Password = connection.Password;
  SSLEncrypt = StrToBool(connection.SpecificOptions.Value("Encrypt"));
  // The short option value is turned back into the full caption. Only an exact "auServer" gives
  // the SQL Server caption; any other value, an empty one included, gives the Windows one.
  Authentication = connection.SpecificOptions.Value("Authentication") == "auServer"
                       ? "SQL Server Authentication"
                       : "Windows Authentication";
}
