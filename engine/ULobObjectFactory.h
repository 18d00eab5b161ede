#pragma once
// The makers of the LOB importer and exporter: one per database type, and the proxy
// that forwards to the factory of the current type. The importer and exporter work on
// the connection and dictionary they are given, borrowed.

#include <memory>
#include <string>
#include <vector>

#include "database/UDBTypeRegistry.h"

class TUniConnection;
class TDBDictionary;
class TLobImporter;
class TLobExporter;

class TLobObjectFactory {
public:
  virtual ~TLobObjectFactory() = default;
  virtual std::unique_ptr<TLobImporter> CreateImporter(TUniConnection* connection,
                                                       TDBDictionary* dictionary);
  // The same for every database type.
  std::unique_ptr<TLobExporter> CreateExporter(TUniConnection* connection,
                                               TDBDictionary* dictionary);
};

// SQL Server and Azure SQL: the importer that switches identity insert on and off.
class TMsSqlLobObjectFactory : public TLobObjectFactory {
public:
  std::unique_ptr<TLobImporter> CreateImporter(TUniConnection* connection,
                                               TDBDictionary* dictionary) override;
};

// The factory of the importer a type's registry entry names.
std::unique_ptr<TLobObjectFactory> MakeLobObjectFactory(TLobImporterKind kind);

class TMultipleProxyLobObjectFactory : public TLobObjectFactory {
public:
  // One factory for each registered type, in the registry's order; the current type is
  // the first.
  TMultipleProxyLobObjectFactory();
  // Stored as given, unchecked; the lookup ignores case.
  void SetDBTypeName(const std::string& typeName) { CurrentDBTypeName = typeName; }
  const std::string& GetDBTypeName() const { return CurrentDBTypeName; }
  const std::vector<std::string>& GetDBTypeNames() const { return DBTypeNames; }
  // Raises "List index (-1) out of bounds" when the current name is not in the list.
  std::unique_ptr<TLobImporter> CreateImporter(TUniConnection* connection,
                                               TDBDictionary* dictionary) override;

private:
  TLobObjectFactory& CurrentFactory();
  std::string CurrentDBTypeName;
  std::vector<std::string> DBTypeNames;
  std::vector<std::unique_ptr<TLobObjectFactory>> Factories;
};
