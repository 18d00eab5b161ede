/*
 * Builds the DB2 forms of the SQL texts and decides whether the records of a query can be counted.
 * Upsert, row limit, default, rename and column changes are pure text building and need no
 * connection. The count decision does use one: a TDB2RecordCounter asks the server for its
 * version, and version 6 is refused. The counter must get its connection before it is asked,
 * because it runs the version query on first need and keeps the answer.
 */
#include "database/types/db2/UDB2DBHelper.h"

#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "database/UNameText.h"

using namespace vkdb;

std::string TDB2DBHelper::QuoteName(const std::string& name) const {
  return QuotePair(name, '"', '"');
}

std::string TDB2DBHelper::GetUpsertSQL(const std::string& schema, const std::string& table,
                                       const std::string& keyColumn, const TStringList& columns,
                                       const TStringList& values) const {
  TUpsertParts p = BuildUpsertParts(schema, table, keyColumn, columns, values, false);
  std::string assignments, mergeValues;
  // Both lists are built in column order to match p.Columns. Columns ID and NAME give
  // tab."ID"=merge."ID",tab."NAME"=merge."NAME" for the update and merge."ID",merge."NAME" for the
  // insert.
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string quoted = QuoteName(columns[i]);
    if (i) {
      assignments += ",";
      mergeValues += ",";
    }
    assignments += "tab." + quoted + "=merge." + quoted;
    mergeValues += "merge." + quoted;
  }
  return "MERGE INTO " + p.Table + " AS tab\r\n" + "USING (VALUES\r\n\t(" + p.Values + ")\r\n" +
         ") AS merge (" + p.Columns + ")\r\n" + "ON tab." + p.Key + " = merge." + p.Key + "\r\n" +
         "WHEN MATCHED THEN\r\n\tUPDATE SET " + assignments + "\r\n" +
         "WHEN NOT MATCHED THEN\r\n\tINSERT (" + p.Columns + ")\r\n\tVALUES (" + mergeValues + ")";
}

std::string TDB2DBHelper::LimitRows(const std::string& query, int rowCount, TUniConnection*) const {
  return query + " fetch first " + std::to_string(rowCount) + " rows only";
}

std::string TDB2DBHelper::GetDefaultClause(const TFieldInfo& field) const {
  // A timestamp column gets the current time whatever default the field holds.
  if (field.FieldType == "timestamp") return " DEFAULT CURRENT_TIMESTAMP ";
  // Truth values are written as numbers for smallint: "True" gives DEFAULT 1 and "false" gives
  // DEFAULT 0, in any case of letters. Other text, such as "5", is used as it stands.
  if (field.FieldType == "smallint") {
    std::string lower = LowerCase(field.DefaultValue);
    if (lower == "false") return " DEFAULT 0 ";
    if (lower == "true") return " DEFAULT 1 ";
    return " DEFAULT " + field.DefaultValue + " ";
  }
  return TDBHelper::GetDefaultClause(field);
}

std::string TDB2DBHelper::GetRenameTableSQL(const std::string& oldName,
                                            const std::string& newName) const {
  return fmt::format("RENAME {} TO {};", oldName, newName);
}

std::string TDB2DBHelper::GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                            const TFieldInfo& newField) const {
  std::string result;
  // Type and default are compared separately, so a change of both gives two statements and no
  // change gives an empty text. Each statement starts with a line break, and the final Trim
  // removes the leading one.
  if (newField.FieldType != oldField.FieldType)
    result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} SET DATA TYPE {};", table,
                          newField.Name, newField.FieldType);
  if (newField.DefaultValue != oldField.DefaultValue)
    result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} SET DEFAULT {};", table,
                          newField.Name, DefaultValueSQL(newField.DefaultValue, newField.FieldType));
  return Trim(result);
}

bool TDB2DBHelper::CanCountRecords(TUniConnection* connection, const std::string&) const {
  // The counter lives for this call only, so each call reads the version again. When the version
  // cannot be read, IsVersion6 is false and counting stays allowed.
  TDB2RecordCounter counter;
  counter.SetConnection(connection);
  return !counter.IsVersion6();
}

TDB2RecordCounter::TDB2RecordCounter() : query_(std::make_unique<TUniQuery>()) {}
TDB2RecordCounter::~TDB2RecordCounter() = default;

void TDB2RecordCounter::SetConnection(TUniConnection* connection) {
  query_->Connection = connection;
}

void TDB2RecordCounter::ReadVersion() {
  // Cleared first so that a failed query or an empty result leaves the version unknown instead of
  // keeping an old value.
  version_.clear();
  try {
    query_->SetSQL("select VERSIONNUMBER from sysibm.sysversions");
    query_->Open();
    if (!query_->Eof() && query_->FieldCount() > 0) version_ = query_->Fields(0).AsString();
  } catch (const std::exception&) {
    // An unknown version means the query is counted the ordinary way.
  }
  // Close has its own try block because it also runs after a failed Open, and an error here must
  // not reach the caller either.
  try {
    query_->Close();
  } catch (const std::exception&) {
  }
}

bool TDB2RecordCounter::IsVersion6() {
  // An empty version means not yet known, so after a failed read the next call queries again.
  if (version_.empty()) ReadVersion();
  // Only the first character is compared: "6.1" is version 6, "10.5" is not.
  return !version_.empty() && version_[0] == '6';
}
