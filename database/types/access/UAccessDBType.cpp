/*
 * Describes the Access database type as one constant entry that joins its names with the factories
 * for its dialect, dictionary, logon option and table creator.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/access/UAccessDBDictionary.h"
#include "database/types/access/UAccessDBHelper.h"
#include "database/types/access/UAccessDBLogonOption.h"
#include "database/types/access/UAccessTableCreator.h"

const TDBTypeEntry& AccessDBType() {
  // Being static, the entry outlives the call, so callers may keep the reference.
  static constexpr TDBTypeEntry entry{
      .TypeName = "Access",
      .ProviderName = "Access",
      .StoreKey = "Access",
      .StoreKeyFragment = "",
      .MakeDialect = New<TDBHelper, TAccessDBHelper>,
      .MakeDictionary = New<TDBDictionary, TAccessDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TAccessDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TAccessTableCreator>,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
