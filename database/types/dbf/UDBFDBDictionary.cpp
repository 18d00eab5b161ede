/*
 * Reads the metadata of a DBF folder, where schemas and views are reported as empty lists.
 * GetIndexes does the real work by turning the driver's index rows into the name, type and column
 * lists of a TTableInfo. GetUniqueIndexFields runs it on a scratch TTableInfo and keeps just the
 * column names.
 */
#include "database/types/dbf/UDBFDBDictionary.h"

#include "database/types/dbf/UDBFDBHelper.h"

TDBFDBDictionary::TDBFDBDictionary() : TUniDBDictionary(std::make_unique<TDBFDBHelper>()) {}

TStringList TDBFDBDictionary::GetSchemas() { return {}; }

std::string TDBFDBDictionary::GetDefaultSchema() { return ""; }

TStringList TDBFDBDictionary::GetViews(const std::string&) { return {}; }

void TDBFDBDictionary::GetIndexes(const std::string& schema, const std::string& table,
                                  TTableInfo& info) {
  TUniMetaData meta(&Conn());
  meta.MetaDataKind = "IndexColumns";
  meta.Restrictions.SetValue("TABLE_SCHEMA", schema);
  meta.Restrictions.SetValue("TABLE_NAME", table);
  try {
    meta.Open();
  } catch (const EDatabaseError&) {
    // Some table file names are only accepted in brackets; a second failure is real.
    meta.Close();
    // The same metadata object is used again, so kind and schema still apply and only the table
    // name changes: "my-table" becomes "[my-table]". An error from this second Open reaches the
    // caller.
    meta.Restrictions.SetValue("TABLE_NAME", "[" + table + "]");
    meta.Open();
  }
  for (; !meta.Eof(); meta.Next()) {
    const std::string column = meta.FieldByName("COLUMN_NAME").AsString();
    std::string index = meta.FieldByName("INDEX_NAME").AsString();
    // An index without a name is filed under its column. A row with neither is skipped below, as
    // is the entry named "DELETED".
    if (index.empty()) index = column;
    if (index.empty() || index == "DELETED") continue;
    info.IndexTypes.SetValue(index, "NON_UNIQUE");
    info.IndexColumns.SetValue(index, column);
  }
}

TStringList TDBFDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                   const std::string& table) {
  TTableInfo info;
  info.Schema = schema;
  info.TableName = table;
  GetIndexes(schema, table, info);
  TStringList names;
  // The "NON_UNIQUE" type is not looked at: an index "IX1" on CODE adds "CODE" to the result.
  for (const auto& entry : info.IndexTypes.Items()) names.push_back(info.IndexColumns.Value(entry.first));
  return names;
}

std::string TDBFDBDictionary::GetDropTableSQL(const std::string&, const std::string& table) {
  return "drop table " + table;
}
