/*
 * Sets Oracle's naming rules for the generic table creator and declares the overrides that supply
 * its types and dialect.
 */
#pragma once
#include "database/UTableCreator.h"

class TOracleTableCreator final : public TTableCreator {
public:
  /* Called from this final class, where virtual calls already reach the overrides below. */
  TOracleTableCreator() { Initialize(); }
  int GetMaxTableNameLength() const override { return 30; }
  int GetMaxNameLength() const override { return 30; }
  std::string NormalizeNameCase(const std::string& name) const override;
  /* Oracle index names are unique within a schema, not within a table. */
  bool IndexNamesPerTable() const override { return false; }
  bool ColumnNamesCaseSensitive() const override { return true; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;
};
