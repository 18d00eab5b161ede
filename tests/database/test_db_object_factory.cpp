/*
 * Feeds names from literal tables to the static Create functions of TDBObjectFactory and checks
 * whether an object comes back, which provider it carries and what SQL it writes. Two kinds of key
 * are in play: the dialect, table creator, connection and logon option are looked up by type name,
 * while CreateDictionary reads the ProviderName of the connection it is given. "Azure SQL" is
 * therefore good for the former and unknown to the latter. No test here calls Connect, so the
 * texts come from the objects alone.
 */
#include <gtest/gtest.h>

#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/UDBObjectFactory.h"
#include "database/ULogonOption.h"
#include "database/UTableCreator.h"
#include "database/UUniSqlExecutor.h"

// What each type's objects do is checked in the dialect and creator tests (which get
// them from the factory) and in the dictionary and logon option tests; here: which
// names get objects, and that "Azure SQL" works as SQL Server.
TEST(DBObjectFactory, ClassOperationsByTypeName) {
  const struct {
    const char* name;
    bool dialect, creator;
    const char* provider;
  } rows[] = {
      {"Access", true, true, "Access"},         {"DB2", true, false, "DB2"},
      {"InterBase", true, true, "InterBase"},   {"DBF", true, true, "DBF"},
      {"SQL Server", true, true, "SQL Server"}, {"Azure SQL", true, true, "SQL Server"},
      {"MySQL", true, true, "MySQL"},           {"ODBC", true, false, "ODBC"},
      {"Oracle", true, true, "Oracle"},         {"PostgreSQL", true, true, "PostgreSQL"},
      {"SQLite", true, true, "SQLite"},         {"Redshift", true, true, "Redshift"},
      // Exact comparison: other spellings get nothing.
      {"sql server", false, false, "sql server"}, {"SQLite ", false, false, "SQLite "},
      {"", false, false, ""},                     {"Sybase", false, false, "Sybase"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Nullness is compared with the flag, so a row can demand absence as well as presence: "DB2"
    // must give a dialect and a null creator.
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(row.name) != nullptr, row.dialect);
    EXPECT_EQ(TDBObjectFactory::CreateTableCreator(row.name) != nullptr, row.creator);
    // A connection is made even for a name that has neither dialect nor creator. "Sybase" gives
    // two nulls and then a connection whose ProviderName is "Sybase", so a non-null connection
    // does not show that the type is known.
    auto connection = TDBObjectFactory::CreateConnection(row.name);
    EXPECT_EQ(connection->ProviderName, row.provider);
    EXPECT_FALSE(connection->LoginPrompt);
    EXPECT_FALSE(connection->Connected());
  }
}

TEST(DBObjectFactory, AzureSqlWorksAsSqlServer) {
  auto azure = TDBObjectFactory::CreateDBHelper("Azure SQL");
  auto sqlServer = TDBObjectFactory::CreateDBHelper("SQL Server");
  // This literal pins the dialect itself; the comparisons after it only show that both names agree
  // with each other.
  EXPECT_EQ(azure->QuoteName("a b"), "[a b]");
  EXPECT_EQ(azure->LimitRows("select x from t", 3, nullptr), sqlServer->LimitRows("select x from t", 3, nullptr));
  EXPECT_EQ(azure->GetUpsertSQL("dbo", "t", "k", {"k", "v"}, {"1", "2"}),
            sqlServer->GetUpsertSQL("dbo", "t", "k", {"k", "v"}, {"1", "2"}));
  auto creator = TDBObjectFactory::CreateTableCreator("Azure SQL");
  EXPECT_EQ(creator->GetMaxTableNameLength(), TDBObjectFactory::CreateTableCreator("SQL Server")->GetMaxTableNameLength());
  // The option's key differs from StoreKeyOf("Azure SQL"), which the StoreKeys test expects to be
  // "Azure SQL", so the two lookups are not interchangeable.
  EXPECT_EQ(TDBObjectFactory::CreateLogonOption("Azure SQL")->GetStoreKey(), "MsSql");
}

// The dictionary follows the connection's provider, and quotes names as the dialect of
// that provider's type does.
TEST(DBObjectFactory, DictionaryByProviderName) {
  const std::pair<const char*, bool> rows[] = {
      {"Access", true},     {"InterBase", true}, {"DBF", true},    {"SQL Server", true},
      {"MySQL", true},      {"Oracle", true},    {"PostgreSQL", true}, {"SQLite", true},
      {"Redshift", true},   {"Azure SQL", false}, {"DB2", false},  {"ODBC", false},
      {"sqlite", false},    {"", false}};
  for (const auto& [provider, hasDictionary] : rows) {
    SCOPED_TRACE(provider);
    TUniConnection connection;
    connection.ProviderName = provider;
    auto dictionary = TDBObjectFactory::CreateDictionary(&connection);
    // ASSERT rather than EXPECT, because an unexpected null would be dereferenced below; a
    // mismatch ends the test and leaves the later rows unchecked.
    ASSERT_EQ(dictionary != nullptr, hasDictionary);
    if (!dictionary) continue;
    EXPECT_EQ(dictionary->Connection, &connection);
    // The provider name can serve as a type name here because the rows with a dictionary spell
    // both alike.
    EXPECT_EQ(dictionary->QuoteName("a b"), TDBObjectFactory::CreateDBHelper(provider)->QuoteName("a b"));
  }
  // "Azure SQL" reaches the SQL Server dictionary through its connection's provider.
  auto azure = TDBObjectFactory::CreateConnection("Azure SQL");
  // The dictionary keeps the bare address it is given, so the connection is declared first and
  // outlives it.
  auto dictionary = TDBObjectFactory::CreateDictionary(azure.get());
  ASSERT_NE(dictionary, nullptr);
  EXPECT_TRUE(dictionary->HasSchemas());
  EXPECT_EQ(dictionary->GetSelectAllSQL("dbo", "T"), "select * from [dbo].[T]");
}

TEST(DBObjectFactory, ExecutorIsBoundToTheConnection) {
  TUniConnection connection;
  auto executor = TDBObjectFactory::CreateSqlExecutor(&connection);
  // The factory hands back a more general type, and the bound connection is read through the
  // concrete executor, hence the cast.
  auto* uni = dynamic_cast<TUniSqlExecutor*>(executor.get());
  ASSERT_NE(uni, nullptr);
  EXPECT_EQ(uni->GetConnection(), &connection);
}

TEST(DBDictionary, HasSchemasByProvider) {
  const std::pair<const char*, bool> rows[] = {
      {"Access", false},    {"SQLite", false}, {"DBF", false},       {"InterBase", false},
      {"SQL Server", true}, {"MySQL", true},   {"Oracle", true},     {"PostgreSQL", true},
      {"Redshift", true}};
  for (const auto& [provider, hasSchemas] : rows) {
    TUniConnection connection;
    connection.ProviderName = provider;
    auto dictionary = TDBObjectFactory::CreateDictionary(&connection);
    ASSERT_NE(dictionary, nullptr) << provider;
    EXPECT_EQ(dictionary->HasSchemas(), hasSchemas) << provider;
  }
}

// The schema part appears only where the dialect writes one: `shop`.`T` for MySQL, but plain [My
// Table] for SQLite with an empty schema.
TEST(DBDictionary, QualifiedNamesFollowTheDialect) {
  const std::tuple<const char*, const char*, const char*, const char*> rows[] = {
      {"SQLite", "", "My Table", "select * from [My Table]"},
      {"SQL Server", "dbo", "T", "select * from [dbo].[T]"},
      {"MySQL", "shop", "T", "select * from `shop`.`T`"},
      {"PostgreSQL", "public", "T", "select * from \"public\".\"T\""},
  };
  for (const auto& [provider, schema, table, sql] : rows) {
    TUniConnection connection;
    connection.ProviderName = provider;
    auto dictionary = TDBObjectFactory::CreateDictionary(&connection);
    EXPECT_EQ(dictionary->GetSelectAllSQL(schema, table), sql) << provider;
  }
  TUniConnection dbf;
  dbf.ProviderName = "DBF";
  // The DBF drop statement leaves out the schema "x" and writes the table name as passed, blank
  // included, without the brackets that the DBF dialect's QuoteName adds.
  EXPECT_EQ(TDBObjectFactory::CreateDictionary(&dbf)->GetDropTableSQL("x", "my table"),
            "drop table my table");
}
