/*
 * Keeps the logon settings of a Redshift connection, with host, port and database held together in
 * the single text Endpoint. The settings move between three outside forms: an ini section, command
 * line parameters and a connection object. The ini methods let the base class handle its part
 * first and then add Endpoint and Username, while the parameter methods also carry the password
 * and the Unicode flag. The two connection methods split Endpoint into its parts and join them
 * again.
 */
#include "database/redshift/URedshiftDBLogonOption.h"

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/access/UUniDAC.h"

bool TRedshiftDBLogonOption::Validate() {
  ErrorMessage.clear();
  // The else chain reports one problem at a time, the endpoint first, and an empty ErrorMessage is
  // what counts as success.
  if (Endpoint.empty()) ErrorMessage = "Please input Redshift Endpoint.";
  else if (Username.empty()) ErrorMessage = "Please input Redshift Username.";
  return ErrorMessage.empty();
}

void TRedshiftDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Endpoint = ini.ReadString(section, "Endpoint", "");
  Username = ini.ReadString(section, "Username", "");
}

void TRedshiftDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Endpoint", Endpoint);
  ini.WriteString(section, "Username", Username);
}

void TRedshiftDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = ParamValue(params, "redshift_username");
  Password = ParamValue(params, "redshift_password");
  Endpoint = ParamValue(params, "redshift_endpoint");
  UseUnicode = LowerCase(ParamValue(params, "redshift_unicode"));
  if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TRedshiftDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams({{"redshift_endpoint", Endpoint},
                              {"redshift_username", Username},
                              {"redshift_password", Password},
                              {"redshift_unicode", UseUnicode}});
}

void TRedshiftDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  // "myhost:5439/dev" splits into server "myhost" and rest "5439/dev"; the text of rest before its
  // slash is port 5439, and the text after the first slash of Endpoint is database "dev".
  auto colon = Endpoint.find(':');
  std::string server = colon == std::string::npos ? std::string() : Endpoint.substr(0, colon);
  std::string rest = colon == std::string::npos ? Endpoint : Endpoint.substr(colon + 1);
  auto slash = rest.find('/');
  std::string port = slash == std::string::npos ? rest : rest.substr(0, slash);
  auto firstSlash = Endpoint.find('/');
  connection.Port = StrToInt(port);
  connection.Server = server;
  connection.Database = firstSlash == std::string::npos ? std::string() : Endpoint.substr(firstSlash + 1);
  connection.Username = Username;
  connection.Password = Password;
}

void TRedshiftDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  // Joins the parts in the form ApplyToConnection splits: "myhost", 5439 and "dev" become
  // "myhost:5439/dev".
  Endpoint = connection.Server + ":" + std::to_string(connection.Port) + "/" + connection.Database;
  Username = connection.Username;
  Password = connection.Password;
}
