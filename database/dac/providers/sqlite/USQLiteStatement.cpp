#include "database/dac/providers/sqlite/USQLiteDriver.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// True for a statement whose text begins with INSERT (after blanks and comments).
bool IsInsert(sqlite3_stmt* st) {
  const char* sql = sqlite3_sql(st);
  for (;;) {
    while (*sql == ' ' || *sql == '\t' || *sql == '\n' || *sql == '\r') ++sql;
    if (sql[0] == '-' && sql[1] == '-') {
      while (*sql && *sql != '\n') ++sql;
    } else if (sql[0] == '/' && sql[1] == '*') {
      const char* end = std::strstr(sql + 2, "*/");
      if (!end) return false;
      sql = end + 2;
    } else {
      break;
    }
  }
  return sqlite3_strnicmp(sql, "insert", 6) == 0 && !std::isalnum(static_cast<unsigned char>(sql[6]));
}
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
        if (p.Stream())
          // Zeros the engine does not hold: the row is stored at its full size, and the
          // value is written into it in pieces after the insert.
          rc = sqlite3_bind_zeroblob64(st, index, static_cast<sqlite3_uint64>(p.Stream()->Size));
        else if (IsTextLobType(p.LobType()))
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
  // The row a stream is written into is known only for an insert of one row; any other
  // statement would leave zeros where the value belongs.
  for (const TParam* p : params)
    if (p->Stream() && (hasColumns || !IsInsert(st)))
      throw EDatabaseError("Parameter " + p->Name + " is a stream, which only an insert of one row takes",
                           "SQLite");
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
  for (const TParam* p : params)
    if (p->Stream()) {
      try {
        WriteStream(*p);
      } catch (...) {
        // The row holds zeros where the value belongs: it must not stay.
        const sqlite3_int64 rowid = sqlite3_last_insert_rowid(FDb);
        const std::string& table = p->Stream()->Table;
        const std::string schema = p->Stream()->Schema.empty() ? "main" : p->Stream()->Schema;
        if (FRowsAffected == 1 && sqlite3_get_autocommit(FDb) == 0) {
          const std::string sql = "DELETE FROM " + SQLiteQuoteName(schema) + "." + SQLiteQuoteName(table) +
                                  " WHERE rowid = " + std::to_string(rowid);
          sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, nullptr);
        }
        throw;
      }
    }
  if (!hasColumns) sqlite3_clear_bindings(st);  // drop the pointers into the caller's buffers
  return hasColumns;
}

void TSQLiteStatement::WriteStream(const TParam& param) {
  const TParam::TStream& stream = *param.Stream();
  if (FRowsAffected != 1)
    throw EDatabaseError("Parameter " + param.Name + " is a stream, which only an insert of one row takes",
                         "SQLite");
  const std::string schema = stream.Schema.empty() ? "main" : stream.Schema;
  sqlite3_blob* raw = nullptr;
  const int rc = sqlite3_blob_open(FDb, schema.c_str(), stream.Table.c_str(), stream.Column.c_str(),
                                   sqlite3_last_insert_rowid(FDb), 1, &raw);
  std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(raw, sqlite3_blob_close);
  if (rc != SQLITE_OK) RaiseSQLiteError(FDb, rc, "writing parameter " + param.Name);
  if (sqlite3_blob_bytes(raw) != stream.Size)
    throw EDatabaseError("The row stored for parameter " + param.Name + " does not have its size", "SQLite");
  // A piece of a few hundred pages: the engine writes each through its page cache.
  constexpr int64_t kPiece = 1 << 20;
  if (FPiece.size() < static_cast<size_t>(std::min(kPiece, stream.Size))) FPiece.resize(std::min(kPiece, stream.Size));
  for (int64_t at = 0; at < stream.Size; at += kPiece) {
    const int n = static_cast<int>(std::min(kPiece, stream.Size - at));
    stream.Fill(FPiece.data(), static_cast<size_t>(n));
    if (const int r = sqlite3_blob_write(raw, FPiece.data(), n, static_cast<int>(at)); r != SQLITE_OK)
      RaiseSQLiteError(FDb, r, "writing parameter " + param.Name);
  }
  blob.reset();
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
        // Lent, not copied: an export writes it straight from here. Every other reader
        // copies it, and nothing may keep a view past the next fetch in either case.
        if (bytes)
          f.SetBorrowed(bytes, n);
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
