/*
 * Checks how the objects of one database type hang together and how the current type is switched.
 * A TDBObjectFactory instance holds a logon, a dictionary and an executor that share the logon's
 * connection. TMultipleProxyDBObjectFactory keeps one such factory per logon type and forwards its
 * getters to the one named by SetDBTypeName, and TDBFacade works on the factory it was given.
 * Setting a name does not validate it, so an unknown one shows up only when an object is asked
 * for.
 */
#include <gtest/gtest.h>

#include "database/UDBFacade.h"
#include "database/UDBLogon.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "database/UUniSqlExecutor.h"
#include "database/types/mssql/UMsSqlDBDictionary.h"
#include "database/types/sqlite/USqliteDBDictionary.h"
#include "support/TestSupport.h"

TEST(DBObjectFactory, InstanceHoldsLogonDictionaryAndExecutorOnOneConnection) {
  TDBObjectFactory factory("SQLite");
  EXPECT_EQ(factory.GetDBTypeName(), "SQLite");
  ASSERT_NE(factory.GetLogon(), nullptr);
  TUniConnection* connection = factory.GetConnection();
  ASSERT_NE(connection, nullptr);
  // The same address, not just equal settings: opening the logon's connection opens it for the
  // dictionary and executor too.
  EXPECT_EQ(connection, factory.GetLogon()->GetConnection());
  EXPECT_EQ(connection->ProviderName, "SQLite");
  EXPECT_FALSE(connection->Connected());
  ASSERT_NE(dynamic_cast<TSqliteDBDictionary*>(factory.GetDictionary()), nullptr);
  EXPECT_EQ(factory.GetDictionary()->Connection, connection);
  auto* executor = dynamic_cast<TUniSqlExecutor*>(factory.GetSqlExecutor());
  ASSERT_NE(executor, nullptr);
  EXPECT_EQ(executor->GetConnection(), connection);

  // A type without a dictionary still gets its logon and executor.
  TDBObjectFactory db2("DB2");
  // Callers must be ready for a null dictionary even when the other objects exist.
  EXPECT_EQ(db2.GetDictionary(), nullptr);
  ASSERT_NE(db2.GetConnection(), nullptr);
  EXPECT_EQ(db2.GetConnection()->ProviderName, "DB2");
  EXPECT_NE(db2.GetSqlExecutor(), nullptr);
}

TEST(MultipleProxyDBObjectFactory, HoldsTheTenLogonTypesAndStartsWithAccess) {
  TMultipleProxyDBObjectFactory proxy;
  const TStringList expected = {"Access", "InterBase", "DBF", "MySQL", "Oracle",
                                "PostgreSQL", "SQL Server", "SQLite", "Redshift", "Azure SQL"};
  EXPECT_EQ(proxy.GetDBTypeNames(), expected);
  EXPECT_EQ(proxy.GetDBTypeName(), "Access");
  EXPECT_EQ(proxy.GetConnection()->ProviderName, "Access");
  for (const std::string& name : expected) {
    proxy.SetDBTypeName(name);
    // Equal addresses show that the getters forward to the stored factory instead of building new
    // objects.
    EXPECT_EQ(proxy.GetLogon(), proxy.GetFactory(name).GetLogon()) << name;
    EXPECT_EQ(proxy.GetDictionary()->Connection, proxy.GetConnection()) << name;
    EXPECT_FALSE(proxy.GetConnection()->Connected()) << name;
  }
}

TEST(MultipleProxyDBObjectFactory, LooksUpWithoutRegardToCaseAndKeepsTheNameAsSet) {
  TMultipleProxyDBObjectFactory proxy;
  proxy.SetDBTypeName("sql server");
  EXPECT_EQ(proxy.GetDBTypeName(), "sql server");
  EXPECT_NE(dynamic_cast<TMsSqlDBDictionary*>(proxy.GetDictionary()), nullptr);
  TUniConnection* sqlServer = proxy.GetConnection();
  EXPECT_EQ(sqlServer->ProviderName, "SQL Server");

  // Azure SQL has a factory of its own, on the SQL Server provider and dictionary.
  proxy.SetDBTypeName("Azure SQL");
  // Both connections carry the provider "SQL Server", so only the address tells them apart.
  EXPECT_NE(proxy.GetConnection(), sqlServer);
  EXPECT_EQ(proxy.GetConnection()->ProviderName, "SQL Server");
  EXPECT_NE(dynamic_cast<TMsSqlDBDictionary*>(proxy.GetDictionary()), nullptr);
}

TEST(MultipleProxyDBObjectFactory, UnknownCurrentTypeGivesAnErrorNamingIt) {
  TMultipleProxyDBObjectFactory proxy;
  // "DB2" and "ODBC" do have dialects, but they are not among the ten logon types, so the proxy
  // treats them like "Sybase".
  for (const char* name : {"DB2", "ODBC", "", "Sybase"}) {
    proxy.SetDBTypeName(name);
    EXPECT_EQ(proxy.GetDBTypeName(), name);
    const std::string message = std::string("Unknown database type: \"") + name + "\"";
    try {
      proxy.GetLogon();
      // ADD_FAILURE does not return, so the remaining getters and names are still checked.
      ADD_FAILURE() << "GetLogon accepted " << name;
    } catch (const EUnknownDBType& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_THROW(proxy.GetDictionary(), EUnknownDBType);
    EXPECT_THROW(proxy.GetSqlExecutor(), EUnknownDBType);
    EXPECT_THROW(proxy.GetConnection(), EUnknownDBType);
  }
  // A bad name does not stick: switching back works.
  proxy.SetDBTypeName("SQLite");
  EXPECT_EQ(proxy.GetConnection()->ProviderName, "SQLite");
}

TEST(DBFacade, ConnectedStateAndLogoffOfTheCurrentType) {
  vktest::TempDir dir;
  TMultipleProxyDBObjectFactory proxy;
  proxy.SetDBTypeName("SQLite");
  TDBFacade facade;
  // Without a factory the facade throws instead of answering false.
  EXPECT_THROW(facade.IsConnected(), Exception);
  facade.SetDBObjectFactory(&proxy);
  EXPECT_FALSE(facade.IsConnected());
  TUniConnection* connection = proxy.GetConnection();
  connection->Database = (dir / "facade.db").string();
  // The temporary directory has no database file yet, so the driver must be told to create it.
  connection->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  connection->Connect();
  EXPECT_TRUE(facade.IsConnected());
  // Another current type has its own, closed connection.
  proxy.SetDBTypeName("MySQL");
  EXPECT_FALSE(facade.IsConnected());
  // The other spelling finds the same factory, whose connection stayed open while MySQL was
  // current; Logoff then closes that very connection.
  proxy.SetDBTypeName("sqlite");
  EXPECT_TRUE(facade.Logoff());
  EXPECT_FALSE(connection->Connected());
  EXPECT_FALSE(facade.IsConnected());
}
