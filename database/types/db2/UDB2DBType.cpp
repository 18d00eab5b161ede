#include "database/UDBTypeRegistry.h"

#include "database/types/db2/UDB2DBHelper.h"

// Only a dialect: DB2 cannot be logged on to.
const TDBTypeEntry& DB2DBType() {
  static constexpr TDBTypeEntry entry{
      .TypeName = "DB2",
      .ProviderName = "DB2",
      .StoreKey = "DB2",
      .StoreKeyFragment = "",
      .MakeDialect = New<TDBHelper, TDB2DBHelper>,
      .MakeDictionary = nullptr,
      .MakeLogonOption = nullptr,
      .MakeTableCreator = nullptr,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
