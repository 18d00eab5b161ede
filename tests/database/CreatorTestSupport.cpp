/*
 * Maps a database type name to a new table creator, which the caller owns. The match is exact,
 * including case and the space in "SQL Server". A name outside the chain gives null, so a test
 * must check the pointer before it uses it.
 */
#include "CreatorTestSupport.h"

#include "database/types/access/UAccessTableCreator.h"
#include "database/types/dbf/UDBFTableCreator.h"
#include "database/types/interbase/UInterbaseTableCreator.h"
#include "database/types/mssql/UMsSqlTableCreator.h"
#include "database/types/mysql/UMysqlTableCreator.h"
#include "database/types/oracle/UOracleTableCreator.h"
#include "database/types/postgres/UPostgresTableCreator.h"
#include "database/types/redshift/URedshiftTableCreator.h"
#include "database/types/sqlite/USqliteTableCreator.h"

std::unique_ptr<TTableCreator> MakeTestCreator(const std::string& t) {
  if (t == "Access") return std::make_unique<TAccessTableCreator>();
  if (t == "InterBase") return std::make_unique<TInterbaseTableCreator>();
  if (t == "DBF") return std::make_unique<TDBFTableCreator>();
  if (t == "SQL Server") return std::make_unique<TMsSqlTableCreator>();
  if (t == "MySQL") return std::make_unique<TMysqlTableCreator>();
  if (t == "Oracle") return std::make_unique<TOracleTableCreator>();
  if (t == "PostgreSQL") return std::make_unique<TPostgresTableCreator>();
  if (t == "SQLite") return std::make_unique<TSqliteTableCreator>();
  if (t == "Redshift") return std::make_unique<TRedshiftTableCreator>();
  // "DB2" and "ODBC" also end here, though MakeTestDialect knows both: a test that loops over the
  // dialect names gets null for these two.
  return nullptr;
}
