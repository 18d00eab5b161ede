#pragma once
// The "DBF" provider: a folder of dBase/FoxPro tables offered to SQL through SQLite
// virtual tables, one per table file, named as the file without its extension. The
// connection owns a private in-memory SQLite database; the data stay in the files.
// Internal to the data-access layer.
//
// Connection properties: Database is the folder. Specific options:
//   DBFFormat           format of tables made by CREATE TABLE (dfdBaseIII ... dfVisualFoxPro;
//                       dfAuto and empty: dBase VII); existing tables keep their own
//   CodePage            dpDefault (the code page the file names, else bytes as UTF-8) or a
//                       named one (dpCyrillicANSI, ...), for character fields
//   IgnoreBrokenTables  "True": a table file that cannot be opened is left out at connect
//                       (otherwise the connect fails with its error)
//
// CREATE TABLE and DROP TABLE make and delete the files; indexes are not kept (no
// .mdx/.cdx files are written, and tables with a production index are read-only). Changes
// go to the files at once: a transaction cannot undo them.

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

#include "database/dac/UAccessDriver.h"
#include "database/dac/providers/dbf/UDbfTable.h"
#include "database/dac/providers/sqlite/USQLiteDriver.h"

// What the virtual tables of one connection share.
struct TDbfCatalog {
  std::string Folder;
  std::string CodePage;
  TDbfFormat Format = TDbfFormat::dBaseVII;
  std::map<std::string, std::string> Files;  // table name -> file name in the folder
  std::string PendingFile;                   // the file the next CREATE VIRTUAL TABLE opens

  std::string PathOf(const std::string& file) const { return Folder + "/" + file; }
  // The registered name equal to `name` without regard to case; empty when none.
  std::string FindTable(const std::string& name) const;
};

// Registers the "dbf" module on `db`; `catalog` must outlive the handle.
void RegisterDbfModule(sqlite3* db, TDbfCatalog* catalog);

class TDbfConnection : public TSQLiteHandleDriver {
public:
  TDbfConnection() : TSQLiteHandleDriver("DBF") {}
  // Its statements run on SQLite over the folder's tables.
  TScriptDialect Dialect() const override { return TScriptDialect::SQLite; }
  TDriverFeatures Features() const override {
    TDriverFeatures f;
    f.WritesWaitForReads = true;
    return f;
  }
  ~TDbfConnection() override { Disconnect(); }
  void Connect(TUniConnection& connection) override;
  void Disconnect() override;
  std::string ServerVersion() override;
  std::unique_ptr<IStatementDriver> CreateStatement() override;
  void ExecDirect(const std::string& sql) override;
protected:
  void MetaTables(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  // The tables of the TABLE_NAME restriction (any case), or all.
  std::vector<std::string> MetaTableNames(const TNameValueList& restrictions) const;

public:

  // Runs CREATE TABLE, DROP TABLE and CREATE INDEX itself; false for any other statement.
  bool ExecTableStatement(const std::string& sql);

private:
  void Attach(const std::string& table, const std::string& file);

  std::unique_ptr<TDbfCatalog> FCatalog;
};

class TDbfStatement : public IStatementDriver {
public:
  TDbfStatement(TDbfConnection* connection, sqlite3* db) : FConnection(connection), FInner(db) {}
  void Prepare(const std::string& nativeSql, size_t paramCount) override;
  bool Execute(const std::vector<const TParam*>& params) override;
  std::vector<TColumnInfo> Columns() override { return FInner.Columns(); }
  bool Fetch(std::vector<TField>& row) override { return FInner.Fetch(row); }
  int64_t RowsAffected() override { return FTableStatement.empty() ? FInner.RowsAffected() : 0; }
  void CloseResult() override { FInner.CloseResult(); }

private:
  TDbfConnection* FConnection;
  TSQLiteStatement FInner;
  std::string FTableStatement;  // a CREATE/DROP TABLE the connection runs itself
};
