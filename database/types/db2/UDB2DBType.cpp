/*
 * Describes DB2 to the registry by its name and SQL dialect.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/db2/UDB2DBHelper.h"

const TDBTypeEntry& DB2DBType() {
  static constexpr TDBTypeEntry entry = DialectOnlyType("DB2", New<TDBHelper, TDB2DBHelper>);
  return entry;
}
