/*
 * Reads Interbase metadata through the generic dictionary, with names quoted for the dialect and
 * primary keys taken from the driver's special columns.
 */
#include "database/types/interbase/UInterbaseDBDictionary.h"

#include "database/types/interbase/UInterbaseDBHelper.h"

TInterbaseDBDictionary::TInterbaseDBDictionary() : TUniDBDictionary(std::make_unique<TInterbaseDBHelper>()) {}

std::string TInterbaseDBDictionary::MetaDataName(const std::string& name) {
  // An empty name stays empty, since quoting it would turn "no name" into a pair of quotes.
  return name.empty() ? name : QuoteName(name);
}

TStringList TInterbaseDBDictionary::GetSchemas() { return {}; }

// The schema list is empty, yet the connection's database name serves as the default schema.
std::string TInterbaseDBDictionary::GetDefaultSchema() { return Conn().Database; }

void TInterbaseDBDictionary::GetConstraints(const std::string& schema, const std::string& table,
                                            TTableInfo& info) {
  DictionaryLog("TInterbaseDBDictionary.GetConstraints: " + schema + "." + table);
  auto meta = OpenTableMetaData("SpecialColumns", schema, table);
  for (; !meta->Eof(); meta->Next())
    info.PrimaryKeys.SetValue(meta->FieldByName("COLUMN_NAME").AsString(), "-1");
}
