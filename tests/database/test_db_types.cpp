/*
 * Pins the lists of type names and the small rules that turn names, field types and connection
 * settings into keys, formats and display text. The functions are called directly, and the one
 * connection type used is only filled in, not opened.
 */
#include <gtest/gtest.h>

#include "database/UDBTypes.h"

TEST(DBTypes, TwelveNamesAndTheTenThatLogOn) {
  EXPECT_EQ(AllDBTypeNames().size(), 12u);
  const TStringList expected = {"Access", "InterBase", "DBF", "MySQL", "Oracle",
                                "PostgreSQL", "SQL Server", "SQLite", "Redshift", "Azure SQL"};
  EXPECT_EQ(LogonDBTypeNames(), expected);
  for (const auto& name : LogonDBTypeNames())
    EXPECT_GE(IndexOfTextNoCase(AllDBTypeNames(), name), 0) << name;
  EXPECT_EQ(IndexOfTextNoCase(LogonDBTypeNames(), "DB2"), -1);
  EXPECT_EQ(IndexOfTextNoCase(LogonDBTypeNames(), "ODBC"), -1);
}

TEST(DBTypes, LookupIgnoresCaseButNotBlanks) {
  // Positions count from 0 in the order listed above, so "SQL Server" is 6 and "Azure SQL" is 9;
  // inserting a type earlier in the list shifts them.
  EXPECT_EQ(IndexOfTextNoCase(LogonDBTypeNames(), "sql server"), 6);
  EXPECT_EQ(IndexOfTextNoCase(LogonDBTypeNames(), "AZURE sql"), 9);
  EXPECT_EQ(IndexOfTextNoCase(LogonDBTypeNames(), "SQLServer"), -1);
  EXPECT_EQ(IndexOfTextNoCase(LogonDBTypeNames(), " SQLite"), -1);
}

TEST(DBTypes, UnknownTypeErrorNamesTheType) {
  EUnknownDBType e("Sybase");
  EXPECT_STREQ(e.what(), "Unknown database type: \"Sybase\"");
  EXPECT_EQ(e.TypeName, "Sybase");
}

TEST(DBTypes, StoreKeys) {
  // A name with no key of its own comes back unchanged, as "DB2" does, while "my dbf files" shows
  // that DBF is also recognised inside a longer name.
  const std::pair<const char*, const char*> cases[] = {
      {"Access", "Access"},         {"InterBase", "InterBase"}, {"DBF", "DBF"},
      {"SQL Server", "MsSql"},      {"Azure SQL", "Azure SQL"}, {"MySQL", "Mysql"},
      {"Oracle", "Oracle"},         {"PostgreSQL", "Postgres"}, {"SQLite", "Sqlite"},
      {"Redshift", "Redshift"},     {"DB2", "DB2"},             {"ODBC", "ODBC"},
      {"my dbf files", "DBF"},      {"", ""}};
  for (const auto& [name, key] : cases) EXPECT_EQ(StoreKeyOf(name), key) << name;
}

TEST(DBTypes, NumericFieldTypes) {
  for (TFieldType t : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint})
    EXPECT_TRUE(IsNumericFieldType(t)) << FieldTypeName(t);
  // ftFMTBcd is not counted as numeric although ftBCD is.
  for (TFieldType t : {ftFMTBcd, ftString, ftBoolean, ftDateTime, ftBlob, ftMemo, ftUnknown})
    EXPECT_FALSE(IsNumericFieldType(t)) << FieldTypeName(t);
}

TEST(DBTypes, NumericDisplayFormats) {
  EXPECT_EQ(NumericDisplayFormat(ftSmallint, 0), "#0");
  EXPECT_EQ(NumericDisplayFormat(ftInteger, 0), "#0");
  EXPECT_EQ(NumericDisplayFormat(ftWord, 0), "#0");
  EXPECT_EQ(NumericDisplayFormat(ftAutoInc, 0), "#0");
  EXPECT_EQ(NumericDisplayFormat(ftFloat, 0), "#0.##############");
  // For ftBCD the second argument sets the number of optional decimals: 4 gives four # signs.
  EXPECT_EQ(NumericDisplayFormat(ftBCD, 4), "#0.####");
  // ftLargeint and ftCurrency pass IsNumericFieldType and still have no format, so callers must
  // handle an empty result for numeric fields too.
  EXPECT_EQ(NumericDisplayFormat(ftLargeint, 0), std::nullopt);
  EXPECT_EQ(NumericDisplayFormat(ftCurrency, 0), std::nullopt);
  EXPECT_EQ(NumericDisplayFormat(ftString, 20), std::nullopt);
}

TEST(DBTypes, ConnectionText) {
  struct Case {
    const char* user;
    const char* server;
    int port;
    const char* database;
    const char* text;
  } cases[] = {
      {"sa", "db.example", 1433, "sales", "sa@db.example:1433:sales"},
      {"sa", "db.example", 1433, "", "sa@db.example:1433"},
      {"", "", 0, "/data/app.db", "/data/app.db"},
      {"sa", "db.example", 0, "sales", "sa@db.example:sales"},
      {"scott", "", 0, "", "scott@"},
      {"", "", 0, "", ""},
  };
  for (const auto& c : cases) {
    TUniConnection connection;
    connection.Username = c.user;
    connection.Server = c.server;
    connection.Port = c.port;
    connection.Database = c.database;
    EXPECT_EQ(FormatConnectionText(connection), c.text);
  }
}
