/*
 * Keeps the logon settings of an Access file and copies them to and from a connection. Ini and
 * command line handling is described by two tables that tie a member to its outside names, for the
 * base class to work through. A new setting therefore needs a row in the tables as well as a line
 * in both connection methods.
 */
#include "database/types/access/UAccessDBLogonOption.h"

#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "database/dac/UUniDAC.h"

bool TAccessDBLogonOption::Validate() {
  ErrorMessage.clear();
  if (Database.empty()) ErrorMessage = "Please choose Access file.";
  else if (!FileExists(Database)) ErrorMessage = "File " + Database + " not exists.";
  return ErrorMessage.empty();
}

const std::vector<TDBLogonOption::TIniField>& TAccessDBLogonOption::IniFields() const {
  using T = TAccessDBLogonOption;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The password has no row here.
  static const std::vector<TIniField> fields = {{&T::Username, "Username"}, {&T::Database, "Database"}};
  return fields;
}

const std::vector<TDBLogonOption::TParamField>& TAccessDBLogonOption::ParamFields() const {
  using T = TAccessDBLogonOption;
  static const std::vector<TParamField> fields = {
      {&T::Username, "access_username", "username"},
      {&T::Password, "access_password", "password"},
      {&T::Database, "access_database", "database"},
      {&T::UseUnicode, "access_unicode", "", TParamCase::Lower, "False"}};
  return fields;
}

void TAccessDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Database = Database;
  connection.Username = Username;
  connection.Password = Password;
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("UseUnicode", UseUnicode);
  // The extension is lowercased before the test, so "Shop.ACCDB" also gives "dvAccdb", while
  // "Shop.mdb" gives "dvAuto".
  o.SetValue("DriverVersion", LowerCase(ExtractFileExt(Database)) == ".accdb" ? "dvAccdb" : "dvAuto");
  o.SetValue("ODBCDriver", "MDBTools");
}

void TAccessDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Database = connection.Database;
  Username = connection.Username;
  Password = connection.Password;
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}
