/*
 * Carries the settings of an Access logon between this object and an ini section, a parameter
 * list, a command line and a connection. The database is a file path, which Validate requires to
 * exist. The ini methods let the base class act first, then handle Username and Database.
 * ApplyToConnection also sets driver options that ReadFromConnection does not read back.
 */
#include "database/access_db/UAccessDBLogonOption.h"

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "database/access/UUniDAC.h"

bool TAccessDBLogonOption::Validate() {
  ErrorMessage.clear();
  // Emptiness is tested first, so a path that was not chosen gets its own message rather than one
  // about a file without a name.
  if (Database.empty()) ErrorMessage = "Please choose Access file.";
  else if (!FileExists(Database)) ErrorMessage = "File " + Database + " not exists.";
  return ErrorMessage.empty();
}

void TAccessDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
}

void TAccessDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
}

void TAccessDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = ParamValue(params, "access_username", "username");
  Password = ParamValue(params, "access_password", "password");
  Database = ParamValue(params, "access_database", "database");
  UseUnicode = LowerCase(ParamValue(params, "access_unicode"));
  // An absent or empty parameter means no Unicode; a given value has been lower-cased, so "TRUE"
  // is kept as "true".
  if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TAccessDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams({{"access_username", Username},
                              {"access_password", Password},
                              {"access_database", Database},
                              {"access_unicode", UseUnicode}});
}

void TAccessDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Database = Database;
  connection.Username = Username;
  connection.Password = Password;
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("UseUnicode", UseUnicode);
  // The extension is compared in lower case: "Sales.ACCDB" selects dvAccdb, while "sales.mdb" or a
  // name without an extension gets dvAuto.
  o.SetValue("DriverVersion", LowerCase(ExtractFileExt(Database)) == ".accdb" ? "dvAccdb" : "dvAuto");
  o.SetValue("ODBCDriver", "MDBTools");
}

void TAccessDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Database = connection.Database;
  Username = connection.Username;
  Password = connection.Password;
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}
