/*
 * Supplies the table designer with the Access column types and turns the chosen display names into
 * the type words written in the SQL.
 */
#include "database/types/access/UAccessTableCreator.h"

#include "database/types/access/UAccessDBHelper.h"

std::unique_ptr<TDBHelper> TAccessTableCreator::CreateDBHelper() const { return std::make_unique<TAccessDBHelper>(); }

void TAccessTableCreator::GetFieldTypes() {
  FieldTypes = {"Text(255)", "Memo", "Number", "Integer", "DateTime", "Date", "Time", "TimeStamp", "Currency", "AutoNumber", "YesNo", "OLE Object"};
  DefaultFieldType = "Text(255)";
}

void TAccessTableCreator::GetLobTypes() { LobTypes = {"OLE Object", "Memo"}; }

std::string TAccessTableCreator::AddAutoIncrement(const std::string&) const {
  return QuotedFieldName() + " " + DBHelper->GetAutoIncrementClause();
}

std::string TAccessTableCreator::MapFieldType(const std::string& fieldType) const {
  // The comparison is exact and case-sensitive. "AutoNumber" becomes "Counter", while a name
  // without a rule, such as "Text(255)", passes through unchanged.
  if (fieldType == "Date/Time") return "DateTime";
  if (fieldType == "AutoNumber") return "Counter";
  if (fieldType == "Yes/No") return "YESNO";
  if (fieldType == "OLE Object") return "LONGBINARY";
  return fieldType;
}
