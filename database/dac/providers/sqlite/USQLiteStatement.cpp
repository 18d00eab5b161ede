#include "database/dac/providers/sqlite/USQLiteDriver.h"

namespace {
// Values from this size on are lent to the field instead of copied.
constexpr size_t kLendFrom = 64 * 1024;
}  // namespace

void TSQLiteStatement::Prepare(const std::string& nativeSql, size_t paramCount) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(FDb, nativeSql.data(), static_cast<int>(nativeSql.size()), 0, &raw, &tail);
  TSQLiteStmtHandle stmt(raw);
  if (rc != SQLITE_OK) RaiseSQLiteError(FDb, rc);
  if (!stmt) throw EDatabaseError("The SQL text holds no statement", "SQLite");
  // A second statement would silently not run: refuse it (scripts run several).
  const char* end = nativeSql.data() + nativeSql.size();
  if (tail && tail < end) {
    sqlite3_stmt* next = nullptr;
    rc = sqlite3_prepare_v3(FDb, tail, static_cast<int>(end - tail), 0, &next, nullptr);
    TSQLiteStmtHandle extra(next);
    if (rc != SQLITE_OK || extra)
      throw EDatabaseError("A query runs one statement only; use a script for several", "SQLite");
  }
  if (static_cast<size_t>(sqlite3_bind_parameter_count(stmt.get())) != paramCount)
    throw EDatabaseError("The statement's parameters do not match its :name parameters", "SQLite");
  FStmt = std::move(stmt);
}

void TSQLiteStatement::Bind(const std::vector<const TParam*>& params, bool copyValues) {
  // Without a result the statement runs to its end inside Execute, so the engine may
  // read the caller's buffers in place; a result set keeps its own copies, since the
  // parameters may change while it is read.
  auto lifetime = copyValues ? SQLITE_TRANSIENT : SQLITE_STATIC;
  sqlite3_stmt* st = FStmt.get();
  for (size_t i = 0; i < params.size(); ++i) {
    const TParam& p = *params[i];
    int index = static_cast<int>(i + 1);
    int rc = SQLITE_OK;
    switch (p.GetKind()) {
      case TParam::Kind::Null: rc = sqlite3_bind_null(st, index); break;
      case TParam::Kind::Text:
        rc = sqlite3_bind_text64(st, index, p.Data().data(), p.Data().size(), lifetime, SQLITE_UTF8);
        break;
      case TParam::Kind::Integer: rc = sqlite3_bind_int64(st, index, p.AsLargeInt()); break;
      case TParam::Kind::Float: rc = sqlite3_bind_double(st, index, p.AsFloat()); break;
      case TParam::Kind::DateTime: {
        std::string text = FormatDateTimeText(p.AsFloat());
        rc = sqlite3_bind_text64(st, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
      case TParam::Kind::Bytes:
        if (IsTextLobType(p.LobType()))
          rc = sqlite3_bind_text64(st, index, p.Data().data(), p.Data().size(), lifetime, SQLITE_UTF8);
        else
          rc = sqlite3_bind_blob64(st, index, p.Data().data(), p.Data().size(), lifetime);
        break;
    }
    if (rc != SQLITE_OK) RaiseSQLiteError(FDb, rc, "parameter " + p.Name);
  }
}

bool TSQLiteStatement::Execute(const std::vector<const TParam*>& params) {
  if (!FStmt) throw EDatabaseError("Statement is not prepared", "SQLite");
  sqlite3_stmt* st = FStmt.get();
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  FRowPending = false;
  FDone = true;
  FRowsAffected = 0;
  const bool hasColumns = sqlite3_column_count(st) > 0;
  Bind(params, hasColumns);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    FRowPending = true;
    FDone = false;
    return true;
  }
  if (rc != SQLITE_DONE) {
    std::string message = sqlite3_errmsg(FDb);
    int code = sqlite3_extended_errcode(FDb);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    throw SQLiteError(message, code);
  }
  if (!hasColumns || sqlite3_stmt_readonly(st) == 0) FRowsAffected = sqlite3_changes64(FDb);
  sqlite3_reset(st);
  if (!hasColumns) sqlite3_clear_bindings(st);  // drop the pointers into the caller's buffers
  return hasColumns;
}

std::vector<TColumnInfo> TSQLiteStatement::Columns() {
  std::vector<TColumnInfo> columns;
  sqlite3_stmt* st = FStmt.get();
  int count = sqlite3_column_count(st);
  for (int i = 0; i < count; ++i) {
    TColumnInfo c;
    const char* name = sqlite3_column_name(st, i);
    c.Name = name ? name : "";
    const char* declared = sqlite3_column_decltype(st, i);
    if (declared) {
      c.NativeType = declared;
      c.DataType = SQLiteFieldType(c.NativeType, c.Size);
    } else if (FRowPending) {
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: c.DataType = ftLargeint; break;
        case SQLITE_FLOAT: c.DataType = ftFloat; break;
        case SQLITE_BLOB: c.DataType = ftBlob; break;
        default: c.DataType = ftMemo; break;
      }
    } else {
      c.DataType = ftMemo;
    }
    columns.push_back(std::move(c));
  }
  return columns;
}

bool TSQLiteStatement::Fetch(std::vector<TField>& row) {
  sqlite3_stmt* st = FStmt.get();
  // A large value of the row before points into the statement, which the step frees.
  for (TField& f : row)
    if (f.IsBorrowed()) f.SetNull();
  if (FRowPending) {
    FRowPending = false;
  } else {
    if (FDone) return false;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
      CloseResult();
      return false;
    }
    if (rc != SQLITE_ROW) {
      std::string message = sqlite3_errmsg(FDb);
      int code = sqlite3_extended_errcode(FDb);
      CloseResult();
      throw SQLiteError(message, code);
    }
  }
  for (size_t i = 0; i < row.size(); ++i) {
    int col = static_cast<int>(i);
    TField& f = row[i];
    switch (sqlite3_column_type(st, col)) {
      case SQLITE_NULL: f.SetNull(); break;
      case SQLITE_INTEGER: f.SetValue(std::to_string(sqlite3_column_int64(st, col))); break;
      case SQLITE_FLOAT: f.SetValue(FormatFloatText(sqlite3_column_double(st, col))); break;
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        f.MutableValue().assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
        break;
      }
      default: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, col));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(st, col));
        // A large value is lent, not copied: an export writes it straight from here.
        if (bytes && n >= kLendFrom)
          f.SetBorrowed(bytes, n);
        else if (bytes)
          f.MutableValue().assign(bytes, n);
        else
          f.MutableValue().clear();
        break;
      }
    }
  }
  return true;
}

void TSQLiteStatement::CloseResult() {
  if (!FStmt) return;
  sqlite3_reset(FStmt.get());
  sqlite3_clear_bindings(FStmt.get());
  FRowPending = false;
  FDone = true;
}
