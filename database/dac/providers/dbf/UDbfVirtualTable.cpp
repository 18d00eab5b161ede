// The SQLite module "dbf": one virtual table over one table file. Full scans only;
// SQLite applies WHERE itself. The rowid is the record number (from 0); deleted records
// are not shown.
#include <cstring>

#include <fmt/format.h>

#include "database/dac/providers/dbf/UDbfDriver.h"

namespace {

// Deriving from sqlite3_vtab lets VTab() cast the pointer SQLite hands back to this type. Deletion
// must go through the derived type, as the base has no virtual destructor and the table would not
// be released.
struct TDbfVTab : sqlite3_vtab {
  std::unique_ptr<TDbfTable> table;
};

// A scan covers the records from pos up to, not including, end. The loaded flag says that record
// holds the values at pos, so whatever moves pos must clear it.
struct TDbfCursor : sqlite3_vtab_cursor {
  uint32_t pos = 0;
  uint32_t end = 0;
  bool loaded = false;
  TDbfRecord record;
};

TDbfVTab* VTab(sqlite3_vtab* v) { return static_cast<TDbfVTab*>(v); }
TDbfCursor* Cursor(sqlite3_vtab_cursor* c) { return static_cast<TDbfCursor*>(c); }

// SQLite frees zErrMsg with sqlite3_free, so the text has to come from sqlite3_mprintf. The "%s"
// format keeps a percent sign in the message from being read as a format directive.
int SetError(sqlite3_vtab* vtab, const std::string& message) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
  return SQLITE_ERROR;
}

// The declared type of a column: the data-access layer derives the field type from it.
std::string DeclaredType(const TDbfField& f) {
  switch (f.Type) {
    case 'C': return fmt::format("CHAR({})", f.Length);
    case 'V': return fmt::format("VARCHAR({})", f.Length);
    case 'Q': return fmt::format("VARBINARY({})", f.Length);
    case 'M': return "MEMO";
    case 'N':
      // Nine digits reach 999,999,999 and fit 32 bits; ten could exceed 2,147,483,647, hence
      // BIGINT from length 10.
      if (f.Decimals == 0) return f.Length <= 9 ? "INTEGER" : "BIGINT";
      return fmt::format("NUMERIC({},{})", f.Length, f.Decimals);
    case 'F': return fmt::format("FLOAT({},{})", f.Length, f.Decimals);
    case 'I': case '+': return "INTEGER";
    case 'O': return "DOUBLE";
    case 'Y': return "CURRENCY";
    case 'D': return "DATE";
    case 'T': case '@': return "DATETIME";
    case 'L': return "BOOLEAN";
    // The length tells two kinds of 'B' apart; Column() makes the same split at 8 and must stay in
    // step.
    case 'B': return f.Length == 8 ? "DOUBLE" : "BLOB";
    default: return "BLOB";
  }
}

// Serves CREATE VIRTUAL TABLE and the reopening of a known table alike. The file comes from the
// catalog's PendingFile, not from the module arguments, so it must be set before SQLite gets here.
// Exceptions end in this function because they must not pass through SQLite's C frames.
int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
  auto* catalog = static_cast<TDbfCatalog*>(aux);
  try {
    auto table = std::make_unique<TDbfTable>(catalog->PathOf(catalog->PendingFile), catalog->CodePage, true);
    std::string sql = "CREATE TABLE x(";
    bool first = true;
    for (const auto& f : table->Fields()) {
      if (!first) sql += ", ";
      first = false;
      sql += SQLiteQuoteName(f.Name) + " " + DeclaredType(f);
    }
    sql += ")";
    int rc = sqlite3_declare_vtab(db, sql.c_str());
    if (rc != SQLITE_OK) {
      *err = sqlite3_mprintf("%s: %s", catalog->PendingFile.c_str(), sqlite3_errmsg(db));
      return rc;
    }
    // Only a declared table is handed over; on the earlier returns the unique_ptr still owns it
    // and releases it.
    auto* vtab = new TDbfVTab();
    vtab->table = std::move(table);
    *out = vtab;
    return SQLITE_OK;
  } catch (const std::exception& e) {
    *err = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
}

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  // No constraint is claimed, so SQLite plans a full scan and tests the rows itself. The cost
  // grows with the table: 500 records give 1,000,500.
  info->estimatedCost = 1e6 + VTab(vtab)->table->RecordCount();
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* vtab) {
  delete VTab(vtab);
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = new TDbfCursor();
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete Cursor(cursor);
  return SQLITE_OK;
}

// Moves pos to the nearest live record at or after it, or to end, which Eof() reports. With
// records 0 and 1 deleted, a scan starting at 0 stops at 2.
int SkipDeleted(TDbfCursor* c) {
  TDbfTable& t = *VTab(c->pVtab)->table;
  try {
    while (c->pos < c->end && t.IsDeleted(c->pos)) ++c->pos;
  } catch (const std::exception& e) {
    return SetError(c->pVtab, e.what());
  }
  return SQLITE_OK;
}

// SQLite may call this repeatedly on one cursor, for example for the inner table of a join, so the
// whole scan state is set anew. The count is taken after the refresh and then stays fixed: records
// appended during the scan are not visited.
int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
  TDbfCursor* c = Cursor(cursor);
  try {
    VTab(c->pVtab)->table->Refresh();
  } catch (const std::exception& e) {
    return SetError(c->pVtab, e.what());
  }
  c->pos = 0;
  c->end = VTab(c->pVtab)->table->RecordCount();
  c->loaded = false;
  return SkipDeleted(c);
}

int Next(sqlite3_vtab_cursor* cursor) {
  TDbfCursor* c = Cursor(cursor);
  ++c->pos;
  // Without this, Column() would return the previous record's values.
  c->loaded = false;
  return SkipDeleted(c);
}

int Eof(sqlite3_vtab_cursor* cursor) { return Cursor(cursor)->pos >= Cursor(cursor)->end; }

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int index) {
  TDbfCursor* c = Cursor(cursor);
  TDbfTable& t = *VTab(c->pVtab)->table;
  // The index follows Fields(), the order in which Connect() declared the columns.
  const TDbfField& f = t.Fields()[static_cast<size_t>(index)];
  // An UPDATE that leaves a memo column alone does not need (or rewrite) its value.
  if (f.IsMemo() && sqlite3_vtab_nochange(ctx)) return SQLITE_OK;
  try {
    // The record is read at the first column asked for and reused for the others. If reading
    // throws, loaded stays false and the next call tries again.
    if (!c->loaded) {
      t.ReadRecord(c->pos, c->record);
      c->loaded = true;
    }
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
    return SQLITE_ERROR;
  }
  const TDbfValue& v = c->record[static_cast<size_t>(index)];
  if (!v) {
    sqlite3_result_null(ctx);
    return SQLITE_OK;
  }
  const std::string& s = *v;
  char* end = nullptr;
  switch (f.Type) {
    case 'I': case '+': case 'L':
      sqlite3_result_int64(ctx, std::strtoll(s.c_str(), nullptr, 10));
      return SQLITE_OK;
    case 'N':
      if (f.Decimals == 0) {
        long long n = std::strtoll(s.c_str(), &end, 10);
        // True when the whole text was a whole number. For "12.5" parsing stops at the point, and
        // the case below yields 12.5.
        if (*end == 0) {
          sqlite3_result_int64(ctx, n);
          return SQLITE_OK;
        }
      }
      [[fallthrough]];
    case 'F': case 'O': case 'Y': {
      double d = std::strtod(s.c_str(), &end);
      // For an empty text strtod leaves end on the terminator, which would pass for a parsed 0, so
      // emptiness is tested as well.
      if (*end == 0 && !s.empty()) {
        sqlite3_result_double(ctx, d);
        return SQLITE_OK;
      }
      break;  // a number the file holds in a form we cannot read stays text
    }
    case 'B':
      if (f.Length == 8) {
        sqlite3_result_double(ctx, std::strtod(s.c_str(), nullptr));
        return SQLITE_OK;
      }
      // SQLITE_TRANSIENT makes SQLite copy the bytes, since the cursor's record is overwritten as
      // the scan goes on.
      sqlite3_result_blob64(ctx, s.data(), s.size(), SQLITE_TRANSIENT);
      return SQLITE_OK;
    case 'G': case 'P': case 'W': case 'Q':
      sqlite3_result_blob64(ctx, s.data(), s.size(), SQLITE_TRANSIENT);
      return SQLITE_OK;
    default: break;
  }
  sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = Cursor(cursor)->pos;
  return SQLITE_OK;
}

TDbfValue ValueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return fmt::format("{}", sqlite3_value_double(v));
    case SQLITE_BLOB: {
      const void* p = sqlite3_value_blob(v);
      return std::string(static_cast<const char*>(p), p ? static_cast<size_t>(sqlite3_value_bytes(v)) : 0);
    }
    default: {
      // The text is fetched before its length: the call may convert the value to UTF-8, and
      // sqlite3_value_bytes then counts the converted bytes.
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)));
    }
  }
}

// SQLite packs three operations into this call. One argument means delete; a NULL argv[0] means
// insert; otherwise argv[0] is the old rowid and argv[1] the new one. Column values start at
// argv[2].
int Update(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  TDbfTable& t = *VTab(vtab)->table;
  try {
    if (argc == 1) {
      t.DeleteRecord(static_cast<uint32_t>(sqlite3_value_int64(argv[0])));
      return SQLITE_OK;
    }
    TDbfRecord values;
    std::vector<bool> keep;
    for (int i = 2; i < argc; ++i) {
      // Marks the columns for which Column() returned without a value. They still take a place in
      // values, so both lists stay aligned with the fields.
      keep.push_back(sqlite3_value_nochange(argv[i]) != 0);
      values.push_back(keep.back() ? std::nullopt : ValueOf(argv[i]));
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
      if (sqlite3_value_type(argv[1]) != SQLITE_NULL) return SetError(vtab, "A DBF record number cannot be chosen");
      *rowid = t.AppendRecord(values);
      return SQLITE_OK;
    }
    sqlite3_int64 old = sqlite3_value_int64(argv[0]);
    if (sqlite3_value_int64(argv[1]) != old) return SetError(vtab, "A DBF record number cannot be changed");
    t.UpdateRecord(static_cast<uint32_t>(old), values, &keep);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return SetError(vtab, e.what());
  }
}

sqlite3_module MakeModule() {
  sqlite3_module m{};
  m.iVersion = 1;
  // Sharing one function between xCreate and xConnect also makes the table usable under the
  // module's own name without a CREATE statement. Methods not set here stay null, so the module
  // gets no transaction calls.
  m.xCreate = Connect;
  m.xConnect = Connect;
  m.xBestIndex = BestIndex;
  m.xDisconnect = Disconnect;
  m.xDestroy = Disconnect;  // the connection deletes the files after DROP TABLE
  m.xOpen = Open;
  m.xClose = Close;
  m.xFilter = Filter;
  m.xNext = Next;
  m.xEof = Eof;
  m.xColumn = Column;
  m.xRowid = Rowid;
  m.xUpdate = Update;
  return m;
}

// SQLite keeps the pointer, not a copy, so the module must live as long as the connections using
// it.
const sqlite3_module kModule = MakeModule();

}  // namespace

void RegisterDbfModule(sqlite3* db, TDbfCatalog* catalog) {
  // The catalog returns to Connect() as aux. With no destructor given, SQLite never frees it, so
  // it must outlive its use by the connection.
  int rc = sqlite3_create_module_v2(db, "dbf", &kModule, catalog, nullptr);
  if (rc != SQLITE_OK) RaiseSQLiteError(db, rc, "dbf module");
}
