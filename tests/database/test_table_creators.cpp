// The CREATE TABLE and CREATE INDEX scripts of the nine table creators, their name
// checks, cleaners, type lists and limits.

#include <gtest/gtest.h>

#include "database/UDBImportSettings.h"
#include "database/UDBObjectFactory.h"
#include "database/UTableCreator.h"
#include "support/TestSupport.h"

namespace {

// Compares generated SQL text, cleaned names and per-database limits with literal expectations,
// without any connection. Where a script is built from a table description, the test fills a
// TTableInfo, gives its address to a creator from the factory, calls GenerateSQL and only then
// reads the results, because that call fills SQL, IndexSQLs and FieldNames. GetScript joins SQL
// and IndexSQLs into one text. GenerateSQL also writes not-null marks back into the TTableInfo, so
// a description is changed by its use. Comparisons of whole scripts are exact down to double
// blanks and line ends.
const std::vector<std::string> kCreatorTypes = {"Access", "InterBase", "DBF", "SQL Server", "MySQL",
                                                "Oracle", "PostgreSQL", "SQLite", "Redshift"};

// Puts CR LF between the lines and none after the last, as GetScript does. The separator is added
// only once the result holds text, so the first line must not be empty.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string result;
  for (const auto& l : lines) result += (result.empty() ? "" : "\r\n") + l;
  return result;
}

// A key that is also auto-increment, a text column with a default, a LOB column, a
// column without type, a unique single-column index, a two-column index listed in key
// order (note before title) and an index over the key, which is left out.
TTableInfo DocsTable() {
  TTableInfo t;
  t.Schema = "app";
  t.TableName = "Docs";
  t.Columns = {"id", "title", "body", "note"};
  // The column note gets no entry here, which makes each creator fall back on its
  // DefaultFieldType.
  t.ColumnTypes.SetValue("id", "integer");
  t.ColumnTypes.SetValue("title", "varchar(255)");
  t.ColumnTypes.SetValue("body", "blob");
  t.PrimaryKeys.SetFlag("id", true);
  t.AutoIncrements.SetFlag("id", true);
  // The outer blanks must be trimmed and the quote doubled, so databases that take defaults write
  // 'it''s'.
  t.Defaults.SetValue("title", " it's ");
  t.IndexColumns.SetValue("ix_title", "title");
  // Title is never flagged not null; the mark in the expected scripts comes from this
  // single-column unique index.
  t.IndexTypes.SetValue("ix_title", "UNIQUE");
  t.IndexColumns.SetValue("ix_pair", "note,title");
  t.IndexTypes.SetValue("ix_pair", "NON_UNIQUE");
  t.IndexColumns.SetValue("ix_id", "id");
  t.IndexTypes.SetValue("ix_id", "NON_UNIQUE");
  return t;
}

// Takes the description by non-const reference because GenerateSQL adds not-null marks to it. The
// creator lives only inside this call, and the script is returned as its own string.
std::string ScriptOf(const std::string& type, TTableInfo& info) {
  auto creator = TDBObjectFactory::CreateTableCreator(type);
  creator->SetTableInfo(&info);
  creator->GenerateSQL();
  return creator->GetScript();
}

}  // namespace

// The smallest full case: the key flag alone yields both "not null" and the constraint line, and
// the auto-increment flag adds IDENTITY. The name column has neither flag, so only its type
// follows.
TEST(TableCreator, SqlServerWorkedExample) {
  TTableInfo t;
  t.Schema = "dbo";
  t.TableName = "items";
  t.Columns = {"id", "name"};
  t.ColumnTypes.SetValue("id", "int");
  t.ColumnTypes.SetValue("name", "nvarchar(255)");
  t.PrimaryKeys.SetFlag("id", true);
  t.AutoIncrements.SetFlag("id", true);
  EXPECT_EQ(ScriptOf("SQL Server", t), Lines({"create table [dbo].[items] (", "[id] int not null  IDENTITY,",
                                              "[name] nvarchar(255),", "CONSTRAINT pk_items PRIMARY KEY([id])", ");"}));
}

TEST(TableCreator, ScriptOfEveryDatabaseType) {
  // Each entry is the same table in another dialect. SQLite declares the key inside the column,
  // because its AUTOINCREMENT is only allowed there, and so has no constraint line. PostgreSQL,
  // Oracle and InterBase take no auto-increment, so that flag leaves no trace. Access replaces the
  // type of id by AUTOINCREMENT and drops the default. SQLite and DBF leave out the schema. Where
  // index names are not per table, ix_title becomes ix_title_Docs.
  const std::map<std::string, std::string> expected = {
      {"SQLite", Lines({"create table [Docs] (", "[id] integer not null  PRIMARY KEY AUTOINCREMENT,",
                        "[title] varchar(255) DEFAULT 'it''s'  not null ,", "[body] blob,", "[note] NVARCHAR(255)",
                        ");", "create unique index ix_title_Docs on [Docs] ([title]);",
                        "create index ix_pair_Docs on [Docs] ([note],[title]);"})},
      {"SQL Server", Lines({"create table [app].[Docs] (", "[id] integer not null  IDENTITY,",
                            "[title] varchar(255) DEFAULT 'it''s'  not null ,", "[body] blob,",
                            "[note] nvarchar(255),", "CONSTRAINT pk_Docs PRIMARY KEY([id])", ");",
                            "create unique index ix_title on [app].[Docs] ([title]);",
                            "create index ix_pair on [app].[Docs] ([note],[title]);"})},
      {"MySQL", Lines({"create table `app`.`Docs` (", "`id` integer not null  AUTO_INCREMENT,",
                       "`title` varchar(255) DEFAULT 'it''s'  not null ,", "`body` blob,", "`note` varchar(255),",
                       "CONSTRAINT pk_Docs PRIMARY KEY(`id`)", ") default charset utf8 COLLATE utf8_general_ci;",
                       "create unique index ix_title on `app`.`Docs` (`title`);",
                       "create index ix_pair on `app`.`Docs` (`note`,`title`);"})},
      {"PostgreSQL", Lines({"create table \"app\".\"Docs\" (", "\"id\" integer not null ,",
                            "\"title\" varchar(255) DEFAULT 'it''s'  not null ,", "\"body\" blob,",
                            "\"note\" varchar(255),", "CONSTRAINT pk_Docs PRIMARY KEY(\"id\")", ");",
                            "create unique index ix_title_Docs on \"app\".\"Docs\" (\"title\");",
                            "create index ix_pair_Docs on \"app\".\"Docs\" (\"note\",\"title\");"})},
      {"Oracle", Lines({"create table \"app\".\"Docs\" (", "\"id\" integer not null ,",
                        "\"title\" varchar(255) DEFAULT 'it''s'  not null ,", "\"body\" blob,",
                        "\"note\" nvarchar2(255),", "CONSTRAINT pk_Docs PRIMARY KEY(\"id\")", ");",
                        "create unique index ix_title_Docs on \"app\".\"Docs\" (\"title\");",
                        "create index ix_pair_Docs on \"app\".\"Docs\" (\"note\",\"title\");"})},
      {"InterBase", Lines({"create table app.Docs (", "id integer not null ,",
                           "title varchar(255) DEFAULT 'it''s'  not null ,",
                           "body blob,", "note varchar(255),", "CONSTRAINT pk_Docs PRIMARY KEY(id)", ");",
                           "create unique index ix_title_Docs on app.Docs (title);",
                           "create index ix_pair_Docs on app.Docs (note,title);"})},
      {"Access", Lines({"create table [app].[Docs] (", "[id] AUTOINCREMENT,", "[title] varchar(255) not null ,",
                        "[body] blob,", "[note] Text(255),", "CONSTRAINT pk_Docs PRIMARY KEY([id])", ");",
                        "create unique index ix_title on [app].[Docs] ([title]);",
                        "create index ix_pair on [app].[Docs] ([note],[title]);"})},
      {"DBF", Lines({"create table Docs (", "[id] integer not null ,", "[title] char(254) not null ,", "[body] blob,",
                     "[note] Varchar(254),", "CONSTRAINT pk_Docs PRIMARY KEY([id])", ");",
                     "create unique index ix_title on Docs ([title]);",
                     "create index ix_pair on Docs ([note],[title]);"})},
  };
  for (const auto& [type, script] : expected) {
    // A fresh description for each type, since the marks left by one creator would otherwise reach
    // the next and hide a missing one.
    TTableInfo info = DocsTable();
    EXPECT_EQ(ScriptOf(type, info), script) << type;
  }
  TTableInfo a = DocsTable(), b = DocsTable();
  // Redshift is held to PostgreSQL's output instead of a literal of its own, so a change to one
  // dialect must suit both. Two copies are used because both calls write to their argument.
  EXPECT_EQ(ScriptOf("Redshift", a), ScriptOf("PostgreSQL", b));
}

TEST(TableCreator, GenerateMarksKeyAndSingleUniqueIndexColumnsNotNullInTheSource) {
  TTableInfo t = DocsTable();
  // A unique index over two columns says nothing about either column alone, so it must not mark
  // body or note.
  t.IndexColumns.SetValue("ix_multi", "body,note");
  t.IndexTypes.SetValue("ix_multi", "UNIQUE");
  auto c = TDBObjectFactory::CreateTableCreator("SQLite");
  c->SetTableInfo(&t);
  c->GenerateSQL();
  // A set flag is stored as the text "-1".
  EXPECT_EQ(t.NotNulls.Value("id"), "-1");
  EXPECT_EQ(t.NotNulls.Value("title"), "-1");
  // Has is asked instead of Value, so even an entry that means false would fail here.
  EXPECT_FALSE(t.NotNulls.Has("body"));
  EXPECT_FALSE(t.NotNulls.Has("note"));
}

TEST(TableCreator, EdgeShapesOfTheCreateStatement) {
  // Without columns the script is just the opening and the closing line, with no empty line or
  // stray comma between them.
  TTableInfo empty;
  empty.TableName = "e";
  EXPECT_EQ(ScriptOf("PostgreSQL", empty), "create table \"e\" (\r\n);");

  TTableInfo pair;
  // The quoted table name stays as it is, but the constraint name is not quoted and is therefore
  // cleaned: the blank is dropped and the hyphen becomes an underscore, giving pk_mytable_1.
  pair.TableName = "my table-1";
  pair.Columns = {"a", "b"};
  pair.PrimaryKeys.SetFlag("a", true);
  // The text "True" must count as a set flag just as SetFlag does; otherwise b would be missing
  // from the key.
  pair.PrimaryKeys.SetValue("b", "True");
  EXPECT_EQ(ScriptOf("SQL Server", pair),
            Lines({"create table [my table-1] (", "[a] nvarchar(255) not null ,", "[b] nvarchar(255) not null ,",
                   "CONSTRAINT pk_mytable_1 PRIMARY KEY([a],[b])", ");"}));

  // Any column text with the words PRIMARY KEY suppresses the constraint.
  TTableInfo words;
  words.TableName = "w";
  words.Columns = {"k"};
  words.PrimaryKeys.SetFlag("k", true);
  // The words are in lower case on purpose: the search for PRIMARY KEY ignores case. The column
  // still gets "not null" from its key flag.
  words.ColumnTypes.SetValue("k", "int primary key");
  EXPECT_EQ(ScriptOf("MySQL", words), Lines({"create table `w` (", "`k` int primary key not null ", ") default charset utf8 COLLATE utf8_general_ci;"}));

  // A constraint name made from an odd table name stays one plain identifier.
  TTableInfo odd;
  odd.TableName = "x\";drop";
  odd.Columns = {"k"};
  odd.PrimaryKeys.SetFlag("k", true);
  // The quote and the semicolon each turn into an underscore, so x";drop gives x__drop. Only this
  // fragment is looked for, as the quoting of the table name is not the subject here.
  EXPECT_NE(ScriptOf("PostgreSQL", odd).find("CONSTRAINT pk_x__drop PRIMARY KEY(\"k\")"), std::string::npos);
}

TEST(TableCreator, CutAndNumberedColumnsKeepTheirOwnTypesFlagsAndDefaults) {
  TTableInfo t;
  t.TableName = "t";
  // At 40 bytes the name fits MySQL's limit of 64 but not Oracle's 30. The second column is one
  // byte longer, so both become equal once cut.
  const std::string longName(40, 'c');
  t.Columns = {longName, longName + "x", "Id", "ID"};
  t.ColumnTypes.SetValue(longName, "integer");
  // Types, flags, defaults and index columns are all keyed by the source names. A creator that
  // looked them up by the cut or numbered name would lose them or give them to the wrong column.
  t.ColumnTypes.SetValue(longName + "x", "date");
  t.NotNulls.SetFlag(longName + "x", true);
  t.Defaults.SetValue(longName + "x", "now");
  t.ColumnTypes.SetValue("ID", "bigint");
  t.IndexColumns.SetValue("ix", longName + "x,ID");
  t.IndexTypes.SetValue("ix", "NON_UNIQUE");
  auto my = TDBObjectFactory::CreateTableCreator("MySQL");  // 64: nothing cut, but Id/ID collide
  auto ora = TDBObjectFactory::CreateTableCreator("Oracle");  // 30: cut, and Id/ID are two columns
  // Both creators read the same description, so the marks the first one adds are there for the
  // second as well.
  for (auto* c : {my.get(), ora.get()}) c->SetTableInfo(&t);
  my->GenerateSQL();
  ora->GenerateSQL();
  // MySQL compares column names without regard to case, so ID collides with Id and gets a number,
  // while the two long names stay whole.
  EXPECT_EQ(my->FieldNames, (TStringList{longName, longName + "x", "Id", "ID_2"}));
  // ID_2 is the last column, so its type is followed directly by the line end and the closing
  // bracket, without a comma.
  EXPECT_NE(my->SQL.find("`ID_2` bigint\r\n)"), std::string::npos) << my->SQL;
  // The first long name is cut to 30 bytes. The second would be cut to the same text, so it keeps
  // 28 bytes and gets "_2", which makes 30 again and stays within the limit.
  const std::string c30(30, 'c'), c28(28, 'c');
  EXPECT_EQ(ora->FieldNames, (TStringList{c30, c28 + "_2", "Id", "ID"}));
  // The default "now" is turned into Oracle's sysdate and is not quoted, unlike an ordinary text
  // default.
  EXPECT_NE(ora->SQL.find("\"" + c28 + "_2\" date DEFAULT sysdate  not null ,") , std::string::npos) << ora->SQL;
  EXPECT_NE(ora->SQL.find("\"" + c30 + "\" integer,"), std::string::npos);
  EXPECT_NE(ora->SQL.find("\"ID\" bigint"), std::string::npos);
  // The index names the columns by the names they got.
  EXPECT_EQ(ora->IndexSQLs, (TStringList{"create index ix_t on \"t\" (\"" + c28 + "_2\",\"ID\")"}));
}

TEST(TableCreator, NamesAreCutWithoutSplittingACharacter) {
  TTableInfo t;
  t.TableName = "t";
  // The name has 29 + 2 + 1 = 32 bytes. A plain cut at 30 would keep only the first byte of the
  // two-byte character and leave invalid UTF-8, so the cut moves back to 29.
  const std::string name = std::string(29, 'a') + "\xC3\xA9" + "b";  // é straddles byte 30
  t.Columns = {name};
  auto c = TDBObjectFactory::CreateTableCreator("Oracle");
  c->SetTableInfo(&t);
  c->GenerateSQL();
  EXPECT_EQ(c->FieldNames[0], std::string(29, 'a'));
  // The cleaner makes the same cut and also applies Oracle's upper case, which GenerateSQL leaves
  // alone.
  EXPECT_EQ(c->CleanFieldName(name), std::string(29, 'A'));
}

TEST(TableCreator, IndexNamesAreMadeUniqueDeterministically) {
  TTableInfo t;
  t.TableName = "orders";
  t.Columns = {"a", "b"};
  // Cleaning drops the blank, so this name and the next both become ixname; the one that comes
  // later is changed to ixn_0. No IndexTypes entry is set, which yields a plain index.
  t.IndexColumns.SetValue("ix name", "a");
  t.IndexColumns.SetValue("ixname", "b");
  t.IndexColumns.SetValue("ab", "a");
  t.IndexColumns.SetValue("a b", "b");
  // The second run uses a new creator on the same description and must give the same names, so the
  // numbering starts afresh for each creator and depends on nothing random.
  for (int run = 0; run < 2; ++run) {
    auto c = TDBObjectFactory::CreateTableCreator("SQL Server");
    c->SetTableInfo(&t);
    c->GenerateSQL();
    EXPECT_EQ(c->IndexSQLs, (TStringList{"create index ixname on [orders] ([a])", "create index ixn_0 on [orders] ([b])",
                                         "create index ab on [orders] ([a])", "create index ab on [orders] ([b])"}));
  }
  TTableInfo p;
  p.TableName = "orders";
  p.Columns = {"name"};
  // PostgreSQL index names are not per table, so the table name is appended: ix_name becomes
  // ix_name_orders. The next name, ix_orders, already carries it and stays as it is. In ix.dot the
  // dot becomes an underscore first.
  p.IndexColumns.SetValue("ix_name", "name");
  p.IndexColumns.SetValue("ix_orders", "name");
  p.IndexColumns.SetValue("ix.dot", "name");
  auto pg = TDBObjectFactory::CreateTableCreator("PostgreSQL");
  pg->SetTableInfo(&p);
  pg->GenerateSQL();
  EXPECT_EQ(pg->IndexSQLs, (TStringList{"create index ix_name_orders on \"orders\" (\"name\")",
                                        "create index ix_orders on \"orders\" (\"name\")",
                                        "create index ix_dot_orders on \"orders\" (\"name\")"}));
  auto ms = TDBObjectFactory::CreateTableCreator("SQL Server");
  ms->SetTableInfo(&p);
  ms->GenerateSQL();
  // The same description on SQL Server gets no suffix, because there an index name only has to be
  // unique within its table.
  EXPECT_EQ(ms->IndexSQLs[0], "create index ix_name on [orders] ([name])");
}

TEST(TableCreator, ScriptAddsNoSecondSemicolon) {
  auto c = TDBObjectFactory::CreateTableCreator("SQLite");
  // SQL and IndexSQLs are set by hand, without GenerateSQL, to test the joining alone. A semicolon
  // is added only where a statement lacks one, as the last index does.
  c->SQL = "create table x (a int);";
  c->IndexSQLs = {"create index i on x (a);", "create index j on x (a)"};
  EXPECT_EQ(c->GetScript(), "create table x (a int);\r\ncreate index i on x (a);\r\ncreate index j on x (a);");
  // A blank statement is left out together with its line break and semicolon.
  c->IndexSQLs = {" "};
  EXPECT_EQ(c->GetScript(), "create table x (a int);");
}

TEST(TableCreator, NameChecksAndTheirMessages) {
  auto ms = TDBObjectFactory::CreateTableCreator("SQL Server");  // 255 / 128
  // The limit itself is still allowed: 128 passes and 129 is refused.
  EXPECT_EQ(ms->CheckFieldName(std::string(128, 'a')), "");
  EXPECT_EQ(ms->CheckFieldName(std::string(129, 'a')), "Field Name length can not > 128.");
  EXPECT_EQ(ms->CheckIndexName(std::string(129, 'a')), "Index Name length can not > 128.");
  EXPECT_EQ(ms->CheckTableName(std::string(256, 'a')), "Table Name length can not > 255.");
  EXPECT_EQ(ms->CheckTableName("x(y)"), "Table Name can not contain char \" ( )  \".");
  // The message lists what was found in the checker's own order, not in the order of the name. The
  // slash is reported for itself as well as being part of <br/>.
  EXPECT_EQ(ms->CheckFieldName("a b.c<br/>"), "Field Name can not contain char \" a blank / . <br/>  \".");
  EXPECT_EQ(ms->CheckFieldName("first\tname"), "Field Name can not contain char \" a tab  \".");
  EXPECT_EQ(ms->CheckIndexName("$#'"), "Index Name can not contain char \" ' # $  \".");
  EXPECT_EQ(ms->CheckTableName("ok_Name1"), "");
  // Quote characters would break the quoting of the name: refused as well.
  EXPECT_EQ(ms->CheckTableName("a\"b"), "Table Name can not contain char \" \"  \".");
  EXPECT_EQ(ms->CheckFieldName("[x]"), "Field Name can not contain char \" [ ]  \".");
  EXPECT_EQ(ms->CheckIndexName("a`b"), "Index Name can not contain char \" `  \".");
  auto ora = TDBObjectFactory::CreateTableCreator("Oracle");
  // The check refuses 31 characters while the cleaner cuts them to 30, and also puts them in upper
  // case.
  EXPECT_EQ(ora->CheckTableName(std::string(31, 't')), "Table Name length can not > 30.");
  EXPECT_EQ(ora->CleanTableName(std::string(31, 't')), std::string(30, 'T'));
  // Full-width parentheses are not refused.
  EXPECT_EQ(ms->CheckFieldName("a\xEF\xBC\x88" "b"), "");
}

TEST(TableCreator, CleanersMakeNamesAcceptable) {
  auto ms = TDBObjectFactory::CreateTableCreator("SQL Server");
  struct Row { std::string in, field, table; };
  // Field and table results differ only for some dotted names: book-title.title_text gives
  // book_title_text as a field, with title once, but book_title_title_text as a table, while a.b
  // gives a_b for both. Outer blanks, quotes and brackets vanish; inner blanks, dots and hyphens
  // become underscores.
  const std::vector<Row> rows = {
      {"[Order Date]", "Order_Date", "Order_Date"},
      {"orders.items.item", "item", "orders_items_item"},
      {"book-title.title_text", "book_title_text", "book_title_title_text"},
      {"a.b", "a_b", "a_b"},
      {" \t\"Price (EUR)\" ", "Price_EUR", "Price_EUR"},
      {"x<br/>y<br>z", "x<br_>y_z", "x<br_>y_z"},  // "/" goes before "<br/>" is looked for
      {"a\xEF\xBC\x88" "b\xEF\xBC\x89", "a_b_", "a_b_"},
      {"it's #1 $", "its_1_", "its_1_"},
      {"`tick`", "tick", "tick"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ms->CleanFieldName(r.in), r.field) << r.in;
    EXPECT_EQ(ms->CleanTableName(r.in), r.table) << r.in;
    // Ties the cleaner to the check: whatever CleanFieldName returns must be accepted by
    // CheckFieldName, so a character newly refused there needs handling in the cleaner too.
    EXPECT_EQ(ms->CheckFieldName(ms->CleanFieldName(r.in)), "") << r.in;
  }
  // The list is split at commas, each name is cleaned by itself, and the result is joined without
  // blanks.
  EXPECT_EQ(ms->CleanFieldNameList("[A B],c.d, e"), "A_B,c_d,e");
  // The same input shows the case rule of three databases: lower, upper and unchanged.
  EXPECT_EQ(TDBObjectFactory::CreateTableCreator("PostgreSQL")->CleanFieldName("Order Date"), "order_date");
  EXPECT_EQ(TDBObjectFactory::CreateTableCreator("Oracle")->CleanFieldName("Order Date"), "ORDER_DATE");
  EXPECT_EQ(TDBObjectFactory::CreateTableCreator("SQLite")->CleanFieldName("Order Date"), "Order_Date");
}

TEST(TableCreator, LimitsCaseRulesAndCapabilities) {
  // The four flags stand in the order index names per table, auto-increment, default and not null.
  // The second limit applies to field and index names, the first to table names.
  struct Row { std::string type; int maxTable, maxName; std::string caseOf_aB; bool perTable, autoInc, def, notNull; };
  // The DBF name limit of 32 holds for a creator without a connection; a connection with another
  // format can lower it.
  const std::vector<Row> rows = {
      {"Access", 255, 64, "aB", true, true, false, true},   {"InterBase", 64, 64, "ab", false, false, true, true},
      {"DBF", 255, 32, "aB", true, false, false, false},    {"SQL Server", 255, 128, "aB", true, true, true, true},
      {"MySQL", 64, 64, "ab", true, true, true, true},      {"Oracle", 30, 30, "AB", false, false, true, true},
      {"PostgreSQL", 255, 63, "ab", false, false, true, true}, {"SQLite", 255, 255, "aB", false, true, true, true},
      {"Redshift", 255, 63, "ab", false, false, true, true},
  };
  for (const auto& r : rows) {
    auto c = TDBObjectFactory::CreateTableCreator(r.type);
    EXPECT_EQ(c->GetMaxTableNameLength(), r.maxTable) << r.type;
    EXPECT_EQ(c->GetMaxNameLength(), r.maxName) << r.type;
    EXPECT_EQ(c->NormalizeNameCase("aB"), r.caseOf_aB) << r.type;
    EXPECT_EQ(c->IndexNamesPerTable(), r.perTable) << r.type;
    EXPECT_EQ(c->AllowsAutoIncrement(), r.autoInc) << r.type;
    EXPECT_EQ(c->AllowsDefault(), r.def) << r.type;
    EXPECT_EQ(c->AllowsNotNull(), r.notNull) << r.type;
    EXPECT_TRUE(c->AllowsIndexes()) << r.type;
  }
}

TEST(TableCreator, TypeListsDefaultsAndTypeModes) {
  // The count with the first and last entry pins each type list without spelling it out. The two
  // modes are the ordinary and the long text type of the database.
  struct Row { std::string type; size_t count; std::string first, last, def, mode1, mode2; TStringList lobs; };
  const std::vector<Row> rows = {
      {"Access", 12, "Text(255)", "OLE Object", "Text(255)", "text(255)", "memo", {"OLE Object", "Memo"}},
      {"InterBase", 13, "blob", "varchar(255)", "varchar(255)", "varchar(255)", "varchar(32765)", {"blob"}},
      {"DBF", 12, "Varchar(254)", "General", "Varchar(254)", "varchar(254)", "memo", {"General", "Memo"}},
      {"SQL Server", 29, "bigint", "xml", "nvarchar(255)", "nvarchar(255)", "nvarchar(max)",
       {"binary", "image", "sql_variant", "text", "ntext", "varbinary", "xml", "varchar(MAX)", "nvarchar(MAX)"}},
      {"MySQL", 33, "bigint", "year", "varchar(255)", "varchar(255)", "text",
       {"binary", "blob", "tinyblob", "mediumblob", "longblob", "text", "tinytext", "mediumtext", "longtext", "varbinary"}},
      {"Oracle", 17, "binary_double", "xmltype", "nvarchar2(255)", "nvarchar2(255)", "clob",
       {"blob", "clob", "long", "long raw", "nclob"}},
      {"PostgreSQL", 33, "smallint", "macaddr", "varchar(255)", "varchar(255)", "text", {"text", "bytea", "bit varying(n)"}},
      {"SQLite", 14, "NVARCHAR(255)", "CLOB", "NVARCHAR(255)", "nvarchar(255)", "clob", {"BLOB", "CLOB", "TEXT", "NTEXT"}},
      {"Redshift", 31, "smallint", "macaddr", "varchar(255)", "varchar(255)", "text", {"text", "bytea", "bit varying(n)"}},
  };
  for (const auto& r : rows) {
    auto c = TDBObjectFactory::CreateTableCreator(r.type);
    EXPECT_EQ(c->FieldTypes.size(), r.count) << r.type;
    EXPECT_EQ(c->FieldTypes.front(), r.first) << r.type;
    EXPECT_EQ(c->FieldTypes.back(), r.last) << r.type;
    EXPECT_EQ(c->DefaultFieldType, r.def) << r.type;
    EXPECT_EQ(c->FieldTypeModes, (TStringList{r.mode1, r.mode2})) << r.type;
    EXPECT_EQ(c->LobTypes, r.lobs) << r.type;
  }
  // Redshift's list must be PostgreSQL's without json and jsonb, 33 - 2 = 31. The loop keeps the
  // order, so a reordered list fails as well.
  auto rs = TDBObjectFactory::CreateTableCreator("Redshift");
  auto pg = TDBObjectFactory::CreateTableCreator("PostgreSQL");
  TStringList pgWithoutJson;
  for (const auto& t : pg->FieldTypes)
    if (t != "json" && t != "jsonb") pgWithoutJson.push_back(t);
  EXPECT_EQ(rs->FieldTypes, pgWithoutJson);
  // The comparison ignores case but includes the length: nvarchar(max) is a LOB type,
  // nvarchar(255) is not.
  EXPECT_TRUE(TDBObjectFactory::CreateTableCreator("SQL Server")->IsLobType("NVARCHAR(max)"));
  EXPECT_FALSE(TDBObjectFactory::CreateTableCreator("SQL Server")->IsLobType("nvarchar(255)"));
}

TEST(TableCreator, AccessAutoIncrementDropsTypeDefaultAndNotNullAndMapsDesignerTypes) {
  TTableInfo t;
  t.TableName = "a";
  t.Columns = {"n", "d", "y", "o", "c"};
  // The column n carries a type, a not-null flag and a default, yet only AUTOINCREMENT may remain
  // of them. It is not a key, so no constraint line follows.
  t.ColumnTypes.SetValue("n", "Integer");
  t.AutoIncrements.SetFlag("n", true);
  t.NotNulls.SetFlag("n", true);
  t.Defaults.SetValue("n", "5");
  t.ColumnTypes.SetValue("d", "Date/Time");
  t.ColumnTypes.SetValue("y", "Yes/No");
  t.ColumnTypes.SetValue("o", "OLE Object");
  // Here the type text alone asks for a counter, without the auto-increment flag, and is mapped to
  // Counter.
  t.ColumnTypes.SetValue("c", "AutoNumber");
  EXPECT_EQ(ScriptOf("Access", t), Lines({"create table [a] (", "[n] AUTOINCREMENT,", "[d] DateTime,", "[y] YESNO,",
                                          "[o] LONGBINARY,", "[c] Counter", ");"}));
}

TEST(TableCreator, DefaultFieldTypeComesFromConfigIni) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "config.ini", "[DBImport]\nDefaultFieldType=text\n");
  // The settings must be loaded before the creator is made, because it takes its default type when
  // it is built.
  TDBImportSettings::Load((dir / "config.ini").string());
  auto c = TDBObjectFactory::CreateTableCreator("PostgreSQL");
  TTableInfo t;
  t.TableName = "t";
  t.Columns = {"a"};
  c->SetTableInfo(&t);
  c->GenerateSQL();
  EXPECT_EQ(c->DefaultFieldType, "text");
  EXPECT_EQ(c->FieldTypeModes[0], "varchar(255)");  // the database's own default
  EXPECT_NE(c->SQL.find("\"a\" text"), std::string::npos);
  // Clears the shared setting again; the creator made afterwards is back at varchar(255), and
  // later tests do not inherit "text".
  TDBImportSettings::Load((dir / "missing.ini").string());
  EXPECT_EQ(TDBObjectFactory::CreateTableCreator("PostgreSQL")->DefaultFieldType, "varchar(255)");
}
