/*
 * Describes PostgreSQL to the type registry: its names and store keys, and the factories for its
 * dialect, dictionary, logon option and table creator.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/postgres/UPostgresDBDictionary.h"
#include "database/types/postgres/UPostgresDBHelper.h"
#include "database/types/postgres/UPostgresDBLogonOption.h"
#include "database/types/postgres/UPostgresTableCreator.h"

const TDBTypeEntry& PostgresDBType() {
  // TypeName and StoreKey differ here, "PostgreSQL" against "Postgres", so one cannot be used in
  // place of the other.
  static constexpr TDBTypeEntry entry{
      .TypeName = "PostgreSQL",
      .ProviderName = "PostgreSQL",
      .StoreKey = "Postgres",
      .StoreKeyFragment = "postgres",
      .MakeDialect = New<TDBHelper, TPostgresDBHelper>,
      .MakeDictionary = New<TDBDictionary, TPostgresDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TPostgresDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TPostgresTableCreator>,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
