// Table-structure records: exact-name entries, flag texts and catalog defaults.

#include <gtest/gtest.h>

#include "database/UTableInfo.h"

TEST(TableInfo, EntriesAreKeyedByTheExactName) {
  TTableInfo t;
  t.Columns = {"ID", "id"};
  t.ColumnTypes.SetValue("ID", "integer");
  t.ColumnTypes.SetValue("id", "text");
  t.ColumnTypes.SetValue("ID", "bigint");  // replaces, keeps the position
  EXPECT_EQ(t.ColumnTypes.Count(), 2u);
  EXPECT_EQ(t.ColumnTypes.Items()[0], (TExactNameValueList::TEntry{"ID", "bigint"}));
  EXPECT_EQ(t.ColumnTypes.Value("id"), "text");
  EXPECT_EQ(t.ColumnTypes.Value("Id"), "");
  EXPECT_FALSE(t.ColumnTypes.Has("Id"));
  t.ColumnTypes.Remove("ID");
  EXPECT_EQ(t.ColumnTypes.Items(), (std::vector<TExactNameValueList::TEntry>{{"id", "text"}}));
  // A column without entries: no type, nullable, not in the key, no default.
  EXPECT_FALSE(t.NotNulls.Flag("ID"));
  EXPECT_FALSE(t.PrimaryKeys.Flag("ID"));
  EXPECT_TRUE(t.IndexColumns.Empty());
  t.NotNulls.SetFlag("ID", true);
  t.NotNulls.SetFlag("id", false);
  EXPECT_EQ(t.NotNulls.Value("ID"), "-1");
  EXPECT_EQ(t.NotNulls.Value("id"), "0");
}

TEST(TableInfo, FlagTextsReadAsBooleans) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"-1", true}, {"1", true}, {"2", true}, {"0.5", true}, {"True", true}, {"TRUE", true},
      {"0", false}, {"", false}, {"0.0", false}, {"False", false}, {"yes", false}, {"1x", false}, {"1 ", false},
  };
  for (const auto& [text, value] : rows) EXPECT_EQ(ReadFlag(text), value) << "'" << text << "'";
}

TEST(TableInfo, CatalogDefaultsAreUnwrappedAndUnquoted) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"((0))", "0"},
      {"(0)", "0"},
      {"('abc')", "abc"},
      {"(('it''s'))", "it's"},
      {"'x'::character varying", "x"},
      {"(getdate())", "getdate()"},
      {"(a)+(b)", "(a)+(b)"},
      {"('(')", "("},
      {"nextval('s'::regclass)", "nextval('s'::regclass)"},
      {"", ""},
      {"(", "("},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(UnwrapDefaultValue(in), out) << in;
}
