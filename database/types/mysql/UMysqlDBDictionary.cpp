/*
 * Reads MySQL and MariaDB structure from INFORMATION_SCHEMA, where a schema is the same thing as a
 * database. GetTableInfo fills one TTableInfo in two passes, first the columns with their types,
 * defaults and flags, then the index rows, which it splits into primary key and other indexes.
 * Schema and table names are passed as query parameters, so they need no quoting there.
 */
#include "database/types/mysql/UMysqlDBDictionary.h"

#include "core/UStrUtils.h"
#include "database/types/mysql/UMysqlDBHelper.h"

TMysqlDBDictionary::TMysqlDBDictionary() : TUniDBDictionary(std::make_unique<TMysqlDBHelper>()) {}

std::string TMysqlDBDictionary::MetaDataName(const std::string& name) {
  // An empty name stays empty; quoting it would turn a missing name into a pair of quotes.
  return name.empty() ? name : QuoteName(name);
}

TStringList TMysqlDBDictionary::GetSchemas() {
  TStringList names;
  auto q = OpenQuery("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
  for (; !q->Eof(); q->Next()) names.push_back(q->FieldByName("SCHEMA_NAME").AsString());
  return names;
}

// The connection's current database serves as the schema.
std::string TMysqlDBDictionary::GetDefaultSchema() { return Conn().Database; }

TStringList TMysqlDBDictionary::GetTables(const std::string& schema) {
  // "BASE TABLE" is the catalog's type for ordinary tables, so views are left out.
  return GetTableNames(schema, "BASE TABLE");
}

TExactNameValueList TMysqlDBDictionary::GetDBFieldTypes(const std::string& schema,
                                                   const std::string& table) {
  DictionaryLog("TMysqlDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  TExactNameValueList result;
  auto q = OpenQuery(
      "select COLUMN_NAME, COLUMN_TYPE from INFORMATION_SCHEMA.COLUMNS "
      "where TABLE_SCHEMA = :schema and TABLE_NAME = :table order by ORDINAL_POSITION",
      {{"schema", schema}, {"table", table}});
  // COLUMN_TYPE already holds the full type, such as varchar(50) or int unsigned, so nothing has
  // to be put together from length and precision.
  for (; !q->Eof(); q->Next())
    result.SetValue(q->FieldByName("COLUMN_NAME").AsString(),
                    LowerCase(q->FieldByName("COLUMN_TYPE").AsString()));
  return result;
}

std::unique_ptr<TTableInfo> TMysqlDBDictionary::GetTableInfo(const std::string& schema,
                                                             const std::string& table) {
  DictionaryLog("TMysqlDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  const std::vector<std::pair<std::string, std::string>> names = {{"schema", schema},
                                                                  {"table", table}};
  {
    auto q = OpenQuery(
        "select COLUMN_NAME, COLUMN_TYPE, COLUMN_DEFAULT, IS_NULLABLE, EXTRA "
        "from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = :schema and TABLE_NAME = :table "
        "order by ORDINAL_POSITION",
        names);
    for (; !q->Eof(); q->Next()) {
      const std::string name = q->FieldByName("COLUMN_NAME").AsString();
      info->Columns.push_back(name);
      info->ColumnTypes.SetValue(name, LowerCase(q->FieldByName("COLUMN_TYPE").AsString()));
      info->NotNulls.SetValue(name, q->FieldByName("IS_NULLABLE").AsString() == "NO" ? "-1" : "0");
      // Every column gets an entry here, "-1" or "0", not just the auto-increment ones.
      info->AutoIncrements.SetValue(
          name, q->FieldByName("EXTRA").AsString() == "auto_increment" ? "-1" : "0");
      // MariaDB writes an implicit NULL default as the bare word NULL and quotes every
      // text default, so the bare word never stands for a text.
      TField& def = q->FieldByName("COLUMN_DEFAULT");
      const std::string text = def.AsString();
      // The bare word is tested before unwrapping, since afterwards a text default 'NULL' would
      // look the same. Thus NULL gives an empty default and 'abc' gives abc.
      info->Defaults.SetValue(name, text == "NULL" ? "" : UnwrapDefaultValue(text));
    }
  }
  // Rows in key order, so a composite index keeps its column sequence.
  auto q = OpenQuery(
      "select INDEX_NAME, COLUMN_NAME, NON_UNIQUE from INFORMATION_SCHEMA.STATISTICS "
      "where TABLE_SCHEMA = :schema and TABLE_NAME = :table order by INDEX_NAME, SEQ_IN_INDEX",
      names);
  for (; !q->Eof(); q->Next()) {
    const std::string index = q->FieldByName("INDEX_NAME").AsString();
    const std::string column = q->FieldByName("COLUMN_NAME").AsString();
    // MySQL gives the primary key's index this fixed name. Its columns go to PrimaryKeys only and
    // are kept out of the index lists.
    if (index == "PRIMARY") {
      info->PrimaryKeys.SetValue(column, "-1");
      continue;
    }
    // A composite index arrives as one row per column, so the same index name comes back here
    // until all its columns are appended.
    AppendIndexColumn(*info, index, column);
    // The catalog flag is inverted: 0 in NON_UNIQUE means the index is unique.
    info->IndexTypes.SetValue(index,
                              q->FieldByName("NON_UNIQUE").AsString() == "0" ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}
