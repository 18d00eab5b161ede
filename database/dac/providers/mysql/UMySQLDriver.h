#pragma once
// MySQL and MariaDB over MariaDB Connector/C: the classes behind Factory.h.
//
// Statements are server-side prepared. Large parameters go in pieces through
// mysql_stmt_send_long_data; result rows are read unbuffered, one at a time, and each
// text or bytes value is fetched straight into its field (mysql_stmt_fetch_column), so
// only the current row is in memory. While rows are unread the connection is busy: when
// another command needs it, the rest of the open result is read into memory first
// (TMySession::Claim).

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "database/dac/UDriverText.h"
#include "database/dac/USessionDriver.h"
#include "database/dac/providers/mysql/UMySQLHandles.h"

namespace vkmy {

class TMyStatement;

// The connection shared by the connection driver and its statements; a statement that
// outlives Disconnect finds `Db` empty and raises.
struct TMySession {
  TMysql Db;
  unsigned long ThreadId = 0;  // the server's id of the session, for KILL QUERY
  bool InTransaction = false;
  TMyStatement* Streaming = nullptr;  // the statement whose rows are on the wire

  bool IsOpen() const { return Db != nullptr; }
  void Close() {
    Streaming = nullptr;
    Db.reset();
  }
  MYSQL* Get();  // raises "Not connected" after Disconnect
  void Claim(TMyStatement* requester);
};

extern const char* const kProvider;  // "MySQL"

[[noreturn]] void RaiseConnectionError(MYSQL* db);
[[noreturn]] void RaiseStatementError(MYSQL_STMT* stmt);
[[noreturn]] void RaiseMessage(const std::string& message);

// Type mapping and value decoding (LargeValues.cpp).
TFieldType FieldTypeOf(const MYSQL_FIELD& field, int& size);
std::string NativeTypeName(const MYSQL_FIELD& field);

// Bound parameters of one execution; owns the buffers the binds point to.
class TParamBinds {
public:
  // Binds `params` to `stmt` and streams large values as long data.
  void Bind(MYSQL_STMT* stmt, const std::vector<const TParam*>& params);

private:
  std::vector<MYSQL_BIND> FBinds;
  std::vector<unsigned long> FLengths;
  std::vector<long long> FInts;
  std::vector<double> FFloats;
  std::vector<MYSQL_TIME> FTimes;
};

// Result buffers of one statement: numbers and dates into fixed buffers, everything else
// fetched by length into the field.
class TResultBinds {
public:
  void Setup(MYSQL_STMT* stmt, MYSQL_FIELD* fields, unsigned count);
  // Fills `row` from the row mysql_stmt_fetch just read.
  void Read(MYSQL_STMT* stmt, std::vector<TField>& row);

private:
  struct TColumn {
    enum class Kind { Integer, Float, Double, Time, Bit, Bytes } kind = Kind::Bytes;
    bool isUnsigned = false;
    bool boolean = false;      // BIT(1)
    enum_field_types type = MYSQL_TYPE_NULL;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
    long long integer = 0;
    double dbl = 0;
    float flt = 0;
    MYSQL_TIME time{};
  };
  std::vector<TColumn> FColumns;
  std::vector<MYSQL_BIND> FBinds;
};

class TMyStatement : public IStatementDriver {
public:
  explicit TMyStatement(std::shared_ptr<TMySession> session) : FSession(std::move(session)) {}
  ~TMyStatement() override;

  void Prepare(const std::string& nativeSql, size_t paramCount) override;
  bool Execute(const std::vector<const TParam*>& params) override;
  std::vector<TColumnInfo> Columns() override { return FColumns; }
  bool Fetch(std::vector<TField>& row) override;
  int64_t RowsAffected() override { return FRowsAffected; }
  void CloseResult() override;
  bool TakesStreams() const override { return true; }

  void BufferRest();  // reads the unread rows into memory (TMySession::Claim)

private:
  bool FetchFromWire(std::vector<TField>& row);
  void FinishWire();  // drops what is left of the result on the wire; buffered rows stay
  std::shared_ptr<TMySession> FSession;
  TMysqlStmt FStmt;
  std::vector<TColumnInfo> FColumns;
  TResultBinds FResults;
  bool FOnWire = false;
  std::deque<std::vector<TField>> FBuffered;
  int64_t FRowsAffected = 0;
};

class TMyConnectionDriver : public TSessionDriver<TMySession, TMyStatement> {
public:
  TMyConnectionDriver() : TSessionDriver(kProvider) {}
  TScriptDialect Dialect() const override { return TScriptDialect::MySQL; }
  TDriverFeatures Features() const override {
    TDriverFeatures f;
    f.Paging = TDriverFeatures::TRowPaging::LimitOffset;
    f.NameOpen = f.NameClose = '`';
    f.LastInsertIdQueries = {"select last_insert_id()"};
    f.CurrentSchemaQuery = "select database()";
    f.NoColumnsInsert = " () VALUES ()";
    f.SessionsMoveWithUse = true;
    f.OneResultPerSession = true;
    // LENGTH counts bytes. The server still reads the value to measure it, but only the
    // size crosses the wire: 200 MB went to the client to show one cell.
    f.SizeOverLimit = "CASE WHEN LENGTH({0}) > {1} THEN LENGTH({0}) END";
    f.ValueUpToLimit = "CASE WHEN LENGTH({0}) > {1} THEN NULL ELSE {0} END";
    // Read for its size already: its first bytes later by key would read it all again.
    f.HeadOverLimit = "CASE WHEN LENGTH({0}) > {1} THEN SUBSTRING({0}, 1, {2}) END";
    return f;
  }

  void Connect(TUniConnection& connection) override;
  std::string ServerVersion() override;

  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;
  void ExecDirect(const std::string& sql) override;
  int64_t MaxValueSize(std::string& limitName) override;
  // One statement: the server drops the savepoint of that name as it sets the new one.
  void RenewSavepoint(const std::string& name) override;
  // InnoDB undoes a refused statement by itself; a trigger could write to a table that
  // does not, and innodb_rollback_on_timeout undoes the whole transaction on a lock wait.
  bool UndoesRefusedInsert(const std::string& schema, const std::string& table) override;
  // The server joins the pieces before the statement runs: any column takes a stream.
  bool CanStreamValue(const std::string&, const std::string&, const std::string&, bool) override { return true; }
  // KILL QUERY on a session of its own, logged on as this one was.
  void Cancel() override;

protected:
  void MetaTables(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) override;

private:
  // What a log on takes, kept so that Cancel can log on again as the same user.
  struct TLogon {
    std::string Server, Database, Username, Password;
    int Port = 0;
    TNameValueList Options;
  };
  void ConnectWith(const TLogon& logon);
  vkdrv::TConditions SchemaAndTable(const TNameValueList& restrictions);

  TLogon FLogon;
};

}  // namespace vkmy
