/*
 * Keeps the logon settings for a directory of DBF files and carries them between an ini section,
 * command-line parameters and a connection. The methods form mirrored pairs that share key names,
 * so a key renamed in one has to be renamed in its partner. Password and UseUnicode travel by
 * command line and connection, while the ini methods here leave them out. Validate touches nothing
 * but ErrorMessage.
 */
#include "database/dbf/UDBFDBLogonOption.h"

#include <fmt/format.h>

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "database/access/UUniDAC.h"

bool TDBFDBLogonOption::Validate() {
  ErrorMessage.clear();
  // Only one message is kept; the empty path is tested first, so the directory test runs on a real
  // path.
  if (Database.empty()) ErrorMessage = "Please choose DBF path.";
  else if (!DirectoryExists(Database)) ErrorMessage = "Path " + Database + " not exists.";
  return ErrorMessage.empty();
}

void TDBFDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIni(ini, section);
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
  // The defaults here and for CodePage apply to a missing key; LoadFromParams has no such defaults
  // and takes what the parameters give.
  DBFFormat = ini.ReadString(section, "DBFFormat", "dfdBaseVII");
  CodePage = ini.ReadString(section, "CodePage", "dpDefault");
}

void TDBFDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  ini.WriteString(section, "DBFFormat", DBFFormat);
  ini.WriteString(section, "CodePage", CodePage);
}

void TDBFDBLogonOption::LoadFromParams(const TStringList& params) {
  Username = ParamValue(params, "dbf_username");
  Password = ParamValue(params, "dbf_password");
  Database = ParamValue(params, "dbf_database");
  DBFFormat = ParamValue(params, "dbf_format");
  CodePage = ParamValue(params, "dbf_codepage");
  UseUnicode = LowerCase(ParamValue(params, "dbf_unicode"));
  // An empty flag becomes an explicit "False", which ApplyToConnection then passes on.
  if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TDBFDBLogonOption::GetCmdLineParams() const {
  return FormatCmdLineParams({{"dbf_username", Username},
                              {"dbf_password", Password},
                              {"dbf_database", Database},
                              {"dbf_format", DBFFormat},
                              {"dbf_codepage", CodePage},
                              {"dbf_unicode", UseUnicode}});
}

void TDBFDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Database = Database;
  connection.Username = Username;
  connection.Password = Password;
  TNameValueList& o = connection.SpecificOptions;
  o.SetValue("DBFFormat", DBFFormat);
  o.SetValue("CodePage", CodePage);
  o.SetValue("UseUnicode", UseUnicode);
  // These five are turned on for every connection, whatever the logon holds, and
  // ReadFromConnection does not read them back.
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
  return TDBLogonOption::Describe() + fmt::format(", DBFFormat: {}, CodePage: {}", DBFFormat, CodePage);
}
