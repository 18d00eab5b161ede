#pragma once
// The "SQLite" provider: libsqlite3 in process. Internal to the data-access layer.
//
// Connection properties: Database is the file path (":memory:" for a private in-memory
// database). Specific options:
//   ForceCreateDatabase  "True": create the file when it is missing (otherwise a missing
//                        file is an error, so a mistyped path never makes an empty database)
//   ReadOnly             "True": open read-only
//   BusyTimeout          milliseconds to wait for a lock (default 5000)
//   ForeignKeys          "True"/"False": PRAGMA foreign_keys (engine default when absent)
//   EncryptionKey        non-empty: refused, Debian's engine cannot open keyed files

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/dac/UAccessDriver.h"

struct TSQLiteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct TSQLiteFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using TSQLiteHandle = std::unique_ptr<sqlite3, TSQLiteCloser>;
using TSQLiteStmtHandle = std::unique_ptr<sqlite3_stmt, TSQLiteFinalizer>;

// Raises EDatabaseError with the engine's message of `db` for result code `rc`.
[[noreturn]] void RaiseSQLiteError(sqlite3* db, int rc, const std::string& context = {});
// The error for `message` and extended result `code`, marked Locked for a busy or
// locked database.
EDatabaseError SQLiteError(const std::string& message, int code);

// `name` in double quotes, inner quotes doubled: a name for SQL text.
std::string SQLiteQuoteName(const std::string& name);

// The field type of a column from its declared type ("VARCHAR(40)", "BLOB", ...); the
// table is in USQLiteTypes.cpp. `size` gets the declared length of text and bytes types.
TFieldType SQLiteFieldType(const std::string& declaredType, int& size);

// What CanStreamValue learnt of a column it said yes to, for the statements that then
// take a stream for it: the row's stored columns after it, and whether one of them has a
// default. A value whose row holds nothing after it is stored as zeros the engine never
// holds; any other costs its size once.
struct TSQLiteStreamTarget {
  std::vector<std::string> Later;
  bool LaterDefault = false;
};
using TSQLiteStreamTargets = std::map<std::string, TSQLiteStreamTarget>;  // by SQLiteStreamKey
std::string SQLiteStreamKey(const std::string& schema, const std::string& table, const std::string& column);

// The one large value a connection keeps open for reading it in ranges. The engine finds
// an offset by walking the value's chain of overflow pages, and remembers the walk only as
// long as the handle stays open: a handle per range walked from the start each time (the
// end of a 200 MB value took ~400 ms per read). Closed before the connection writes
// anything (an automatic transaction ends only once every read on the connection has
// closed), at ExecDirect (transactions), at Disconnect and at EndValueReads.
class TSQLiteKeptBlob {
public:
  TSQLiteKeptBlob() = default;
  ~TSQLiteKeptBlob() { Close(); }
  TSQLiteKeptBlob(const TSQLiteKeptBlob&) = delete;
  TSQLiteKeptBlob& operator=(const TSQLiteKeptBlob&) = delete;
  // The handle of the row's value, kept or moved to the row when it is of the same column;
  // nullptr with the engine's code in `rc` when it refuses.
  sqlite3_blob* Get(sqlite3* db, const std::string& schema, const std::string& table, const std::string& column,
                    int64_t rowid, int& rc);
  void Close();

private:
  sqlite3_blob* FBlob = nullptr;
  sqlite3* FDb = nullptr;
  std::string FSchema, FTable, FColumn;
  int64_t FRowid = 0;
};

class TSQLiteStatement : public IStatementDriver {
public:
  explicit TSQLiteStatement(sqlite3* db, std::shared_ptr<const TSQLiteStreamTargets> targets = nullptr,
                            std::shared_ptr<TSQLiteKeptBlob> kept = nullptr)
      : FDb(db), FTargets(std::move(targets)), FKept(std::move(kept)) {}
  void Prepare(const std::string& nativeSql, size_t paramCount) override;
  bool Execute(const std::vector<const TParam*>& params) override;
  std::vector<TColumnInfo> Columns() override;
  bool Fetch(std::vector<TField>& row) override;
  int64_t RowsAffected() override { return FRowsAffected; }
  void CloseResult() override;
  bool TakesStreams() const override { return true; }

private:
  // `zeros[i]`, where set, is what stream parameter i is bound as; a stream without one
  // is bound as a zeroblob.
  void Bind(sqlite3_stmt* st, const std::vector<const TParam*>& params, bool copyValues,
            const std::vector<const char*>& zeros = {});
  // Runs an insert or update whose streams are bound as zeros, then writes each stream
  // into every row the statement stored, all under a savepoint of its own.
  bool ExecuteStreamed(const std::vector<const TParam*>& params);
  // True when the zeros of `stream` would end the record of its row, where the engine
  // keeps them as a count instead of bytes.
  bool EndsRow(const TParam::TStream& stream, bool update) const;
  void WriteStream(const TParam& param, const std::vector<sqlite3_int64>& rowids);
  sqlite3* FDb;
  std::shared_ptr<const TSQLiteStreamTargets> FTargets;
  std::shared_ptr<TSQLiteKeptBlob> FKept;  // the connection's, closed before a write
  TSQLiteStmtHandle FStmt;
  TSQLiteStmtHandle FWithRowids;  // FStmt's text RETURNING rowid, made for the first stream
  int64_t FRowsAffected = 0;
  std::vector<char> FPiece;  // the buffer a stream is written through
  bool FRowPending = false;  // Execute stepped onto the first row; Fetch hands it out first
  bool FDone = true;
};

// A connection over one SQLite handle (this provider's, and the DBF provider's database
// of virtual tables): transactions are the engine's own statements.
class TSQLiteHandleDriver : public TCatalogDriver {
public:
  using TCatalogDriver::TCatalogDriver;
  bool Connected() const override { return FDb != nullptr; }
  void StartTransaction() override { ExecDirect("BEGIN"); }
  void Commit() override { ExecDirect("COMMIT"); }
  void Rollback() override { ExecDirect("ROLLBACK"); }
  bool InTransaction() const override { return FDb && !sqlite3_get_autocommit(FDb.get()); }
  // The engine's interrupt is meant to be called from another thread.
  void Cancel() override {
    if (FDb) sqlite3_interrupt(FDb.get());
  }

protected:
  // The open handle; raises "Connection is not connected" without one.
  sqlite3* Db() {
    if (!FDb) throw EDatabaseError("Connection is not connected", Provider());
    return FDb.get();
  }
  TSQLiteHandle FDb;
};

class TSQLiteConnection : public TSQLiteHandleDriver {
public:
  TSQLiteConnection() : TSQLiteHandleDriver("SQLite") {}
  ~TSQLiteConnection() override { Disconnect(); }
  TScriptDialect Dialect() const override { return TScriptDialect::SQLite; }
  TDriverFeatures Features() const override {
    TDriverFeatures f;
    f.Paging = TDriverFeatures::TRowPaging::LimitOffset;
    f.InsertedKey = TDriverFeatures::TInsertedKey::Returning;
    f.LastInsertIdQueries = {"select last_insert_rowid()"};
    f.ResultsBesideOpenRead = true;
    f.WritesWaitForReads = true;  // the automatic transaction waits for the last active statement
    f.RowidKey = true;
    // A value keeps the kind it was stored with: text compares as text (in the database's
    // encoding), numbers in a column of no type as the text they read as, floats as the
    // numbers they are (their text is not the engine's), bytes as bytes.
    f.SameValueAsRead = "({0} IS {1} OR CAST({0} AS BLOB) IS {2} OR (typeof({0}) = 'real' AND {0} = {3}))";
    f.SameSizeAsRead = "length(CAST({0} AS BLOB)) = {1}";
    // typeof() and the length of bytes come from the record's header; text's length
    // counts characters, which reads the text, so only bytes are left out.
    f.SizeOverLimit = "CASE WHEN typeof({0}) = 'blob' AND length({0}) > {1} THEN length({0}) END";
    f.ValueUpToLimit = "CASE WHEN typeof({0}) = 'blob' AND length({0}) > {1} THEN NULL ELSE {0} END";
    return f;
  }
  void Connect(TUniConnection& connection) override;
  void Disconnect() override {
    FKept->Close();
    FSavepointStatements.clear();  // before the handle, which closes only without them
    FDb.reset();
    FWriteBackFd = -1;
    ReleaseFile();
  }
  // An import sets a savepoint per file: each statement is prepared once, not parsed again.
  void Savepoint(const std::string& name) override { ExecSavepoint("SAVEPOINT ", name); }
  void ReleaseSavepoint(const std::string& name) override { ExecSavepoint("RELEASE SAVEPOINT ", name); }
  std::string ServerVersion() override { return sqlite3_libversion(); }
  std::unique_ptr<IStatementDriver> CreateStatement() override;
  void ExecDirect(const std::string& sql) override;
  int64_t MaxValueSize(std::string& limitName) override;
  bool CanStreamValue(const std::string& schema, const std::string& table, const std::string& column,
                      bool insert) override;
  bool UndoesRefusedInsert(const std::string& schema, const std::string& table) override;
  void StartWriteBack() override;
  bool ReadRowValue(const std::string& schema, const std::string& table, const std::string& column,
                    int64_t rowid, int64_t wholeSize, char* out, int64_t count, int64_t offset = 0) override;
  void EndValueReads() override { FKept->Close(); }
protected:
  void MetaTables(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) override;

public:
  sqlite3* Handle() { return FDb.get(); }

private:
  std::shared_ptr<TSQLiteStreamTargets> FStreamTargets = std::make_shared<TSQLiteStreamTargets>();
  std::shared_ptr<TSQLiteKeptBlob> FKept = std::make_shared<TSQLiteKeptBlob>();
  void ExecSavepoint(const char* verb, const std::string& name);
  std::vector<std::pair<std::string, TSQLiteStmtHandle>> FSavepointStatements;  // by text
  // A descriptor of the database file of its own, taken at the first write-back: the
  // engine's is not reachable, and the system writes a file back through any of them.
  // -1: not taken yet; -2: the database has no file to open.
  int FWriteBackFd = -1;
  // The database file's identity while connected (its device and inode), by which the
  // connections of this process to one file are counted; none for a file-less database.
  bool FFileCounted = false;
  dev_t FFileDev = 0;
  ino_t FFileIno = 0;
  void ReleaseFile();
};
