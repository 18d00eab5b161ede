/*
 * Keeps the logon settings of a Sqlite database, where Database is the path of a file that must
 * already exist to pass validation. The settings are loaded from an ini section, from command line
 * parameters or from a connection, and can be written back to each of them. On the connection the
 * Unicode flag is a driver option, not a field, so it is set and read by its option name.
 */
#include "database/sqlite/USqliteDBLogonOption.h"

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "database/access/UUniDAC.h"

bool TSqliteDBLogonOption::Validate() {
  ErrorMessage.clear();
  // The empty path is tested first, so the "not exists" message is shown only with a file name in
  // it.
  if (Database.empty()) ErrorMessage = "Please choose Sqlite file.";
  else if (!FileExists(Database)) ErrorMessage = "File " + Database + " not exists.";
  return ErrorMessage.empty();
}

void TSqliteDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Database = ini.ReadString(section, "Database", "");
}

void TSqliteDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Database", Database);
}

void TSqliteDBLogonOption::LoadFromParams(const TStringList& params) {
  Password = ParamValue(params, "sqlite_password", "password");
  Database = ParamValue(params, "sqlite_database", "database");
  UseUnicode = LowerCase(ParamValue(params, "sqlite_unicode"));
  // A missing flag becomes "False", so GetCmdLineParams and ApplyToConnection pass on a definite
  // value after this load.
  if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TSqliteDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams(
      {{"sqlite_database", Database}, {"sqlite_password", Password}, {"sqlite_unicode", UseUnicode}});
}

void TSqliteDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Database = Database;
  connection.Password = Password;
  connection.SpecificOptions.SetValue("UseUnicode", UseUnicode);
}

void TSqliteDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Database = connection.Database;
  Password = connection.Password;
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}

void TSqliteDBLogonOption::SetConnectionDefaults(TUniConnection& connection) {
  // The reference writes straight into the connection's own option list; these three values do not
  // depend on the logon settings.
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("Direct", "True");
  o.SetValue("NativeDate", "False");
  o.SetValue("LockingMode", "lmNormal");
}
