/*
 * Describes Oracle to the type registry: the names it goes by, and the factories for its dialect,
 * dictionary, logon option and table creator.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/oracle/UOracleDBDictionary.h"
#include "database/types/oracle/UOracleDBHelper.h"
#include "database/types/oracle/UOracleDBLogonOption.h"
#include "database/types/oracle/UOracleTableCreator.h"

const TDBTypeEntry& OracleDBType() {
  // A constexpr static is built at compile time, so the returned reference holds for the whole
  // run.
  static constexpr TDBTypeEntry entry{
      .TypeName = "Oracle",
      .ProviderName = "Oracle",
      .StoreKey = "Oracle",
      .StoreKeyFragment = "",
      .MakeDialect = New<TDBHelper, TOracleDBHelper>,
      .MakeDictionary = New<TDBDictionary, TOracleDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TOracleDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TOracleTableCreator>,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
