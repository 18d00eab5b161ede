#pragma once
// One database object factory for each type that can be logged on to, and the current
// type to which every getter forwards.

#include <memory>
#include <vector>

#include "database/UDBObjectFactory.h"
#include "database/UDBTypes.h"

class TMultipleProxyDBObjectFactory : public TDBObjectFactory {
public:
  // Makes the ten factories ("Access" first); the current type is "Access".
  TMultipleProxyDBObjectFactory();
  ~TMultipleProxyDBObjectFactory() override;

  // Stored as given, unchecked; switching connects and disconnects nothing.
  void SetDBTypeName(const std::string& typeName) { CurrentDBTypeName = typeName; }
  // The name in the case in which it was set.
  std::string GetDBTypeName() const override { return CurrentDBTypeName; }
  // The current type's objects, found without regard to case. A current name that is
  // no type of the list raises EUnknownDBType naming it.
  TDBDictionary* GetDictionary() override;
  TDBLogon* GetLogon() override;
  TSqlExecutor* GetSqlExecutor() override;

  const TStringList& GetDBTypeNames() const { return DBTypeNames; }
  // The factory of a listed type (without regard to case); EUnknownDBType for others.
  TDBObjectFactory& GetFactory(const std::string& typeName);

private:
  std::string CurrentDBTypeName;
  TStringList DBTypeNames;
  std::vector<std::unique_ptr<TDBObjectFactory>> Factories;
};
