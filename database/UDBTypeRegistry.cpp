#include "database/UDBTypeRegistry.h"

#include "database/dac/UUniDAC.h"

// One line per type, in the order of the logon list, the types that cannot be logged on
// last. Each names the function that the type's folder defines (U<Type>DBType.cpp).
#define VK_DB_TYPES(X) \
  X(AccessDBType)      \
  X(InterbaseDBType)   \
  X(DBFDBType)         \
  X(MysqlDBType)       \
  X(OracleDBType)      \
  X(PostgresDBType)    \
  X(MsSqlDBType)       \
  X(SqliteDBType)      \
  X(RedshiftDBType)    \
  X(AzureDBType)       \
  X(DB2DBType)         \
  X(ODBCDBType)

#define VK_DECLARE_DB_TYPE(entry) const TDBTypeEntry& entry();
VK_DB_TYPES(VK_DECLARE_DB_TYPE)

const std::vector<const TDBTypeEntry*>& DBTypeRegistry() {
#define VK_LIST_DB_TYPE(entry) &entry(),
  static const std::vector<const TDBTypeEntry*> entries = {VK_DB_TYPES(VK_LIST_DB_TYPE)};
#undef VK_LIST_DB_TYPE
  return entries;
}

const TDBTypeEntry* FindDBType(const std::string& typeName) {
  for (const TDBTypeEntry* entry : DBTypeRegistry())
    if (typeName == entry->TypeName) return entry;
  return nullptr;
}

std::unique_ptr<TUniConnection> MakeConnectionFor(const std::string& typeName) {
  auto connection = std::make_unique<TUniConnection>();
  connection->LoginPrompt = false;
  const TDBTypeEntry* entry = FindDBType(typeName);
  connection->ProviderName = entry ? entry->ProviderName : typeName;
  return connection;
}
