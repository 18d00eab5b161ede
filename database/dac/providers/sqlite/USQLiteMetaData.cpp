#include <cstdlib>

#include "database/dac/providers/sqlite/USQLiteDriver.h"

namespace {

using TRow = std::vector<std::optional<std::string>>;

// Runs a catalog query with text parameters; names never go into the SQL text.
std::vector<TRow> CatalogRows(sqlite3* db, const std::string& sql, const std::vector<std::string>& args) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  TSQLiteStmtHandle stmt(raw);
  if (rc != SQLITE_OK) RaiseSQLiteError(db, rc);
  for (size_t i = 0; i < args.size(); ++i)
    sqlite3_bind_text(stmt.get(), static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
  std::vector<TRow> rows;
  int columns = sqlite3_column_count(stmt.get());
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    TRow row;
    for (int c = 0; c < columns; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
      row.push_back(text ? std::optional<std::string>(text) : std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) RaiseSQLiteError(db, rc);
  return rows;
}

// "NUMERIC(10, 2)" -> base "NUMERIC", numbers 10 and 2.
void SplitDeclaredType(const std::string& declared, std::string& base, std::optional<std::string>& first,
                       std::optional<std::string>& second) {
  size_t paren = declared.find('(');
  base = declared.substr(0, paren);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (paren == std::string::npos) return;
  const char* p = declared.c_str() + paren + 1;
  char* end = nullptr;
  long a = std::strtol(p, &end, 10);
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

}  // namespace

void TSQLiteConnection::MetaData(const std::string& kind, const TNameValueList& restrictions,
                                 std::vector<std::string>& columns, std::vector<TRow>& rows) {
  sqlite3* db = Db();
  rows.clear();
  std::string schema = restrictions.Value("TABLE_SCHEMA");
  if (schema.empty()) schema = "main";
  const std::string tableName = restrictions.Value("TABLE_NAME");

  // Tables (and views) of the schema, optionally one by name.
  auto tables = [&](bool withViews) {
    std::string sql = "SELECT name, type FROM " + SQLiteQuoteName(schema) +
                      ".sqlite_master WHERE type IN ('table'" + (withViews ? ",'view'" : "") +
                      ") AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    std::vector<std::string> args;
    if (!tableName.empty()) {
      sql += " AND name = ?1";
      args.push_back(tableName);
    }
    return CatalogRows(db, sql + " ORDER BY name", args);
  };

  if (SameText(kind, "Tables")) {
    columns = kTablesMetaColumns;
    std::string types = UpperCase(restrictions.Value("TABLE_TYPE"));
    bool wantTables = types.empty() || types.find("TABLE") != std::string::npos;
    bool wantViews = types.empty() || types.find("VIEW") != std::string::npos;
    for (auto& t : tables(true)) {
      std::string type = UpperCase(t[1].value_or(""));
      if ((type == "TABLE" && wantTables) || (type == "VIEW" && wantViews))
        rows.push_back({std::nullopt, schema, t[0], type});
    }
  } else if (SameText(kind, "Columns")) {
    columns = kColumnsMetaColumns;
    for (auto& t : tables(true)) {
      for (auto& c : CatalogRows(db, "SELECT cid, name, type, \"notnull\", dflt_value FROM pragma_table_info(?1, ?2)",
                                 {*t[0], schema})) {
        std::string base;
        std::optional<std::string> first, second, length, precision, scale;
        SplitDeclaredType(c[2].value_or(""), base, first, second);
        std::string upper = UpperCase(base);
        if (upper == "NUMERIC" || upper == "DECIMAL" || upper == "NUMBER") {
          precision = first;
          scale = second;
        } else {
          length = first;
        }
        rows.push_back({std::nullopt, schema, t[0], c[1], std::to_string(std::atoi(c[0].value_or("0").c_str()) + 1),
                        base, length, precision, scale, Text(c[3].value_or("0") == "0" ? "1" : "0"), c[4]});
      }
    }
  } else if (SameText(kind, "Indexes") || SameText(kind, "IndexColumns")) {
    bool withColumns = SameText(kind, "IndexColumns");
    columns = withColumns ? kIndexColumnsMetaColumns : kIndexesMetaColumns;
    const std::string indexName = restrictions.Value("INDEX_NAME");
    for (auto& t : tables(false)) {
      for (auto& ix : CatalogRows(db, "SELECT name, \"unique\" FROM pragma_index_list(?1, ?2) ORDER BY seq DESC",
                                  {*t[0], schema})) {
        if (!indexName.empty() && ix[0] != indexName) continue;
        if (!withColumns) {
          rows.push_back({std::nullopt, schema, t[0], ix[0], ix[1]});
          continue;
        }
        for (auto& c : CatalogRows(db,
                                   "SELECT name, seqno, \"desc\" FROM pragma_index_xinfo(?1, ?2) "
                                   "WHERE key = 1 ORDER BY seqno",
                                   {*ix[0], schema}))
          rows.push_back({std::nullopt, schema, t[0], ix[0], c[0],
                          std::to_string(std::atoi(c[1].value_or("0").c_str()) + 1),
                          Text(c[2].value_or("0") == "1" ? "DESC" : "ASC")});
      }
    }
  } else if (SameText(kind, "SpecialColumns")) {
    columns = kSpecialColumnsMetaColumns;
    for (auto& t : tables(false))
      for (auto& c : CatalogRows(db, "SELECT name FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk",
                                 {*t[0], schema}))
        rows.push_back({schema, t[0], c[0]});
  } else {
    throw EDatabaseError("Unsupported metadata kind: " + kind, "SQLite");
  }
}
