#pragma once
// Access: the generic readers for columns and indexes; the key guessed from the columns.

#include "database/UUniDBDictionary.h"

class TAccessDBDictionary : public TUniDBDictionary {
public:
  TAccessDBDictionary();
  bool HasSchemas() const override { return false; }
  TStringList GetSchemas() override;
  std::string GetDefaultSchema() override;
  void GetConstraints(const std::string& schema, const std::string& table,
                      TTableInfo& info) override;
};

// Makes the first column named "id" or typed "counter" (any case) the key, a counter
// also auto-increment. True when it chose a column.
bool GuessAccessPrimaryKey(TTableInfo& info);
