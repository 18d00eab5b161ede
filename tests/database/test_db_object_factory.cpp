#include <gtest/gtest.h>

#include <typeindex>

#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/UDBObjectFactory.h"
#include "database/UTableCreator.h"
#include "database/UUniSqlExecutor.h"
#include "database/types/access/UAccessDBDictionary.h"
#include "database/types/access/UAccessDBHelper.h"
#include "database/types/access/UAccessTableCreator.h"
#include "database/types/db2/UDB2DBHelper.h"
#include "database/types/dbf/UDBFDBDictionary.h"
#include "database/types/dbf/UDBFDBHelper.h"
#include "database/types/dbf/UDBFTableCreator.h"
#include "database/types/interbase/UInterbaseDBDictionary.h"
#include "database/types/interbase/UInterbaseDBHelper.h"
#include "database/types/interbase/UInterbaseTableCreator.h"
#include "database/types/mssql/UMsSqlDBDictionary.h"
#include "database/types/mssql/UMsSqlDBHelper.h"
#include "database/types/mssql/UMsSqlTableCreator.h"
#include "database/types/mysql/UMysqlDBDictionary.h"
#include "database/types/mysql/UMysqlDBHelper.h"
#include "database/types/mysql/UMysqlTableCreator.h"
#include "database/types/odbc/UODBCDBHelper.h"
#include "database/types/oracle/UOracleDBDictionary.h"
#include "database/types/oracle/UOracleDBHelper.h"
#include "database/types/oracle/UOracleTableCreator.h"
#include "database/types/postgres/UPostgresDBDictionary.h"
#include "database/types/postgres/UPostgresDBHelper.h"
#include "database/types/postgres/UPostgresTableCreator.h"
#include "database/types/redshift/URedshiftDBDictionary.h"
#include "database/types/redshift/URedshiftDBHelper.h"
#include "database/types/redshift/URedshiftTableCreator.h"
#include "database/types/sqlite/USqliteDBDictionary.h"
#include "database/types/sqlite/USqliteDBHelper.h"
#include "database/types/sqlite/USqliteTableCreator.h"

namespace {

struct None {};

template <class T>
std::type_index TypeOf(const std::unique_ptr<T>& object) {
  return object ? std::type_index(typeid(*object)) : std::type_index(typeid(None));
}

struct Row {
  const char* name;
  std::type_index helper;
  std::type_index creator;
  const char* provider;
};

const Row kRows[] = {
    {"Access", typeid(TAccessDBHelper), typeid(TAccessTableCreator), "Access"},
    {"DB2", typeid(TDB2DBHelper), typeid(None), "DB2"},
    {"InterBase", typeid(TInterbaseDBHelper), typeid(TInterbaseTableCreator), "InterBase"},
    {"DBF", typeid(TDBFDBHelper), typeid(TDBFTableCreator), "DBF"},
    {"SQL Server", typeid(TMsSqlDBHelper), typeid(TMsSqlTableCreator), "SQL Server"},
    {"Azure SQL", typeid(TMsSqlDBHelper), typeid(TMsSqlTableCreator), "SQL Server"},
    {"MySQL", typeid(TMysqlDBHelper), typeid(TMysqlTableCreator), "MySQL"},
    {"ODBC", typeid(TODBCDBHelper), typeid(None), "ODBC"},
    {"Oracle", typeid(TOracleDBHelper), typeid(TOracleTableCreator), "Oracle"},
    {"PostgreSQL", typeid(TPostgresDBHelper), typeid(TPostgresTableCreator), "PostgreSQL"},
    {"SQLite", typeid(TSqliteDBHelper), typeid(TSqliteTableCreator), "SQLite"},
    {"Redshift", typeid(TRedshiftDBHelper), typeid(TRedshiftTableCreator), "Redshift"},
    // Exact comparison: other spellings get nothing.
    {"sql server", typeid(None), typeid(None), "sql server"},
    {"SQLite ", typeid(None), typeid(None), "SQLite "},
    {"", typeid(None), typeid(None), ""},
    {"Sybase", typeid(None), typeid(None), "Sybase"},
};

}  // namespace

TEST(DBObjectFactory, ClassOperationsByTypeName) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TypeOf(TDBObjectFactory::CreateDBHelper(row.name)), row.helper);
    EXPECT_EQ(TypeOf(TDBObjectFactory::CreateTableCreator(row.name)), row.creator);
    auto connection = TDBObjectFactory::CreateConnection(row.name);
    EXPECT_EQ(connection->ProviderName, row.provider);
    EXPECT_FALSE(connection->LoginPrompt);
    EXPECT_FALSE(connection->Connected());
  }
}

TEST(DBObjectFactory, DictionaryByProviderName) {
  const std::pair<const char*, std::type_index> rows[] = {
      {"Access", typeid(TAccessDBDictionary)},     {"InterBase", typeid(TInterbaseDBDictionary)},
      {"DBF", typeid(TDBFDBDictionary)},           {"SQL Server", typeid(TMsSqlDBDictionary)},
      {"MySQL", typeid(TMysqlDBDictionary)},       {"Oracle", typeid(TOracleDBDictionary)},
      {"PostgreSQL", typeid(TPostgresDBDictionary)}, {"SQLite", typeid(TSqliteDBDictionary)},
      {"Redshift", typeid(TRedshiftDBDictionary)}, {"Azure SQL", typeid(None)},
      {"DB2", typeid(None)},                       {"ODBC", typeid(None)},
      {"sqlite", typeid(None)},                    {"", typeid(None)}};
  for (const auto& [provider, dictionaryType] : rows) {
    SCOPED_TRACE(provider);
    TUniConnection connection;
    connection.ProviderName = provider;
    auto dictionary = TDBObjectFactory::CreateDictionary(&connection);
    EXPECT_EQ(TypeOf(dictionary), dictionaryType);
    if (dictionary) {
      EXPECT_EQ(dictionary->Connection, &connection);
      ASSERT_NE(dictionary->Dialect, nullptr);
      EXPECT_EQ(std::type_index(typeid(*dictionary->Dialect)),
                TypeOf(TDBObjectFactory::CreateDBHelper(provider)));
    }
  }
  // "Azure SQL" reaches the SQL Server dictionary through its connection's provider.
  auto azure = TDBObjectFactory::CreateConnection("Azure SQL");
  EXPECT_EQ(TypeOf(TDBObjectFactory::CreateDictionary(azure.get())), typeid(TMsSqlDBDictionary));
}

TEST(DBObjectFactory, ExecutorIsBoundToTheConnection) {
  TUniConnection connection;
  auto executor = TDBObjectFactory::CreateSqlExecutor(&connection);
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
  EXPECT_EQ(TDBObjectFactory::CreateDictionary(&dbf)->GetDropTableSQL("x", "my table"),
            "drop table my table");
}
