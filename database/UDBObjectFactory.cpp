#include "database/UDBObjectFactory.h"

#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/UDBLogon.h"
#include "database/ULogonOption.h"
#include "database/UTableCreator.h"
#include "database/UUniSqlExecutor.h"
#include "database/types/access/UAccessDBDictionary.h"
#include "database/types/access/UAccessDBHelper.h"
#include "database/types/access/UAccessDBLogonOption.h"
#include "database/types/access/UAccessTableCreator.h"
#include "database/types/db2/UDB2DBHelper.h"
#include "database/types/dbf/UDBFDBDictionary.h"
#include "database/types/dbf/UDBFDBHelper.h"
#include "database/types/dbf/UDBFDBLogonOption.h"
#include "database/types/dbf/UDBFTableCreator.h"
#include "database/types/interbase/UInterbaseDBDictionary.h"
#include "database/types/interbase/UInterbaseDBHelper.h"
#include "database/types/interbase/UInterbaseDBLogonOption.h"
#include "database/types/interbase/UInterbaseTableCreator.h"
#include "database/types/mssql/UMsSqlDBDictionary.h"
#include "database/types/mssql/UMsSqlDBHelper.h"
#include "database/types/mssql/UMsSqlDBLogonOption.h"
#include "database/types/mssql/UMsSqlTableCreator.h"
#include "database/types/mysql/UMysqlDBDictionary.h"
#include "database/types/mysql/UMysqlDBHelper.h"
#include "database/types/mysql/UMysqlDBLogonOption.h"
#include "database/types/mysql/UMysqlTableCreator.h"
#include "database/types/odbc/UODBCDBHelper.h"
#include "database/types/oracle/UOracleDBDictionary.h"
#include "database/types/oracle/UOracleDBHelper.h"
#include "database/types/oracle/UOracleDBLogonOption.h"
#include "database/types/oracle/UOracleTableCreator.h"
#include "database/types/postgres/UPostgresDBDictionary.h"
#include "database/types/postgres/UPostgresDBHelper.h"
#include "database/types/postgres/UPostgresDBLogonOption.h"
#include "database/types/postgres/UPostgresTableCreator.h"
#include "database/types/redshift/URedshiftDBDictionary.h"
#include "database/types/redshift/URedshiftDBHelper.h"
#include "database/types/redshift/URedshiftDBLogonOption.h"
#include "database/types/redshift/URedshiftTableCreator.h"
#include "database/types/sqlite/USqliteDBDictionary.h"
#include "database/types/sqlite/USqliteDBHelper.h"
#include "database/types/sqlite/USqliteDBLogonOption.h"
#include "database/types/sqlite/USqliteTableCreator.h"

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
