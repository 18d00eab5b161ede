/*
 * Declares the table creator for MySQL, with its limits of 64 characters for names and its table
 * options.
 */
#pragma once
#include "database/UTableCreator.h"

class TMysqlTableCreator final : public TTableCreator {
public:
  /* Called here and not in the base constructor, where virtual calls would not yet reach the
     overrides of this class. */
  TMysqlTableCreator() { Initialize(); }
  int GetMaxTableNameLength() const override { return 64; }
  int GetMaxNameLength() const override { return 64; }
  std::string NormalizeNameCase(const std::string& name) const override;
  bool AllowsAutoIncrement() const override { return true; }
  std::string GetTableOptions() const override {
    return " default charset utf8 COLLATE utf8_general_ci";
  }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;
};
