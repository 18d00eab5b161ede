#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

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
                                     int64_t rowid, int64_t wholeSize, char* out, int64_t count, int64_t offset) {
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
  if (offset < 0 || count < 0 || count > wholeSize - offset) return false;
  // Far into a value the engine walks its chain of pages, a page read each; through a
  // mapping of the file the walk costs a third to a quarter. Mapped only for this read,
  // under the read the handle holds (so no one truncates the file meanwhile).
  constexpr int64_t kMapFrom = 4 << 20;
  int64_t mapped = -1;  // the size to restore, when this read mapped the file
  if (offset + count > kMapFrom) {
    sqlite3_stmt* st = nullptr;
    const std::string ask = "PRAGMA " + SQLiteQuoteName(db) + ".mmap_size";
    if (sqlite3_prepare_v2(Db(), ask.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      TSQLiteStmtHandle pragma(st);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) < wholeSize) mapped = sqlite3_column_int64(st, 0);
    } else {
      sqlite3_finalize(st);
    }
  }
  auto map = [&](int64_t size) {
    const std::string set = "PRAGMA " + SQLiteQuoteName(db) + ".mmap_size = " + std::to_string(size);
    sqlite3_exec(Db(), set.c_str(), nullptr, nullptr, nullptr);  // a refusal leaves the reads as they were
  };
  // A kept handle that the engine has let go since (its row was written, or a rollback
  // ended its read) fails with SQLITE_ABORT: it is opened once more.
  for (int attempt = 0;; ++attempt) {
    int rc = SQLITE_OK;
    sqlite3_blob* blob = FKept->Get(Db(), db, table, column, rowid, rc);
    // Not a table, a view, no such row, or a value that is not text or bytes.
    if (!blob) return false;
    if (sqlite3_blob_bytes(blob) != wholeSize) return false;
    // Pieces of a few pages' worth: the engine copies each straight from its page cache.
    constexpr int64_t kPiece = 1 << 20;
    rc = SQLITE_OK;
    // Mapped after the handle is open, so that the page it holds is not one of the
    // mapping's, which could then not be let go until the handle closes.
    if (mapped >= 0) map(int64_t(1) << 31);
    for (int64_t at = 0; at < count && rc == SQLITE_OK; at += kPiece) {
      const int n = static_cast<int>(std::min(kPiece, count - at));
      rc = sqlite3_blob_read(blob, out + at, n, static_cast<int>(offset + at));
    }
    if (mapped >= 0) map(mapped);
    if (rc == SQLITE_OK) return true;
    FKept->Close();
    if ((rc & 0xff) != SQLITE_ABORT || attempt > 0) RaiseSQLiteError(FDb.get(), rc, "reading a large value");
  }
}

sqlite3_blob* TSQLiteKeptBlob::Get(sqlite3* db, const std::string& schema, const std::string& table,
                                   const std::string& column, int64_t rowid, int& rc) {
  rc = SQLITE_OK;
  if (FBlob && FDb == db && FSchema == schema && FTable == table && FColumn == column) {
    if (FRowid == rowid) return FBlob;
    // Moving the handle keeps its statement; a failure leaves it unusable, so it closes.
    rc = sqlite3_blob_reopen(FBlob, rowid);
    if (rc == SQLITE_OK) {
      FRowid = rowid;
      return FBlob;
    }
    Close();
    return nullptr;
  }
  Close();
  rc = sqlite3_blob_open(db, schema.c_str(), table.c_str(), column.c_str(), rowid, 0, &FBlob);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(FBlob);
    FBlob = nullptr;
    return nullptr;
  }
  FDb = db;
  FSchema = schema;
  FTable = table;
  FColumn = column;
  FRowid = rowid;
  return FBlob;
}

void TSQLiteKeptBlob::Close() {
  if (FBlob) sqlite3_blob_close(FBlob);
  FBlob = nullptr;
  FDb = nullptr;
}

namespace {
// True when the table's text declares a CHECK constraint.
bool DeclaresCheck(const std::string& createSql) {
  const std::string upper = UpperCase(createSql);
  for (size_t at = upper.find("CHECK"); at != std::string::npos; at = upper.find("CHECK", at + 5)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(upper[at - 1])) || upper[at - 1] == '_')) continue;
    size_t next = at + 5;
    while (next < upper.size() && std::isspace(static_cast<unsigned char>(upper[next]))) ++next;
    if (next < upper.size() && upper[next] == '(') return true;
  }
  return false;
}
}  // namespace

std::string SQLiteStreamKey(const std::string& schema, const std::string& table, const std::string& column) {
  return UpperCase(schema.empty() ? "main" : schema) + '\0' + UpperCase(table) + '\0' + UpperCase(column);
}

bool TSQLiteConnection::UndoesRefusedInsert(const std::string& schemaName, const std::string& table) {
  const std::string schema = schemaName.empty() ? "main" : schemaName;
  TSQLiteStatement statement(Db());
  TMetaRows rows;
  FetchTextRows(statement,
                "SELECT sql FROM " + SQLiteQuoteName(schema) + ".sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                {table}, rows);
  // FAIL keeps the statement's earlier changes (a row REPLACE removed); any doubt says no.
  if (rows.size() != 1 || !rows[0][0] || UpperCase(*rows[0][0]).find("FAIL") != std::string::npos) return false;
  // A trigger of this schema or of the temporary one may have written before it raised.
  const std::string triggers = "SELECT 1 FROM {}.sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE";
  for (const std::string& where : {SQLiteQuoteName(schema), std::string("temp")}) {
    rows.clear();
    FetchTextRows(statement, fmt::format(fmt::runtime(triggers), where), {table}, rows);
    if (!rows.empty()) return false;
  }
  return true;
}

bool TSQLiteConnection::CanStreamValue(const std::string& schemaName, const std::string& table,
                                       const std::string& column, bool /*insert*/) {
  const std::string key = SQLiteStreamKey(schemaName, table, column);
  FStreamTargets->erase(key);
  // The value is written into the row after the statement stored it: anything that reads
  // it while the row is stored would see zeros. Any doubt keeps the value whole.
  const std::string schema = schemaName.empty() ? "main" : schemaName;
  TSQLiteStatement statement(Db());
  auto rows = [&](const std::string& sql, const std::vector<std::string>& params) {
    TMetaRows result;
    FetchTextRows(statement, sql, params, result);
    return result;
  };
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string(); };
  TSQLiteStreamTarget target;
  try {
    // A plain table with row ids: no view, virtual table, or table WITHOUT ROWID.
    TMetaRows list = rows("SELECT type, wr FROM pragma_table_list(?) WHERE schema = ?", {table, schema});
    if (list.size() != 1 || text(list[0][0]) != "table" || text(list[0][1]) != "0") return false;
    TMetaRows create = rows("SELECT sql FROM " + SQLiteQuoteName(schema) +
                                ".sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                            {table});
    if (create.size() != 1 || DeclaresCheck(text(create[0][0]))) return false;
    // A trigger of this schema or of the temporary one may read the new row.
    const std::string triggers = "SELECT 1 FROM {}.sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE";
    if (!rows(fmt::format(fmt::runtime(triggers), SQLiteQuoteName(schema)), {table}).empty() ||
        !rows(fmt::format(fmt::runtime(triggers), "temp"), {table}).empty())
      return false;
    // No generated column reads the value, and a statement's RETURNING rowid names the
    // rows it stored, not a column of that name.
    std::string cid;
    for (const auto& c : rows("SELECT cid, name, upper(type), hidden, dflt_value FROM pragma_table_xinfo(?, ?)",
                              {table, schema})) {
      if (text(c[3]) == "2" || text(c[3]) == "3" || SameText(text(c[1]), "rowid")) return false;
      if (!cid.empty()) {
        target.Later.push_back(text(c[1]));
        target.LaterDefault = target.LaterDefault || c[4].has_value();
      } else if (SameText(text(c[1]), column)) {
        // Text goes into the row as it is only where the column has text affinity (any
        // other would try to read it as a number) and the database keeps text in UTF-8 (every
        // attached one shares the main one's encoding).
        const std::string type = text(c[2]);
        int size = 0;
        if (IsTextLobType(SQLiteFieldType(type, size))) {
          const bool textAffinity = type.find("INT") == std::string::npos &&
                                    (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
                                     type.find("TEXT") != std::string::npos);
          if (!textAffinity) return false;
          TMetaRows encoding = rows("SELECT encoding FROM pragma_encoding", {});
          if (encoding.size() != 1 || text(encoding[0][0]) != "UTF-8") return false;
        }
        cid = text(c[0]);
      }
    }
    if (cid.empty()) return false;
    for (const auto& fk : rows("SELECT \"from\" FROM pragma_foreign_key_list(?, ?)", {table, schema}))
      if (SameText(text(fk[0]), column)) return false;
    // No index holds the value or an expression, and no partial index tests the row.
    for (const auto& index : rows("SELECT name, partial FROM pragma_index_list(?, ?)", {table, schema})) {
      if (text(index[1]) != "0") return false;
      for (const auto& key : rows("SELECT cid FROM pragma_index_xinfo(?, ?)", {text(index[0]), schema}))
        if (text(key[0]) == cid || text(key[0]) == "-2") return false;
    }
  } catch (const EDatabaseError&) {
    return false;
  }
  (*FStreamTargets)[key] = std::move(target);
  return true;
}

namespace {

// The connections of this process to each database file, and the one descriptor for
// write-back hints taken on it. Closing any descriptor of a file drops every POSIX lock the
// process holds on it, the engine's own among them, which would let another process write
// under a connection that still reads: the descriptor is closed only with the last of
// those connections, so after a log off nothing holds the file (a stick can be ejected).
struct TFileUse {
  int Connections = 0;
  int Fd = -1;
};
std::mutex gFileUseLock;
std::map<std::pair<dev_t, ino_t>, TFileUse> gFileUses;

// The write-back descriptor of the connected file (dev, ino) at `file`; -1 when it cannot
// be opened.
int WriteBackDescriptor(dev_t dev, ino_t ino, const char* file) {
  std::lock_guard<std::mutex> hold(gFileUseLock);
  auto use = gFileUses.find({dev, ino});
  if (use == gFileUses.end()) return -1;
  if (use->second.Fd >= 0) return use->second.Fd;
  int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_dev != dev || st.st_ino != ino) {
    // Another file now stands at the path: this descriptor is of no use. It is closed
    // unless a connection of ours holds that other file, whose locks it would drop.
    if (!gFileUses.count({st.st_dev, st.st_ino})) ::close(fd);
    return -1;
  }
  use->second.Fd = fd;
  return fd;
}

}  // namespace

void TSQLiteConnection::StartWriteBack() {
  if (!FDb || FWriteBackFd == -2) return;
  if (FWriteBackFd == -1) {
    const char* file = sqlite3_db_filename(FDb.get(), "main");
    FWriteBackFd = FFileCounted && file && *file ? WriteBackDescriptor(FFileDev, FFileIno, file) : -1;
    if (FWriteBackFd < 0) {
      FWriteBackFd = -2;
      return;
    }
  }
  // Only a hint: a file system that cannot take it writes the pages at the sync as before.
  ::sync_file_range(FWriteBackFd, 0, 0, SYNC_FILE_RANGE_WRITE);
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
  const char* file = sqlite3_db_filename(FDb.get(), "main");
  struct stat st;
  if (file && *file && ::stat(file, &st) == 0) {
    std::lock_guard<std::mutex> hold(gFileUseLock);
    ++gFileUses[{st.st_dev, st.st_ino}].Connections;
    FFileCounted = true;
    FFileDev = st.st_dev;
    FFileIno = st.st_ino;
  }
}

void TSQLiteConnection::ReleaseFile() {
  if (!FFileCounted) return;
  FFileCounted = false;
  std::lock_guard<std::mutex> hold(gFileUseLock);
  auto use = gFileUses.find({FFileDev, FFileIno});
  if (use == gFileUses.end() || --use->second.Connections > 0) return;
  if (use->second.Fd >= 0) ::close(use->second.Fd);
  gFileUses.erase(use);
}

std::unique_ptr<IStatementDriver> TSQLiteConnection::CreateStatement() {
  return std::make_unique<TSQLiteStatement>(Db(), FStreamTargets, FKept);
}

void TSQLiteConnection::ExecSavepoint(const char* verb, const std::string& name) {
  CheckPlainIdentifier(name, "savepoint");
  const std::string sql = verb + name;
  sqlite3* db = Db();
  sqlite3_stmt* st = nullptr;
  for (const auto& [text, statement] : FSavepointStatements)
    if (text == sql) st = statement.get();
  if (!st) {
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK) throw SQLiteError(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
    FSavepointStatements.emplace_back(sql, TSQLiteStmtHandle(st));
  }
  if (sqlite3_step(st) != SQLITE_DONE) {
    EDatabaseError error = SQLiteError(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
    sqlite3_reset(st);
    throw error;
  }
  sqlite3_reset(st);
}

void TSQLiteConnection::ExecDirect(const std::string& sql) {
  FKept->Close();
  char* raw = nullptr;
  int rc = sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &raw);
  std::unique_ptr<char, decltype(&sqlite3_free)> message(raw, &sqlite3_free);
  if (rc != SQLITE_OK)
    throw SQLiteError(message ? message.get() : sqlite3_errstr(rc), sqlite3_extended_errcode(Db()));
}
