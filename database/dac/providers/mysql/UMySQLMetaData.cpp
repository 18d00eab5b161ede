// Metadata of the MySQL provider, from information_schema. A schema is a database: the
// TABLE_SCHEMA restriction, else TABLE_CATALOG, else the current database. Names in
// restrictions are always bound parameters; a name in backquotes is unquoted first.
#include <fmt/format.h>

#include "database/dac/UDriverText.h"
#include "database/dac/providers/mysql/UMySQLDriver.h"

namespace vkmy {

// The conditions of the schema (the current database when none is named) and table
// restrictions.
vkdrv::TConditions TMyConnectionDriver::SchemaAndTable(const TNameValueList& restrictions) {
  Session();
  vkdrv::TConditions c(vkdrv::TConditions::Question, '`');
  std::string schema = restrictions.Value("TABLE_SCHEMA");
  if (schema.empty()) schema = restrictions.Value("TABLE_CATALOG");
  // With neither restriction given, the server supplies the schema itself and nothing is bound for
  // it. If the session has no current database, DATABASE() is NULL, the comparison is never true
  // and the result is empty.
  if (schema.empty()) c.Add("TABLE_SCHEMA = DATABASE()");
  c.Equal("TABLE_SCHEMA", schema);
  c.Equal("TABLE_NAME", restrictions.Value("TABLE_NAME"));
  return c;
}

// Lists tables and views. The server's own types are folded into two: both view types are reported
// as VIEW, and everything else, such as BASE TABLE, as TABLE.
void TMyConnectionDriver::MetaTables(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c = SchemaAndTable(restrictions);
  const auto types = vkdrv::ParseTableTypes(restrictions.Value("TABLE_TYPE"));
  // The two conditions are independent exclusions. With both kinds wanted neither is added and all
  // types pass; with only views wanted just the first applies; with neither wanted both apply,
  // contradict each other and give no rows.
  if (!types.Tables) c.Add("TABLE_TYPE IN ('VIEW', 'SYSTEM VIEW')");
  if (!types.Views) c.Add("TABLE_TYPE NOT IN ('VIEW', 'SYSTEM VIEW')");
  CatalogQuery("SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, "
               "CASE WHEN TABLE_TYPE IN ('VIEW', 'SYSTEM VIEW') THEN 'VIEW' ELSE 'TABLE' END "
               "FROM information_schema.TABLES" + c.Where() + " ORDER BY TABLE_SCHEMA, TABLE_NAME",
               c.Params, rows);
}

// Lists columns in table order. Precision and scale are given for decimal and numeric only and are
// NULL for other types, so the numeric precision the server also reports for an int does not pass
// as a declared one.
void TMyConnectionDriver::MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c = SchemaAndTable(restrictions);
  c.Equal("COLUMN_NAME", restrictions.Value("COLUMN_NAME"));
  // MariaDB reports "no default" of a nullable column as the text NULL.
  CatalogQuery("SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE, "
               "CHARACTER_MAXIMUM_LENGTH, "
               "CASE WHEN DATA_TYPE IN ('decimal', 'numeric') THEN NUMERIC_PRECISION END, "
               "CASE WHEN DATA_TYPE IN ('decimal', 'numeric') THEN NUMERIC_SCALE END, "
               "CASE IS_NULLABLE WHEN 'YES' THEN 1 ELSE 0 END, "
               "CASE WHEN COLUMN_DEFAULT = 'NULL' THEN NULL ELSE COLUMN_DEFAULT END "
               "FROM information_schema.COLUMNS" + c.Where() + " ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION",
               c.Params, rows);
}

// STATISTICS holds one row per index column, so the grouping folds an index over three columns
// into one row. MAX wraps the selected columns outside the GROUP BY, which a server in
// ONLY_FULL_GROUP_BY mode would otherwise refuse. NON_UNIQUE is inverted: 0 gives 1, meaning
// unique.
void TMyConnectionDriver::MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c = SchemaAndTable(restrictions);
  c.Equal("INDEX_NAME", restrictions.Value("INDEX_NAME"));
  CatalogQuery("SELECT MAX(TABLE_CATALOG), TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, "
               "CASE WHEN MAX(NON_UNIQUE) = 0 THEN 1 ELSE 0 END FROM information_schema.STATISTICS" + c.Where() +
               " GROUP BY TABLE_SCHEMA, TABLE_NAME, INDEX_NAME ORDER BY TABLE_SCHEMA, TABLE_NAME, INDEX_NAME",
               c.Params, rows);
}

// Gives one row per column of each index, with SEQ_IN_INDEX keeping the order within the key. Only
// collation D becomes DESC; A, and NULL for an unsorted index, both give ASC.
void TMyConnectionDriver::MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c = SchemaAndTable(restrictions);
  c.Equal("INDEX_NAME", restrictions.Value("INDEX_NAME"));
  CatalogQuery("SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME, SEQ_IN_INDEX, "
               "CASE COLLATION WHEN 'D' THEN 'DESC' ELSE 'ASC' END FROM information_schema.STATISTICS" + c.Where() +
               " ORDER BY TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX",
               c.Params, rows);
}

void TMyConnectionDriver::MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c = SchemaAndTable(restrictions);
  // MySQL always names the primary key index PRIMARY, so this fixed name finds the key columns
  // without a join. A table without a primary key gives no rows.
  c.Add("INDEX_NAME = 'PRIMARY'");
  CatalogQuery("SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM information_schema.STATISTICS" + c.Where() +
               " ORDER BY TABLE_SCHEMA, TABLE_NAME, SEQ_IN_INDEX",
               c.Params, rows);
}

}  // namespace vkmy
