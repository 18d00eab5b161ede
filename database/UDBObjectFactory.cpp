#include "database/UDBObjectFactory.h"

#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/UDBLogon.h"
#include "database/ULogonOption.h"
#include "database/UTableCreator.h"
#include "database/UUniSqlExecutor.h"
#include "database/access_db/UAccessDBDictionary.h"
#include "database/access_db/UAccessDBHelper.h"
#include "database/access_db/UAccessDBLogonOption.h"
#include "database/access_db/UAccessTableCreator.h"
#include "database/db2/UDB2DBHelper.h"
#include "database/dbf/UDBFDBDictionary.h"
#include "database/dbf/UDBFDBHelper.h"
#include "database/dbf/UDBFDBLogonOption.h"
#include "database/dbf/UDBFTableCreator.h"
#include "database/interbase/UInterbaseDBDictionary.h"
#include "database/interbase/UInterbaseDBHelper.h"
#include "database/interbase/UInterbaseDBLogonOption.h"
#include "database/interbase/UInterbaseTableCreator.h"
#include "database/mssql/UMsSqlDBDictionary.h"
#include "database/mssql/UMsSqlDBHelper.h"
#include "database/mssql/UMsSqlDBLogonOption.h"
#include "database/mssql/UMsSqlTableCreator.h"
#include "database/mysql/UMysqlDBDictionary.h"
#include "database/mysql/UMysqlDBHelper.h"
#include "database/mysql/UMysqlDBLogonOption.h"
#include "database/mysql/UMysqlTableCreator.h"
#include "database/odbc/UODBCDBHelper.h"
#include "database/oracle/UOracleDBDictionary.h"
#include "database/oracle/UOracleDBHelper.h"
#include "database/oracle/UOracleDBLogonOption.h"
#include "database/oracle/UOracleTableCreator.h"
#include "database/postgres/UPostgresDBDictionary.h"
#include "database/postgres/UPostgresDBHelper.h"
#include "database/postgres/UPostgresDBLogonOption.h"
#include "database/postgres/UPostgresTableCreator.h"
#include "database/redshift/URedshiftDBDictionary.h"
#include "database/redshift/URedshiftDBHelper.h"
#include "database/redshift/URedshiftDBLogonOption.h"
#include "database/redshift/URedshiftTableCreator.h"
#include "database/sqlite/USqliteDBDictionary.h"
#include "database/sqlite/USqliteDBHelper.h"
#include "database/sqlite/USqliteDBLogonOption.h"
#include "database/sqlite/USqliteTableCreator.h"

TDBObjectFactory::TDBObjectFactory() = default;

TDBObjectFactory::TDBObjectFactory(const std::string& typeName) : DBTypeName(typeName) {
  Logon = CreateLogon(typeName);
  Dictionary = CreateDictionary(GetConnection());
  SqlExecutor = CreateSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() = default;

std::string TDBObjectFactory::GetDBTypeName() const { return DBTypeName; }
TDBDictionary* TDBObjectFactory::GetDictionary() { return Dictionary.get(); }
TDBLogon* TDBObjectFactory::GetLogon() { return Logon.get(); }
TSqlExecutor* TDBObjectFactory::GetSqlExecutor() { return SqlExecutor.get(); }

TUniConnection* TDBObjectFactory::GetConnection() {
  TDBLogon* logon = GetLogon();
  return logon ? logon->GetConnection() : nullptr;
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TUniConnection* connection) {
  if (!connection) return nullptr;
  const std::string& p = connection->ProviderName;
  std::unique_ptr<TDBDictionary> dictionary;
  if (p == DBTYPE_ACCESS) dictionary = std::make_unique<TAccessDBDictionary>();
  else if (p == DBTYPE_INTERBASE) dictionary = std::make_unique<TInterbaseDBDictionary>();
  else if (p == DBTYPE_DBF) dictionary = std::make_unique<TDBFDBDictionary>();
  else if (p == DBTYPE_MSSQL) dictionary = std::make_unique<TMsSqlDBDictionary>();
  else if (p == DBTYPE_MYSQL) dictionary = std::make_unique<TMysqlDBDictionary>();
  else if (p == DBTYPE_ORACLE) dictionary = std::make_unique<TOracleDBDictionary>();
  else if (p == DBTYPE_POSTGRES) dictionary = std::make_unique<TPostgresDBDictionary>();
  else if (p == DBTYPE_SQLITE) dictionary = std::make_unique<TSqliteDBDictionary>();
  else if (p == DBTYPE_REDSHIFT) dictionary = std::make_unique<TRedshiftDBDictionary>();
  else return nullptr;
  dictionary->SetConnection(connection);
  return dictionary;
}

std::unique_ptr<TSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TUniConnection* connection) {
  auto executor = std::make_unique<TUniSqlExecutor>();
  executor->SetConnection(connection);
  return executor;
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& typeName) {
  auto connection = std::make_unique<TUniConnection>();
  connection->LoginPrompt = false;
  connection->ProviderName = typeName == DBTYPE_AZURE ? DBTYPE_MSSQL : typeName;
  return connection;
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateLogonOption(const std::string& typeName) {
  const std::string& t = typeName;
  if (t == DBTYPE_ACCESS) return std::make_unique<TAccessDBLogonOption>();
  if (t == DBTYPE_INTERBASE) return std::make_unique<TInterbaseDBLogonOption>();
  if (t == DBTYPE_DBF) return std::make_unique<TDBFDBLogonOption>();
  if (t == DBTYPE_MSSQL || t == DBTYPE_AZURE) return std::make_unique<TMsSqlDBLogonOption>();
  if (t == DBTYPE_MYSQL) return std::make_unique<TMysqlDBLogonOption>();
  if (t == DBTYPE_ORACLE) return std::make_unique<TOracleDBLogonOption>();
  if (t == DBTYPE_POSTGRES) return std::make_unique<TPostgresDBLogonOption>();
  if (t == DBTYPE_SQLITE) return std::make_unique<TSqliteDBLogonOption>();
  if (t == DBTYPE_REDSHIFT) return std::make_unique<TRedshiftDBLogonOption>();
  return nullptr;
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const std::string& typeName) {
  return std::make_unique<TDBLogon>(typeName);
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& typeName) {
  const std::string& t = typeName;
  if (t == DBTYPE_ACCESS) return std::make_unique<TAccessDBHelper>();
  if (t == DBTYPE_DB2) return std::make_unique<TDB2DBHelper>();
  if (t == DBTYPE_INTERBASE) return std::make_unique<TInterbaseDBHelper>();
  if (t == DBTYPE_DBF) return std::make_unique<TDBFDBHelper>();
  if (t == DBTYPE_MSSQL || t == DBTYPE_AZURE) return std::make_unique<TMsSqlDBHelper>();
  if (t == DBTYPE_MYSQL) return std::make_unique<TMysqlDBHelper>();
  if (t == DBTYPE_ODBC) return std::make_unique<TODBCDBHelper>();
  if (t == DBTYPE_ORACLE) return std::make_unique<TOracleDBHelper>();
  if (t == DBTYPE_POSTGRES) return std::make_unique<TPostgresDBHelper>();
  if (t == DBTYPE_SQLITE) return std::make_unique<TSqliteDBHelper>();
  if (t == DBTYPE_REDSHIFT) return std::make_unique<TRedshiftDBHelper>();
  return nullptr;
}

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator(const std::string& typeName) {
  const std::string& t = typeName;
  if (t == DBTYPE_ACCESS) return std::make_unique<TAccessTableCreator>();
  if (t == DBTYPE_INTERBASE) return std::make_unique<TInterbaseTableCreator>();
  if (t == DBTYPE_DBF) return std::make_unique<TDBFTableCreator>();
  if (t == DBTYPE_MSSQL || t == DBTYPE_AZURE) return std::make_unique<TMsSqlTableCreator>();
  if (t == DBTYPE_MYSQL) return std::make_unique<TMysqlTableCreator>();
  if (t == DBTYPE_ORACLE) return std::make_unique<TOracleTableCreator>();
  if (t == DBTYPE_POSTGRES) return std::make_unique<TPostgresTableCreator>();
  if (t == DBTYPE_SQLITE) return std::make_unique<TSqliteTableCreator>();
  if (t == DBTYPE_REDSHIFT) return std::make_unique<TRedshiftTableCreator>();
  return nullptr;
}
