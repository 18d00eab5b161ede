/*
 * Adapts the PostgreSQL dictionary to Redshift by reusing its column query, listing schemas by
 * their tables, and leaving out the index query.
 */
#include "database/types/redshift/URedshiftDBDictionary.h"

#include "database/types/redshift/URedshiftDBHelper.h"

TRedshiftDBDictionary::TRedshiftDBDictionary() : TPostgresDBDictionary(std::make_unique<TRedshiftDBHelper>()) {}

TStringList TRedshiftDBDictionary::GetSchemas() {
  TStringList names;
  // A schema without tables or views does not appear here.
  auto q = OpenQuery("select distinct table_schema from INFORMATION_SCHEMA.TABLES");
  for (; !q->Eof(); q->Next()) names.push_back(q->FieldByName("table_schema").AsString());
  return names;
}

std::unique_ptr<TTableInfo> TRedshiftDBDictionary::GetTableInfo(const std::string& schema,
                                                                const std::string& table) {
  DictionaryLog("TRedshiftDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  ReadCatalogColumns(schema, table, *info);
  // Each column gets an explicit "0", whereas the PostgreSQL version enters key columns alone,
  // with "-1".
  for (const std::string& column : info->Columns) info->PrimaryKeys.SetValue(column, "0");
  return info;
}
