/*
 * Reads the schemas, columns, indexes and keys of PostgreSQL tables through catalog queries.
 * Columns come from INFORMATION_SCHEMA in table order, while indexes and the primary key come from
 * pg_index and the catalogs around it. ReadCatalogColumns stands apart from GetTableInfo so that a
 * derived dictionary can take the columns without the index query. Both column readers send their
 * types through SizedType, which puts length or precision back into the type text.
 */
#include "database/types/postgres/UPostgresDBDictionary.h"

#include "core/UStrUtils.h"
#include "database/types/postgres/UPostgresDBHelper.h"

namespace {

// The information schema names char(n) "character".
bool HasCharLength(const std::string& t) {
  return t == "char" || t == "varchar" || t == "character varying" || t == "character";
}

// Builds the full type from the bare name and the size columns of the current row: "numeric" with
// precision 10 and scale 2 becomes "numeric(10,2)", and "character varying" with length 50 becomes
// "character varying(50)". The name must arrive in lower case, as the comparisons are exact, and
// the query must have selected the size columns. numericByContains finds decimal and numeric
// anywhere in the name instead of by equality.
std::string SizedType(const std::string& t, bool numericByContains, TDataSet& row) {
  const bool numeric = numericByContains
                           ? (t.find("decimal") != std::string::npos || t.find("numeric") != std::string::npos)
                           : (t == "decimal" || t == "numeric");
  if (numeric) {
    const std::string p = row.FieldByName("NUMERIC_PRECISION").AsString();
    const std::string s = row.FieldByName("NUMERIC_SCALE").AsString();
    // PostgreSQL reports no precision or scale for a numeric declared without them; such a type
    // stays bare.
    return (!p.empty() && !s.empty()) ? t + "(" + p + "," + s + ")" : t;
  }
  if (HasCharLength(t)) {
    const std::string n = row.FieldByName("CHARACTER_MAXIMUM_LENGTH").AsString();
    // A varchar without a limit has no length to write.
    return n.empty() ? t : t + "(" + n + ")";
  }
  return t;
}

}  // namespace

TPostgresDBDictionary::TPostgresDBDictionary() : TUniDBDictionary(std::make_unique<TPostgresDBHelper>()) {}

TPostgresDBDictionary::TPostgresDBDictionary(std::unique_ptr<TDBHelper> dialect)
    : TUniDBDictionary(std::move(dialect)) {}

std::string TPostgresDBDictionary::MetaDataName(const std::string& name) {
  // The server folds unquoted names to lower case, so a name with capitals must be quoted to be
  // found: Orders goes out in quotes, orders as it is.
  return name == LowerCase(name) ? name : QuoteName(name);
}

TStringList TPostgresDBDictionary::GetSchemas() {
  TStringList names;
  auto q = OpenQuery("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
  for (; !q->Eof(); q->Next()) names.push_back(q->FieldByName("SCHEMA_NAME").AsString());
  return names;
}

std::string TPostgresDBDictionary::GetDefaultSchema() {
  std::string schema = "public";
  try {
    auto q = OpenQuery("select current_schema()");
    // current_schema() is null when no schema of the search path exists; "public" then stays.
    if (!q->Eof() && q->FieldCount() > 0 && !q->Fields(0).IsNull())
      schema = Trim(q->Fields(0).AsString());
  } catch (const std::exception&) {
    // Deliberately tolerated: the default schema is a preselection, "public" serves.
  }
  return schema;
}

TExactNameValueList TPostgresDBDictionary::GetDBFieldTypes(const std::string& schema,
                                                      const std::string& table) {
  TExactNameValueList result;
  auto q = OpenQuery(
      "select COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE "
      "from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = :schema and TABLE_NAME = :table "
      "order by ORDINAL_POSITION",
      {{"schema", schema}, {"table", table}});
  // The false makes SizedType match decimal and numeric by equality; ReadCatalogColumns passes
  // true.
  for (; !q->Eof(); q->Next())
    result.SetValue(q->FieldByName("COLUMN_NAME").AsString(),
                    SizedType(LowerCase(q->FieldByName("DATA_TYPE").AsString()), false, *q));
  return result;
}

void TPostgresDBDictionary::ReadCatalogColumns(const std::string& schema, const std::string& table,
                                               TTableInfo& info) {
  auto q = OpenQuery(
      "select COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
      "NUMERIC_PRECISION, NUMERIC_SCALE from INFORMATION_SCHEMA.COLUMNS "
      "where TABLE_SCHEMA = :schema and TABLE_NAME = :table order by ORDINAL_POSITION",
      {{"schema", schema}, {"table", table}});
  for (; !q->Eof(); q->Next()) {
    const std::string name = q->FieldByName("COLUMN_NAME").AsString();
    // Columns keeps the table order; the lists filled below are keyed by the same name.
    info.Columns.push_back(name);
    info.ColumnTypes.SetValue(name,
                              SizedType(LowerCase(q->FieldByName("DATA_TYPE").AsString()), true, *q));
    // Flags are stored as text, "-1" for yes and "0" for no, as in PrimaryKeys.
    info.NotNulls.SetValue(name, q->FieldByName("IS_NULLABLE").AsString() == "NO" ? "-1" : "0");
    info.Defaults.SetValue(name, UnwrapDefaultValue(q->FieldByName("COLUMN_DEFAULT").AsString()));
  }
}

std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const std::string& schema,
                                                                const std::string& table) {
  DictionaryLog("TPostgresDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  ReadCatalogColumns(schema, table, *info);
  // Columns in key order (indkey's order), so a composite index keeps its sequence.
  auto q = OpenQuery(
      "select i.relname as index_name, a.attname as column_name, ix.indisunique, ix.indisprimary "
      "from pg_class t, pg_class i, pg_index ix, pg_attribute a, pg_namespace n "
      "where t.oid = ix.indrelid and i.oid = ix.indexrelid and a.attrelid = t.oid "
      "and a.attnum = ANY(ix.indkey) and n.oid = t.relnamespace and t.relkind = 'r' "
      "and t.relname = :table and n.nspname = :schema "
      "order by i.relname, array_position(ix.indkey::int2[], a.attnum)",
      {{"schema", schema}, {"table", table}});
  // There is one row per index column, so an index over three columns arrives as three rows with
  // the same index_name. Expression parts of an index have attribute number 0, match no column and
  // give no row. The relkind test keeps the query to ordinary tables.
  for (; !q->Eof(); q->Next()) {
    const std::string column = q->FieldByName("column_name").AsString();
    // Rows of the primary key only mark their columns, so the index behind the key stays out of
    // the index lists.
    if (q->FieldByName("indisprimary").AsBoolean()) {
      info->PrimaryKeys.SetValue(column, "-1");
      continue;
    }
    const std::string index = q->FieldByName("index_name").AsString();
    AppendIndexColumn(*info, index, column);
    // Uniqueness belongs to the index, so each of its rows writes the same value.
    info->IndexTypes.SetValue(index,
                              q->FieldByName("indisunique").AsBoolean() ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}

// Works on the dictionary's connection directly and needs nothing else from it. pg_database is
// shared by the whole server, so a connection to one database can list the others.
TStringList GetPostgresDatabaseNames(TDBDictionary& dictionary) {
  TStringList names;
  TUniQuery q(dictionary.Connection);
  q.SetSQL("SELECT datname FROM pg_database WHERE datistemplate = false");
  q.Open();
  for (; !q.Eof(); q.Next()) names.push_back(q.FieldByName("datname").AsString());
  return names;
}
