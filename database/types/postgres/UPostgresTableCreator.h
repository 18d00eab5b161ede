/*
 * Sets PostgreSQL's naming rules for the generic table creator and declares the overrides for its
 * types and dialect.
 */
#pragma once
#include "database/UTableCreator.h"

class TPostgresTableCreator final : public TTableCreator {
public:
  TPostgresTableCreator() { Initialize(); }
  int GetMaxNameLength() const override { return 63; }
  std::string NormalizeNameCase(const std::string& name) const override;
  /* Index names are unique within a schema, not within a table. */
  bool IndexNamesPerTable() const override { return false; }
  bool ColumnNamesCaseSensitive() const override { return true; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;
};
