#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "database/dac/providers/sqlite/USQLiteDriver.h"
#include "database/dac/providers/sqlite/USQLiteProvider.h"

std::unique_ptr<IConnectionDriver> CreateSQLiteDriver() { return std::make_unique<TSQLiteConnection>(); }

void RaiseSQLiteError(sqlite3* db, int rc, const std::string& context) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (!context.empty()) message += " (" + context + ")";
  int code = db ? sqlite3_extended_errcode(db) : rc;
  throw SQLiteError(message, code);
}

EDatabaseError SQLiteError(const std::string& message, int code) {
  EDatabaseError e(message, "SQLite", code, {}, true);
  e.Locked = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
  return e;
}

int64_t TSQLiteConnection::MaxValueSize(std::string& limitName) {
  limitName = "SQLite's length limit (SQLITE_LIMIT_LENGTH)";
  return sqlite3_limit(Db(), SQLITE_LIMIT_LENGTH, -1);
}

bool TSQLiteConnection::ReadRowValue(const std::string& schema, const std::string& table, const std::string& column,
                                     int64_t rowid, int64_t wholeSize, char* out, int64_t count) {
  const std::string db = schema.empty() ? "main" : schema;
  {
    // Text is handed out as UTF-8; the raw bytes of a UTF-16 database are not that.
    sqlite3_stmt* st = nullptr;
    const std::string sql = "PRAGMA " + SQLiteQuoteName(db) + ".encoding";
    if (sqlite3_prepare_v2(Db(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      return false;
    }
    TSQLiteStmtHandle pragma(st);
    if (sqlite3_step(st) != SQLITE_ROW) return false;
    const auto* encoding = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!encoding || std::string(encoding) != "UTF-8") return false;
  }
  sqlite3_blob* blob = nullptr;
  const int rc = sqlite3_blob_open(Db(), db.c_str(), table.c_str(), column.c_str(),
                                   rowid, 0, &blob);
  // Not a table, a view, no such row, or a value that is not text or bytes.
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(blob);
    return false;
  }
  std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> closer(blob, sqlite3_blob_close);
  if (sqlite3_blob_bytes(blob) != wholeSize || count > wholeSize) return false;
  // Pieces of a few pages' worth: the engine copies each straight from its page cache.
  constexpr int64_t kPiece = 1 << 20;
  for (int64_t at = 0; at < count; at += kPiece) {
    const int n = static_cast<int>(std::min(kPiece, count - at));
    if (const int r = sqlite3_blob_read(blob, out + at, n, static_cast<int>(at)); r != SQLITE_OK)
      RaiseSQLiteError(FDb.get(), r, "reading a large value");
  }
  return true;
}

void TSQLiteConnection::Connect(TUniConnection& connection) {
  const TNameValueList& options = connection.SpecificOptions;
  if (!options.Value("EncryptionKey").empty())
    throw EDatabaseError(
        "Cannot open an encrypted SQLite database: the SQLite engine of this system has no "
        "encryption support (remove the encryption key or decrypt the file first)",
        "SQLite", 0, {}, false);
  if (connection.Database.empty()) throw EDatabaseError("No SQLite database file is given", "SQLite");

  int flags = SameText(options.Value("ReadOnly"), "True") ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (flags == SQLITE_OPEN_READWRITE &&
      (SameText(options.Value("ForceCreateDatabase"), "True") || connection.Database == ":memory:"))
    flags |= SQLITE_OPEN_CREATE;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(connection.Database.c_str(), &raw, flags, nullptr);
  TSQLiteHandle db(raw);
  if (rc != SQLITE_OK) RaiseSQLiteError(db.get(), rc, connection.Database);
  sqlite3_extended_result_codes(db.get(), 1);
  std::string timeout = options.Value("BusyTimeout");
  sqlite3_busy_timeout(db.get(), timeout.empty() ? 5000 : std::atoi(timeout.c_str()));

  // The file is read only on first use: read it now, so a file that is no database (or
  // one that is encrypted) fails the connect, not some later statement.
  rc = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if ((rc & 0xff) == SQLITE_NOTADB)
      throw EDatabaseError(fmt::format("file is not a database, or it is encrypted ({})", connection.Database),
                           "SQLite", rc, {}, false);
    RaiseSQLiteError(db.get(), rc, connection.Database);
  }
  std::string foreignKeys = options.Value("ForeignKeys");
  if (!foreignKeys.empty()) {
    std::string pragma = SameText(foreignKeys, "True") ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF";
    rc = sqlite3_exec(db.get(), pragma.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseSQLiteError(db.get(), rc);
  }
  FDb = std::move(db);
}

std::unique_ptr<IStatementDriver> TSQLiteConnection::CreateStatement() {
  return std::make_unique<TSQLiteStatement>(Db());
}

void TSQLiteConnection::ExecDirect(const std::string& sql) {
  char* raw = nullptr;
  int rc = sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &raw);
  std::unique_ptr<char, decltype(&sqlite3_free)> message(raw, &sqlite3_free);
  if (rc != SQLITE_OK)
    throw SQLiteError(message ? message.get() : sqlite3_errstr(rc), sqlite3_extended_errcode(Db()));
}
