/*
 * Describes SQLite to the type registry through one static entry that joins its names with the
 * factories for its four classes. The spellings differ on purpose of use: TypeName is "SQLite" but
 * StoreKey is "Sqlite", so one cannot replace the other in a case-sensitive lookup.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/sqlite/USqliteDBDictionary.h"
#include "database/types/sqlite/USqliteDBHelper.h"
#include "database/types/sqlite/USqliteDBLogonOption.h"
#include "database/types/sqlite/USqliteTableCreator.h"

const TDBTypeEntry& SqliteDBType() {
  static constexpr TDBTypeEntry entry{
      .TypeName = "SQLite",
      .ProviderName = "SQLite",
      .StoreKey = "Sqlite",
      .StoreKeyFragment = "sqlite",
      .MakeDialect = New<TDBHelper, TSqliteDBHelper>,
      .MakeDictionary = New<TDBDictionary, TSqliteDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TSqliteDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TSqliteTableCreator>,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
