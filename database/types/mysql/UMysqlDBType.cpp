/*
 * Describes MySQL to the rest of the program as one constant entry: its names plus factories for
 * dialect, dictionary, logon option and table creator. The entry is a compile-time constant, so
 * the returned reference stays valid throughout the program.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/mysql/UMysqlDBDictionary.h"
#include "database/types/mysql/UMysqlDBHelper.h"
#include "database/types/mysql/UMysqlDBLogonOption.h"
#include "database/types/mysql/UMysqlTableCreator.h"

const TDBTypeEntry& MysqlDBType() {
  static constexpr TDBTypeEntry entry{
      .TypeName = "MySQL",
      .ProviderName = "MySQL",
      .StoreKey = "Mysql",
      .StoreKeyFragment = "mysql",
      .MakeDialect = New<TDBHelper, TMysqlDBHelper>,
      .MakeDictionary = New<TDBDictionary, TMysqlDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TMysqlDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TMysqlTableCreator>,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
  return entry;
}
