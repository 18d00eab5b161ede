/*
 * Supplies the Oracle side of the table creator: the column types on offer, those treated as large
 * objects, and upper-case names, as Oracle folds unquoted identifiers to upper case.
 */
#include "database/types/oracle/UOracleTableCreator.h"

#include "core/UStrUtils.h"
#include "database/types/oracle/UOracleDBHelper.h"
#include "database/UNameText.h"

std::unique_ptr<TDBHelper> TOracleTableCreator::CreateDBHelper() const { return std::make_unique<TOracleDBHelper>(); }

void TOracleTableCreator::GetFieldTypes() {
  FieldTypes = {"binary_double", "binary_float", "blob", "clob", "char(255)", "date", "long", "long raw", "nclob", "number", "nvarchar2(255)", "raw(2000)", "timestamp", "timestamp with local time zone", "timestamp with time zone", "varchar2(255)", "xmltype"};
  DefaultFieldType = "nvarchar2(255)";
}

// These entries are spelled as in FieldTypes; keep both lists in step.
void TOracleTableCreator::GetLobTypes() { LobTypes = {"blob", "clob", "long", "long raw", "nclob"}; }

std::string TOracleTableCreator::NormalizeNameCase(const std::string& name) const {
  return UpperCase(name);
}
