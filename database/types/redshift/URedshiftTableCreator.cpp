/*
 * Gives the shared table creator its Redshift side: the helper, the column types on offer and the
 * spelling of names. The type lists are assigned whole, so a repeated call replaces them.
 */
#include "database/types/redshift/URedshiftTableCreator.h"

#include "core/UStrUtils.h"
#include "database/types/redshift/URedshiftDBHelper.h"
#include "database/UNameText.h"

std::unique_ptr<TDBHelper> TRedshiftTableCreator::CreateDBHelper() const { return std::make_unique<TRedshiftDBHelper>(); }

void TRedshiftTableCreator::GetFieldTypes() {
  FieldTypes = {"smallint", "integer", "bigint", "decimal", "numeric", "real", "double precision", "serial", "bigserial", "varchar(255)", "char(255)", "text", "timestamp", "interval", "date", "time", "boolean", "bit(n)", "bit varying(n)", "bytea", "xml", "point", "line", "lseg", "box", "path", "polygon", "circle", "cidr", "inet", "macaddr"};
  DefaultFieldType = "varchar(255)";
}

void TRedshiftTableCreator::GetLobTypes() { LobTypes = {"text", "bytea", "bit varying(n)"}; }

// Redshift folds unquoted identifiers to lower case, so "MyTable" becomes "mytable" here as well.
std::string TRedshiftTableCreator::NormalizeNameCase(const std::string& name) const {
  return LowerCase(name);
}
