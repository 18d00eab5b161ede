/*
 * Sets the name limits and naming rules for creating Firebird and InterBase tables.
 */
#pragma once
#include "database/UTableCreator.h"

class TInterbaseTableCreator final : public TTableCreator {
public:
  // Called here because virtual calls from the base constructor would not yet reach this class's
  // overrides.
  TInterbaseTableCreator() { Initialize(); }
  int GetMaxTableNameLength() const override { return 64; }
  int GetMaxNameLength() const override { return 64; }
  std::string NormalizeNameCase(const std::string& name) const override;
  // Index names are one namespace for the whole database.
  bool IndexNamesPerTable() const override { return false; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;
};
