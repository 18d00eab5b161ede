/*
 * Gives the shared table creator its SQLite helper and column types.
 */
#include "database/types/sqlite/USqliteTableCreator.h"

#include "database/types/sqlite/USqliteDBHelper.h"

std::unique_ptr<TDBHelper> TSqliteTableCreator::CreateDBHelper() const { return std::make_unique<TSqliteDBHelper>(); }

void TSqliteTableCreator::GetFieldTypes() {
  FieldTypes = {"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE", "DATETIME", "NUMERIC", "INTEGER", "BOOLEAN", "REAL", "TEXT", "NTEXT", "BLOB", "CLOB"};
  DefaultFieldType = "NVARCHAR(255)";
}

// Each of these also stands in FieldTypes with the same spelling; keep both lists in step when a
// type is renamed.
void TSqliteTableCreator::GetLobTypes() { LobTypes = {"BLOB", "CLOB", "TEXT", "NTEXT"}; }
