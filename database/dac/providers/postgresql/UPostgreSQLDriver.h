#pragma once
// PostgreSQL and Redshift over libpq: the classes behind Factory.h.
//
// Every statement is prepared on the server ("vk_<n>") and described, so parameters are
// sent in the type the server infers (bytea as raw binary, everything else as text) and
// the result format is chosen before execution. Rows come in single-row mode: only the
// current row is in memory. While a result is being read the connection is busy; when
// another command needs it, the rows still on the wire are read into memory first
// (TPgSession::Claim), so two open queries on one connection stay correct.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "database/dac/USessionDriver.h"
#include "database/dac/providers/postgresql/UPostgreSQLHandles.h"

namespace vkpg {

class TPgStatement;

// The connection shared by the connection driver and its statements; a statement that
// outlives Disconnect finds `Conn` empty and raises instead of touching a freed handle.
struct TPgSession {
  TPgConn Conn;
  // Made once the connection is up: PQcancel may be called from any thread, asking a busy
  // connection for it (PQgetCancel) may not.
  TPgCancel Canceller;
  std::string Provider;
  bool Redshift = false;
  bool InTransaction = false;          // a transaction started through StartTransaction
  TPgStatement* Streaming = nullptr;   // the statement whose rows are on the wire
  unsigned NextStatementId = 0;
  std::vector<std::string> StaleStatements;  // prepared names to DEALLOCATE when idle
  // A savepoint to release and set again before the next command; the next statement
  // without rows takes it along in one round trip (see TPgStatement::Execute).
  std::string PendingSavepoint;

  bool IsOpen() const { return Conn != nullptr; }
  void Close() {
    Streaming = nullptr;
    Conn.reset();
  }
  // The open connection; raises "Not connected" when it was closed.
  PGconn* Get();
  // Makes the connection free for a new command: rows of another statement still on the
  // wire are read into that statement's memory, stale prepared statements are dropped
  // and a pending savepoint renewal is sent.
  void Claim(TPgStatement* requester);
};

// Raises EDatabaseError with the server's message of `result` (or of the connection when
// there is no result). Never returns.
[[noreturn]] void RaiseError(TPgSession& session, const PGresult* result);
[[noreturn]] void RaiseMessage(TPgSession& session, const std::string& message);
// Raises when `result` is not one of the two good statuses.
void CheckResult(TPgSession& session, const TPgResult& result, ExecStatusType good,
                 ExecStatusType alsoGood = PGRES_COMMAND_OK);

// Type mapping (LargeValues.cpp).
TFieldType FieldTypeOfOid(Oid type, int typmod, int& size);
std::string NativeTypeName(Oid type);
bool HasBinaryDecoder(Oid type);
// Appends the value of one result cell to `out` (cleared first) as TField text or bytes.
void DecodeValue(Oid type, bool binary, const char* data, int length, std::string& out);

class TPgStatement : public IStatementDriver {
public:
  explicit TPgStatement(std::shared_ptr<TPgSession> session) : FSession(std::move(session)) {}
  ~TPgStatement() override;

  void Prepare(const std::string& nativeSql, size_t paramCount) override;
  bool Execute(const std::vector<const TParam*>& params) override;
  std::vector<TColumnInfo> Columns() override;
  bool Fetch(std::vector<TField>& row) override;
  int64_t RowsAffected() override { return FRowsAffected; }
  void CloseResult() override;
  // In pipeline mode: every set is sent before the first answer is awaited.
  void ExecuteBatch(const std::vector<std::vector<const TParam*>>& sets,
                    std::vector<int64_t>& rowsAffected, size_t& failedAt) override;
  bool BatchSavesRoundTrips() const override { return !FSession->Redshift; }
  bool TakesStreams() const override { return !FSession->Redshift; }

  // Reads the rows still on the wire into memory (TPgSession::Claim).
  void BufferRest();

private:
  // The libpq form of one set of parameters; the arrays point into the TParams and Texts.
  struct TPgValues {
    std::vector<std::string> Texts;
    std::vector<const char*> Values;
    std::vector<int> Lengths, Formats;
  };
  void BindValues(const std::vector<const TParam*>& params, TPgValues& v);
  // Runs the statement with the value of parameter `stream` sent in pieces: it is copied
  // into a temporary table first, and a form of the statement reads it from there.
  bool ExecuteStreamed(const std::vector<const TParam*>& params, size_t stream);
  // Renews the savepoint and runs the statement in one pipeline; returns rows affected.
  int64_t ExecuteAfterRenew(const std::string& savepoint, int count, const char* const* values,
                            const int* lengths, const int* formats);
  TPgResult NextResult();        // next row or end of the current result, from memory or wire
  void FinishWire(bool discard); // reads the connection's results up to the end
  std::shared_ptr<TPgSession> FSession;
  std::string FName;
  std::string FSql;                // the native text that FName was prepared from
  std::string FStreamName;         // the form that reads parameter FStreamParam from the stage
  size_t FStreamParam = 0;
  std::vector<char> FPiece;        // the buffer a stream is sent through
  std::vector<Oid> FParamTypes;
  std::vector<Oid> FColumnTypes;
  std::vector<TColumnInfo> FColumns;
  bool FBinaryResult = false;
  bool FOnWire = false;            // rows of this statement are still on the connection
  bool FMayCancel = false;         // no transaction was open when the result started
  std::deque<TPgResult> FBuffered; // rows read ahead (first row, or BufferRest)
  int64_t FRowsAffected = 0;
};

class TPgConnectionDriver : public TSessionDriver<TPgSession, TPgStatement> {
public:
  explicit TPgConnectionDriver(std::string provider) : TSessionDriver(std::move(provider)) {}

  void Connect(TUniConnection& connection) override;
  // Also false once the server has dropped the connection.
  bool Connected() const override;
  std::string ServerVersion() override;
  Placeholder PlaceholderStyle() const override { return Placeholder::DollarNumber; }
  TScriptDialect Dialect() const override { return TScriptDialect::PostgreSQL; }
  TDriverFeatures Features() const override {
    TDriverFeatures f;
    f.Paging = TDriverFeatures::TRowPaging::LimitOffset;
    f.OneResultPerSession = true;
    if (Provider() == "PostgreSQL") {  // Redshift has neither
      f.InsertedKey = TDriverFeatures::TInsertedKey::Returning;
      f.CurrentSchemaQuery = "select current_schema()";
      // octet_length of a stored value reads its header, not the value (0.3 ms beside
      // 680 ms for 64 MB sent as text).
      f.SizeOverLimit = "CASE WHEN octet_length({0}) > {1} THEN octet_length({0}) END";
      f.ValueUpToLimit = "CASE WHEN octet_length({0}) > {1} THEN NULL ELSE {0} END";
    }
    return f;
  }

  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;
  void ExecDirect(const std::string& sql) override;
  void RenewSavepoint(const std::string& name) override;
  int64_t MaxValueSize(std::string& limitName) override;
  bool CanStreamValue(const std::string& schema, const std::string& table, const std::string& column,
                      bool insert) override;
  void Cancel() override;

protected:
  void MetaTables(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  // In one round trip, without a prepared statement.
  void CatalogQuery(const std::string& sql, const std::vector<std::string>& params, TMetaRows& rows) override;
};

}  // namespace vkpg
