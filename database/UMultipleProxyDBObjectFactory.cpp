/*
 * Two parallel lists tie a type name to its factory by position, and the three object getters look
 * the current name up afresh, so an unlisted name fails there rather than when it is set.
 */
#include "database/UMultipleProxyDBObjectFactory.h"

TMultipleProxyDBObjectFactory::TMultipleProxyDBObjectFactory() {
  DBTypeNames = LogonDBTypeNames();
  for (const std::string& name : DBTypeNames)
    Factories.push_back(std::make_unique<TDBObjectFactory>(name));
  SetDBTypeName(DBTypeNames.front());
}

TMultipleProxyDBObjectFactory::~TMultipleProxyDBObjectFactory() {
  // The standard leaves the order in which a vector destroys its elements open, hence the explicit
  // loop.
  for (auto& factory : Factories) factory.reset();  // in list order
}

TDBObjectFactory& TMultipleProxyDBObjectFactory::GetFactory(const std::string& typeName) {
  const int index = IndexOfTextNoCase(DBTypeNames, typeName);
  if (index < 0) throw EUnknownDBType(typeName);
  return *Factories[static_cast<size_t>(index)];
}

TDBDictionary* TMultipleProxyDBObjectFactory::GetDictionary() {
  return GetFactory(CurrentDBTypeName).GetDictionary();
}

TDBLogon* TMultipleProxyDBObjectFactory::GetLogon() {
  return GetFactory(CurrentDBTypeName).GetLogon();
}

TSqlExecutor* TMultipleProxyDBObjectFactory::GetSqlExecutor() {
  return GetFactory(CurrentDBTypeName).GetSqlExecutor();
}
