/*
 * Supplies the MySQL choices for creating tables: the helper that writes the SQL, the field types
 * on offer, the large-object types and the case of names. The two list methods fill inherited
 * fields instead of returning a value.
 */
#include "database/types/mysql/UMysqlTableCreator.h"

#include "core/UStrUtils.h"
#include "database/types/mysql/UMysqlDBHelper.h"
#include "database/UNameText.h"

std::unique_ptr<TDBHelper> TMysqlTableCreator::CreateDBHelper() const { return std::make_unique<TMysqlDBHelper>(); }

void TMysqlTableCreator::GetFieldTypes() {
  FieldTypes = {"bigint", "binary(50)", "bit", "blob", "bool", "boolean", "char(255)", "date", "datetime", "decimal(18, 2)", "double", "enum", "float", "int", "json", "longblob", "longtext", "mediumblob", "mediumint", "mediumtext", "numeric(18, 2)", "real", "set", "smallint", "text", "time", "timestamp", "tinyblob", "tinyint", "tinytext", "varbinary(50)", "varchar(255)", "year"};
  // Must be spelled like its entry in FieldTypes, length included, to match it.
  DefaultFieldType = "varchar(255)";
}

void TMysqlTableCreator::GetLobTypes() { LobTypes = {"binary", "blob", "tinyblob", "mediumblob", "longblob", "text", "tinytext", "mediumtext", "longtext", "varbinary"}; }

std::string TMysqlTableCreator::NormalizeNameCase(const std::string& name) const {
  return LowerCase(name);
}
