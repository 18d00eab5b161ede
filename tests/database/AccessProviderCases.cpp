#include "AccessProviderCases.h"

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
  };
  return cases;
}
