// Dictionaries against the real test servers (PostgreSQL, MariaDB, Firebird): every
// test works in objects named after the test and the process, dropped before and after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "database/types/interbase/UInterbaseDBDictionary.h"
#include "database/types/mysql/UMysqlDBDictionary.h"
#include "database/types/postgres/UPostgresDBDictionary.h"
#include "database/DictionaryTestKit.h"
#include "database/ServerTestKit.h"

namespace {

using vktest::Contains;

// The process id keeps two runs against one server apart: the stem "vk_dict_pg" in process 4711
// becomes "vk_dict_pg_4711". Within one process the name stays the same, so each test of a fixture
// reuses it and relies on the drop at the start of SetUp.
std::string Unique(const std::string& stem) { return stem + "_" + std::to_string(getpid()); }

// Swallows EDatabaseError alone, because dropping an object that does not exist is the normal case
// on a clean server. Other exceptions still end the test. A drop that fails for a real reason goes
// unnoticed here and shows up as a failing create in SetUp.
void ExecIgnoringErrors(TUniConnection& connection, const std::string& sql) {
  try {
    connection.ExecSQL(sql);
  } catch (const EDatabaseError&) {
  }
}

// ------------------------------------------------------------------ PostgreSQL

class PostgresDictionary : public ::testing::Test {
protected:
  void SetUp() override {
    VK_REQUIRE_SERVICE("PG_HOST");
    vktest::ConfigurePostgres(connection);
    connection.Connect();
    // Process ids get reused, so a run that died before TearDown may have left this schema behind.
    // The cascade takes its tables, indexes and view along, which is why no single drops are
    // needed.
    ExecIgnoringErrors(connection, "drop schema " + schema + " cascade");
    // The order matters: the schema comes before its tables, and "MixedCase" before the indexes,
    // view and rows that refer to it. The key of "with blank" is declared as (b, a), the reverse
    // of the column order, and "quo'te" carries an apostrophe that would end an SQL string literal
    // if it were not doubled.
    for (const std::string& sql : {
             "create schema " + schema,
             "create table " + schema + ".\"MixedCase\" (id serial primary key, "
             "name varchar(50) not null default 'it''s', amount numeric(10,2), plain numeric, "
             "note text, code char(4), free varchar)",
             "create unique index ux_name on " + schema + ".\"MixedCase\" (name)",
             "create index ix_multi on " + schema + ".\"MixedCase\" (note, amount)",
             "create view " + schema + ".v_mixed as select id, name from " + schema + ".\"MixedCase\"",
             "create table " + schema + ".\"with blank\" (a integer, b text, primary key (b, a))",
             "create table " + schema + ".\"quo'te\" (x integer primary key, y text)",
             "insert into " + schema + ".\"MixedCase\" (name) values ('a'), ('b'), ('c')",
         })
      connection.ExecSQL(sql);
    dictionary.SetConnection(&connection);
  }
  // GoogleTest runs TearDown even when SetUp stopped early, so the connection may never have been
  // opened.
  void TearDown() override {
    if (connection.Connected()) ExecIgnoringErrors(connection, "drop schema " + schema + " cascade");
  }

  // Stands unquoted in the SQL above, and PostgreSQL folds unquoted names to lower case. A capital
  // letter in the stem would create a schema whose name no longer equals this string.
  const std::string schema = Unique("vk_dict_pg");
  // Declared before the dictionary, which receives its address in SetUp. Members are destroyed in
  // reverse order, so the connection outlives the dictionary.
  TUniConnection connection;
  TPostgresDBDictionary dictionary;
};

TEST_F(PostgresDictionary, SchemasTablesAndViews) {
  EXPECT_TRUE(dictionary.HasSchemas());
  EXPECT_TRUE(Contains(dictionary.GetSchemas(), schema));
  EXPECT_TRUE(Contains(dictionary.GetSchemas(), "public"));
  EXPECT_EQ(dictionary.GetDefaultSchema(), "public");
  const TStringList tables = dictionary.GetTables(schema);
  EXPECT_TRUE(Contains(tables, "MixedCase"));
  EXPECT_TRUE(Contains(tables, "with blank"));
  EXPECT_TRUE(Contains(tables, "quo'te"));
  EXPECT_FALSE(Contains(tables, "v_mixed"));
  // An exact comparison is possible because the schema belongs to this test alone. The MariaDB and
  // Firebird tests can only check that a name is contained.
  EXPECT_EQ(dictionary.GetViews(schema), TStringList{"v_mixed"});
  EXPECT_TRUE(Contains(GetPostgresDatabaseNames(dictionary), vktest::Env("PG_DB")));
  // A plain lower case name stays bare; one with capitals must come back in double quotes, or
  // PostgreSQL would fold it to "mixedcase" and miss the table.
  EXPECT_EQ(dictionary.MetaDataName("lower_name"), "lower_name");
  EXPECT_EQ(dictionary.MetaDataName("MixedCase"), "\"MixedCase\"");
}

TEST_F(PostgresDictionary, TableInfoOfAMixedCaseTable) {
  auto info = dictionary.GetTableInfo(schema, "MixedCase");
  EXPECT_EQ(info->Columns, (TStringList{"id", "name", "amount", "plain", "note", "code", "free"}));
  // Covers types with and without a modifier: "numeric" and "character varying" declared without a
  // size must come back without parentheses, not with an invented length.
  const std::pair<const char*, const char*> types[] = {
      {"id", "integer"},      {"name", "character varying(50)"}, {"amount", "numeric(10,2)"},
      {"plain", "numeric"},   {"note", "text"},                  {"code", "character(4)"},
      {"free", "character varying"}};
  for (const auto& [column, type] : types) EXPECT_EQ(info->ColumnTypes.Value(column), type) << column;
  // Flags are texts: "-1" for set and "0" for clear. PrimaryKeys differs, since a column outside
  // the key reads as empty text there and not as "0".
  EXPECT_EQ(info->NotNulls.Value("id"), "-1");
  EXPECT_EQ(info->NotNulls.Value("name"), "-1");
  EXPECT_EQ(info->NotNulls.Value("amount"), "0");
  // The default is expected as its value, with the outer quotes gone and the doubled apostrophe
  // reduced to one: 'it''s' becomes it's.
  EXPECT_EQ(info->Defaults.Value("name"), "it's");
  // Calling rfind with position 0 is a prefix test. Only the start is compared because the rest
  // names the sequence behind the serial column, and that depends on the schema of this process.
  EXPECT_EQ(info->Defaults.Value("id").rfind("nextval(", 0), 0u) << info->Defaults.Value("id");
  EXPECT_EQ(info->Defaults.Value("note"), "");
  EXPECT_EQ(info->PrimaryKeys.Value("id"), "-1");
  EXPECT_EQ(info->PrimaryKeys.Value("name"), "");
  EXPECT_EQ(info->IndexTypes.Value("ux_name"), "UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value("ux_name"), "name");
  EXPECT_EQ(info->IndexTypes.Value("ix_multi"), "NON_UNIQUE");
  // Key order, not column order.
  EXPECT_EQ(info->IndexColumns.Value("ix_multi"), "note,amount");
  EXPECT_EQ(info->IndexTypes.Count(), 2u) << "the key's own index is not listed";
  // The generic index readers behind this list report the key's index too.
  TStringList unique = dictionary.GetUniqueIndexFields(schema, "MixedCase");
  // Sorted so that the check does not depend on the order in which the indexes are read.
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(unique, (TStringList{"id", "name"}));
}

TEST_F(PostgresDictionary, NamesWithBlankAndQuote) {
  auto blank = dictionary.GetTableInfo(schema, "with blank");
  // Columns keep the table's order, a before b, although the key names b first.
  EXPECT_EQ(blank->Columns, (TStringList{"a", "b"}));
  EXPECT_EQ(blank->PrimaryKeys.Value("a"), "-1");
  EXPECT_EQ(blank->PrimaryKeys.Value("b"), "-1");
  auto quote = dictionary.GetTableInfo(schema, "quo'te");
  EXPECT_EQ(quote->Columns, (TStringList{"x", "y"}));
  EXPECT_EQ(quote->PrimaryKeys.Value("x"), "-1");
  const TExactNameValueList types = dictionary.GetDBFieldTypes(schema, "MixedCase");
  EXPECT_EQ(types.Value("name"), "character varying(50)");
  EXPECT_EQ(types.Value("amount"), "numeric(10,2)");
  EXPECT_EQ(types.Value("plain"), "numeric");
}

// Three rows were inserted, 'a', 'b' and 'c', so the filter leaves two. An empty table gives 0
// while a query that fails gives -1 instead of an exception, so callers must tell the two apart. A
// trailing semicolon is accepted.
TEST_F(PostgresDictionary, CountRecords) {
  const std::string table = schema + ".\"MixedCase\"";
  EXPECT_EQ(dictionary.CountRecords("select * from " + table + ";"), 3);
  EXPECT_EQ(dictionary.CountRecords("select * from " + table + " where name > 'a'"), 2);
  EXPECT_EQ(dictionary.CountRecords("select * from " + schema + ".\"with blank\""), 0);
  EXPECT_EQ(dictionary.CountRecords("select * from no_such_table"), -1);
}

// ------------------------------------------------------------------ MariaDB

class MysqlDictionary : public ::testing::Test {
protected:
  void SetUp() override {
    VK_REQUIRE_SERVICE("MARIA_HOST");
    vktest::ConfigureMaria(connection);
    connection.Connect();
    DropAll();
    // The table comes first, since the view and the insert need it. The index on note gives a
    // prefix length of 20 because MariaDB cannot index a text column without one.
    for (const std::string& sql : {
             "create table `" + mixed + "` (id int auto_increment primary key, "
             "name varchar(50) not null default 'it''s', amount decimal(10,2), note text, "
             "code char(4), unique key ux_name (name), key ix_multi (note(20), amount))",
             "create view `" + view + "` as select id, name from `" + mixed + "`",
             "create table `" + blank + "` (a int, b varchar(10), primary key (b, a))",
             "create table `" + quote + "` (x int primary key, y text)",
             "insert into `" + mixed + "` (name) values ('a'), ('b')",
         })
      connection.ExecSQL(sql);
    dictionary.SetConnection(&connection);
  }
  void TearDown() override {
    if (connection.Connected()) DropAll();
  }
  // The test objects live in the configured database itself, so they are dropped one by one
  // instead of with a schema. Each drop is a statement of its own, and one that fails does not
  // keep the others from running.
  void DropAll() {
    ExecIgnoringErrors(connection, "drop view if exists `" + view + "`");
    for (const auto& t : {mixed, blank, quote})
      ExecIgnoringErrors(connection, "drop table if exists `" + t + "`");
  }

  const std::string mixed = Unique("VkDict_Mixed");
  const std::string view = Unique("vk_dict_view");
  const std::string blank = Unique("vk dict blank");
  const std::string quote = Unique("vk_dict_quo'te");
  TUniConnection connection;
  TMysqlDBDictionary dictionary;
};

TEST_F(MysqlDictionary, SchemasTablesAndViews) {
  const std::string db = vktest::Env("MARIA_DB");
  EXPECT_TRUE(dictionary.HasSchemas());
  EXPECT_TRUE(Contains(dictionary.GetSchemas(), db));
  // In MariaDB a schema is a database, so the default is the one connected to, not a fixed name
  // such as "public".
  EXPECT_EQ(dictionary.GetDefaultSchema(), db);
  const TStringList tables = dictionary.GetTables(db);
  EXPECT_TRUE(Contains(tables, mixed));
  EXPECT_TRUE(Contains(tables, blank));
  EXPECT_TRUE(Contains(tables, quote));
  EXPECT_FALSE(Contains(tables, view));
  EXPECT_TRUE(Contains(dictionary.GetViews(db), view));
  EXPECT_FALSE(Contains(dictionary.GetViews(db), mixed));
}

TEST_F(MysqlDictionary, TableInfo) {
  const std::string db = vktest::Env("MARIA_DB");
  auto info = dictionary.GetTableInfo(db, mixed);
  vktest::ExpectMixedCaseTableInfo(*info, "ux_name", "ix_multi");
  // Only the prefix is compared, so a type text with a display width, such as "int(11)", passes as
  // well as a bare "int".
  EXPECT_EQ(info->ColumnTypes.Value("id").rfind("int", 0), 0u) << info->ColumnTypes.Value("id");
  EXPECT_EQ(info->AutoIncrements.Value("name"), "0");
  // MariaDB calls the index of every primary key PRIMARY; it must not appear among the ordinary
  // indexes.
  EXPECT_FALSE(info->IndexTypes.Has("PRIMARY"));

  auto twoKeys = dictionary.GetTableInfo(db, blank);
  EXPECT_EQ(twoKeys->PrimaryKeys.Value("a"), "-1");
  EXPECT_EQ(twoKeys->PrimaryKeys.Value("b"), "-1");
  auto quoted = dictionary.GetTableInfo(db, quote);
  EXPECT_EQ(quoted->Columns, (TStringList{"x", "y"}));
  EXPECT_EQ(quoted->PrimaryKeys.Value("x"), "-1");

  const TExactNameValueList types = dictionary.GetDBFieldTypes(db, mixed);
  EXPECT_EQ(types.Value("name"), "varchar(50)");
  EXPECT_EQ(types.Count(), 5u);
  EXPECT_EQ(dictionary.CountRecords("select * from `" + mixed + "`;"), 2);
  // Database and table are quoted separately. One pair of backticks around both would name a
  // single object with a dot in it.
  EXPECT_EQ(dictionary.GetSelectAllSQL(db, mixed), "select * from `" + db + "`.`" + mixed + "`");
}

// ------------------------------------------------------------------ Firebird

class InterbaseDictionary : public ::testing::Test {
protected:
  void SetUp() override {
    VK_REQUIRE_SERVICE("FB_HOST");
    vktest::ConfigureFirebird(connection);
    connection.Connect();
    DropAll();
    // Column names are unquoted, so Firebird stores them in upper case, and the tests ask for "ID"
    // and "NAME". Index names are unique across the whole database, not per table, so they carry
    // the process id too. No rows are inserted.
    for (const std::string& sql : {
             "create table \"" + mixed + "\" (ID integer not null primary key, "
             "NAME varchar(50) default 'it''s' not null, AMOUNT numeric(10,2), NOTE varchar(200), "
             "CODE char(4))",
             "create unique index UX_" + std::to_string(getpid()) + " on \"" + mixed + "\" (NAME)",
             "create index IX_" + std::to_string(getpid()) + " on \"" + mixed + "\" (NOTE, AMOUNT)",
             "create view \"" + view + "\" as select ID, NAME from \"" + mixed + "\"",
             "create table \"" + blank + "\" (A integer not null, B integer not null, primary key (A, B))",
             "create table \"" + quote + "\" (X integer not null primary key)",
         })
      connection.ExecSQL(sql);
    dictionary.SetConnection(&connection);
  }
  void TearDown() override {
    if (connection.Connected()) DropAll();
  }
  // The view has to go first: Firebird refuses to drop a table that a view still depends on. In
  // the other order that refusal would be swallowed, the table would stay, and the next SetUp
  // would fail at its create.
  void DropAll() {
    ExecIgnoringErrors(connection, "drop view \"" + view + "\"");
    for (const auto& t : {mixed, blank, quote}) ExecIgnoringErrors(connection, "drop table \"" + t + "\"");
  }

  // Keep the stems short: Firebird before version 4 limits identifiers to 31 bytes, and the
  // underscore and process id count towards that.
  const std::string mixed = Unique("VkDict_Mixed");
  const std::string view = Unique("VK_DICT_VIEW");
  const std::string blank = Unique("VK DICT BLANK");
  const std::string quote = Unique("VK_DICT_QUO'TE");
  TUniConnection connection;
  TInterbaseDBDictionary dictionary;
};

// Without schemas the schema argument is passed as empty text, and the default schema is the
// configured database instead.
TEST_F(InterbaseDictionary, NoSchemasTablesApartFromViews) {
  EXPECT_FALSE(dictionary.HasSchemas());
  EXPECT_TRUE(dictionary.GetSchemas().empty());
  EXPECT_EQ(dictionary.GetDefaultSchema(), vktest::Env("FB_DATABASE"));
  const TStringList tables = dictionary.GetTables("");
  EXPECT_TRUE(Contains(tables, mixed));
  EXPECT_TRUE(Contains(tables, blank));
  EXPECT_TRUE(Contains(tables, quote));
  EXPECT_FALSE(Contains(tables, view));
  EXPECT_TRUE(Contains(dictionary.GetViews(""), view));
}

TEST_F(InterbaseDictionary, TableInfoFromTheGenericReaders) {
  auto info = dictionary.GetTableInfo("", mixed);
  EXPECT_EQ(info->Columns, (TStringList{"ID", "NAME", "AMOUNT", "NOTE", "CODE"}));
  EXPECT_EQ(info->ColumnTypes.Value("ID"), "integer");
  EXPECT_EQ(info->ColumnTypes.Value("NAME"), "varchar(50)");
  EXPECT_EQ(info->ColumnTypes.Value("AMOUNT"), "numeric(10,2)");
  EXPECT_EQ(info->ColumnTypes.Value("CODE"), "char(4)");
  EXPECT_EQ(info->NotNulls.Value("ID"), "-1");
  EXPECT_EQ(info->NotNulls.Value("NAME"), "-1");
  EXPECT_EQ(info->NotNulls.Value("NOTE"), "0");
  EXPECT_EQ(info->Defaults.Value("NAME"), "it's");
  const std::string ux = "UX_" + std::to_string(getpid());
  const std::string ix = "IX_" + std::to_string(getpid());
  EXPECT_EQ(info->IndexTypes.Value(ux), "UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value(ux), "NAME");
  EXPECT_EQ(info->IndexTypes.Value(ix), "NON_UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value(ix), "NOTE,AMOUNT");
  // The generic readers list the key's own index among the unique ones.
  bool keyIndexListed = false;
  // The server makes up the name of the key's index, so it is recognised by its content: unique
  // and on ID alone. PostgreSQL and MariaDB leave this index out of the same list.
  for (const auto& [index, columns] : info->IndexColumns)
    if (columns == "ID" && info->IndexTypes.Value(index) == "UNIQUE") keyIndexListed = true;
  EXPECT_TRUE(keyIndexListed);
  const TStringList unique = dictionary.GetUniqueIndexFields("", mixed);
  EXPECT_TRUE(Contains(unique, "NAME"));
  EXPECT_TRUE(Contains(unique, "ID"));

  EXPECT_EQ(info->PrimaryKeys.Value("ID"), "-1");
  EXPECT_EQ(info->PrimaryKeys.Value("NAME"), "");
  auto twoKeys = dictionary.GetTableInfo("", blank);
  EXPECT_EQ(twoKeys->Columns, (TStringList{"A", "B"}));
  EXPECT_EQ(twoKeys->PrimaryKeys.Value("A"), "-1");
  EXPECT_EQ(twoKeys->PrimaryKeys.Value("B"), "-1");
  auto quoted = dictionary.GetTableInfo("", quote);
  EXPECT_EQ(quoted->Columns, TStringList{"X"});
  EXPECT_EQ(quoted->PrimaryKeys.Value("X"), "-1");
  // The table is empty, so 0 shows that the quoted mixed case name was found; a failed query would
  // have to be told apart from it.
  EXPECT_EQ(dictionary.CountRecords("select * from \"" + mixed + "\";"), 0);
}

}  // namespace
