#pragma once
// The importer of the SQL Server types: a key column that is an identity column gets
// its values from the file names with IDENTITY_INSERT switched on for the run.

#include "engine/ULobImporter.h"

class TMsSqlLobImporter : public TLobImporter {
public:
  using TLobImporter::TLobImporter;

protected:
  void Start() override;
  void Finish() override;
  void Cleanup() override;

  void DetectIdentity();
  // Runs SET IDENTITY_INSERT with "ON" or "OFF" when the key column is an identity
  // column; an error of the statement is logged and otherwise ignored.
  void SetIdentityInsert(const char* word);

  bool NameIsIdentity = false;
  bool IdentityInsertOn = false;
};
