#include <cstdlib>

#include "database/dac/providers/sqlite/USQLiteDriver.h"

namespace {

using TRow = std::vector<std::optional<std::string>>;

// Runs a catalog query with text parameters; names never go into the SQL text.
std::vector<TRow> CatalogRows(sqlite3* db, const std::string& sql, const std::vector<std::string>& args) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  // Owns the statement from here on, so every exit below, by return or by exception, finalizes it.
  TSQLiteStmtHandle stmt(raw);
  if (rc != SQLITE_OK) RaiseSQLiteError(db, rc);
  for (size_t i = 0; i < args.size(); ++i)
    sqlite3_bind_text(stmt.get(), static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
  std::vector<TRow> rows;
  int columns = sqlite3_column_count(stmt.get());
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    TRow row;
    for (int c = 0; c < columns; ++c) {
      // Numbers arrive as text too, so a flag reads "1" or "0". SQL NULL gives a null pointer and
      // becomes nullopt, distinct from an empty string. The text must be copied before the next
      // step invalidates it.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
      row.push_back(text ? std::optional<std::string>(text) : std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  // The loop ends on any code but a row; an error halfway raises instead of returning a partial
  // list.
  if (rc != SQLITE_DONE) RaiseSQLiteError(db, rc);
  return rows;
}

// "NUMERIC(10, 2)" -> base "NUMERIC", numbers 10 and 2.
void SplitDeclaredType(const std::string& declared, std::string& base, std::optional<std::string>& first,
                       std::optional<std::string>& second) {
  size_t paren = declared.find('(');
  // Without a parenthesis the position is npos and the whole text is taken; "VARCHAR (40)" leaves
  // a trailing blank to trim.
  base = declared.substr(0, paren);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (paren == std::string::npos) return;
  const char* p = declared.c_str() + paren + 1;
  char* end = nullptr;
  long a = std::strtol(p, &end, 10);
  // No digits, as in "VARCHAR(MAX)": both numbers stay unset.
  if (end == p) return;
  first = std::to_string(a);
  while (*end == ' ') ++end;
  if (*end == ',') {
    p = end + 1;
    long b = std::strtol(p, &end, 10);
    if (end != p) second = std::to_string(b);
  }
}

std::optional<std::string> Text(const char* s) { return std::string(s); }

// The schema of the restrictions ("main" when none) and its tables, for every kind.
struct TSQLiteCatalog {
  TSQLiteCatalog(sqlite3* db, const TNameValueList& restrictions)
      : Db(db), Schema(restrictions.Value("TABLE_SCHEMA")), TableName(restrictions.Value("TABLE_NAME")) {
    if (Schema.empty()) Schema = "main";
  }

  // Tables (and views) of the schema, optionally one by name: rows (name, type).
  std::vector<TRow> Tables(bool withViews) const {
    // A schema name cannot be a bound parameter, so it is quoted into the text. The underscore is
    // escaped because LIKE takes it as any character: only the engine's own "sqlite_" names are
    // hidden, not a table called "sqlites".
    std::string sql = "SELECT name, type FROM " + SQLiteQuoteName(Schema) +
                      ".sqlite_master WHERE type IN ('table'" + (withViews ? ",'view'" : "") +
                      ") AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    std::vector<std::string> args;
    if (!TableName.empty()) {
      sql += " AND name = ?1";
      args.push_back(TableName);
    }
    return CatalogRows(Db, sql + " ORDER BY name", args);
  }

  // Borrowed from the connection, which must outlive the catalog.
  sqlite3* Db;
  std::string Schema;
  std::string TableName;
};

// The indexes of the restriction's tables; with `withColumns` one row per index column.
void IndexRows(const TSQLiteCatalog& catalog, const TNameValueList& restrictions, bool withColumns,
               std::vector<TRow>& rows) {
  const std::string indexName = restrictions.Value("INDEX_NAME");
  for (auto& t : catalog.Tables(false)) {
    for (auto& ix : CatalogRows(catalog.Db, "SELECT name, \"unique\" FROM pragma_index_list(?1, ?2) ORDER BY seq DESC",
                                {*t[0], catalog.Schema})) {
      if (!indexName.empty() && ix[0] != indexName) continue;
      if (!withColumns) {
        rows.push_back({std::nullopt, catalog.Schema, t[0], ix[0], ix[1]});
        continue;
      }
      // index_xinfo also lists the columns the engine appends to reach the row; key = 1 drops
      // them. An indexed expression has no column name and yields nullopt. Positions count from 1:
      // seqno 0 becomes "1".
      for (auto& c : CatalogRows(catalog.Db,
                                 "SELECT name, seqno, \"desc\" FROM pragma_index_xinfo(?1, ?2) "
                                 "WHERE key = 1 ORDER BY seqno",
                                 {*ix[0], catalog.Schema}))
        rows.push_back({std::nullopt, catalog.Schema, t[0], ix[0], c[0],
                        std::to_string(std::atoi(c[1].value_or("0").c_str()) + 1),
                        Text(c[2].value_or("0") == "1" ? "DESC" : "ASC")});
    }
  }
}

}  // namespace

void TSQLiteConnection::MetaTables(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  const TSQLiteCatalog catalog(Db(), restrictions);
  std::string types = UpperCase(restrictions.Value("TABLE_TYPE"));
  // A substring test, so "TABLE,VIEW" asks for both kinds and an empty restriction excludes
  // neither.
  bool wantTables = types.empty() || types.find("TABLE") != std::string::npos;
  bool wantViews = types.empty() || types.find("VIEW") != std::string::npos;
  for (auto& t : catalog.Tables(true)) {
    std::string type = UpperCase(t[1].value_or(""));
    if ((type == "TABLE" && wantTables) || (type == "VIEW" && wantViews))
      rows.push_back({std::nullopt, catalog.Schema, t[0], type});
  }
}

void TSQLiteConnection::MetaColumns(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  const TSQLiteCatalog catalog(Db(), restrictions);
  for (auto& t : catalog.Tables(true)) {
    for (auto& c : CatalogRows(catalog.Db, "SELECT cid, name, type, \"notnull\", dflt_value FROM pragma_table_info(?1, ?2)",
                               {*t[0], catalog.Schema})) {
      std::string base;
      std::optional<std::string> first, second, length, precision, scale;
      SplitDeclaredType(c[2].value_or(""), base, first, second);
      std::string upper = UpperCase(base);
      // "NUMERIC(10, 2)" gives precision 10, scale 2 and no length; "VARCHAR(40)" gives length 40
      // only.
      if (upper == "NUMERIC" || upper == "DECIMAL" || upper == "NUMBER") {
        precision = first;
        scale = second;
      } else {
        length = first;
      }
      // The engine's flag says "not null" while the row says "nullable", hence the inversion: "0"
      // becomes "1". The position is cid plus one.
      rows.push_back({std::nullopt, catalog.Schema, t[0], c[1], std::to_string(std::atoi(c[0].value_or("0").c_str()) + 1),
                      base, length, precision, scale, Text(c[3].value_or("0") == "0" ? "1" : "0"), c[4]});
    }
  }
}

void TSQLiteConnection::MetaIndexes(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  IndexRows(TSQLiteCatalog(Db(), restrictions), restrictions, false, rows);
}

void TSQLiteConnection::MetaIndexColumns(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  IndexRows(TSQLiteCatalog(Db(), restrictions), restrictions, true, rows);
}

void TSQLiteConnection::MetaSpecialColumns(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  const TSQLiteCatalog catalog(Db(), restrictions);
  // pk is a column's 1-based place in the primary key and 0 outside it, so a key declared (b, a)
  // lists b first. A table without a declared key adds no rows. These rows start with the schema,
  // with no empty catalog value before it.
  for (auto& t : catalog.Tables(false))
    for (auto& c : CatalogRows(catalog.Db, "SELECT name FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk",
                               {*t[0], catalog.Schema}))
      rows.push_back({catalog.Schema, t[0], c[0]});
}
