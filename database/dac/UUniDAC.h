#pragma once
// The data-access layer: connections, queries, scripts and metadata over each
// engine's own C client library. No client-library type appears here; each
// provider lives in database/dac/providers/<provider>/ behind the driver interface of
// UAccessDriver.h.
//
// Text is UTF-8 in std::string; bytes (BLOB values) are std::string too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/UException.h"
#include "core/UTypes.h"
#include "database/dac/USqlLexer.h"

// Field type codes, in the order of the dataset classes the rest of the system
// was written against; the importer, exporter and dialogs decide on them.
enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo
};

// The FCL name of a field type ("ftString", ...).
const char* FieldTypeName(TFieldType type);
// True for ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary,
// ftOraBlob, ftOraClob and ftWideMemo.
bool IsBlobFieldType(TFieldType type);

// What a failure means to a caller that must react to it whatever the provider.
enum class TDatabaseErrorKind {
  Other,
  ValueTooLong,  // a value longer than its column takes (SQLSTATE 22001)
};

// One error type for everything a database or client library rejects. The message is
// the database's own text; layers above put their context in front and raise again.
class EDatabaseError : public Exception {
public:
  EDatabaseError(const std::string& message, std::string provider = {}, int nativeCode = 0,
                 std::string sqlState = {}, bool connectionUsable = true)
      : Exception(message), Provider(std::move(provider)), NativeCode(nativeCode),
        SqlState(std::move(sqlState)), ConnectionUsable(connectionUsable) {}
  std::string Provider;
  int NativeCode;
  std::string SqlState;
  bool ConnectionUsable;
  // The statement gave up waiting for a lock another job holds; the next one would wait
  // as long.
  bool Locked = false;
  // The database undid the whole transaction, not only the statement (a deadlock victim).
  bool TransactionUndone = false;

  // Told from the standard SQLSTATE, so no caller matches one database's message texts.
  TDatabaseErrorKind Kind() const {
    return SqlState == "22001" ? TDatabaseErrorKind::ValueTooLong : TDatabaseErrorKind::Other;
  }
};

// A statement of a script that the database rejected (the database's message, code and
// state), or a line of a script that only the database's own client can run. Line
// (from 1) and FirstLine, the first line of the statement's text, say where it is.
class ESqlScriptError : public EDatabaseError {
public:
  ESqlScriptError(const EDatabaseError& cause, size_t line, const std::string& text);
  ESqlScriptError(const std::string& message, size_t line, const std::string& text);
  size_t Line;
  std::string FirstLine;  // at most about 100 bytes, "..." where it was cut
  // The message followed by " (line N: first line)".
  std::string Located() const;
};

// Ordered name=value pairs, names compared without regard to case; read back as written.
class TNameValueList {
public:
  void SetValue(const std::string& name, const std::string& value);  // replaces or appends
  std::string Value(const std::string& name) const;                  // empty when absent
  bool Has(const std::string& name) const;
  void Remove(const std::string& name);
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }

private:
  std::vector<std::pair<std::string, std::string>> items_;
};

class IConnectionDriver;
class IStatementDriver;
class TUniConnection;
class TUniQuery;

// ------------------------------------------------------------------ values

// A parameter of a query, named by its `:name` in the SQL text.
class TParam {
public:
  enum class Kind { Null, Text, Integer, Float, DateTime, Bytes };

  explicit TParam(std::string name) : Name(std::move(name)) {}
  std::string Name;

  void Clear() { kind_ = Kind::Null; std::string().swap(data_); stream_.reset(); }  // lets the storage go
  void SetAsString(std::string text) { kind_ = Kind::Text; data_ = std::move(text); stream_.reset(); }
  void SetAsLargeInt(int64_t value) { kind_ = Kind::Integer; int_ = value; stream_.reset(); }
  void SetAsFloat(double value) { kind_ = Kind::Float; float_ = value; stream_.reset(); }
  void SetAsDateTime(TDateTime value) { kind_ = Kind::DateTime; float_ = value; stream_.reset(); }
  // A large value bound as bytes; `lobType` (ftBlob, ftMemo, ftWideMemo, ...) says how the
  // column takes it: the text types (ftMemo, ftFmtMemo, ftWideMemo, ftOraClob) go as UTF-8
  // text, all others as binary. The string is moved in, never copied again on the way to
  // the engine.
  void SetAsBlob(std::string bytes, TFieldType lobType = ftBlob) {
    kind_ = Kind::Bytes; data_ = std::move(bytes); lobType_ = lobType; stream_.reset();
  }

  // The same as SetAsBlob, filled in place: the storage of the value before is reused.
  std::string& BlobBuffer(TFieldType lobType = ftBlob) {
    kind_ = Kind::Bytes; lobType_ = lobType; stream_.reset(); return data_;
  }

  // A large value that the provider takes in pieces while the statement runs, so that it
  // is never held whole: `Size` bytes, which `Fill` writes into the buffers it is given,
  // in order and each exactly (it raises when it cannot). Only for a column the connection
  // said it can stream into (TUniConnection::CanStreamValue), as that column of `Table`.
  struct TStream {
    int64_t Size = 0;
    std::function<void(char* out, size_t count)> Fill;
    std::string Schema, Table, Column;
    // The other columns the statement stores values in, where the caller knows them: a
    // provider can then tell whether the value ends the stored row.
    std::vector<std::string> OtherColumns;
  };
  void SetAsStream(TStream stream, TFieldType lobType = ftBlob) {
    kind_ = Kind::Bytes; data_.clear(); lobType_ = lobType;
    stream_ = std::make_shared<const TStream>(std::move(stream));
  }
  const TStream* Stream() const { return stream_.get(); }  // null for a value in Data()

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  const std::string& Data() const { return data_; }  // Text and Bytes
  int64_t AsLargeInt() const { return int_; }
  double AsFloat() const { return float_; }           // Float and DateTime
  TFieldType LobType() const { return lobType_; }

private:
  Kind kind_ = Kind::Null;
  std::string data_;
  int64_t int_ = 0;
  double float_ = 0;
  TFieldType lobType_ = ftBlob;
  std::shared_ptr<const TStream> stream_;
};

// A result column of the current row. Values come from the engine as text or bytes.
class TField {
public:
  std::string FieldName;
  TFieldType DataType = ftUnknown;
  int Size = 0;             // declared length of string and bytes columns, 0 otherwise
  std::string NativeType;   // the engine's own type text, for diagnostics and mapping tests

  bool IsBlob() const { return IsBlobFieldType(DataType); }
  bool IsNull() const { return isNull_; }
  // Text of the value, locale-independent ("12.5", "2024-01-31 13:45:00"); empty for NULL.
  std::string AsString() const;
  int32_t AsInteger() const;      // raises EDatabaseError when not a number
  int64_t AsLargeInt() const;     // raises EDatabaseError when not a number
  double AsFloat() const;
  bool AsBoolean() const;         // "1"/"0", "t"/"f", "true"/"false" (any case); raises otherwise
  TDateTime AsDateTime() const;
  const std::string& AsBytes() const { return Owned(); }  // raw bytes, also of text columns
  // The raw bytes without a copy; valid until the query moves to the next row.
  std::string_view View() const { return borrowed_ ? std::string_view(borrowed_, borrowedSize_) : value_; }
  // Writes the raw bytes to a file (created or truncated).
  void SaveToFile(const std::string& path) const;

  TField() = default;
  // A copy owns its bytes: it may outlive the row the driver holds.
  TField(const TField& other) { *this = other; }
  TField& operator=(const TField& other);
  TField(TField&&) noexcept = default;
  TField& operator=(TField&&) noexcept = default;

  // For drivers: set the current value.
  void SetNull() { isNull_ = true; value_.clear(); borrowed_ = nullptr; }
  void SetValue(std::string bytes) { isNull_ = false; value_ = std::move(bytes); borrowed_ = nullptr; }
  std::string& MutableValue() { isNull_ = false; borrowed_ = nullptr; return value_; }
  // A value in the driver's memory, valid until its next fetch: readers get it through
  // View() without a copy, every other accessor copies it first. The driver calls
  // SetNull (or sets another value) before that memory goes.
  void SetBorrowed(const char* data, size_t size) {
    isNull_ = false; value_.clear(); borrowed_ = data; borrowedSize_ = size;
  }
  bool IsBorrowed() const { return borrowed_ != nullptr; }

private:
  const std::string& Owned() const;
  bool isNull_ = true;
  mutable std::string value_;
  mutable const char* borrowed_ = nullptr;
  size_t borrowedSize_ = 0;
};

// Common reading interface of a query and a metadata request: a forward-only cursor.
class TDataSet {
public:
  virtual ~TDataSet() = default;
  virtual void Close() = 0;
  virtual bool Active() const = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
  bool IsEmpty() const { return !Active() || Eof(); }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index);
  TField* FindField(const std::string& name);   // without regard to case
  TField& FieldByName(const std::string& name); // raises EDatabaseError "Field not found: <name>"

protected:
  std::vector<TField> fields_;
};

// ------------------------------------------------------------------ connection

class TUniConnection {
public:
  TUniConnection();
  ~TUniConnection();
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  // "SQLite", "PostgreSQL", "Redshift", "MySQL", "InterBase", "SQL Server", "Access",
  // "ODBC", "DB2", "Oracle", "DBF", or "Fake" for tests.
  std::string ProviderName;
  std::string Server;
  int Port = 0;
  std::string Database;
  std::string Username;
  std::string Password;
  TNameValueList SpecificOptions;
  bool LoginPrompt = false;

  void Connect();      // raises EDatabaseError with the engine's message
  void Disconnect();   // never raises
  bool Connected() const;
  void Open() { Connect(); }
  void Close() { Disconnect(); }
  std::string ServerVersion() const;  // the server's version text; raises when not connected
  // How the provider's engine reads SQL text; the generic dialect for a provider nobody
  // registered.
  TScriptDialect SqlDialect() const;

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;
  // Savepoints inside a transaction, so one failing record can be undone alone.
  void Savepoint(const std::string& name);
  void ReleaseSavepoint(const std::string& name);
  void RollbackToSavepoint(const std::string& name);
  // Releases the savepoint and sets it again at once; cheaper than the two calls on some
  // servers, so a loop can keep one savepoint per item.
  void RenewSavepoint(const std::string& name);

  // Runs one statement without parameters or result.
  void ExecSQL(const std::string& sql);

  // The largest value one parameter can carry on this connection, in bytes, and the name
  // of the limit for messages; 0 when the engine sets none that is known here.
  int64_t MaxValueSize(std::string* limitName = nullptr);
  // Whether a statement of this connection that stores one row can take a value of this
  // column in pieces (TParam::SetAsStream), written straight into the stored row: only
  // where nothing reads the value while the row is stored (no trigger, index, check or
  // generated column on it). `insert`: the statement inserts; false: it updates.
  bool CanStreamValue(const std::string& schema, const std::string& table, const std::string& column,
                      bool insert);
  // Whether a one-row INSERT into this table that the database refuses leaves the
  // transaction as it was before it, so a record needs no savepoint of its own. SQLite
  // undoes a refused statement itself, unless a trigger or an ON CONFLICT FAIL clause
  // keeps what the statement did before the refusal; such a table says no.
  bool UndoesRefusedInsert(const std::string& schema, const std::string& table);
  // Asks the system to start writing to disk what the database file has taken so far,
  // without waiting for it, so that a commit's sync finds less left to write. A long run
  // of writes calls it now and then; a database on a server or not in a file does nothing.
  void StartWriteBack();
  // Tells the driver that the reader of a large value in ranges (IConnectionDriver::
  // ReadRowValue) is done with it, so that what the driver kept open for the next range
  // (SQLite: the value's handle, which holds a read of the database file) lets go.
  void EndValueReads();
  // Asks the database to stop the statement that another thread is running on this
  // connection, and returns without waiting for it; that statement then raises the
  // engine's own error for a cancelled statement. Callable from any thread while the
  // connection stays connected. Does nothing when nothing runs, or where the engine
  // cannot stop a statement from outside (an ODBC driver without SQLCancel, such as
  // Access's; DBF files opened elsewhere). ODBC stops only a call under way (executing,
  // fetching), never an idle result, which some drivers would close instead.
  void Cancel();

  IConnectionDriver& Driver();  // raises when not connected

private:
  friend class TUniQuery;
  // Queries with a statement prepared on this connection; Disconnect frees their
  // statements before the session they belong to.
  void Attach(TUniQuery* query);
  void Detach(TUniQuery* query);
  std::unique_ptr<IConnectionDriver> driver_;
  std::vector<TUniQuery*> queries_;
};

// ------------------------------------------------------------------ query

class TUniQuery : public TDataSet {
public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery() override;

  TUniConnection* Connection = nullptr;

  // Setting the text closes the query and re-reads the `:name` parameters (quoted text,
  // comments and `::` casts skipped); parameters of the same name keep their values.
  void SetSQL(const std::string& sql);
  const std::string& SQL() const { return sql_; }

  std::vector<TParam>& Params() { return params_; }
  TParam& ParamByName(const std::string& name);  // without regard to case; raises when absent
  TParam* FindParam(const std::string& name);

  // Options read by the drivers.
  bool QueryRecCount = false;   // RecordCount runs a counting query
  bool UniDirectional = true;
  int FetchRows = 256;          // rows per fetch where the engine fetches in blocks
  TNameValueList SpecificOptions;

  void Prepare();     // prepares once; later Open/ExecSQL calls reuse the prepared statement
  void Open();        // executes and positions on the first row (Eof when none)
  void ExecSQL();     // executes a statement without result set
  void Execute();     // either; opens when the statement returns columns
  void Close() override;
  bool Active() const override { return active_; }
  bool Eof() const override { return eof_; }
  void Next() override;

  int64_t RowsAffected() const { return rowsAffected_; }

  // Runs the prepared statement (one without result set) once for each set of values,
  // each set laid out as Params(), and gives the rows each run touched. At the first set
  // the database refuses it raises with `failedAt` naming that set; the work of the sets
  // before it is then undone only by rolling back to a savepoint set before the call.
  void ExecBatch(const std::vector<const std::vector<TParam>*>& sets, std::vector<int64_t>& rowsAffected,
                 size_t& failedAt);
  // Whether ExecBatch spares the database round trips that single runs would cost.
  bool BatchSavesRoundTrips();

  // Exact number of rows of the open result, or -1 when it cannot be had: the number
  // read once the cursor is at its end; before that, with QueryRecCount, the answer of
  // "select count(*) from (<SQL>) vk_count" with the same parameters, run just before a
  // SELECT or WITH statement is opened; never a partial count.
  int64_t RecordCount();

private:
  friend class TUniConnection;
  void EnsurePrepared();
  void Unprepare();
  void DetachFromConnection();
  TUniConnection* attachedTo_ = nullptr;  // where stmt_ was prepared
  int64_t fetched_ = 0;                   // rows read from the open result
  int64_t counted_ = -1;                  // answer of the counting query, -1 unknown
  int64_t CountRows();
  std::string sql_;
  std::vector<TParam> params_;
  std::vector<std::string> paramOrder_;  // parameter name per placeholder, in text order
  std::unique_ptr<IStatementDriver> stmt_;
  bool active_ = false;
  bool eof_ = true;
  int64_t rowsAffected_ = 0;
};

// How many rows `sql` returns, asked of the server on `connection` as
// "select count(*) from (<sql>) vk_count" with `params` bound by name; -1 when `sql` is no
// SELECT or WITH statement or the server refuses the count.
int64_t CountResultRows(TUniConnection* connection, const std::string& sql, const std::vector<TParam>& params = {});

// ------------------------------------------------------------------ script


// One statement of a script: its text, trimmed, without terminator and without the
// comments before it, and the line of the script (from 1) on which that text starts.
struct TSqlStatement {
  std::string Text;
  size_t Line = 0;
  bool operator==(const TSqlStatement&) const = default;
};

// Splits a script into statements as the database's own command-line client does:
// psql (quotes, E'' strings, dollar quotes, nested comments, ";" inside parentheses or
// a BEGIN ATOMIC body), the mariadb client (DELIMITER, "#" comments, version comments
// kept as statement text), the sqlite3 shell (trigger bodies), isql (SET TERM), a line
// "GO" on SQL Server and a line "/" on Oracle. Empty statements are dropped.
// Raises ESqlScriptError for the first line only that client can run: a psql
// meta-command, COPY ... FROM stdin, a dot-command of the sqlite3 shell.
std::vector<TSqlStatement> SplitSqlScript(const std::string& script, TScriptDialect dialect);
// The texts of SplitSqlScript.
std::vector<std::string> SplitSqlStatements(const std::string& script, TScriptDialect dialect);

class TUniScript {
public:
  enum class TErrorAction { eaAbort, eaContinue };
  // Called for the first statement the database rejects; the handler may set the action.
  using ErrorHandler = void (*)(void* context, const EDatabaseError& error,
                                const TSqlStatement& statement, TErrorAction& action);

  TUniConnection* Connection = nullptr;
  std::string SQL;
  ErrorHandler OnError = nullptr;
  void* OnErrorContext = nullptr;

  // Splits the whole script first (a line only the database's client can run raises
  // before any statement runs), then runs the statements in order. A failing statement
  // calls OnError; with eaAbort (the default) ESqlScriptError is raised with the
  // database's message and the statement's line, and later statements do not run;
  // earlier ones stay applied.
  void Execute();
};

// ------------------------------------------------------------------ metadata

// Metadata kinds "Tables", "Columns", "Indexes", "IndexColumns", "SpecialColumns", with
// restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE ("TABLE", "VIEW", or
// both comma-separated) and result columns:
//   Tables:        TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
//   Columns:       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION,
//                  DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE (1/0),
//                  DEFAULT_VALUE
//   Indexes:       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, UNIQUE (1/0)
//   IndexColumns:  TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME,
//                  COLUMN_POSITION, SORT_ORDER
//   SpecialColumns: TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME (the primary key, in key order)
class TUniMetaData : public TDataSet {
public:
  explicit TUniMetaData(TUniConnection* connection = nullptr) : Connection(connection) {}
  TUniConnection* Connection = nullptr;
  std::string MetaDataKind;
  TNameValueList Restrictions;

  void Open();
  void Close() override;
  bool Active() const override { return active_; }
  bool Eof() const override { return row_ >= rows_.size(); }
  void Next() override;

private:
  void Load();
  bool active_ = false;
  size_t row_ = 0;
  std::vector<std::vector<std::optional<std::string>>> rows_;
};
