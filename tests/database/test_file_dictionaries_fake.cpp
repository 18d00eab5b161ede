// Access and DBF dictionaries over canned metadata rows of the "Fake" provider.
#include <gtest/gtest.h>

#include "database/FakeTestKit.h"
#include "database/types/access/UAccessDBDictionary.h"
#include "database/types/dbf/UDBFDBDictionary.h"

namespace {

class FileDictionaryFake : public vktest::FakeConnectionTest {
protected:
  FileDictionaryFake() : FakeConnectionTest("") {}
};

// Fills in names and types and leaves the key maps empty, so an entry found later in PrimaryKeys
// or AutoIncrements was put there by the code under test.
TTableInfo Columns(const std::vector<std::pair<std::string, std::string>>& columns) {
  TTableInfo info;
  for (const auto& [name, type] : columns) {
    info.Columns.push_back(name);
    info.ColumnTypes.SetValue(name, type);
  }
  return info;
}

}  // namespace

TEST(AccessPrimaryKeyGuess, FirstIdOrCounterColumn) {
  // Num precedes ID, and position decides: the first column that qualifies, by name or by type,
  // becomes the key. The counter type also earns the auto-increment mark.
  TTableInfo counter = Columns({{"Name", "varchar(50)"}, {"Num", "COUNTER"}, {"ID", "integer"}});
  EXPECT_TRUE(GuessAccessPrimaryKey(counter));
  EXPECT_EQ(counter.PrimaryKeys.Value("Num"), "-1");
  EXPECT_EQ(counter.AutoIncrements.Value("Num"), "-1");
  EXPECT_FALSE(counter.PrimaryKeys.Has("ID"));

  // Here the name qualifies first, in mixed case. An integer Id becomes the key without an
  // auto-increment mark, and the later counter column is not looked at.
  TTableInfo id = Columns({{"Id", "integer"}, {"Seq", "counter"}});
  EXPECT_TRUE(GuessAccessPrimaryKey(id));
  EXPECT_EQ(id.PrimaryKeys.Value("Id"), "-1");
  EXPECT_FALSE(id.AutoIncrements.Has("Id"));
  EXPECT_FALSE(id.PrimaryKeys.Has("Seq"));

  // Ident merely starts with "Id". The whole name has to match, so nothing is guessed and the
  // table info keeps no key.
  TTableInfo none = Columns({{"Code", "text"}, {"Ident", "integer"}});
  EXPECT_FALSE(GuessAccessPrimaryKey(none));
  EXPECT_EQ(none.PrimaryKeys.Count(), 0u);
}

TEST_F(FileDictionaryFake, AccessKeyFromSpecialColumnsWhenNothingCanBeGuessed) {
  TAccessDBDictionary dictionary;
  dictionary.SetConnection(&connection);
  EXPECT_TRUE(dictionary.GetSchemas().empty());
  EXPECT_EQ(dictionary.GetDefaultSchema(), "");

  // A guessed key needs no metadata request (the Fake has none and would raise).
  TTableInfo guessed = Columns({{"ID", "COUNTER"}, {"Body", "memo"}});
  dictionary.GetConstraints("", "Docs", guessed);
  EXPECT_EQ(guessed.PrimaryKeys.Value("ID"), "-1");
  EXPECT_EQ(guessed.AutoIncrements.Value("ID"), "-1");

  // Neither OrderNo nor LineNo is called ID or typed as a counter, so the guess fails and the key
  // comes from these rows. Both rows count, which gives a composite key, and no column is marked
  // as auto-increment.
  fake().SetMetaData("SpecialColumns", {"TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"},
                     {{"", "Order Lines", "OrderNo"}, {"", "Order Lines", "LineNo"}});
  TTableInfo composite = Columns({{"OrderNo", "integer"}, {"LineNo", "integer"}, {"Qty", "integer"}});
  dictionary.GetConstraints("", "Order Lines", composite);
  EXPECT_EQ(composite.PrimaryKeys.Value("OrderNo"), "-1");
  EXPECT_EQ(composite.PrimaryKeys.Value("LineNo"), "-1");
  EXPECT_FALSE(composite.PrimaryKeys.Has("Qty"));
  EXPECT_EQ(composite.AutoIncrements.Count(), 0u);
}

TEST_F(FileDictionaryFake, DbfIndexesViewsAndDropText) {
  TDBFDBDictionary dictionary;
  dictionary.SetConnection(&connection);
  // Six rows shrink to three indexes: BYNAME, CODE and BYBOTH. The DELETED row is skipped, and so
  // is the row with neither an index name nor a column name.
  fake().SetMetaData("IndexColumns", {"INDEX_NAME", "COLUMN_NAME"},
                     {{"BYNAME", "NAME"}, {"", "CODE"}, {"DELETED", "DELETED"}, {"", ""},
                      {"BYBOTH", "NAME"}, {"BYBOTH", "CODE"}});
  TTableInfo info;
  dictionary.GetIndexes("", "people", info);
  EXPECT_EQ(info.IndexTypes.Count(), 3u);
  EXPECT_EQ(info.IndexColumns.Value("BYNAME"), "NAME");
  // Named after its column when the file gives the index no name.
  EXPECT_EQ(info.IndexColumns.Value("CODE"), "CODE");
  EXPECT_FALSE(info.IndexTypes.Has("DELETED"));
  // Each row replaces: a DBF index is one expression.
  EXPECT_EQ(info.IndexColumns.Value("BYBOTH"), "CODE");
  for (const auto& [index, type] : info.IndexTypes) EXPECT_EQ(type, "NON_UNIQUE") << index;
  // Every DBF index counts as unique for key choice.
  EXPECT_EQ(dictionary.GetUniqueIndexFields("", "people"), (TStringList{"NAME", "CODE", "CODE"}));

  EXPECT_TRUE(dictionary.GetViews("").empty());
  EXPECT_TRUE(dictionary.GetSchemas().empty());
  // The schema argument does not reach the statement, and the table name goes in unquoted even
  // with a space in it.
  EXPECT_EQ(dictionary.GetDropTableSQL("ignored", "my table"), "drop table my table");
}

TEST_F(FileDictionaryFake, DbfIndexRequestFailingTwiceRaises) {
  TDBFDBDictionary dictionary;
  dictionary.SetConnection(&connection);
  TTableInfo info;
  // No IndexColumns rows are canned here, so the request fails. The error has to reach the caller,
  // as an empty result would look like a table without indexes.
  EXPECT_THROW(dictionary.GetIndexes("", "people", info), EDatabaseError);
}
