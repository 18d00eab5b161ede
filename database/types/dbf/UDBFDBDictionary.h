#pragma once
// DBF: a folder of table files; no schemas, no views, every index counts as unique.

#include "database/UUniDBDictionary.h"

class TDBFDBDictionary : public TUniDBDictionary {
public:
  TDBFDBDictionary();
  bool HasSchemas() const override { return false; }
  TStringList GetSchemas() override;
  std::string GetDefaultSchema() override;
  TStringList GetViews(const std::string& schema) override;
  void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) override;
  TStringList GetUniqueIndexFields(const std::string& schema, const std::string& table) override;
  // "drop table <table>": a DBF table is a file, named without schema or quotes.
  std::string GetDropTableSQL(const std::string& schema, const std::string& table) override;
};
