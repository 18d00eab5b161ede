/*
 * Inserts boolean and bit defaults unchanged and leaves other types to the base class.
 */
#include "database/types/odbc/UODBCDBHelper.h"

std::string TODBCDBHelper::GetDefaultClause(const TFieldInfo& field) const {
  if (field.FieldType == "boolean" || field.FieldType == "bit")
    return " DEFAULT " + field.DefaultValue + " ";
  return TDBHelper::GetDefaultClause(field);
}
