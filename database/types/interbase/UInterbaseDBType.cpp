/*
 * Ties the InterBase dialect, dictionary, logon and table creator classes together in one constant
 * registry entry, from which objects are made through the base-class factories.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/interbase/UInterbaseDBDictionary.h"
#include "database/types/interbase/UInterbaseDBHelper.h"
#include "database/types/interbase/UInterbaseDBLogonOption.h"
#include "database/types/interbase/UInterbaseTableCreator.h"

const TDBTypeEntry& InterbaseDBType() {
  // Static storage keeps the returned reference valid after the call, and every caller gets the
  // same entry.
  static constexpr TDBTypeEntry entry{
      .TypeName = "InterBase",
      .ProviderName = "InterBase",
      .StoreKey = "InterBase",
      .StoreKeyFragment = "",
      .MakeDialect = New<TDBHelper, TInterbaseDBHelper>,
      .MakeDictionary = New<TDBDictionary, TInterbaseDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TInterbaseDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TInterbaseTableCreator>,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
