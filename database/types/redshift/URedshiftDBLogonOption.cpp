/*
 * Keeps a Redshift logon as one endpoint text with user and password, and splits the endpoint only
 * when a connection is set up. ReadFromConnection joins server, port and database again, so both
 * directions must use the same form.
 */
#include "database/types/redshift/URedshiftDBLogonOption.h"

#include "database/dac/UUniDAC.h"

// Tests only that the texts are there, the endpoint first; its form is not looked at until
// ApplyToConnection.
bool TRedshiftDBLogonOption::Validate() {
  ErrorMessage.clear();
  if (Endpoint.empty()) ErrorMessage = "Please input Redshift Endpoint.";
  else if (Username.empty()) ErrorMessage = "Please input Redshift Username.";
  return ErrorMessage.empty();
}

const std::vector<TDBLogonOption::TIniField>& TRedshiftDBLogonOption::IniFields() const {
  using T = TRedshiftDBLogonOption;
  static const std::vector<TIniField> fields = {{&T::Endpoint, "Endpoint"}, {&T::Username, "Username"}};
  return fields;
}

// No generic names (a "password" meant for another logon stays unread).
const std::vector<TDBLogonOption::TParamField>& TRedshiftDBLogonOption::ParamFields() const {
  using T = TRedshiftDBLogonOption;
  static const std::vector<TParamField> fields = {
      {&T::Endpoint, "redshift_endpoint"},
      {&T::Username, "redshift_username"},
      {&T::Password, "redshift_password"},
      {&T::UseUnicode, "redshift_unicode", "", TParamCase::Lower, "False"}};
  return fields;
}

void TRedshiftDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  // "host:5439/dev" gives the server "host", the rest "5439/dev", the port "5439" and the database
  // "dev". Without a slash the database is empty.
  auto colon = Endpoint.find(':');
  std::string server = colon == std::string::npos ? std::string() : Endpoint.substr(0, colon);
  std::string rest = colon == std::string::npos ? Endpoint : Endpoint.substr(colon + 1);
  auto slash = rest.find('/');
  std::string port = slash == std::string::npos ? rest : rest.substr(0, slash);
  auto firstSlash = Endpoint.find('/');
  // Converted before the other members are set, so a bad port raises while the connection is still
  // unchanged.
  connection.Port = StrToInt(port);
  connection.Server = server;
  connection.Database = firstSlash == std::string::npos ? std::string() : Endpoint.substr(firstSlash + 1);
  connection.Username = Username;
  connection.Password = Password;
}

void TRedshiftDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Endpoint = connection.Server + ":" + std::to_string(connection.Port) + "/" + connection.Database;
  Username = connection.Username;
  Password = connection.Password;
}
