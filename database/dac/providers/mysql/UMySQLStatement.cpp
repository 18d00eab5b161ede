// Statements of the MySQL provider: server-side prepared, rows read unbuffered.
#include "database/dac/providers/mysql/UMySQLDriver.h"

namespace vkmy {

void TMySession::Claim(TMyStatement* requester) {
  Get();
  if (Streaming && Streaming != requester) Streaming->BufferRest();
}

TMyStatement::~TMyStatement() {
  try {
    CloseResult();
  } catch (...) {
    // the connection is gone: nothing left to read
  }
  if (FSession->Streaming == this) FSession->Streaming = nullptr;
  // FStmt is closed by its owner; after mysql_close the library has only detached it.
}

void TMyStatement::Prepare(const std::string& nativeSql, size_t /*paramCount*/) {
  CloseResult();
  FSession->Claim(this);
  MYSQL* db = FSession->Get();
  FStmt.reset(mysql_stmt_init(db));
  if (!FStmt) RaiseConnectionError(db);
  if (mysql_stmt_prepare(FStmt.get(), nativeSql.data(), nativeSql.size())) RaiseStatementError(FStmt.get());
  FColumns.clear();
  TMysqlResult meta(mysql_stmt_result_metadata(FStmt.get()));
  if (meta) {
    const unsigned count = mysql_num_fields(meta.get());
    MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
    for (unsigned i = 0; i < count; ++i) {
      TColumnInfo column;
      column.Name = fields[i].name;
      column.DataType = FieldTypeOf(fields[i], column.Size);
      column.NativeType = NativeTypeName(fields[i]);
      FColumns.push_back(std::move(column));
    }
    FResults.Setup(FStmt.get(), fields, count);
  }
}

bool TMyStatement::Execute(const std::vector<const TParam*>& params) {
  CloseResult();
  FSession->Claim(this);
  if (!FStmt) RaiseMessage("Statement is not prepared");
  TParamBinds binds;
  try {
    binds.Bind(FStmt.get(), params);
  } catch (...) {
    // A value that failed half-sent would be joined to the next execution's first piece.
    mysql_stmt_reset(FStmt.get());
    throw;
  }
  if (mysql_stmt_execute(FStmt.get())) RaiseStatementError(FStmt.get());
  FRowsAffected = 0;
  if (mysql_stmt_field_count(FStmt.get()) == 0) {
    FRowsAffected = static_cast<int64_t>(mysql_stmt_affected_rows(FStmt.get()));
    return false;
  }
  FOnWire = true;
  FSession->Streaming = this;
  return true;
}

bool TMyStatement::FetchFromWire(std::vector<TField>& row) {
  if (!FOnWire) return false;
  const int rc = mysql_stmt_fetch(FStmt.get());
  if (rc == MYSQL_NO_DATA) {
    FinishWire();
    return false;
  }
  if (rc == 1) {
    FOnWire = false;
    if (FSession->Streaming == this) FSession->Streaming = nullptr;
    RaiseStatementError(FStmt.get());
  }
  // MYSQL_DATA_TRUNCATED is expected: text and bytes columns are bound by length only.
  FResults.Read(FStmt.get(), row);
  return true;
}

bool TMyStatement::Fetch(std::vector<TField>& row) {
  if (!FBuffered.empty()) {
    std::vector<TField>& next = FBuffered.front();
    for (size_t i = 0; i < row.size() && i < next.size(); ++i) {
      if (next[i].IsNull()) row[i].SetNull();
      else row[i].SetValue(std::move(next[i].MutableValue()));
    }
    FBuffered.pop_front();
    return true;
  }
  return FetchFromWire(row);
}

void TMyStatement::BufferRest() {
  while (FOnWire) {
    std::vector<TField> row(FColumns.size());
    if (!FetchFromWire(row)) break;
    FBuffered.push_back(std::move(row));
  }
}

void TMyStatement::CloseResult() {
  FBuffered.clear();
  FinishWire();
}

void TMyStatement::FinishWire() {
  if (!FOnWire) return;
  FOnWire = false;
  if (FSession->Streaming == this) FSession->Streaming = nullptr;
  if (FStmt && FSession->Db) {
    // Reads and drops the unread rows; then any further results of a procedure call.
    mysql_stmt_free_result(FStmt.get());
    while (mysql_stmt_more_results(FStmt.get()) && mysql_stmt_next_result(FStmt.get()) == 0)
      mysql_stmt_free_result(FStmt.get());
  }
}

}  // namespace vkmy
