/*
 * Binds the Redshift overrides to the shared table creator, which is set up during construction.
 */
#pragma once
#include "database/UTableCreator.h"

class TRedshiftTableCreator final : public TTableCreator {
public:
  /* Virtual calls made from a base constructor would not reach these overrides. */
  TRedshiftTableCreator() { Initialize(); }
  int GetMaxNameLength() const override { return 63; }
  std::string NormalizeNameCase(const std::string& name) const override;
  bool IndexNamesPerTable() const override { return false; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;
};
