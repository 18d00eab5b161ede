#include "database/dac/providers/sqlite/USQLiteDriver.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include <sys/mman.h>

namespace {

// True for a statement whose text begins with `word` (after blanks and comments).
bool StartsWithWord(sqlite3_stmt* st, const char* word) {
  return SqlStartsWithWord(sqlite3_sql(st), TScriptDialect::SQLite, word);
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
  FWithRowids.reset();
}

void TSQLiteStatement::Bind(sqlite3_stmt* st, const std::vector<const TParam*>& params, bool copyValues,
                            const std::vector<const char*>& zeros) {
  // Without a result the statement runs to its end inside Execute, so the engine may
  // read the caller's buffers in place; a result set keeps its own copies, since the
  // parameters may change while it is read.
  auto lifetime = copyValues ? SQLITE_TRANSIENT : SQLITE_STATIC;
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
      case TParam::Kind::Bytes: {
        const bool text = IsTextLobType(p.LobType());
        if (p.Stream() && (i >= zeros.size() || !zeros[i]))
          rc = sqlite3_bind_zeroblob64(st, index, static_cast<sqlite3_uint64>(p.Stream()->Size));
        else if (p.Stream() && text)
          rc = sqlite3_bind_text64(st, index, zeros[i], static_cast<sqlite3_uint64>(p.Stream()->Size),
                                   SQLITE_STATIC, SQLITE_UTF8);
        else if (p.Stream())
          rc = sqlite3_bind_blob64(st, index, zeros[i], static_cast<sqlite3_uint64>(p.Stream()->Size),
                                   SQLITE_STATIC);
        else if (text)
          rc = sqlite3_bind_text64(st, index, p.Data().data(), p.Data().size(), lifetime, SQLITE_UTF8);
        else
          rc = sqlite3_bind_blob64(st, index, p.Data().data(), p.Data().size(), lifetime);
        break;
      }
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
  if (FKept && !sqlite3_stmt_readonly(st)) FKept->Close();
  for (const TParam* p : params)
    if (p->Stream()) return ExecuteStreamed(params);
  const bool hasColumns = sqlite3_column_count(st) > 0;
  Bind(st, params, hasColumns);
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

namespace {
// Zeros of a given size that cost no memory while only read: every page of an anonymous
// mapping that is never written is the kernel's one page of zeros.
class TUntouchedZeros {
public:
  explicit TUntouchedZeros(size_t size) : FSize(size) {
    if (FSize == 0) return;
    void* data = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED) throw EDatabaseError("No address space for a value of " + std::to_string(size) +
                                                 " bytes", "SQLite");
    FData = static_cast<const char*>(data);
  }
  ~TUntouchedZeros() {
    if (FData) ::munmap(const_cast<char*>(FData), FSize);
  }
  TUntouchedZeros(const TUntouchedZeros&) = delete;
  TUntouchedZeros& operator=(const TUntouchedZeros&) = delete;
  const char* Data() const { return FData ? FData : ""; }

private:
  size_t FSize;
  const char* FData = nullptr;
};
}  // namespace

bool TSQLiteStatement::EndsRow(const TParam::TStream& stream, bool update) const {
  if (!FTargets) return false;
  auto it = FTargets->find(SQLiteStreamKey(stream.Schema, stream.Table, stream.Column));
  if (it == FTargets->end()) return false;
  const TSQLiteStreamTarget& target = it->second;
  // The row an update rewrites keeps what its later columns hold, which is not known here.
  if (target.Later.empty()) return true;
  if (update || target.LaterDefault) return false;
  for (const std::string& later : target.Later)
    for (const std::string& other : stream.OtherColumns)
      if (SameText(later, other)) return false;
  return true;
}

bool TSQLiteStatement::ExecuteStreamed(const std::vector<const TParam*>& params) {
  sqlite3_stmt* st = FStmt.get();
  // The rows a stream is written into are the ones the statement stored, which RETURNING
  // names; a statement that stores no row of its own has no place for the value.
  const bool update = StartsWithWord(st, "update");
  if (sqlite3_column_count(st) > 0 || !(update || StartsWithWord(st, "insert") || StartsWithWord(st, "replace")))
    for (const TParam* p : params)
      if (p->Stream())
        throw EDatabaseError("Parameter " + p->Name + " is a stream, which only an insert or an update takes",
                             "SQLite");
  if (!FWithRowids) {
    std::string sql = sqlite3_sql(st);
    while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';'))
      sql.pop_back();
    sql += "\nRETURNING rowid";
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(FDb, sql.data(), static_cast<int>(sql.size()), 0, &raw, nullptr);
    TSQLiteStmtHandle withRowids(raw);
    if (rc != SQLITE_OK) RaiseSQLiteError(FDb, rc, "naming the rows a stream is written into");
    FWithRowids = std::move(withRowids);
  }
  sqlite3_stmt* rs = FWithRowids.get();

  // A value that ends its row is bound as a zeroblob, which the engine keeps as a count;
  // any other as zeros it copies once into the row it builds, never making its own.
  std::vector<std::unique_ptr<TUntouchedZeros>> mappings(params.size());
  std::vector<const char*> zeros(params.size(), nullptr);
  for (size_t i = 0; i < params.size(); ++i) {
    const TParam::TStream* stream = params[i]->Stream();
    if (!stream || (!IsTextLobType(params[i]->LobType()) && EndsRow(*stream, update))) continue;
    mappings[i] = std::make_unique<TUntouchedZeros>(static_cast<size_t>(stream->Size));
    zeros[i] = mappings[i]->Data();
  }

  // Rows of zeros must never stay: a savepoint of its own undoes the statement when a
  // value cannot be written whole, also where no transaction is open.
  const bool ownTransaction = sqlite3_get_autocommit(FDb) != 0;
  if (const int rc = sqlite3_exec(FDb, "SAVEPOINT vk_stream", nullptr, nullptr, nullptr); rc != SQLITE_OK)
    RaiseSQLiteError(FDb, rc);
  try {
    sqlite3_reset(rs);
    sqlite3_clear_bindings(rs);
    Bind(rs, params, false, zeros);
    std::vector<sqlite3_int64> rowids;
    int rc;
    while ((rc = sqlite3_step(rs)) == SQLITE_ROW) rowids.push_back(sqlite3_column_int64(rs, 0));
    if (rc != SQLITE_DONE) {
      std::string message = sqlite3_errmsg(FDb);
      int code = sqlite3_extended_errcode(FDb);
      throw SQLiteError(message, code);
    }
    FRowsAffected = sqlite3_changes64(FDb);
    sqlite3_reset(rs);
    sqlite3_clear_bindings(rs);
    mappings.clear();
    for (const TParam* p : params)
      if (p->Stream()) WriteStream(*p, rowids);
    if (const int r = sqlite3_exec(FDb, "RELEASE vk_stream", nullptr, nullptr, nullptr); r != SQLITE_OK)
      RaiseSQLiteError(FDb, r);
  } catch (...) {
    sqlite3_reset(rs);
    sqlite3_clear_bindings(rs);
    // Where the engine undid the transaction itself (a full disk), there is no savepoint
    // left, and nothing to undo.
    if (ownTransaction)
      sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    else if (sqlite3_exec(FDb, "ROLLBACK TO vk_stream", nullptr, nullptr, nullptr) == SQLITE_OK)
      sqlite3_exec(FDb, "RELEASE vk_stream", nullptr, nullptr, nullptr);
    throw;
  }
  return false;
}

void TSQLiteStatement::WriteStream(const TParam& param, const std::vector<sqlite3_int64>& rowids) {
  const TParam::TStream& stream = *param.Stream();
  const std::string schema = stream.Schema.empty() ? "main" : stream.Schema;
  using TBlob = std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)>;
  std::vector<TBlob> blobs;
  for (sqlite3_int64 rowid : rowids) {
    sqlite3_blob* raw = nullptr;
    const int rc = sqlite3_blob_open(FDb, schema.c_str(), stream.Table.c_str(), stream.Column.c_str(), rowid, 1, &raw);
    blobs.emplace_back(raw, sqlite3_blob_close);
    if (rc != SQLITE_OK) RaiseSQLiteError(FDb, rc, "writing parameter " + param.Name);
    if (sqlite3_blob_bytes(raw) != stream.Size)
      throw EDatabaseError("The row stored for parameter " + param.Name + " does not have its size", "SQLite");
  }
  if (blobs.empty()) return;  // no row to write into: the source is not read
  // A piece of a few hundred pages: the engine writes each through its page cache.
  constexpr int64_t kPiece = 1 << 20;
  if (FPiece.size() < static_cast<size_t>(std::min(kPiece, stream.Size))) FPiece.resize(std::min(kPiece, stream.Size));
  for (int64_t at = 0; at < stream.Size; at += kPiece) {
    const int n = static_cast<int>(std::min(kPiece, stream.Size - at));
    stream.Fill(FPiece.data(), static_cast<size_t>(n));
    for (const TBlob& blob : blobs)
      if (const int r = sqlite3_blob_write(blob.get(), FPiece.data(), n, static_cast<int>(at)); r != SQLITE_OK)
        RaiseSQLiteError(FDb, r, "writing parameter " + param.Name);
  }
  blobs.clear();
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
