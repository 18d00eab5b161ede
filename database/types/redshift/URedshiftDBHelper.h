#pragma once
#include "database/types/postgres/UPostgresDBHelper.h"

// Redshift speaks the PostgreSQL dialect in every operation.
class TRedshiftDBHelper : public TPostgresDBHelper {
public:
  const char* ClassName() const override { return "TRedshiftDBHelper"; }
  // Some of its ALTER TABLE forms refuse to run inside a transaction block.
  bool CanUndoTableChanges() const override { return false; }
};
