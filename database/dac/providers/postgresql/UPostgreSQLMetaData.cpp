// Metadata of the PostgreSQL and Redshift providers: information_schema for tables and
// columns, pg_catalog for indexes and the primary key (Redshift has neither). Names in
// restrictions are always bound parameters; a name in double quotes is unquoted first.
#include <fmt/format.h>

#include "database/dac/UDriverText.h"
#include "database/dac/providers/postgresql/UPostgreSQLDriver.h"

namespace vkpg {

// Answers metadata requests by querying the server's catalogs and appending the rows as nullable
// text cells. Each Meta method collects its conditions in a TConditions object, puts its Where()
// text into the SQL and passes its Params along, so the numbered placeholders and the values must
// come from that same object. CatalogQuery then claims the connection, runs the query and copies
// the cells. Cells carry no column names, so the order of each SELECT list is part of the contract
// with whoever reads the rows.
void TPgConnectionDriver::CatalogQuery(const std::string& sql, const std::vector<std::string>& params,
                                       TMetaRows& rows) {
  TPgSession& s = Session();
  // No statement is exempt with a null requester: one still streaming is read into memory first,
  // since PQexecParams would discard its unread rows.
  s.Claim(nullptr);
  std::vector<const char*> values;
  // Only pointers are stored, so `params` must stay unchanged until the call returns.
  for (const auto& p : params) values.push_back(p.c_str());
  TPgResult r(PQexecParams(s.Get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0));
  CheckResult(s, r, PGRES_TUPLES_OK);
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    std::vector<std::optional<std::string>> cells;
    for (int col = 0; col < PQnfields(r.get()); ++col) {
      // PQgetvalue gives an empty string for NULL too, so only this test keeps the two apart.
      if (PQgetisnull(r.get(), row, col)) cells.emplace_back(std::nullopt);
      else cells.emplace_back(std::string(PQgetvalue(r.get(), row, col), static_cast<size_t>(PQgetlength(r.get(), row, col))));
    }
    rows.push_back(std::move(cells));
  }
}

namespace {

// The conditions of the schema and table restrictions on the given columns.
vkdrv::TConditions SchemaAndTable(const TNameValueList& restrictions, const char* schemaColumn,
                                  const char* tableColumn) {
  vkdrv::TConditions c(vkdrv::TConditions::DollarNumber, '"');
  c.Equal(schemaColumn, restrictions.Value("TABLE_SCHEMA"));
  c.Equal(tableColumn, restrictions.Value("TABLE_NAME"));
  return c;
}

// pg_class is joined twice: `t` is the table and `i` the index on it.
const char* const kIndexFrom =
    " FROM pg_index ix JOIN pg_class t ON t.oid = ix.indrelid JOIN pg_class i ON i.oid = ix.indexrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace";
// WITH ORDINALITY numbers the key columns from 1. An expression in an index has attnum 0, which
// matches no pg_attribute row, so an index on (a, lower(b), c) gives a with ord 1 and c with ord
// 3.
const char* const kIndexKeyColumns =
    " CROSS JOIN LATERAL unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord)"
    " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum";

}  // namespace

void TPgConnectionDriver::MetaTables(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c = SchemaAndTable(restrictions, "table_schema", "table_name");
  // System schemas are left out unless the caller names a schema.
  if (restrictions.Value("TABLE_SCHEMA").empty()) c.Add("table_schema NOT IN ('pg_catalog', 'information_schema')");
  const auto types = vkdrv::ParseTableTypes(restrictions.Value("TABLE_TYPE"));
  // With both flags false the two conditions exclude each other and no rows come back.
  if (!types.Tables) c.Add("table_type = 'VIEW'");
  if (!types.Views) c.Add("table_type <> 'VIEW'");
  CatalogQuery("SELECT table_catalog, table_schema, table_name, "
               "CASE WHEN table_type = 'VIEW' THEN 'VIEW' ELSE 'TABLE' END "
               "FROM information_schema.tables" + c.Where() + " ORDER BY table_schema, table_name",
               c.Params, rows);
}

void TPgConnectionDriver::MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c = SchemaAndTable(restrictions, "table_schema", "table_name");
  c.Equal("column_name", restrictions.Value("COLUMN_NAME"));
  // row_number closes the gaps that dropped columns leave in ordinal_position: 1, 3, 4 become 1,
  // 2, 3. Precision and scale are limited to numeric because information_schema also fills them
  // for other types, such as 32 for an integer.
  CatalogQuery("SELECT table_catalog, table_schema, table_name, column_name, "
               "row_number() OVER (PARTITION BY table_schema, table_name ORDER BY ordinal_position), "
               "CASE udt_name WHEN 'bpchar' THEN 'char' ELSE udt_name END, character_maximum_length, "
               "CASE WHEN data_type = 'numeric' THEN numeric_precision END, "
               "CASE WHEN data_type = 'numeric' THEN numeric_scale END, "
               "CASE is_nullable WHEN 'YES' THEN 1 ELSE 0 END, column_default "
               "FROM information_schema.columns" + c.Where() + " ORDER BY table_schema, table_name, ordinal_position",
               c.Params, rows);
}

// Redshift tables have no indexes and no enforced keys: the index kinds give no rows there.
void TPgConnectionDriver::MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) {
  if (Session().Redshift) return;
  vkdrv::TConditions c = SchemaAndTable(restrictions, "n.nspname", "t.relname");
  c.Equal("i.relname", restrictions.Value("INDEX_NAME"));
  CatalogQuery(std::string("SELECT current_database(), n.nspname, t.relname, i.relname, "
                           "CASE WHEN ix.indisunique THEN 1 ELSE 0 END") +
                   kIndexFrom + c.Where() + " ORDER BY n.nspname, t.relname, i.relname",
               c.Params, rows);
}

void TPgConnectionDriver::MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  if (Session().Redshift) return;
  vkdrv::TConditions c = SchemaAndTable(restrictions, "n.nspname", "t.relname");
  c.Equal("i.relname", restrictions.Value("INDEX_NAME"));
  // indkey lists INCLUDE columns after the key columns, and indnkeyatts counts only the latter:
  // for (a, b) INCLUDE (c) it is 2, so c with ord 3 is dropped.
  c.Add("k.ord <= ix.indnkeyatts");
  // indoption counts from 0 and ord from 1, hence the minus one; the lowest bit of an entry marks
  // a descending column.
  CatalogQuery(std::string("SELECT current_database(), n.nspname, t.relname, i.relname, a.attname, k.ord, "
                           "CASE WHEN (ix.indoption[(k.ord - 1)::int] & 1) = 1 THEN 'DESC' ELSE 'ASC' END") +
                   kIndexFrom + kIndexKeyColumns + c.Where() + " ORDER BY n.nspname, t.relname, i.relname, k.ord",
               c.Params, rows);
}

void TPgConnectionDriver::MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  if (Session().Redshift) return;
  vkdrv::TConditions c = SchemaAndTable(restrictions, "n.nspname", "t.relname");
  c.Add("ix.indisprimary");
  // Sorting by k.ord returns the columns in key order, which can differ from their order in the
  // table.
  CatalogQuery(std::string("SELECT n.nspname, t.relname, a.attname") + kIndexFrom + kIndexKeyColumns + c.Where() +
                   " ORDER BY n.nspname, t.relname, k.ord",
               c.Params, rows);
}

}  // namespace vkpg
