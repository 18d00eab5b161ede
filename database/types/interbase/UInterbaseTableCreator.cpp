/*
 * Supplies the table creator with the column types, LOB types, name case and SQL helper of
 * Firebird and InterBase.
 */
#include "database/types/interbase/UInterbaseTableCreator.h"

#include "core/UStrUtils.h"
#include "database/types/interbase/UInterbaseDBHelper.h"
#include "database/UNameText.h"

std::unique_ptr<TDBHelper> TInterbaseTableCreator::CreateDBHelper() const { return std::make_unique<TInterbaseDBHelper>(); }

void TInterbaseTableCreator::GetFieldTypes() {
  FieldTypes = {"blob", "boolean", "char(255)", "date", "decimal(18, 2)", "double", "float", "integer", "numeric(18, 2)", "smallint", "time", "timestamp", "varchar(255)"};
  // Also an entry of FieldTypes; keep the two in step when changing either.
  DefaultFieldType = "varchar(255)";
}

void TInterbaseTableCreator::GetLobTypes() { LobTypes = {"blob"}; }

std::string TInterbaseTableCreator::NormalizeNameCase(const std::string& name) const {
  return LowerCase(name);
}
