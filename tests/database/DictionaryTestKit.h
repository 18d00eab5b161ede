#pragma once
// Checks shared by the dictionary tests of the engines that can run here.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/UTypes.h"
#include "database/UTableInfo.h"

namespace vktest {

inline bool Contains(const TStringList& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The structure of the table the MySQL and SQLite dictionary tests both create: an
// auto-increment key id, name varchar(50) not null default 'it''s', amount decimal(10,2),
// note text, code char(4); a unique index on name and an index on (note, amount).
inline void ExpectMixedCaseTableInfo(const TTableInfo& info, const std::string& uniqueIndex,
                                     const std::string& twoColumnIndex) {
  EXPECT_EQ(info.Columns, (TStringList{"id", "name", "amount", "note", "code"}));
  EXPECT_EQ(info.ColumnTypes.Value("name"), "varchar(50)");
  EXPECT_EQ(info.ColumnTypes.Value("amount"), "decimal(10,2)");
  EXPECT_EQ(info.ColumnTypes.Value("note"), "text");
  EXPECT_EQ(info.ColumnTypes.Value("code"), "char(4)");
  EXPECT_EQ(info.NotNulls.Value("name"), "-1");
  EXPECT_EQ(info.NotNulls.Value("amount"), "0");
  EXPECT_EQ(info.Defaults.Value("name"), "it's");
  EXPECT_EQ(info.Defaults.Value("amount"), "");
  EXPECT_EQ(info.PrimaryKeys.Value("id"), "-1");
  EXPECT_EQ(info.AutoIncrements.Value("id"), "-1");
  EXPECT_EQ(info.IndexTypes.Value(uniqueIndex), "UNIQUE");
  EXPECT_EQ(info.IndexColumns.Value(uniqueIndex), "name");
  EXPECT_EQ(info.IndexTypes.Value(twoColumnIndex), "NON_UNIQUE");
  // Key order, not column order.
  EXPECT_EQ(info.IndexColumns.Value(twoColumnIndex), "note,amount");
}

}  // namespace vktest
