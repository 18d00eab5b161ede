/*
 * Maps a database type name to a new dialect helper, which the caller owns. Names are compared
 * exactly, so "sqlite" does not find "SQLite". An unknown name gives null instead of an exception.
 */
#include "DialectTestSupport.h"

#include "database/types/access/UAccessDBHelper.h"
#include "database/types/db2/UDB2DBHelper.h"
#include "database/types/dbf/UDBFDBHelper.h"
#include "database/types/interbase/UInterbaseDBHelper.h"
#include "database/types/mssql/UMsSqlDBHelper.h"
#include "database/types/mysql/UMysqlDBHelper.h"
#include "database/types/odbc/UODBCDBHelper.h"
#include "database/types/oracle/UOracleDBHelper.h"
#include "database/types/postgres/UPostgresDBHelper.h"
#include "database/types/redshift/URedshiftDBHelper.h"
#include "database/types/sqlite/USqliteDBHelper.h"

// Accepts each name that MakeTestCreator accepts, so a creator test can get the matching dialect
// with the same string; "DB2" and "ODBC" exist here alone.
std::unique_ptr<TDBHelper> MakeTestDialect(const std::string& t) {
  if (t == "Access") return std::make_unique<TAccessDBHelper>();
  if (t == "DB2") return std::make_unique<TDB2DBHelper>();
  if (t == "DBF") return std::make_unique<TDBFDBHelper>();
  if (t == "InterBase") return std::make_unique<TInterbaseDBHelper>();
  if (t == "SQL Server") return std::make_unique<TMsSqlDBHelper>();
  if (t == "MySQL") return std::make_unique<TMysqlDBHelper>();
  if (t == "ODBC") return std::make_unique<TODBCDBHelper>();
  if (t == "Oracle") return std::make_unique<TOracleDBHelper>();
  if (t == "PostgreSQL") return std::make_unique<TPostgresDBHelper>();
  if (t == "Redshift") return std::make_unique<TRedshiftDBHelper>();
  if (t == "SQLite") return std::make_unique<TSqliteDBHelper>();
  // Reached when no name matched, the empty string included; the caller has to test for null.
  return nullptr;
}
