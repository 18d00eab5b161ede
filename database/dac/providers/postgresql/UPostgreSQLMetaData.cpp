// Metadata of the PostgreSQL and Redshift providers: information_schema for tables and
// columns, pg_catalog for indexes and the primary key (Redshift has neither). Names in
// restrictions are always bound parameters; a name in double quotes is unquoted first.
#include <fmt/format.h>

#include "database/dac/UDriverText.h"
#include "database/dac/providers/postgresql/UPostgreSQLDriver.h"

namespace vkpg {

void TPgConnectionDriver::CatalogQuery(const std::string& sql, const std::vector<std::string>& params,
                                       std::vector<std::vector<std::optional<std::string>>>& rows) {
  TPgSession& s = Session();
  s.Claim(nullptr);
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  TPgResult r(PQexecParams(s.Get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0));
  CheckResult(s, r, PGRES_TUPLES_OK);
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    std::vector<std::optional<std::string>> cells;
    for (int col = 0; col < PQnfields(r.get()); ++col) {
      if (PQgetisnull(r.get(), row, col)) cells.emplace_back(std::nullopt);
      else cells.emplace_back(std::string(PQgetvalue(r.get(), row, col), static_cast<size_t>(PQgetlength(r.get(), row, col))));
    }
    rows.push_back(std::move(cells));
  }
}

void TPgConnectionDriver::MetaData(const std::string& kind, const TNameValueList& restrictions,
                                   std::vector<std::string>& columns,
                                   std::vector<std::vector<std::optional<std::string>>>& rows) {
  const bool redshift = Session().Redshift;
  const std::string schema = restrictions.Value("TABLE_SCHEMA"), table = restrictions.Value("TABLE_NAME");
  vkdrv::TConditions c(vkdrv::TConditions::DollarNumber, '"');
  std::string sql;
  if (kind == "Tables") {
    columns = kTablesMetaColumns;
    c.Equal("table_schema", schema);
    if (schema.empty()) c.Add("table_schema NOT IN ('pg_catalog', 'information_schema')");
    c.Equal("table_name", table);
    const auto types = vkdrv::ParseTableTypes(restrictions.Value("TABLE_TYPE"));
    if (!types.Tables) c.Add("table_type = 'VIEW'");
    if (!types.Views) c.Add("table_type <> 'VIEW'");
    sql = "SELECT table_catalog, table_schema, table_name, "
          "CASE WHEN table_type = 'VIEW' THEN 'VIEW' ELSE 'TABLE' END "
          "FROM information_schema.tables" + c.Where() + " ORDER BY table_schema, table_name";
  } else if (kind == "Columns") {
    columns = kColumnsMetaColumns;
    c.Equal("table_schema", schema);
    c.Equal("table_name", table);
    c.Equal("column_name", restrictions.Value("COLUMN_NAME"));
    sql = "SELECT table_catalog, table_schema, table_name, column_name, "
          "row_number() OVER (PARTITION BY table_schema, table_name ORDER BY ordinal_position), "
          "CASE udt_name WHEN 'bpchar' THEN 'char' ELSE udt_name END, character_maximum_length, "
          "CASE WHEN data_type = 'numeric' THEN numeric_precision END, "
          "CASE WHEN data_type = 'numeric' THEN numeric_scale END, "
          "CASE is_nullable WHEN 'YES' THEN 1 ELSE 0 END, column_default "
          "FROM information_schema.columns" + c.Where() + " ORDER BY table_schema, table_name, ordinal_position";
  } else if (kind == "Indexes" || kind == "IndexColumns" || kind == "SpecialColumns") {
    columns = kind == "Indexes"        ? kIndexesMetaColumns
              : kind == "IndexColumns" ? kIndexColumnsMetaColumns
                                       : kSpecialColumnsMetaColumns;
    if (redshift) return;  // Redshift tables have no indexes and no enforced keys
    c.Equal("n.nspname", schema);
    c.Equal("t.relname", table);
    if (kind != "SpecialColumns") c.Equal("i.relname", restrictions.Value("INDEX_NAME"));
    const std::string from =
        " FROM pg_index ix JOIN pg_class t ON t.oid = ix.indrelid JOIN pg_class i ON i.oid = ix.indexrelid"
        " JOIN pg_namespace n ON n.oid = t.relnamespace";
    const std::string keyColumns =
        " CROSS JOIN LATERAL unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord)"
        " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum";
    if (kind == "Indexes") {
      sql = "SELECT current_database(), n.nspname, t.relname, i.relname, CASE WHEN ix.indisunique THEN 1 ELSE 0 END" +
            from + c.Where() + " ORDER BY n.nspname, t.relname, i.relname";
    } else if (kind == "IndexColumns") {
      c.Add("k.ord <= ix.indnkeyatts");
      sql = "SELECT current_database(), n.nspname, t.relname, i.relname, a.attname, k.ord, "
            "CASE WHEN (ix.indoption[(k.ord - 1)::int] & 1) = 1 THEN 'DESC' ELSE 'ASC' END" +
            from + keyColumns + c.Where() + " ORDER BY n.nspname, t.relname, i.relname, k.ord";
    } else {
      c.Add("ix.indisprimary");
      sql = "SELECT n.nspname, t.relname, a.attname" + from + keyColumns + c.Where() +
            " ORDER BY n.nspname, t.relname, k.ord";
    }
  } else {
    RaiseMessage(Session(), "Unknown metadata kind: " + kind);
  }
  CatalogQuery(sql, c.Params, rows);
}

}  // namespace vkpg
