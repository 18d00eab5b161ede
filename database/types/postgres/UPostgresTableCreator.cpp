/*
 * Supplies the PostgreSQL side of the table creator: the column types on offer, those treated as
 * large objects, and lower-case names, as the server folds unquoted identifiers.
 */
#include "database/types/postgres/UPostgresTableCreator.h"

#include "core/UStrUtils.h"
#include "database/types/postgres/UPostgresDBHelper.h"
#include "database/UNameText.h"

std::unique_ptr<TDBHelper> TPostgresTableCreator::CreateDBHelper() const { return std::make_unique<TPostgresDBHelper>(); }

void TPostgresTableCreator::GetFieldTypes() {
  // The n in "bit(n)" and "bit varying(n)" must be replaced by a length before the type is valid
  // SQL.
  FieldTypes = {"smallint", "integer", "bigint", "decimal", "numeric", "real", "double precision", "serial", "bigserial", "varchar(255)", "char(255)", "text", "timestamp", "interval", "date", "time", "boolean", "bit(n)", "bit varying(n)", "bytea", "xml", "json", "jsonb", "point", "line", "lseg", "box", "path", "polygon", "circle", "cidr", "inet", "macaddr"};
  DefaultFieldType = "varchar(255)";
}

void TPostgresTableCreator::GetLobTypes() { LobTypes = {"text", "bytea", "bit varying(n)"}; }

std::string TPostgresTableCreator::NormalizeNameCase(const std::string& name) const {
  return LowerCase(name);
}
