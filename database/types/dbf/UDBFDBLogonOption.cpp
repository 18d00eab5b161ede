/*
 * Keeps the logon settings of a DBF folder, including the table format and code page that the
 * driver needs to read the files. Two static tables tie the members to their ini keys and command
 * line names, and the connection methods copy the same members to and from the driver options. The
 * "DBFFormat" option set here is also the one the DBF table creator reads to choose name lengths
 * and column types.
 */
#include "database/types/dbf/UDBFDBLogonOption.h"

#include <fmt/format.h>

#include "core/USysUtils.h"
#include "database/dac/UUniDAC.h"

bool TDBFDBLogonOption::Validate() {
  ErrorMessage.clear();
  // Database is a folder here, so the existence test is for a directory; a path to a single table
  // file is refused.
  if (Database.empty()) ErrorMessage = "Please choose DBF path.";
  else if (!DirectoryExists(Database)) ErrorMessage = "Path " + Database + " not exists.";
  return ErrorMessage.empty();
}

const std::vector<TDBLogonOption::TIniField>& TDBFDBLogonOption::IniFields() const {
  using T = TDBFDBLogonOption;
  // The third value of a row is the default for a missing key. The two defaults equal the initial
  // values of the members in the class, and the two must be kept in step.
  static const std::vector<TIniField> fields = {{&T::Username, "Username"},
                                                {&T::Database, "Database"},
                                                {&T::DBFFormat, "DBFFormat", "dfdBaseVII"},
                                                {&T::CodePage, "CodePage", "dpDefault"}};
  return fields;
}

// No generic names: "database" and the like belong to the server types.
const std::vector<TDBLogonOption::TParamField>& TDBFDBLogonOption::ParamFields() const {
  using T = TDBFDBLogonOption;
  static const std::vector<TParamField> fields = {
      {&T::Username, "dbf_username"},
      {&T::Password, "dbf_password"},
      {&T::Database, "dbf_database"},
      {&T::DBFFormat, "dbf_format"},
      {&T::CodePage, "dbf_codepage"},
      {&T::UseUnicode, "dbf_unicode", "", TParamCase::Lower, "False"}};
  return fields;
}

void TDBFDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Database = Database;
  connection.Username = Username;
  connection.Password = Password;
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("DBFFormat", DBFFormat);
  o.SetValue("CodePage", CodePage);
  o.SetValue("UseUnicode", UseUnicode);
  // These options are fixed and not part of the settings, so each call sets them to "True" again
  // and ReadFromConnection does not read them back.
  for (const char* name :
       {"IgnoreDataErrors", "IgnoreMetadataErrors", "IgnoreBrokenTables", "AllFieldsAsNullable", "Direct"})
    o.SetValue(name, "True");
}

void TDBFDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Database = connection.Database;
  Username = connection.Username;
  Password = connection.Password;
  DBFFormat = connection.SpecificOptions.Value("DBFFormat");
  CodePage = connection.SpecificOptions.Value("CodePage");
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}

std::string TDBFDBLogonOption::Describe() const {
  // Adds the two DBF settings to the base text, for example ", DBFFormat: dfdBaseVII, CodePage:
  // dpDefault".
  return TDBLogonOption::Describe() + fmt::format(", DBFFormat: {}, CodePage: {}", DBFFormat, CodePage);
}
