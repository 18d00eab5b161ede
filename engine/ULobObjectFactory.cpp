#include "engine/ULobObjectFactory.h"

#include "core/UException.h"
#include "core/UIniFile.h"
#include "core/UStrUtils.h"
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

TMultipleProxyLobObjectFactory::TMultipleProxyLobObjectFactory() {
  const char* plain[] = {"Access", "DB2",  "InterBase", "MySQL",   "PostgreSQL",
                         "SQLite", "ODBC", "Oracle",    "Redshift"};
  for (const char* name : plain) {
    DBTypeNames.emplace_back(name);
    Factories.push_back(std::make_unique<TLobObjectFactory>());
  }
  DBTypeNames.emplace_back("SQL Server");
  Factories.push_back(std::make_unique<TMsSqlLobObjectFactory>());
  DBTypeNames.emplace_back("DBF");
  Factories.push_back(std::make_unique<TLobObjectFactory>());
  DBTypeNames.emplace_back("Azure SQL");
  Factories.push_back(std::make_unique<TMsSqlLobObjectFactory>());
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
