#include "AccessProviderCases.h"

#include <cstdlib>

#include "support/TestSupport.h"

namespace {

int EnvPort(const char* name) { return std::atoi(vktest::Env(name).c_str()); }

}  // namespace

const std::vector<TAccessProviderCase>& AccessProviderCases() {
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
         c.ProviderName = "ODBC";
         c.Database = scratch + "/odbc.db";
         c.SpecificOptions.SetValue("ODBCDriver", "SQLite3");
       },
       "BLOB", "TEXT", [](TUniConnection& c) { c.Database = "/nonexistent-vk-folder/test.db"; },
       "connect failed"},
      {"PostgreSQL", "PG_HOST",
       [](TUniConnection& c, const std::string&) {
         c.ProviderName = "PostgreSQL";
         c.Server = vktest::Env("PG_HOST");
         c.Port = EnvPort("PG_PORT");
         c.Database = vktest::Env("PG_DB");
         c.Username = vktest::Env("PG_USER");
         c.Password = vktest::Env("PG_PASSWORD");
       },
       "BYTEA", "TEXT", [](TUniConnection& c) { c.Password = "vk-wrong-password"; },
       "password authentication failed"},
      {"MariaDB", "MARIA_HOST",
       [](TUniConnection& c, const std::string&) {
         c.ProviderName = "MySQL";
         c.Server = vktest::Env("MARIA_HOST");
         c.Port = EnvPort("MARIA_PORT");
         c.Database = vktest::Env("MARIA_DB");
         c.Username = vktest::Env("MARIA_USER");
         c.Password = vktest::Env("MARIA_PASSWORD");
       },
       "LONGBLOB", "LONGTEXT", [](TUniConnection& c) { c.Password = "vk-wrong-password"; },
       "Access denied for user"},
      {"FirebirdServer", "FB_HOST",
       [](TUniConnection& c, const std::string&) {
         c.ProviderName = "InterBase";
         c.Database = vktest::Env("FB_DATABASE");  // host/port:path
         c.Username = vktest::Env("FB_USER");
         c.Password = vktest::Env("FB_PASSWORD");
       },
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
