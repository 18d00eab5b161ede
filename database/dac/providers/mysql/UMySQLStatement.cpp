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
  if (session_->Streaming == this) session_->Streaming = nullptr;
  // stmt_ is closed by its owner; after mysql_close the library has only detached it.
}

void TMyStatement::Prepare(const std::string& nativeSql, size_t /*paramCount*/) {
  CloseResult();
  session_->Claim(this);
  MYSQL* db = session_->Get();
  stmt_.reset(mysql_stmt_init(db));
  if (!stmt_) RaiseConnectionError(db);
  if (mysql_stmt_prepare(stmt_.get(), nativeSql.data(), nativeSql.size())) RaiseStatementError(stmt_.get());
  columns_.clear();
  TMysqlResult meta(mysql_stmt_result_metadata(stmt_.get()));
  if (meta) {
    const unsigned count = mysql_num_fields(meta.get());
    MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
    for (unsigned i = 0; i < count; ++i) {
      TColumnInfo column;
      column.Name = fields[i].name;
      column.DataType = FieldTypeOf(fields[i], column.Size);
      column.NativeType = NativeTypeName(fields[i]);
      columns_.push_back(std::move(column));
    }
    results_.Setup(stmt_.get(), fields, count);
  }
}

bool TMyStatement::Execute(const std::vector<const TParam*>& params) {
  CloseResult();
  session_->Claim(this);
  if (!stmt_) RaiseMessage("Statement is not prepared");
  TParamBinds binds;
  binds.Bind(stmt_.get(), params);
  if (mysql_stmt_execute(stmt_.get())) RaiseStatementError(stmt_.get());
  rowsAffected_ = 0;
  if (mysql_stmt_field_count(stmt_.get()) == 0) {
    rowsAffected_ = static_cast<int64_t>(mysql_stmt_affected_rows(stmt_.get()));
    return false;
  }
  onWire_ = true;
  session_->Streaming = this;
  return true;
}

bool TMyStatement::FetchFromWire(std::vector<TField>& row) {
  if (!onWire_) return false;
  const int rc = mysql_stmt_fetch(stmt_.get());
  if (rc == MYSQL_NO_DATA) {
    FinishWire();
    return false;
  }
  if (rc == 1) {
    onWire_ = false;
    if (session_->Streaming == this) session_->Streaming = nullptr;
    RaiseStatementError(stmt_.get());
  }
  // MYSQL_DATA_TRUNCATED is expected: text and bytes columns are bound by length only.
  results_.Read(stmt_.get(), row);
  return true;
}

bool TMyStatement::Fetch(std::vector<TField>& row) {
  if (!buffered_.empty()) {
    std::vector<TField>& next = buffered_.front();
    for (size_t i = 0; i < row.size() && i < next.size(); ++i) {
      if (next[i].IsNull()) row[i].SetNull();
      else row[i].SetValue(std::move(next[i].MutableValue()));
    }
    buffered_.pop_front();
    return true;
  }
  return FetchFromWire(row);
}

void TMyStatement::BufferRest() {
  while (onWire_) {
    std::vector<TField> row(columns_.size());
    if (!FetchFromWire(row)) break;
    buffered_.push_back(std::move(row));
  }
}

void TMyStatement::CloseResult() {
  buffered_.clear();
  FinishWire();
}

void TMyStatement::FinishWire() {
  if (!onWire_) return;
  onWire_ = false;
  if (session_->Streaming == this) session_->Streaming = nullptr;
  if (stmt_ && session_->Db) {
    // Reads and drops the unread rows; then any further results of a procedure call.
    mysql_stmt_free_result(stmt_.get());
    while (mysql_stmt_more_results(stmt_.get()) && mysql_stmt_next_result(stmt_.get()) == 0)
      mysql_stmt_free_result(stmt_.get());
  }
}

}  // namespace vkmy
