/*
 * Decides which LOB importer a database type gets. The plain factory makes the general importer,
 * the SQL Server one overrides that method, and the proxy holds one factory per registered type
 * and forwards an importer request to the one whose name matches the current type. Exporters do
 * not vary by type, so the proxy inherits CreateExporter and needs no lookup for them.
 */
#include "engine/ULobObjectFactory.h"

#include "core/UException.h"
#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/UDBTypeRegistry.h"
#include "engine/ULobExporter.h"
#include "engine/ULobImporter.h"
#include "engine/UMsSqlLobImporter.h"

std::unique_ptr<TLobImporter> TLobObjectFactory::CreateImporter(TUniConnection* connection,
                                                                TDBDictionary* dictionary) {
  return std::make_unique<TLobImporter>(connection, dictionary);
}

std::unique_ptr<TLobExporter> TLobObjectFactory::CreateExporter(TUniConnection* connection,
                                                                TDBDictionary* dictionary) {
  return std::make_unique<TLobExporter>(connection, dictionary);
}

std::unique_ptr<TLobImporter> TMsSqlLobObjectFactory::CreateImporter(TUniConnection* connection,
                                                                     TDBDictionary* dictionary) {
  return std::make_unique<TMsSqlLobImporter>(connection, dictionary);
}

std::unique_ptr<TLobObjectFactory> MakeLobObjectFactory(TLobImporterKind kind) {
  switch (kind) {
    case TLobImporterKind::IdentityInsert:
      return std::make_unique<TMsSqlLobObjectFactory>();
    case TLobImporterKind::Plain:
      break;
  }
  return std::make_unique<TLobObjectFactory>();
}

TMultipleProxyLobObjectFactory::TMultipleProxyLobObjectFactory() {
  // Names and factories are filled in the same pass, so index i means the same type in both;
  // CurrentFactory relies on that.
  for (const TDBTypeEntry* entry : DBTypeRegistry()) {
    DBTypeNames.emplace_back(entry->TypeName);
    Factories.push_back(MakeLobObjectFactory(entry->LobImporter));
  }
  // The registry must hold at least one entry, as front() of an empty list is undefined.
  SetDBTypeName(DBTypeNames.front());
}

TLobObjectFactory& TMultipleProxyLobObjectFactory::CurrentFactory() {
  for (size_t i = 0; i < DBTypeNames.size(); ++i)
    if (SameText(DBTypeNames[i], CurrentDBTypeName)) return *Factories[i];
  throw Exception("List index (-1) out of bounds");
}

std::unique_ptr<TLobImporter> TMultipleProxyLobObjectFactory::CreateImporter(
    TUniConnection* connection, TDBDictionary* dictionary) {
  return CurrentFactory().CreateImporter(connection, dictionary);
}
