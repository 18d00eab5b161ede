/*
 * Defines two constant registry entries that share the SQL Server dialect, logon and table creator
 * classes. They differ in type name, store key and key fragment, and in that only the first brings
 * a dictionary.
 */
#include "database/UDBTypeRegistry.h"

#include "database/types/mssql/UMsSqlDBDictionary.h"
#include "database/types/mssql/UMsSqlDBHelper.h"
#include "database/types/mssql/UMsSqlDBLogonOption.h"
#include "database/types/mssql/UMsSqlTableCreator.h"

const TDBTypeEntry& MsSqlDBType() {
  // The store key is "MsSql", not the type name, so the two strings cannot stand in for each
  // other.
  static constexpr TDBTypeEntry entry{
      .TypeName = "SQL Server",
      .ProviderName = "SQL Server",
      .StoreKey = "MsSql",
      .StoreKeyFragment = "sql server",
      .MakeDialect = New<TDBHelper, TMsSqlDBHelper>,
      .MakeDictionary = New<TDBDictionary, TMsSqlDBDictionary>,
      .MakeLogonOption = New<TDBLogonOption, TMsSqlDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TMsSqlTableCreator>,
      .LobImporter = TLobImporterKind::IdentityInsert,
      .ReopenAfterScript = false,
  };
  return entry;
}

// SQL Server's objects over a SQL Server connection. No dictionary of its own: its
// connections have the provider "SQL Server", whose entry brings it.
const TDBTypeEntry& AzureDBType() {
  // MakeDictionary is a null pointer here, so code that takes this entry must check it before
  // calling it.
  static constexpr TDBTypeEntry entry{
      .TypeName = "Azure SQL",
      .ProviderName = "SQL Server",
      .StoreKey = "Azure SQL",
      .StoreKeyFragment = "",
      .MakeDialect = New<TDBHelper, TMsSqlDBHelper>,
      .MakeDictionary = nullptr,
      .MakeLogonOption = New<TDBLogonOption, TMsSqlDBLogonOption>,
      .MakeTableCreator = New<TTableCreator, TMsSqlTableCreator>,
      .LobImporter = TLobImporterKind::IdentityInsert,
      .ReopenAfterScript = false,
  };
  return entry;
}
