/*
 * Lists tables and views by opening one "Tables" metadata request per call and collecting
 * TABLE_NAME from its rows. GetTables and GetViews differ only in the type they pass to the
 * virtual GetTableNames, so overriding that method affects both.
 */
#include "database/UUniDBDictionary.h"

#include "database/UDBTypes.h"

std::string TUniDBDictionary::GetConnectionText() { return FormatConnectionText(Conn()); }

TStringList TUniDBDictionary::GetTables(const std::string& schema) {
  return GetTableNames(schema, "TABLE");
}

TStringList TUniDBDictionary::GetViews(const std::string& schema) {
  return GetTableNames(schema, "VIEW");
}

TStringList TUniDBDictionary::GetTableNames(const std::string& schema,
                                            const std::string& tableType) {
  TStringList names;
  try {
    TUniMetaData meta(&Conn());
    meta.MetaDataKind = "Tables";
    meta.Restrictions.SetValue("TABLE_CATALOG", Conn().Database);
    meta.Restrictions.SetValue("TABLE_SCHEMA", schema);  // exact name, see OpenTableMetaData
    meta.Restrictions.SetValue("TABLE_TYPE", tableType);
    meta.Open();
    for (; !meta.Eof(); meta.Next()) names.push_back(meta.FieldByName("TABLE_NAME").AsString());
  } catch (const EDatabaseError& e) {
    // Names read before the failure are discarded; the caller gets a plain EDatabaseError with the
    // same details.
    throw EDatabaseError(e.Message(), e.Provider, e.NativeCode, e.SqlState, e.ConnectionUsable);
  }
  return names;
}
