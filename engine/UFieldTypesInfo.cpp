/*
 * Sorts the columns of a SELECT or a table into lists by type, from the field descriptions of an
 * opened query. The table variant builds a SELECT that returns no rows, runs it through a
 * temporary query variant and copies the four lists; it raises unless connection and dictionary
 * are both set.
 */
#include "engine/UFieldTypesInfo.h"

#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/dac/UUniDAC.h"

void TFieldTypesInfo::ClearLists() {
  AllFields.clear();
  BlobFields.clear();
  TextFields.clear();
  StringFields.clear();
}

TQueryFieldTypesInfo::TQueryFieldTypesInfo() : Query(std::make_unique<TUniQuery>()) {
  Query->UniDirectional = true;
  // Load reads the field list and no row values, so there is no use in fetching more.
  Query->FetchRows = 1;
}

TQueryFieldTypesInfo::~TQueryFieldTypesInfo() = default;

void TQueryFieldTypesInfo::SetConnection(TUniConnection* connection) {
  Query->Close();
  Query->Connection = connection;
}

void TQueryFieldTypesInfo::Load(const std::string& selectSql) {
  ClearLists();
  Query->Close();
  Query->SetSQL(selectSql);
  Query->Open();
  for (int i = 0; i < Query->FieldCount(); ++i) {
    const TField& f = Query->Fields(i);
    AllFields.push_back(f.FieldName);
    if (f.IsBlob()) BlobFields.push_back(f.FieldName);
    if (f.DataType == ftString || f.DataType == ftWideString) StringFields.push_back(f.FieldName);
    // The lists overlap: a memo counted as a blob is in both BlobFields and TextFields, and a
    // number column is in TextFields too.
    if (!f.IsBlob() || f.DataType == ftMemo || f.DataType == ftWideMemo)
      TextFields.push_back(f.FieldName);
  }
}

void TTableFieldTypesInfo::Load(const std::string& schema, const std::string& table, bool catalogName) {
  ClearLists();
  if (!Connection || !Dictionary) throw Exception("No connection is set for the column lists.");
  TQueryFieldTypesInfo info;
  info.SetConnection(Connection);
  const std::string columns = Dictionary->Dialect ? Dictionary->Dialect->GetAllColumnsSelectList() : "*";
  const std::string name =
      catalogName ? Dictionary->GetCatalogTableName(schema, table) : Dictionary->GetQualifiedTableName(schema, table);
  // The condition matches no row but still yields the column descriptions.
  info.Load("select " + columns + " from " + name +
            " where 1=0");
  AllFields = info.AllFields;
  BlobFields = info.BlobFields;
  TextFields = info.TextFields;
  StringFields = info.StringFields;
}
