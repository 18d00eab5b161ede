#include "CreatorTestSupport.h"

#include "database/access_db/UAccessTableCreator.h"
#include "database/dbf/UDBFTableCreator.h"
#include "database/interbase/UInterbaseTableCreator.h"
#include "database/mssql/UMsSqlTableCreator.h"
#include "database/mysql/UMysqlTableCreator.h"
#include "database/oracle/UOracleTableCreator.h"
#include "database/postgres/UPostgresTableCreator.h"
#include "database/redshift/URedshiftTableCreator.h"
#include "database/sqlite/USqliteTableCreator.h"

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
  return nullptr;
}
