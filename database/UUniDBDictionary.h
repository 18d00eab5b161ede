#pragma once
// The dictionary base on the data-access layer's metadata requests: table and view
// lists and the connection text. Schemas and the default schema stay with the
// per-database subclasses.

#include "database/UDBDictionary.h"

class TUniDBDictionary : public TDBDictionary {
public:
  using TDBDictionary::TDBDictionary;
  std::string GetConnectionText() override;
  TStringList GetTables(const std::string& schema) override;
  TStringList GetViews(const std::string& schema) override;
  // Names of the objects of `tableType` ("TABLE", "VIEW", "BASE TABLE") in `schema`, in
  // the order the database reports them.
  virtual TStringList GetTableNames(const std::string& schema, const std::string& tableType);
};
