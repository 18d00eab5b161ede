/*
 * Builds the table of providers that the shared data-access tests run on. A test takes a row and
 * lets Configure fill a connection; a failure test then applies Spoil on top and looks for
 * SpoiledMessage in the error. File-based rows have a null ServiceVar, put their database in the
 * scratch folder and are spoiled by a bad path. Server rows take their logon from the environment
 * and are spoiled by a wrong password.
 */
#include "AccessProviderCases.h"

#include "database/ServerTestKit.h"

const std::vector<TAccessProviderCase>& AccessProviderCases() {
  // Built on the first call and kept until the program ends, so the returned reference and the
  // rows in it stay valid for the tests.
  static const std::vector<TAccessProviderCase> cases = {
      {"SQLite", nullptr,
       [](TUniConnection& c, const std::string& scratch) {
         c.ProviderName = "SQLite";
         c.Database = scratch + "/test.db";
         c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
       },
       "BLOB", "TEXT", [](TUniConnection& c) { c.Database = "/nonexistent-vk-folder/test.db"; },
       "unable to open database file"},
      {"ODBC_SQLite3", nullptr,
       [](TUniConnection& c, const std::string& scratch) {
         // Reaches a SQLite file through the ODBC provider, hence the same column types as the
         // SQLite row but another error text.
         c.ProviderName = "ODBC";
         c.Database = scratch + "/odbc.db";
         c.SpecificOptions.SetValue("ODBCDriver", "SQLite3");
       },
       "BLOB", "TEXT", [](TUniConnection& c) { c.Database = "/nonexistent-vk-folder/test.db"; },
       "connect failed"},
      {"PostgreSQL", "PG_HOST",
       [](TUniConnection& c, const std::string&) { vktest::ConfigurePostgres(c); },
       "BYTEA", "TEXT", [](TUniConnection& c) { c.Password = "vk-wrong-password"; },
       "password authentication failed"},
      {"MariaDB", "MARIA_HOST",
       [](TUniConnection& c, const std::string&) { vktest::ConfigureMaria(c); },
       "LONGBLOB", "LONGTEXT", [](TUniConnection& c) { c.Password = "vk-wrong-password"; },
       "Access denied for user"},
      {"FirebirdServer", "FB_HOST",
       [](TUniConnection& c, const std::string&) { vktest::ConfigureFirebird(c); },
       "BLOB SUB_TYPE BINARY", "BLOB SUB_TYPE TEXT", [](TUniConnection& c) { c.Password = "vk-wrong-password"; },
       "Your user name and password are not defined"},
      {"FirebirdEmbedded", nullptr,
       [](TUniConnection& c, const std::string& scratch) {
         c.ProviderName = "InterBase";
         c.Database = scratch + "/test.fdb";
         c.Username = "SYSDBA";
         c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
       },
       "BLOB SUB_TYPE BINARY", "BLOB SUB_TYPE TEXT",
       [](TUniConnection& c) { c.Database = "/nonexistent-vk-folder/test.fdb"; }, "I/O error"},
  };
  return cases;
}
