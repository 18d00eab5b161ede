/*
 * Builds a small SQLite database and checks what TSqliteDBDictionary reports about it: names,
 * columns, keys, indexes, generated SQL and record counts. The fixture's tables have mixed case, a
 * blank and a quote in their names, so lookups must cope with all of these. Every test gets a
 * fresh fixture and so its own database file. The schema argument is the empty string throughout,
 * because this dictionary has no schemas.
 */
#include <gtest/gtest.h>

#include "database/DictionaryTestKit.h"
#include "database/types/sqlite/USqliteDBDictionary.h"
#include "support/TestSupport.h"

namespace {

class SqliteDictionary : public ::testing::Test {
protected:
  void SetUp() override {
    connection.ProviderName = "SQLite";
    connection.Database = (dir / "dict.db").string();
    connection.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    connection.Connect();
    // Order matters: the indexes, the view and the insert need \"MixedCase\" to exist. The insert
    // also affects the structure that is read later, since SQLite adds a table's row to
    // sqlite_sequence only when the first row goes into an AUTOINCREMENT table.
    for (const char* sql : {
             "create table \"MixedCase\" (id integer primary key autoincrement, "
             "name varchar(50) not null default 'it''s', amount decimal(10,2), note text, "
             "code char(4))",
             "create unique index mc_name on \"MixedCase\" (name)",
             "create index mc_note_amount on \"MixedCase\" (note, amount)",
             "create view mc_view as select id, name from \"MixedCase\"",
             "insert into \"MixedCase\" (name, amount) values ('a', 1.5), ('b', 2)",
             "create table \"two keys\" (a integer, b text, c blob, primary key (a, b))",
             "create table \"quo'te\" (x integer primary key, \"y z\" text unique)",
         })
      connection.ExecSQL(sql);
    dictionary.SetConnection(&connection);
  }

  // Declared in order of dependence: the dictionary is destroyed first, then the connection it
  // points to, and last the directory with the database file.
  vktest::TempDir dir;
  TUniConnection connection;
  TSqliteDBDictionary dictionary;
};

using vktest::Contains;

}  // namespace

TEST_F(SqliteDictionary, HasNoSchemas) {
  EXPECT_FALSE(dictionary.HasSchemas());
  EXPECT_TRUE(dictionary.GetSchemas().empty());
  EXPECT_EQ(dictionary.GetDefaultSchema(), "");
  EXPECT_EQ(dictionary.GetConnectionText(), connection.Database);
  EXPECT_EQ(dictionary.GetDatabaseName(), connection.Database);
  EXPECT_EQ(dictionary.GetProviderName(), "SQLite");
}

TEST_F(SqliteDictionary, ListsTablesApartFromViewsAndWithoutSqliteSequence) {
  const TStringList tables = dictionary.GetTables("");
  EXPECT_TRUE(Contains(tables, "MixedCase"));
  EXPECT_TRUE(Contains(tables, "two keys"));
  EXPECT_TRUE(Contains(tables, "quo'te"));
  EXPECT_FALSE(Contains(tables, "mc_view"));
  // The table does exist here, because \"MixedCase\" uses AUTOINCREMENT; its absence from the list
  // shows that it is filtered out.
  EXPECT_FALSE(Contains(tables, "sqlite_sequence"));
  EXPECT_EQ(dictionary.GetViews(""), TStringList{"mc_view"});
}

TEST_F(SqliteDictionary, ReadsColumnsKeysAndIndexes) {
  auto info = dictionary.GetTableInfo("", "MixedCase");
  EXPECT_EQ(info->TableName, "MixedCase");
  vktest::ExpectMixedCaseTableInfo(*info, "mc_name", "mc_note_amount");
  EXPECT_EQ(info->ColumnTypes.Value("id"), "integer");
  // The unique index on name does not make it a key column; an empty value means no mark.
  EXPECT_EQ(info->PrimaryKeys.Value("name"), "");
}

TEST_F(SqliteDictionary, CompositeKeyAndNamesWithBlankAndQuote) {
  auto twoKeys = dictionary.GetTableInfo("", "two keys");
  // The mark is the same \"-1\" for each part of the key and says nothing about position: b is the
  // second part and has it too.
  EXPECT_EQ(twoKeys->PrimaryKeys.Value("a"), "-1");
  EXPECT_EQ(twoKeys->PrimaryKeys.Value("b"), "-1");
  EXPECT_EQ(twoKeys->PrimaryKeys.Value("c"), "");
  // No sqlite_sequence row for this table: no auto-increment mark.
  EXPECT_EQ(twoKeys->AutoIncrements.Value("b"), "");
  // No index was created by name on this table; the fields come from its composite primary key.
  EXPECT_EQ(dictionary.GetUniqueIndexFields("", "two keys"), (TStringList{"a", "b"}));

  auto quoted = dictionary.GetTableInfo("", "quo'te");
  // Names come back bare, without the quotes the create statement needed for the blank.
  EXPECT_EQ(quoted->Columns, (TStringList{"x", "y z"}));
  EXPECT_EQ(quoted->PrimaryKeys.Value("x"), "-1");
  // A rowid key without AUTOINCREMENT is never in sqlite_sequence.
  EXPECT_EQ(quoted->AutoIncrements.Value("x"), "");
}

TEST_F(SqliteDictionary, FieldTypesSelectTextAndDropText) {
  const TExactNameValueList types = dictionary.GetDBFieldTypes("", "MixedCase");
  EXPECT_EQ(types.Count(), 5u);
  // Types are reported as declared, with length, precision and scale kept.
  EXPECT_EQ(types.Value("name"), "varchar(50)");
  EXPECT_EQ(types.Value("amount"), "decimal(10,2)");
  // The name is bracketed even where plain SQL would not need it; the blank in the next one makes
  // quoting necessary.
  EXPECT_EQ(dictionary.GetSelectAllSQL("", "MixedCase"), "select * from [MixedCase]");
  EXPECT_EQ(dictionary.GetDropTableSQL("", "two keys"), "drop table [two keys]");
}

TEST_F(SqliteDictionary, CountRecords) {
  EXPECT_EQ(dictionary.CountRecords("select * from \"MixedCase\""), 2);
  // A trailing terminator is not carried into the derived table.
  EXPECT_EQ(dictionary.CountRecords("select * from \"MixedCase\" where amount > 1.6 ;\n"), 1);
  // A true zero, since the table exists and has no rows; compare the -1 for queries that cannot
  // run.
  EXPECT_EQ(dictionary.CountRecords("select * from \"two keys\""), 0);
  // Unknown, not zero: a caller must not take a failed count for an empty result.
  EXPECT_EQ(dictionary.CountRecords("select * from nowhere"), -1);
  // A syntax error gives the same -1 as a missing table, and neither one raises.
  EXPECT_EQ(dictionary.CountRecords("selec * frm"), -1);
}

TEST_F(SqliteDictionary, UnknownTableGivesAnEmptyStructure) {
  // An unknown name neither raises nor gives a null pointer: the result can be dereferenced and
  // its lists are empty.
  auto info = dictionary.GetTableInfo("", "no_such_table");
  EXPECT_TRUE(info->Columns.empty());
  EXPECT_EQ(info->IndexTypes.Count(), 0u);
}
