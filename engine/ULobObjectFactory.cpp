#include "engine/ULobObjectFactory.h"

#include <cctype>

#include "core/UException.h"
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
  auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  for (size_t i = 0; i < DBTypeNames.size(); ++i)
    if (same(DBTypeNames[i], CurrentDBTypeName)) return *Factories[i];
  throw Exception("List index (-1) out of bounds");
}

std::unique_ptr<TLobImporter> TMultipleProxyLobObjectFactory::CreateImporter(
    TUniConnection* connection, TDBDictionary* dictionary) {
  return CurrentFactory().CreateImporter(connection, dictionary);
}
