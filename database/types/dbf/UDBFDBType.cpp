/*
 * Describes the DBF database type as one constant entry that joins its names with the factories
 * for its dialect, dictionary, logon option and table creator.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/dbf/UDBFDBDictionary.h"
#include "database/types/dbf/UDBFDBHelper.h"
#include "database/types/dbf/UDBFDBLogonOption.h"
#include "database/types/dbf/UDBFTableCreator.h"

const TDBTypeEntry& DBFDBType() {
  // ReopenAfterScript is true here, unlike in the Access entry, and the store key has a fragment
  // of its own.
  static constexpr TDBTypeEntry entry{
      .TypeName = "DBF",
      .ProviderName = "DBF",
      .StoreKey = "DBF",
      .StoreKeyFragment = "dbf",
      .MakeDialect = New<TDBHelper, TDBFDBHelper>,
      .MakeDictionary = New<TDBDictionary, TDBFDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TDBFDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TDBFTableCreator>,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = true,
  };
  return entry;
}
