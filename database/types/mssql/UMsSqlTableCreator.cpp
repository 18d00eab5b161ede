/*
 * Supplies the table creator with SQL Server's column types, LOB types and SQL helper; the default
 * type is one of the listed column types.
 */
#include "database/types/mssql/UMsSqlTableCreator.h"

#include "database/types/mssql/UMsSqlDBHelper.h"

std::unique_ptr<TDBHelper> TMsSqlTableCreator::CreateDBHelper() const { return std::make_unique<TMsSqlDBHelper>(); }

void TMsSqlTableCreator::GetFieldTypes() {
  FieldTypes = {"bigint", "binary(50)", "bit", "char(255)", "datetime", "decimal(18, 2)", "float", "image", "int", "money", "nchar(255)", "ntext", "numeric(18, 2)", "nvarchar(255)", "nvarchar(MAX)", "real", "smalldatetime", "smallint", "smallmoney", "sql_variant", "text", "timestamp", "tinyint", "uniqueidentifier", "varbinary(50)", "varbinary(MAX)", "varchar(255)", "varchar(MAX)", "xml"};
  DefaultFieldType = "nvarchar(255)";
}

// varchar and nvarchar are listed only in their (MAX) form, whereas binary and varbinary stand
// without a length.
void TMsSqlTableCreator::GetLobTypes() { LobTypes = {"binary", "image", "sql_variant", "text", "ntext", "varbinary", "xml", "varchar(MAX)", "nvarchar(MAX)"}; }
