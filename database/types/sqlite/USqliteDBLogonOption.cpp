/*
 * Holds the SQLite logon settings, checks that the file exists and moves the values to and from a
 * connection. The field tables tie members to their stored names through member pointers, so a new
 * setting needs its table row as well as its lines in the two copy methods.
 */
#include "database/types/sqlite/USqliteDBLogonOption.h"

#include "core/USysUtils.h"
#include "database/dac/UUniDAC.h"

// Clears the former message first, since an empty message is what counts as success.
bool TSqliteDBLogonOption::Validate() {
  ErrorMessage.clear();
  if (Database.empty()) ErrorMessage = "Please choose Sqlite file.";
  else if (!FileExists(Database)) ErrorMessage = "File " + Database + " not exists.";
  return ErrorMessage.empty();
}

// Only the file path is listed here; the password is not among these fields.
const std::vector<TDBLogonOption::TIniField>& TSqliteDBLogonOption::IniFields() const {
  static const std::vector<TIniField> fields = {{&TSqliteDBLogonOption::Database, "Database"}};
  return fields;
}

const std::vector<TDBLogonOption::TParamField>& TSqliteDBLogonOption::ParamFields() const {
  using T = TSqliteDBLogonOption;
  static const std::vector<TParamField> fields = {
      {&T::Database, "sqlite_database", "database"},
      {&T::Password, "sqlite_password", "password"},
      {&T::UseUnicode, "sqlite_unicode", "", TParamCase::Lower, "False"}};
  return fields;
}

// Must stay the mirror of ReadFromConnection, or a setting is lost on the way through a
// connection.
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

// Sets other options than ApplyToConnection does, so neither call overwrites the other's values.
void TSqliteDBLogonOption::SetConnectionDefaults(TUniConnection& connection) {
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("Direct", "True");
  o.SetValue("NativeDate", "False");
  o.SetValue("LockingMode", "lmNormal");
}
