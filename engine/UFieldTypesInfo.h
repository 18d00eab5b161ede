#pragma once
// The columns of a table or SELECT sorted into the lists the import, export and merge
// dialogs offer: all, blob, text and string columns, each in result order.

#include <memory>
#include <string>

#include "core/UTypes.h"

class TUniConnection;
class TUniQuery;
class TDBDictionary;

class TFieldTypesInfo {
public:
  virtual ~TFieldTypesInfo() = default;
  TStringList AllFields;
  TStringList BlobFields;
  TStringList TextFields;    // not blobs, plus memo and wide-memo blobs
  TStringList StringFields;  // ftString and ftWideString

protected:
  void ClearLists();
};

class TQueryFieldTypesInfo : public TFieldTypesInfo {
public:
  TQueryFieldTypesInfo();
  ~TQueryFieldTypesInfo() override;
  void SetConnection(TUniConnection* connection);
  // Opens the SELECT (it stays open until the object is freed) and sorts its fields.
  // A query that cannot be opened raises, leaving the lists empty.
  void Load(const std::string& selectSql);

private:
  std::unique_ptr<TUniQuery> Query;
};

class TTableFieldTypesInfo : public TFieldTypesInfo {
public:
  // The connection and its dictionary, borrowed.
  void SetConnection(TUniConnection* connection, TDBDictionary* dictionary) {
    Connection = connection;
    Dictionary = dictionary;
  }
  // SQLite tables also list rowid. `catalogName`: the table is named exactly as the catalog
  // lists it (blanks and quotes are part of it), not as a user may have typed it.
  void Load(const std::string& schema, const std::string& table, bool catalogName = false);

private:
  TUniConnection* Connection = nullptr;
  TDBDictionary* Dictionary = nullptr;
};
