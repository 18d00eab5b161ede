#pragma once
// Firebird / InterBase: the generic readers; a database has no schemas.

#include "database/UUniDBDictionary.h"

class TInterbaseDBDictionary : public TUniDBDictionary {
public:
  TInterbaseDBDictionary();
  bool HasSchemas() const override { return false; }
  std::string MetaDataName(const std::string& name) override;
  TStringList GetSchemas() override;
  // The connection's database, which stands in for the schema in the object tree.
  std::string GetDefaultSchema() override;
  // The primary-key columns, in key order: without them a table's structure and its
  // CREATE script would lose the key.
  void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
};
