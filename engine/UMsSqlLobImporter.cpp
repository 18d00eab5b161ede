/*
 * Lets an import write its own values into a SQL Server identity column. Start asks the catalog
 * whether the key column is an identity column, switches IDENTITY_INSERT on if so, and only then
 * starts the base import; Finish and Cleanup switch it off before their base steps. Two flags
 * carry the state between these calls.
 */
#include "engine/UMsSqlLobImporter.h"

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "engine/UEngineLog.h"
#include "engine/UTaskSession.h"

void TMsSqlLobImporter::DetectIdentity() {
  NameIsIdentity = false;
  const TLobImportSession& s = *ImportSession;
  TUniQuery q(Connection);
  q.SetSQL(
      "select c.COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS c"
      " where c.TABLE_SCHEMA = coalesce(nullif(:p_schema, ''), schema_name())"
      " and c.TABLE_NAME = :p_table"
      " and columnproperty(object_id(quotename(c.TABLE_SCHEMA) + '.' + quotename(c.TABLE_NAME)),"
      " c.COLUMN_NAME, 'IsIdentity') = 1");
  q.ParamByName("p_schema").SetAsString(s.Schema);
  q.ParamByName("p_table").SetAsString(TableName);
  q.Open();
  for (; !q.Eof(); q.Next())
    if (SameText(q.Fields(0).AsString(), NameColumn)) NameIsIdentity = true;
  q.Close();
}

void TMsSqlLobImporter::SetIdentityInsert(const char* word) {
  if (!NameIsIdentity) return;
  const TLobImportSession& s = *ImportSession;
  std::string sql = "SET IDENTITY_INSERT " + Dictionary->GetCatalogTableName(s.Schema, TableName) +
                    " " + word;
  try {
    Connection->ExecSQL(sql);
    // Changed only after the statement succeeded: a failed ON leaves nothing to undo, and a failed
    // OFF in Finish keeps the flag true, so that Cleanup tries again.
    IdentityInsertOn = std::string(word) == "ON";
  } catch (const std::exception& e) {
    EngineLogError(sql + ": " + e.what());
  }
}

void TMsSqlLobImporter::Start() {
  DetectIdentity();
  SetIdentityInsert("ON");
  TLobImporter::Start();
}

void TMsSqlLobImporter::Finish() {
  if (IdentityInsertOn) SetIdentityInsert("OFF");
  TLobImporter::Finish();
}

void TMsSqlLobImporter::Cleanup() {
  // Also after a failed run: the setting belongs to the connection and would outlive it.
  if (IdentityInsertOn) SetIdentityInsert("OFF");
  TLobImporter::Cleanup();
}
