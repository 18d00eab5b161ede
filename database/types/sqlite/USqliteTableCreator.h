/*
 * Binds the SQLite overrides to the shared table creator.
 */
#pragma once
#include "database/UTableCreator.h"

class TSqliteTableCreator final : public TTableCreator {
public:
  /* Called here because a base constructor could not dispatch to these overrides. */
  TSqliteTableCreator() { Initialize(); }
  bool IndexNamesPerTable() const override { return false; }
  bool AllowsAutoIncrement() const override { return true; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;
};
