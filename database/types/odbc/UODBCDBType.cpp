/*
 * Describes ODBC by a dialect factory alone, as a compile-time constant entry.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/odbc/UODBCDBHelper.h"

const TDBTypeEntry& ODBCDBType() {
  static constexpr TDBTypeEntry entry = DialectOnlyType("ODBC", New<TDBHelper, TODBCDBHelper>);
  return entry;
}
