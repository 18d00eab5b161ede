/*
 * Describes Redshift to the type registry through one entry: its names, the factories for its
 * helper, dictionary, logon option and table creator, and two behaviour settings. The entry is a
 * static constant, so the returned reference stays valid for the whole run.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/redshift/URedshiftDBDictionary.h"
#include "database/types/redshift/URedshiftDBHelper.h"
#include "database/types/redshift/URedshiftDBLogonOption.h"
#include "database/types/redshift/URedshiftTableCreator.h"

const TDBTypeEntry& RedshiftDBType() {
  static constexpr TDBTypeEntry entry{
      .TypeName = "Redshift",
      .ProviderName = "Redshift",
      .StoreKey = "Redshift",
      .StoreKeyFragment = "",
      .MakeDialect = New<TDBHelper, TRedshiftDBHelper>,
      .MakeDictionary = New<TDBDictionary, TRedshiftDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TRedshiftDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TRedshiftTableCreator>,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
