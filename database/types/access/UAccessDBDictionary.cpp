/*
 * Reads the metadata of an Access database, finding the primary key by a guess from the columns
 * before asking the driver. The guess works on the columns and types already in the TTableInfo, so
 * these must be filled before GetConstraints runs. Schemas are reported as an empty list and an
 * empty default.
 */
#include "database/types/access/UAccessDBDictionary.h"

#include "core/UStrUtils.h"
#include "database/types/access/UAccessDBHelper.h"

bool GuessAccessPrimaryKey(TTableInfo& info) {
  for (const std::string& name : info.Columns) {
    const bool counter = LowerCase(info.ColumnTypes.Value(name)) == "counter";
    // The first match in column order wins: with "id" typed integer before "Num" typed counter,
    // "id" becomes the key and "Num" is not marked as auto-increment.
    if (LowerCase(name) != "id" && !counter) continue;
    info.PrimaryKeys.SetValue(name, "-1");
    if (counter) info.AutoIncrements.SetValue(name, "-1");
    DictionaryLog("TAccessDBDictionary.GetConstraints: guess pk is column: " + name);
    return true;
  }
  return false;
}

TAccessDBDictionary::TAccessDBDictionary() : TUniDBDictionary(std::make_unique<TAccessDBHelper>()) {}

TStringList TAccessDBDictionary::GetSchemas() { return {}; }

std::string TAccessDBDictionary::GetDefaultSchema() { return ""; }

void TAccessDBDictionary::GetConstraints(const std::string& schema, const std::string& table,
                                         TTableInfo& info) {
  DictionaryLog("TAccessDBDictionary.GetConstraints: " + schema + "." + table);
  // A successful guess saves the metadata query; with no columns loaded the guess fails and the
  // driver is asked.
  if (GuessAccessPrimaryKey(info)) return;
  TUniMetaData meta(&Conn());
  meta.MetaDataKind = "SpecialColumns";
  meta.Restrictions.SetValue("TABLE_SCHEMA", schema);
  meta.Restrictions.SetValue("TABLE_NAME", table);
  meta.Open();
  // The data-access layer reports exactly the key columns, in key order.
  for (; !meta.Eof(); meta.Next())
    info.PrimaryKeys.SetValue(meta.FieldByName("COLUMN_NAME").AsString(), "-1");
}
