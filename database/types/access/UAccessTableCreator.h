#pragma once
#include "database/UTableCreator.h"

class TAccessTableCreator final : public TTableCreator {
public:
  TAccessTableCreator() { Initialize(); }
  int GetMaxNameLength() const override { return 64; }
  bool AllowsAutoIncrement() const override { return true; }
  bool AllowsDefault() const override { return false; }
  // Jet writes an auto-increment column as its name and AUTOINCREMENT alone: type,
  // default and NOT NULL of the column are dropped.
  std::string AddAutoIncrement(const std::string& columnText) const override;
  // The display names of the Access designer mapped to Jet SQL types.
  std::string MapFieldType(const std::string& fieldType) const override;

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;
};
