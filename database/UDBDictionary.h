#pragma once
// The metadata reader of one connection: schemas, tables, views, table structure,
// row counts and how names are written in the database's SQL. Every call asks the
// database again; nothing is cached.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UTypes.h"
#include "database/UTableInfo.h"
#include "database/dac/UUniDAC.h"

class TDBHelper;

class TDBDictionary {
public:
  // The dialect of the database, owned; none leaves names as they are.
  explicit TDBDictionary(std::unique_ptr<TDBHelper> dialect = nullptr);
  virtual ~TDBDictionary();
  TDBDictionary(const TDBDictionary&) = delete;
  TDBDictionary& operator=(const TDBDictionary&) = delete;

  // Borrowed from the logon object; every request needs it connected.
  TUniConnection* Connection = nullptr;
  // Written by the object tree; the dictionary itself does not read them.
  std::string CurrentSchema;
  std::string SelectedObject;
  // The dialect of the dictionary's database, owned; none for the bare base.
  std::unique_ptr<TDBHelper> Dialect;

  // Arguments "schema" and "table" are plain names, not quoted. Returned lists and
  // table infos belong to the caller. A request the database rejects raises its error.
  virtual void GetColumns(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void GetConstraints(const std::string& schema, const std::string& table,
                              TTableInfo& info);
  // How a name is passed as a metadata restriction.
  virtual std::string MetaDataName(const std::string& name);
  virtual std::string GetConnectionText() = 0;
  virtual TStringList GetSchemas() = 0;
  virtual std::string GetDefaultSchema() = 0;
  virtual TStringList GetTables(const std::string& schema) = 0;
  virtual TStringList GetViews(const std::string& schema) = 0;
  // Entries column name=type text.
  virtual TExactNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                                   const std::string& table);
  // Fills `list` with column name=collation (databases that have collations only).
  virtual void GetColumnCollations(const std::string& schema, const std::string& table,
                                   TExactNameValueList& list);
  // The columns that carry a single-column unique index.
  virtual TStringList GetUniqueIndexFields(const std::string& schema, const std::string& table);
  virtual std::string GetDropTableSQL(const std::string& schema, const std::string& table);
  // "drop table " and the schema (when given) and table exactly as the catalog names them
  // (TDBHelper::QuoteExactName), so that no name can change the statement or the table.
  std::string GetDropCatalogTableSQL(const std::string& schema, const std::string& table) const;
  // The schema (when given) and table exactly as the catalog names them, quoted by the
  // dialect: blanks, quotes and brackets of the name stay part of it.
  std::string GetCatalogTableName(const std::string& schema, const std::string& table) const;
  // "select * from " + GetCatalogTableName.
  std::string GetCatalogSelectAllSQL(const std::string& schema, const std::string& table) const;

  // Binds the connection. Called once, right after construction.
  void SetConnection(TUniConnection* connection);
  std::string GetProviderName() const;
  // Whether the database groups its tables in schemas; those that do not say so.
  virtual bool HasSchemas() const { return true; }
  std::string GetDatabaseName() const;
  std::string QuoteName(const std::string& name) const;
  std::string GetQualifiedTableName(const std::string& schema, const std::string& table) const;
  std::string GetSelectAllSQL(const std::string& schema, const std::string& table) const;
  // Rows of any SELECT text; -1 when the count cannot be had (a bad statement, a lost
  // connection), so that no caller takes an unknown count for an empty result.
  int64_t CountRecords(const std::string& sql);

protected:
  TUniConnection& Conn() const;
  // A metadata request of `kind` restricted to the schema and table as the catalog names them.
  std::unique_ptr<TUniMetaData> OpenTableMetaData(const std::string& kind,
                                                  const std::string& schema,
                                                  const std::string& table);
  // A query on the connection with the given text and text parameters, already open.
  std::unique_ptr<TUniQuery> OpenQuery(const std::string& sql,
                                       const std::vector<std::pair<std::string, std::string>>& params = {});
};

// Appends `column` to the comma-joined entry of `index` in `info.IndexColumns`.
void AppendIndexColumn(TTableInfo& info, const std::string& index, const std::string& column);


// Logs one line to the logger "Global" at debug level.
void DictionaryLog(const std::string& line);
