#include "database/UDBTypeRegistry.h"

#include "database/types/odbc/UODBCDBHelper.h"

// Only a dialect: ODBC cannot be logged on to.
const TDBTypeEntry& ODBCDBType() {
  static constexpr TDBTypeEntry entry{
      .TypeName = "ODBC",
      .ProviderName = "ODBC",
      .StoreKey = "ODBC",
      .StoreKeyFragment = "",
      .MakeDialect = New<TDBHelper, TODBCDBHelper>,
      .MakeDictionary = nullptr,
      .MakeLogonOption = nullptr,
      .MakeTableCreator = nullptr,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
