#pragma once
// The per-database objects chosen by a database type name. The class operations make
// one object for a type name (compared exactly) with the makers of its registry entry
// (UDBTypeRegistry) and return none for a name without one; an instance holds the live
// object set of one type: its logon with the connection, its dictionary and its script
// executor.

#include <memory>
#include <string>

#include "database/dac/UUniDAC.h"

class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TDBLogonOption;
class TSqlExecutor;
class TTableCreator;

class TDBObjectFactory {
public:
  // Makes the logon (with its connection, tunnel and logon option), then the dictionary
  // and the executor bound to the logon's connection. Nothing connects.
  explicit TDBObjectFactory(const std::string& typeName);
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  // The objects stay owned by the factory; none for a type without them.
  virtual std::string GetDBTypeName() const;
  virtual TDBDictionary* GetDictionary();
  virtual TDBLogon* GetLogon();
  virtual TSqlExecutor* GetSqlExecutor();
  // The connection of GetLogon(): on a proxy, the current type's.
  TUniConnection* GetConnection();

  // The dictionary of the type named like the connection's provider; none for a
  // provider without one. The dictionary is bound to the connection.
  static std::unique_ptr<TDBDictionary> CreateDictionary(TUniConnection* connection);
  // A script executor bound to the connection.
  static std::unique_ptr<TSqlExecutor> CreateSqlExecutor(TUniConnection* connection);
  // A connection without login prompt with the provider of the type; a name without
  // an entry becomes the provider name itself.
  static std::unique_ptr<TUniConnection> CreateConnection(const std::string& typeName);
  static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& typeName);
  // None for a type without a table creator ("DB2", "ODBC") and names without an entry.
  static std::unique_ptr<TTableCreator> CreateTableCreator(const std::string& typeName);
  // The logon option of the type; none for a type that cannot be logged on to.
  static std::unique_ptr<TDBLogonOption> CreateLogonOption(const std::string& typeName);
  // The logon object of the type, with its connection, option and SSH tunnel.
  static std::unique_ptr<TDBLogon> CreateLogon(const std::string& typeName);

protected:
  // The empty base part of a proxy: no type, logon, dictionary or executor of its own.
  TDBObjectFactory();

private:
  // Declared in construction order, so the executor goes first and the logon last.
  std::string DBTypeName;
  std::unique_ptr<TDBLogon> Logon;
  std::unique_ptr<TDBDictionary> Dictionary;
  std::unique_ptr<TSqlExecutor> SqlExecutor;
};
