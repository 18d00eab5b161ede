// The dictionaries of the engines that run here (PostgreSQL, MariaDB, Firebird, SQLite),
// one body per behaviour over a table of engines. Every engine builds the same objects in
// its own dialect: a table with an auto-increment key, a text column with a default and a
// unique index, a decimal, and an index whose columns stand in another order than in the
// table; a view on it; a table with a two-column key whose name holds a blank; one whose
// name holds a quote. On the servers the objects are named after the process and dropped
// before and after; SQLite works in a fresh file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "database/ServerTestKit.h"
#include "database/UDBDictionary.h"
#include "database/UTableInfo.h"
#include "database/types/interbase/UInterbaseDBDictionary.h"
#include "database/types/mysql/UMysqlDBDictionary.h"
#include "database/types/postgres/UPostgresDBDictionary.h"
#include "database/types/sqlite/USqliteDBDictionary.h"

namespace {

bool Contains(const TStringList& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TStringList Sorted(TStringList list) {
  std::sort(list.begin(), list.end());
  return list;
}

std::string Pid() { return std::to_string(getpid()); }
std::string Unique(const std::string& stem) { return stem + "_" + Pid(); }

// The names one engine gives the objects.
struct TObjects {
  std::string Schema;  // what the listings and readers are given ("" without schemas)
  std::string Mixed, View, Blank, Quote;
  std::string UniqueIndex, TwoColumnIndex;
};

// The columns of Mixed by their part: the key, the text with a default, the decimal, the
// long text; the two-column index is on (Note, Decimal).
struct TColumns {
  std::string Key, Text, Decimal, Note;
};

struct TDictionaryEngine {
  std::string Name;        // test parameter name
  const char* ServiceVar;  // the server's setting, nullptr for SQLite
  void (*Configure)(TUniConnection&, const std::string& scratch);
  std::unique_ptr<TDBDictionary> (*MakeDictionary)();
  TObjects (*Names)();
  // Creates the objects and stores two rows in Mixed: ('a', 1.5) and ('b', 2).
  std::vector<std::string> (*Create)(const TObjects&);
  std::vector<std::string> (*Drop)(const TObjects&);  // errors ignored

  bool HasSchemas;
  std::string (*DefaultSchema)();
  TColumns Parts;
  TStringList MixedColumns;
  std::vector<std::pair<std::string, std::string>> Types;  // the column types as read back
  std::string KeyTypePrefix;      // the key's type starts so (MariaDB adds a display width)
  std::string KeyDefaultPrefix;   // "" for none
  std::string KeyAutoIncrement;   // "-1", or "" where the dictionary does not tell
  bool KeyIndexListed;            // the key's own index is among the indexes
  std::string KeyNotNull;         // SQLite's rowid key is not declared NOT NULL
  // What GetUniqueIndexFields gives for Mixed and Blank: the generic readers give the
  // one-column unique indexes (the key's among them), SQLite the key's columns.
  TStringList MixedUniqueFields, BlankUniqueFields;
  TStringList BlankColumns, BlankKey, QuoteColumns;
  // The schema (or file) holds these objects alone, so its lists are exactly them.
  bool OwnSchema;
  // A table of the objects as SQL text, for the counts.
  std::string (*Table)(const TObjects&, const std::string& name);
  // What GetSelectAllSQL gives for Mixed; nullptr: not checked.
  std::string (*SelectAll)(const TObjects&);
  // What else the engine's dictionary offers.
  std::function<void(TDBDictionary&, const TObjects&)> MoreChecks;
};

void PrintTo(const TDictionaryEngine& e, std::ostream* out) { *out << e.Name; }

template <class T>
std::unique_ptr<TDBDictionary> Make() {
  return std::make_unique<T>();
}

const std::vector<TDictionaryEngine>& Engines() {
  static const std::vector<TDictionaryEngine> engines = {
      {"PostgreSQL", "PG_HOST", [](TUniConnection& c, const std::string&) { vktest::ConfigurePostgres(c); },
       Make<TPostgresDBDictionary>,
       [] { return TObjects{Unique("vk_dict_pg"), "MixedCase", "v_mixed", "with blank", "quo'te", "ux_name", "ix_multi"}; },
       [](const TObjects& o) {
         const std::string s = o.Schema + ".";
         return std::vector<std::string>{
             "create schema " + o.Schema,
             "create table " + s + "\"MixedCase\" (id serial primary key, "
             "name varchar(50) not null default 'it''s', amount numeric(10,2), plain numeric, "
             "note text, code char(4), free varchar)",
             "create unique index ux_name on " + s + "\"MixedCase\" (name)",
             "create index ix_multi on " + s + "\"MixedCase\" (note, amount)",
             "create view " + s + "v_mixed as select id, name from " + s + "\"MixedCase\"",
             "create table " + s + "\"with blank\" (a integer, b text, primary key (b, a))",
             "create table " + s + "\"quo'te\" (x integer primary key, y text)",
             "insert into " + s + "\"MixedCase\" (name, amount) values ('a', 1.5), ('b', 2)"};
       },
       [](const TObjects& o) { return std::vector<std::string>{"drop schema " + o.Schema + " cascade"}; },
       true, [] { return std::string("public"); }, {"id", "name", "amount", "note"},
       {"id", "name", "amount", "plain", "note", "code", "free"},
       {{"id", "integer"}, {"name", "character varying(50)"}, {"amount", "numeric(10,2)"}, {"plain", "numeric"},
        {"note", "text"}, {"code", "character(4)"}, {"free", "character varying"}},
       "integer", "nextval(", "", false, "-1", {"id", "name"}, {}, {"a", "b"}, {"a", "b"}, {"x", "y"}, true,
       [](const TObjects& o, const std::string& name) { return o.Schema + ".\"" + name + "\""; },
       [](const TObjects& o) { return "select * from \"" + o.Schema + "\".\"MixedCase\""; },
       [](TDBDictionary& d, const TObjects&) {
         EXPECT_TRUE(Contains(GetPostgresDatabaseNames(dynamic_cast<TPostgresDBDictionary&>(d)), vktest::Env("PG_DB")));
         EXPECT_EQ(d.MetaDataName("lower_name"), "lower_name");
         EXPECT_EQ(d.MetaDataName("MixedCase"), "\"MixedCase\"");
       }},

      {"MariaDB", "MARIA_HOST", [](TUniConnection& c, const std::string&) { vktest::ConfigureMaria(c); },
       Make<TMysqlDBDictionary>,
       [] {
         return TObjects{vktest::Env("MARIA_DB"), Unique("VkDict_Mixed"), Unique("vk_dict_view"), Unique("vk dict blank"),
                         Unique("vk_dict_quo'te"), "ux_name", "ix_multi"};
       },
       [](const TObjects& o) {
         return std::vector<std::string>{
             "create table `" + o.Mixed + "` (id int auto_increment primary key, "
             "name varchar(50) not null default 'it''s', amount decimal(10,2), note text, "
             "code char(4), unique key ux_name (name), key ix_multi (note(20), amount))",
             "create view `" + o.View + "` as select id, name from `" + o.Mixed + "`",
             "create table `" + o.Blank + "` (a int, b varchar(10), primary key (b, a))",
             "create table `" + o.Quote + "` (x int primary key, y text)",
             "insert into `" + o.Mixed + "` (name, amount) values ('a', 1.5), ('b', 2)"};
       },
       [](const TObjects& o) {
         return std::vector<std::string>{"drop view if exists `" + o.View + "`", "drop table if exists `" + o.Mixed + "`",
                                         "drop table if exists `" + o.Blank + "`", "drop table if exists `" + o.Quote + "`"};
       },
       true, [] { return vktest::Env("MARIA_DB"); }, {"id", "name", "amount", "note"},
       {"id", "name", "amount", "note", "code"},
       {{"name", "varchar(50)"}, {"amount", "decimal(10,2)"}, {"note", "text"}, {"code", "char(4)"}},
       "int", "", "-1", false, "-1", {"id", "name"}, {}, {"a", "b"}, {"a", "b"}, {"x", "y"}, false,
       [](const TObjects& o, const std::string& name) { return "`" + o.Schema + "`.`" + name + "`"; },
       [](const TObjects& o) { return "select * from `" + o.Schema + "`.`" + o.Mixed + "`"; },
       [](TDBDictionary& d, const TObjects& o) {
         auto info = d.GetTableInfo(o.Schema, o.Mixed);
         EXPECT_EQ(info->AutoIncrements.Value("name"), "0");
         EXPECT_FALSE(info->IndexTypes.Has("PRIMARY"));
       }},

      {"Firebird", "FB_HOST", [](TUniConnection& c, const std::string&) { vktest::ConfigureFirebird(c); },
       Make<TInterbaseDBDictionary>,
       [] {
         return TObjects{"", Unique("VkDict_Mixed"), Unique("VK_DICT_VIEW"), Unique("VK DICT BLANK"),
                         Unique("VK_DICT_QUO'TE"), "UX_" + Pid(), "IX_" + Pid()};
       },
       [](const TObjects& o) {
         const std::string mixed = "\"" + o.Mixed + "\"";
         return std::vector<std::string>{
             "create table " + mixed + " (ID integer not null primary key, "
             "NAME varchar(50) default 'it''s' not null, AMOUNT numeric(10,2), NOTE varchar(200), CODE char(4))",
             "create unique index " + o.UniqueIndex + " on " + mixed + " (NAME)",
             "create index " + o.TwoColumnIndex + " on " + mixed + " (NOTE, AMOUNT)",
             "create view \"" + o.View + "\" as select ID, NAME from " + mixed,
             "create table \"" + o.Blank + "\" (A integer not null, B integer not null, primary key (A, B))",
             "create table \"" + o.Quote + "\" (X integer not null primary key)",
             "insert into " + mixed + " (ID, NAME, AMOUNT) values (1, 'a', 1.5)",
             "insert into " + mixed + " (ID, NAME, AMOUNT) values (2, 'b', 2)"};
       },
       [](const TObjects& o) {
         return std::vector<std::string>{"drop view \"" + o.View + "\"", "drop table \"" + o.Mixed + "\"",
                                         "drop table \"" + o.Blank + "\"", "drop table \"" + o.Quote + "\""};
       },
       false, [] { return vktest::Env("FB_DATABASE"); }, {"ID", "NAME", "AMOUNT", "NOTE"},
       {"ID", "NAME", "AMOUNT", "NOTE", "CODE"},
       {{"ID", "integer"}, {"NAME", "varchar(50)"}, {"AMOUNT", "numeric(10,2)"}, {"NOTE", "varchar(200)"}, {"CODE", "char(4)"}},
       "integer", "", "", true, "-1", {"ID", "NAME"}, {}, {"A", "B"}, {"A", "B"}, {"X"}, false,
       [](const TObjects&, const std::string& name) { return "\"" + name + "\""; }, nullptr, nullptr},

      {"SQLite", nullptr,
       [](TUniConnection& c, const std::string& scratch) {
         c.ProviderName = "SQLite";
         c.Database = scratch + "/dict.db";
         c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
       },
       Make<TSqliteDBDictionary>,
       [] { return TObjects{"", "MixedCase", "mc_view", "two keys", "quo'te", "mc_name", "mc_note_amount"}; },
       [](const TObjects&) {
         return std::vector<std::string>{
             "create table \"MixedCase\" (id integer primary key autoincrement, "
             "name varchar(50) not null default 'it''s', amount decimal(10,2), note text, code char(4))",
             "create unique index mc_name on \"MixedCase\" (name)",
             "create index mc_note_amount on \"MixedCase\" (note, amount)",
             "create view mc_view as select id, name from \"MixedCase\"",
             "insert into \"MixedCase\" (name, amount) values ('a', 1.5), ('b', 2)",
             "create table \"two keys\" (a integer, b text, c blob, primary key (a, b))",
             "create table \"quo'te\" (x integer primary key, \"y z\" text unique)"};
       },
       [](const TObjects&) { return std::vector<std::string>{}; },
       false, [] { return std::string(); }, {"id", "name", "amount", "note"},
       {"id", "name", "amount", "note", "code"},
       {{"id", "integer"}, {"name", "varchar(50)"}, {"amount", "decimal(10,2)"}, {"note", "text"}, {"code", "char(4)"}},
       "integer", "", "-1", false, "0", {"id"}, {"a", "b"}, {"a", "b", "c"}, {"a", "b"}, {"x", "y z"}, true,
       [](const TObjects&, const std::string& name) { return "\"" + name + "\""; },
       [](const TObjects&) { return std::string("select * from [MixedCase]"); }, nullptr},
  };
  return engines;
}

class LiveDictionary : public ::testing::TestWithParam<TDictionaryEngine> {
protected:
  void SetUp() override {
    if (GetParam().ServiceVar) VK_REQUIRE_SERVICE(GetParam().ServiceVar);
    names = GetParam().Names();
    GetParam().Configure(connection, scratch.str());
    connection.Connect();
    DropAll();
    for (const std::string& sql : GetParam().Create(names)) connection.ExecSQL(sql);
    dictionary = GetParam().MakeDictionary();
    dictionary->SetConnection(&connection);
  }
  void TearDown() override {
    if (connection.Connected()) DropAll();
  }
  void DropAll() {
    for (const std::string& sql : GetParam().Drop(names)) {
      try {
        connection.ExecSQL(sql);
      } catch (const EDatabaseError&) {
      }
    }
  }

  vktest::TempDir scratch;
  TObjects names;
  TUniConnection connection;
  std::unique_ptr<TDBDictionary> dictionary;
};

TEST_P(LiveDictionary, SchemasTablesAndViews) {
  const TDictionaryEngine& e = GetParam();
  EXPECT_EQ(dictionary->HasSchemas(), e.HasSchemas);
  EXPECT_EQ(dictionary->GetDefaultSchema(), e.DefaultSchema());
  const TStringList schemas = dictionary->GetSchemas();
  if (e.HasSchemas) {
    EXPECT_TRUE(Contains(schemas, names.Schema));
    EXPECT_TRUE(Contains(schemas, e.DefaultSchema()));
  } else {
    EXPECT_TRUE(schemas.empty());
  }
  const TStringList tables = dictionary->GetTables(names.Schema);
  const TStringList views = dictionary->GetViews(names.Schema);
  if (e.OwnSchema) {
    // Nothing else either: no view among the tables, no engine's own bookkeeping table.
    EXPECT_EQ(Sorted(tables), Sorted({names.Mixed, names.Blank, names.Quote}));
    EXPECT_EQ(views, TStringList{names.View});
  } else {
    for (const std::string& table : {names.Mixed, names.Blank, names.Quote}) EXPECT_TRUE(Contains(tables, table)) << table;
    EXPECT_FALSE(Contains(tables, names.View));
    EXPECT_TRUE(Contains(views, names.View));
    EXPECT_FALSE(Contains(views, names.Mixed));
  }
  if (e.MoreChecks) e.MoreChecks(*dictionary, names);
}

TEST_P(LiveDictionary, TableInfoOfTheMixedTable) {
  const TDictionaryEngine& e = GetParam();
  const TColumns& c = e.Parts;
  auto info = dictionary->GetTableInfo(names.Schema, names.Mixed);
  EXPECT_EQ(info->TableName, names.Mixed);
  EXPECT_EQ(info->Columns, e.MixedColumns);
  for (const auto& [column, type] : e.Types) EXPECT_EQ(info->ColumnTypes.Value(column), type) << column;
  EXPECT_EQ(info->ColumnTypes.Value(c.Key).rfind(e.KeyTypePrefix, 0), 0u) << info->ColumnTypes.Value(c.Key);

  EXPECT_EQ(info->NotNulls.Value(c.Key), e.KeyNotNull);
  EXPECT_EQ(info->NotNulls.Value(c.Text), "-1");
  EXPECT_EQ(info->NotNulls.Value(c.Decimal), "0");
  EXPECT_EQ(info->NotNulls.Value(c.Note), "0");
  EXPECT_EQ(info->Defaults.Value(c.Text), "it's");
  EXPECT_EQ(info->Defaults.Value(c.Decimal), "");
  EXPECT_EQ(info->Defaults.Value(c.Note), "");
  const std::string keyDefault = info->Defaults.Value(c.Key);
  if (e.KeyDefaultPrefix.empty()) {
    EXPECT_EQ(keyDefault, "");
  } else {
    EXPECT_EQ(keyDefault.rfind(e.KeyDefaultPrefix, 0), 0u) << keyDefault;
  }
  EXPECT_EQ(info->PrimaryKeys.Value(c.Key), "-1");
  EXPECT_EQ(info->PrimaryKeys.Value(c.Text), "");
  EXPECT_EQ(info->AutoIncrements.Value(c.Key), e.KeyAutoIncrement);

  EXPECT_EQ(info->IndexTypes.Value(names.UniqueIndex), "UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value(names.UniqueIndex), c.Text);
  EXPECT_EQ(info->IndexTypes.Value(names.TwoColumnIndex), "NON_UNIQUE");
  // Key order, not column order.
  EXPECT_EQ(info->IndexColumns.Value(names.TwoColumnIndex), c.Note + "," + c.Decimal);
  bool keyIndexListed = false;
  for (const auto& [index, columns] : info->IndexColumns)
    if (columns == c.Key && info->IndexTypes.Value(index) == "UNIQUE") keyIndexListed = true;
  EXPECT_EQ(keyIndexListed, e.KeyIndexListed);
  EXPECT_EQ(info->IndexTypes.Count(), e.KeyIndexListed ? 3u : 2u);
  EXPECT_EQ(Sorted(dictionary->GetUniqueIndexFields(names.Schema, names.Mixed)), e.MixedUniqueFields);
}

TEST_P(LiveDictionary, CompositeKeyAndNamesWithBlankAndQuote) {
  const TDictionaryEngine& e = GetParam();
  auto blank = dictionary->GetTableInfo(names.Schema, names.Blank);
  EXPECT_EQ(blank->Columns, e.BlankColumns);
  for (const std::string& column : e.BlankColumns)
    EXPECT_EQ(blank->PrimaryKeys.Value(column), Contains(e.BlankKey, column) ? "-1" : "") << column;
  EXPECT_EQ(Sorted(dictionary->GetUniqueIndexFields(names.Schema, names.Blank)), e.BlankUniqueFields);

  auto quote = dictionary->GetTableInfo(names.Schema, names.Quote);
  EXPECT_EQ(quote->Columns, e.QuoteColumns);
  EXPECT_EQ(quote->PrimaryKeys.Value(e.QuoteColumns[0]), "-1");
}

TEST_P(LiveDictionary, FieldTypesAndSelectText) {
  const TDictionaryEngine& e = GetParam();
  const TExactNameValueList types = dictionary->GetDBFieldTypes(names.Schema, names.Mixed);
  EXPECT_EQ(types.Count(), e.MixedColumns.size());
  for (const auto& [column, type] : e.Types) EXPECT_EQ(types.Value(column), type) << column;
  if (e.SelectAll) {
    EXPECT_EQ(dictionary->GetSelectAllSQL(names.Schema, names.Mixed), e.SelectAll(names));
  }
}

TEST_P(LiveDictionary, CountRecords) {
  const std::string mixed = "select * from " + GetParam().Table(names, names.Mixed);
  EXPECT_EQ(dictionary->CountRecords(mixed + ";"), 2);
  // A trailing terminator is not carried into the derived table.
  EXPECT_EQ(dictionary->CountRecords(mixed + " where " + GetParam().Parts.Decimal + " > 1.6 ;\n"), 1);
  EXPECT_EQ(dictionary->CountRecords("select * from " + GetParam().Table(names, names.Blank)), 0);
  // Unknown, not zero: a caller must not take a failed count for an empty result.
  EXPECT_EQ(dictionary->CountRecords("select * from vk_no_such_table"), -1);
  EXPECT_EQ(dictionary->CountRecords("selec * frm"), -1);
}

INSTANTIATE_TEST_SUITE_P(Engines, LiveDictionary, ::testing::ValuesIn(Engines()),
                         [](const auto& info) { return info.param.Name; });

// What SQLite's dictionary alone does.
class SqliteDictionary : public LiveDictionary {};

TEST_P(SqliteDictionary, TheFileIsTheConnectionAndTheDatabase) {
  EXPECT_EQ(dictionary->GetConnectionText(), connection.Database);
  EXPECT_EQ(dictionary->GetDatabaseName(), connection.Database);
  EXPECT_EQ(dictionary->GetProviderName(), "SQLite");
}

TEST_P(SqliteDictionary, OnlyAnAutoincrementKeyIsMarked) {
  // No sqlite_sequence row for this table: no auto-increment mark.
  EXPECT_EQ(dictionary->GetTableInfo("", names.Blank)->AutoIncrements.Value("b"), "");
  // A rowid key without AUTOINCREMENT is never in sqlite_sequence.
  EXPECT_EQ(dictionary->GetTableInfo("", names.Quote)->AutoIncrements.Value("x"), "");
}

TEST_P(SqliteDictionary, DropTextAndAnUnknownTable) {
  EXPECT_EQ(dictionary->GetDropTableSQL("", names.Blank), "drop table [two keys]");
  auto info = dictionary->GetTableInfo("", "no_such_table");
  EXPECT_TRUE(info->Columns.empty());
  EXPECT_EQ(info->IndexTypes.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engine, SqliteDictionary, ::testing::Values(Engines().back()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
