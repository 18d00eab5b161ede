/*
 * Makes the objects of a database type through the makers in its registry entry, and holds one
 * live set of them. The constructor makes the logon first, because the dictionary and the executor
 * are bound to the connection that the logon owns. The static makers share no state and hand
 * ownership to the caller, while the accessors lend pointers that are null where nothing was made.
 */
#include "database/UDBObjectFactory.h"

#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/UDBTypeRegistry.h"
#include "database/UDBLogon.h"
#include "database/ULogonOption.h"
#include "database/UTableCreator.h"
#include "database/UUniSqlExecutor.h"
TDBObjectFactory::TDBObjectFactory() = default;

TDBObjectFactory::TDBObjectFactory(const std::string& typeName) : DBTypeName(typeName) {
  Logon = CreateLogon(typeName);
  Dictionary = CreateDictionary(GetConnection());
  SqlExecutor = CreateSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() = default;

std::string TDBObjectFactory::GetDBTypeName() const { return DBTypeName; }
TDBDictionary* TDBObjectFactory::GetDictionary() { return Dictionary.get(); }
TDBLogon* TDBObjectFactory::GetLogon() { return Logon.get(); }
TSqlExecutor* TDBObjectFactory::GetSqlExecutor() { return SqlExecutor.get(); }

TUniConnection* TDBObjectFactory::GetConnection() {
  // Goes through the virtual GetLogon, so an override decides whose connection is returned. During
  // construction the call still resolves to this class and finds the Logon assigned just before.
  TDBLogon* logon = GetLogon();
  return logon ? logon->GetConnection() : nullptr;
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TUniConnection* connection) {
  if (!connection) return nullptr;
  // The lookup uses the provider name, not the type name: a connection made for "Azure SQL" is
  // looked up as "SQL Server".
  std::unique_ptr<TDBDictionary> dictionary = MakeFor(connection->ProviderName, &TDBTypeEntry::MakeDictionary);
  if (dictionary) dictionary->SetConnection(connection);
  return dictionary;
}

std::unique_ptr<TSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TUniConnection* connection) {
  auto executor = std::make_unique<TUniSqlExecutor>();
  executor->SetConnection(connection);
  return executor;
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& typeName) {
  return MakeConnectionFor(typeName);
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateLogonOption(const std::string& typeName) {
  return MakeFor(typeName, &TDBTypeEntry::MakeLogonOption);
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const std::string& typeName) {
  return std::make_unique<TDBLogon>(typeName, CreateConnection(typeName), CreateLogonOption(typeName));
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& typeName) {
  return MakeFor(typeName, &TDBTypeEntry::MakeDialect);
}

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator(const std::string& typeName) {
  return MakeFor(typeName, &TDBTypeEntry::MakeTableCreator);
}
