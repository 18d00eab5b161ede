/*
 * Sets name length and auto-increment support for SQL Server tables; the constructor runs
 * Initialize once the overrides are in place.
 */
#pragma once
#include "database/UTableCreator.h"

class TMsSqlTableCreator final : public TTableCreator {
public:
  TMsSqlTableCreator() { Initialize(); }
  int GetMaxNameLength() const override { return 128; }
  bool AllowsAutoIncrement() const override { return true; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;
};
