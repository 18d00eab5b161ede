// Table tests of every dialect operation across the eleven database types.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "database/UDBHelper.h"
#include "database/UDBObjectFactory.h"
#include "database/dac/providers/fake/UFakeDriver.h"
#include "database/types/mysql/UMysqlDBHelper.h"
#include "database/types/oracle/UOracleDBHelper.h"

namespace {

// The loops below run over this list, so a dialect missing from it escapes their checks. "Azure
// SQL" is absent because it uses the SQL Server dialect.
const std::vector<std::string> kTypes = {"Access", "DB2",    "DBF",        "InterBase",
                                         "SQL Server", "MySQL", "ODBC", "Oracle",
                                         "PostgreSQL", "Redshift", "SQLite"};

// Builds a column from positional arguments; what is left out gives a nullable column that is no
// key, does not count up and has no default, since an empty DefaultValue stands for none.
TFieldInfo Field(std::string name, std::string type, bool notNull = false, bool pk = false,
                 bool autoInc = false, std::string def = {}) {
  TFieldInfo f;
  f.Name = std::move(name);
  f.FieldType = std::move(type);
  f.NotNull = notNull;
  f.PrimaryKey = pk;
  f.AutoIncrement = autoInc;
  f.DefaultValue = std::move(def);
  return f;
}

}  // namespace

TEST(Dialect, QuoteNameEnclosesEscapesAndPassesQuotedNames) {
  struct Row { std::string type, in, out; };
  // A name passes unchanged only if it is properly enclosed, with inner closing marks doubled.
  // "[x]]y]" qualifies; "[x]y]" has a lone bracket inside, so it is taken as a raw name, both of
  // its closing brackets are doubled and it is enclosed again: "[[x]]y]]]". SQLite and DBF do not
  // double brackets but switch to double quotes when the name holds a ], so a]"b becomes "a]""b".
  // InterBase and ODBC return the name as it is.
  const std::vector<Row> rows = {
      {"Access", "my col", "[my col]"},     {"Access", "[done]", "[done]"},
      {"Access", "a]b", "[a]]b]"},          {"Access", "a[b", "[a[b]"},
      {"SQL Server", "Order", "[Order]"},   {"SQL Server", "[x]]y]", "[x]]y]"},
      {"SQL Server", "[x]y]", "[[x]]y]]]"}, {"DBF", "memo", "[memo]"},             {"DBF", "a]b", "\"a]b\""},
      {"DB2", "Id", "\"Id\""},              {"DB2", "a\"b", "\"a\"\"b\""},
      {"Oracle", "\"NAME\"", "\"NAME\""},   {"Oracle", "x\"", "\"x\"\"\""},
      {"PostgreSQL", "ID", "\"ID\""},       {"PostgreSQL", "\"a\"\"b\"", "\"a\"\"b\""},
      {"PostgreSQL", "\"a\"b\"", "\"\"\"a\"\"b\"\"\""}, {"Redshift", "t", "\"t\""},
      {"MySQL", "key", "`key`"},            {"MySQL", "`key`", "`key`"},
      {"MySQL", "a`b", "`a``b`"},           {"SQLite", "name", "[name]"},
      {"SQLite", "[name]", "[name]"},       {"SQLite", "a]b", "\"a]b\""},
      {"SQLite", "a]\"b", "\"a]\"\"b\""},   {"SQLite", "\"q\"", "\"q\""},
      {"InterBase", "\"As Is\"", "\"As Is\""}, {"InterBase", "plain", "plain"},
      {"ODBC", "[x", "[x"},                  {"ODBC", "a b", "a b"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(r.type)->QuoteName(r.in), r.out) << r.type << " " << r.in;
}

TEST(Dialect, QualifyNameTrimsAndDropsEmptyOrIgnoredSchemas) {
  struct Row { std::string type, schema, name, out; };
  // Trimming comes before the test for an empty schema, so a schema of three blanks counts as none
  // and leaves no stray dot. SQLite and DBF drop even a real schema: "main" and " items" give just
  // [items].
  const std::vector<Row> rows = {
      {"PostgreSQL", " public ", "\titems ", "\"public\".\"items\""},
      {"PostgreSQL", "   ", "items", "\"items\""},
      {"SQL Server", "dbo", "items", "[dbo].[items]"},
      {"InterBase", "", " T1 ", "T1"},
      {"SQLite", "main", " items", "[items]"},
      {"DBF", "folder", "items ", "[items]"},
      {"MySQL", "db", "t", "`db`.`t`"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(r.type)->QualifyName(r.schema, r.name), r.out) << r.type;
}

// Names from the catalog: what only looks enclosed is quoted again, so the identifier
// names exactly that table; a dialect that quotes nothing gets double quotes.
TEST(Dialect, QuoteExactNameDenotesTheCatalogNameItself) {
  struct Row { std::string type, in, out; };
  // Unlike QuoteName, nothing passes through and nothing is trimmed: " t " keeps its blanks inside
  // the quotes. For MySQL the name `k` has both backticks doubled and is then enclosed, which
  // gives three on each side. SQL Server writes o]k as [o]]k] but turns to double quotes for [x],
  // because its QuoteName would take a bracketed result differently from a raw name. In the
  // InterBase row the inner quote is doubled, so the text after it stays part of the identifier.
  const std::vector<Row> rows = {
      {"SQLite", "items", "[items]"},           {"SQLite", "[t]", "\"[t]\""},
      {"SQLite", "\"t\"", "[\"t\"]"},          {"SQLite", "a]b", "\"a]b\""},
      {"DBF", "[m]", "\"[m]\""},               {"PostgreSQL", "\"x\"", "\"\"\"x\"\"\""},
      {"PostgreSQL", " t ", "\" t \""},         {"MySQL", "`k`", "```k```"},
      {"SQL Server", "[x]", "\"[x]\""},         {"SQL Server", "o]k", "[o]]k]"},
      {"InterBase", "T1", "\"T1\""},            {"InterBase", "a\"; drop table b; --", "\"a\"\"; drop table b; --\""},
      {"ODBC", "a b", "\"a b\""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(r.type)->QuoteExactName(r.in), r.out) << r.type << " " << r.in;
}

TEST(Dialect, EscapeStringDoublesQuotesAndMysqlEscapesBackslashFirst) {
  for (const auto& t : kTypes) {
    auto h = TDBObjectFactory::CreateDBHelper(t);
    // The order matters for MySQL. If the quote in a\'b were escaped first, doubling the
    // backslashes afterwards would also double the new one, giving a\\\\'b, where the quote is
    // bare again and ends the literal.
    if (t == "MySQL")
      EXPECT_EQ(h->EscapeString("a\\'b"), "a\\\\\\'b");  // a\'b -> a\\\'b
    else
      EXPECT_EQ(h->EscapeString("it's 'x'"), "it''s ''x''") << t;
  }
}

// The table changes each database refuses; the edit-table dialog offers only the others.
TEST(Dialect, TableChangesEachDatabaseRefuses) {
  using TCan = bool (TDBHelper::*)() const;
  // A row pairs a question with the types that must answer no. Types not listed must answer yes,
  // so a new dialect that refuses a change has to be added to the sets here.
  const struct {
    const char* change;
    TCan can;
    std::set<std::string> refusedBy;
  } rows[] = {
      {"edit a table's structure", &TDBHelper::CanEditTableStruct, {"DBF", "ODBC"}},
      {"rename a table", &TDBHelper::CanRenameTable, {"Access", "DBF", "InterBase"}},
      {"drop a column", &TDBHelper::CanDropColumn, {"SQLite"}},
      {"rename a column", &TDBHelper::CanRenameColumn, {"Access", "InterBase"}},
      {"alter a column", &TDBHelper::CanAlterColumn, {"SQLite"}},
      {"alter a column's default", &TDBHelper::CanAlterColumnDefault, {"SQL Server"}},
      {"alter a column's nullability", &TDBHelper::CanAlterColumnNullable, {"Access", "InterBase"}},
      {"alter a column's key", &TDBHelper::CanAlterColumnKey, {"Access", "InterBase", "SQL Server"}},
  };
  // The member pointer is applied to the dialect object, and a call through a pointer to a virtual
  // member still reaches the override of that dialect.
  for (const auto& row : rows)
    for (const auto& t : kTypes)
      EXPECT_EQ((*TDBObjectFactory::CreateDBHelper(t).*row.can)(), !row.refusedBy.count(t)) << t << ": " << row.change;
  for (const auto& t : kTypes) EXPECT_FALSE(TDBObjectFactory::CreateDBHelper(t)->CanAlterIndex()) << t;
}

// Only MySQL places a new column: after the given one, or first.
TEST(Dialect, OnlyMysqlPlacesAnAddedColumn) {
  for (const auto& t : kTypes) {
    auto h = TDBObjectFactory::CreateDBHelper(t);
    // The searched text includes the semicolon, so the position clause must be the last part of
    // the statement. Comparing the search result with the flag also proves that the other dialects
    // write no such clause for the same arguments.
    const std::string after = h->GetAddColumnSQL("t", "a", Field("b", "int"));
    const std::string first = h->GetAddColumnSQL("t", "", Field("b", "int"));
    const bool mysql = t == "MySQL";
    EXPECT_EQ(h->CanPositionColumn(), mysql) << t;
    EXPECT_EQ(after.find(" AFTER a;") != std::string::npos, mysql) << t << ": " << after;
    EXPECT_EQ(first.find(" FIRST;") != std::string::npos, mysql) << t << ": " << first;
  }
}

// A date parameter goes through a text-to-date function exactly where the database
// needs one, and that dialect names it.
TEST(Dialect, StringToDateFunctionWhereTheDatabaseNeedsOne) {
  const std::set<std::string> needing = {"DB2", "MySQL", "Oracle", "PostgreSQL", "Redshift"};
  for (const auto& t : kTypes) {
    auto h = TDBObjectFactory::CreateDBHelper(t);
    // Flag and function have to agree: the base class throws when the flag is true and no function
    // is supplied, as BaseBehaviourAndItsErrors shows.
    EXPECT_EQ(h->NeedsStringToDateFunction(), needing.count(t) == 1) << t;
    if (h->NeedsStringToDateFunction()) EXPECT_FALSE(h->GetStringToDateFunction(ftDateTime).empty()) << t;
    else EXPECT_EQ(h->GetStringToDateFunction(ftDateTime), "") << t;
  }
}

TEST(Dialect, TableStatementTexts) {
  TFieldInfo oldF = Field("c", "int"), newF = Field("c", "bigint", true);
  struct Row { std::string type, renameTable, renameColumn, dropIndex; };
  // Names go into these statements as passed, so the caller quotes them beforehand. The dialects
  // differ mostly in where an index lives: Access, SQL Server and MySQL name the table in three
  // different ways, while the others drop the index by its own name.
  const std::vector<Row> rows = {
      {"Access", "ALTER TABLE t RENAME TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix ON t;"},
      {"InterBase", "ALTER TABLE t RENAME TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix;"},
      {"DB2", "RENAME t TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix;"},
      {"SQL Server", "EXEC sp_rename N't', N'u';", "EXEC sp_rename N't.a', N'b', 'COLUMN';", "DROP INDEX t.ix;"},
      {"MySQL", "ALTER TABLE t RENAME TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "ALTER TABLE t DROP INDEX ix;"},
      {"Oracle", "RENAME t TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix;"},
      {"PostgreSQL", "ALTER TABLE t RENAME TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix;"},
      {"Redshift", "ALTER TABLE t RENAME TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix;"},
      {"DBF", "ALTER TABLE t RENAME TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix;"},
      {"ODBC", "ALTER TABLE t RENAME TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix;"},
      {"SQLite", "ALTER TABLE t RENAME TO u;", "ALTER TABLE t RENAME COLUMN a TO b;", "DROP INDEX ix;"},
  };
  // The texts are produced even where the matching Can function says no: SQLite still returns a
  // DROP COLUMN statement although CanDropColumn is false for it. Asking first is the caller's
  // part.
  for (const auto& r : rows) {
    auto h = TDBObjectFactory::CreateDBHelper(r.type);
    EXPECT_EQ(h->GetRenameTableSQL("t", "u"), r.renameTable) << r.type;
    EXPECT_EQ(h->GetRenameColumnSQL("t", "a", "b"), r.renameColumn) << r.type;
    EXPECT_EQ(h->GetDropIndexSQL("t", "ix"), r.dropIndex) << r.type;
    EXPECT_EQ(h->GetDropColumnSQL("t", "c"), r.type == "InterBase" ? "ALTER TABLE t DROP c;" : "ALTER TABLE t DROP COLUMN c;")
        << r.type;
  }
  // Alter column of the dialects with one fixed statement.
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("SQLite")->GetAlterColumnSQL("t", oldF, newF),
            "ALTER TABLE t ALTER COLUMN [c] bigint not null ;");
  // The blank before the semicolon is the end of the column definition, which closes with "not
  // null ". The column name is quoted here, unlike in the SQL Server text below.
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("MySQL")->GetAlterColumnSQL("t", oldF, newF),
            "ALTER TABLE t MODIFY COLUMN `c` bigint not null ;");
  // SQL Server writes the nullability even when it did not change.
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("SQL Server")->GetAlterColumnSQL("t", newF, newF),
            "ALTER TABLE t ALTER COLUMN c bigint NOT NULL;");
  // SQL Server does not simply keep the old nullability when ALTER COLUMN omits it, so the
  // statement spells out NULL as well as NOT NULL.
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("SQL Server")->GetAlterColumnSQL("t", oldF, oldF),
            "ALTER TABLE t ALTER COLUMN c int NULL;");
}

// Renames of quoted names as SQL Server and Oracle document them: sp_rename takes both
// names as text, the old one as a (quoted) multi-part name and the new one as it is to
// be stored; Oracle's RENAME knows no schema, ALTER TABLE ... RENAME TO does.
TEST(Dialect, RenamesOfQuotedNames) {
  auto ms = TDBObjectFactory::CreateDBHelper("SQL Server");
  struct Row { std::string oldName, newName, table, column; };
  // The new name is stripped of its enclosure and undoubled, because sp_rename stores it
  // literally: [c]]d] becomes c]d, whereas passing the brackets on would make them part of the
  // stored name. The old name keeps its quoting, as its parts must remain separable. Apostrophes
  // are doubled in both, since each stands inside an N'...' literal.
  const std::vector<Row> rows = {
      {"[dbo].[my table]", "[new table]", "EXEC sp_rename N'[dbo].[my table]', N'new table';",
       "EXEC sp_rename N'[dbo].[my table].[new table]', N'x', 'COLUMN';"},
      {"[dbo].[it's]", "[o'k]", "EXEC sp_rename N'[dbo].[it''s]', N'o''k';",
       "EXEC sp_rename N'[dbo].[it''s].[o''k]', N'x', 'COLUMN';"},
      {"[dbo].[a]]b]", "[c]]d]", "EXEC sp_rename N'[dbo].[a]]b]', N'c]d';",
       "EXEC sp_rename N'[dbo].[a]]b].[c]]d]', N'x', 'COLUMN';"},
      {"[dbo].[t]", "\"[x]\"", "EXEC sp_rename N'[dbo].[t]', N'[x]';",
       "EXEC sp_rename N'[dbo].[t].\"[x]\"', N'x', 'COLUMN';"},
  };
  for (const auto& r : rows) {
    // The second field of a row does double duty: here it is the table's new name, and in the next
    // check it is the column being renamed, always to x.
    EXPECT_EQ(ms->GetRenameTableSQL(r.oldName, r.newName), r.table);
    EXPECT_EQ(ms->GetRenameColumnSQL(r.oldName, r.newName, "[x]"), r.column);
  }

  auto ora = TDBObjectFactory::CreateDBHelper("Oracle");
  EXPECT_EQ(ora->GetRenameTableSQL("\"T\"", "\"U V\""), "RENAME \"T\" TO \"U V\";");
  EXPECT_EQ(ora->GetRenameTableSQL("\"SCOTT\".\"T\"", "\"U\""), "ALTER TABLE \"SCOTT\".\"T\" RENAME TO \"U\";");
  // The dot lies inside the quotes, so it does not separate a schema from a table and the plain
  // RENAME form stays in use; merely searching for a dot would choose the wrong statement.
  EXPECT_EQ(ora->GetRenameTableSQL("\"A.B\"", "\"C\""), "RENAME \"A.B\" TO \"C\";");  // a dot in a name
  EXPECT_EQ(ora->GetRenameColumnSQL("\"S\".\"T\"", "\"MY COL\"", "\"X\"\"Y\""),
            "ALTER TABLE \"S\".\"T\" RENAME COLUMN \"MY COL\" TO \"X\"\"Y\";");
}

TEST(Dialect, AlterColumnWritesOneStatementPerChange) {
  // The variants are copies of this column with one property changed, so a returned text shows
  // which statement that change causes; "all" changes type, nullability and default together.
  TFieldInfo before = Field("name", "varchar(10)", false, false, false, "x");
  TFieldInfo all = Field("name", "varchar(20)", true, false, false, "it's");
  TFieldInfo noDefault = before;
  noDefault.DefaultValue.clear();
  TFieldInfo nullOnly = before;
  nullOnly.NotNull = true;
  TFieldInfo keyOnly = before;
  keyOnly.PrimaryKey = keyOnly.AutoIncrement = true;
  TFieldInfo intDefault = Field("n", "integer", false, false, false, "0");

  for (const std::string type : {"PostgreSQL", "Redshift"}) {
    auto h = TDBObjectFactory::CreateDBHelper(type);
    // The statements come in a fixed order, type, default, nullability, with a line break between
    // them and none after the last.
    EXPECT_EQ(h->GetAlterColumnSQL("t", before, all),
              "ALTER TABLE t ALTER COLUMN name TYPE varchar(20);\r\n"
              "ALTER TABLE t ALTER COLUMN name SET DEFAULT 'it''s';\r\n"
              "ALTER TABLE t ALTER COLUMN name SET NOT NULL;");
    EXPECT_EQ(h->GetAlterColumnSQL("t", before, noDefault),
              "ALTER TABLE t ALTER COLUMN name DROP DEFAULT;");
    // The first statement is 49 characters long; with the line break and the first letter of the
    // next statement that makes 52, enough to show that another statement follows.
    EXPECT_EQ(h->GetAlterColumnSQL("t", all, before).substr(0, 52),
              "ALTER TABLE t ALTER COLUMN name TYPE varchar(10);\r\nA");
    EXPECT_EQ(h->GetAlterColumnSQL("t", Field("n", "integer"), intDefault),
              "ALTER TABLE t ALTER COLUMN n SET DEFAULT 0;");
    // The default arrives already as an SQL literal, so it is not quoted a second time.
    EXPECT_EQ(h->GetAlterColumnSQL("t", Field("n", "text"), Field("n", "text", false, false, false, "'anon'")),
              "ALTER TABLE t ALTER COLUMN n SET DEFAULT 'anon';");
    EXPECT_EQ(h->GetAlterColumnSQL("t", nullOnly, before), "ALTER TABLE t ALTER COLUMN name DROP NOT NULL;");
    // An empty text means that there is no statement to run. Key and auto-increment changes
    // produce none, so callers must expect this even when the two fields differ.
    EXPECT_EQ(h->GetAlterColumnSQL("t", before, keyOnly), "");
  }
  auto db2 = TDBObjectFactory::CreateDBHelper("DB2");
  EXPECT_EQ(db2->GetAlterColumnSQL("t", before, all),
            "ALTER TABLE t ALTER COLUMN name SET DATA TYPE varchar(20);\r\n"
            "ALTER TABLE t ALTER COLUMN name SET DEFAULT 'it''s';");
  EXPECT_EQ(db2->GetAlterColumnSQL("t", before, nullOnly), "");

  // Firebird takes TYPE and SET/DROP DEFAULT, never a column definition.
  auto ib = TDBObjectFactory::CreateDBHelper("InterBase");
  EXPECT_EQ(ib->GetAlterColumnSQL("t", before, all),
            "ALTER TABLE t ALTER COLUMN name TYPE varchar(20);\r\n"
            "ALTER TABLE t ALTER COLUMN name SET DEFAULT 'it''s';");
  EXPECT_EQ(ib->GetAlterColumnSQL("t", before, noDefault), "ALTER TABLE t ALTER COLUMN name DROP DEFAULT;");
  TFieldInfo flag = Field("b", "boolean"), flagOn = Field("b", "boolean", false, false, false, "1");
  // Firebird's boolean literals are TRUE and FALSE, so the flag "1" is translated. A value that
  // cannot be read as a flag, such as "maybe" below, yields no statement even though the default
  // changed.
  EXPECT_EQ(ib->GetAlterColumnSQL("t", flag, flagOn), "ALTER TABLE t ALTER COLUMN b SET DEFAULT TRUE;");
  flagOn.DefaultValue = "maybe";
  EXPECT_EQ(ib->GetAlterColumnSQL("t", flag, flagOn), "");

  auto ora = TDBObjectFactory::CreateDBHelper("Oracle");
  // Oracle puts the changes into one MODIFY and repeats the type even if it stayed the same. The
  // nullability is written only when it changes, since Oracle rejects NOT NULL on a column that
  // already has it.
  EXPECT_EQ(ora->GetAlterColumnSQL("t", before, nullOnly), "ALTER TABLE t MODIFY (name varchar(10) NOT NULL);");
  EXPECT_EQ(ora->GetAlterColumnSQL("t", nullOnly, before), "ALTER TABLE t MODIFY (name varchar(10) NULL);");
  EXPECT_EQ(ora->GetAlterColumnSQL("t", before, all),
            "ALTER TABLE t MODIFY (name varchar(20) DEFAULT 'it''s' NOT NULL);");
}

TEST(Dialect, AutoIncrementAndDefaultClauses) {
  // An empty clause means that the dialect marks no auto-increment in the column itself. SQLite
  // accepts AUTOINCREMENT only right after PRIMARY KEY, which is why its clause carries the key as
  // well.
  const std::vector<std::pair<std::string, std::string>> autoInc = {
      {"Access", "AUTOINCREMENT"},
      {"DB2", "generated by default as identity (start with 1 increment by 1)"},
      {"DBF", ""}, {"InterBase", ""}, {"SQL Server", "IDENTITY"}, {"MySQL", "AUTO_INCREMENT"},
      {"ODBC", ""}, {"Oracle", ""}, {"PostgreSQL", ""}, {"Redshift", ""},
      {"SQLite", "PRIMARY KEY AUTOINCREMENT"}};
  for (const auto& [type, clause] : autoInc)
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(type)->GetAutoIncrementClause(), clause) << type;

  struct Row { std::string type, fieldType, value, clause; };
  // A non-empty clause has a blank on both sides so that it can be joined to the type before it
  // and the constraint after it; an empty one means that no default is written. Where a dialect
  // recognises a date or time type, the given value is dropped for the current time: MySQL turns
  // "2020-01-01" on a datetime column into NOW(). DB2 smallint and Oracle number(1) read true and
  // false as 1 and 0, but DB2 leaves 7 as 7.
  const std::vector<Row> rows = {
      {"SQLite", "TEXT", "it's", " DEFAULT 'it''s' "},
      {"SQLite", "boolean", "1", " DEFAULT '1' "},
      {"SQLite", "boolean", "0", " DEFAULT '0' "},
      {"SQL Server", "int", "5", " DEFAULT 5 "},
      {"Access", "Text(255)", "x", ""},
      {"DBF", "Memo", "x", ""},
      {"InterBase", "integer", "1", " DEFAULT 1 "},
      {"InterBase", "boolean", "1", " DEFAULT TRUE "},
      {"InterBase", "BOOLEAN", "0", " DEFAULT FALSE "},
      {"InterBase", "boolean", "maybe", ""},
      {"DB2", "timestamp", "anything", " DEFAULT CURRENT_TIMESTAMP "},
      {"DB2", "smallint", "FALSE", " DEFAULT 0 "},
      {"DB2", "smallint", "True", " DEFAULT 1 "},
      {"DB2", "smallint", "7", " DEFAULT 7 "},
      {"DB2", "varchar(5)", "a", " DEFAULT 'a' "},
      {"MySQL", "timestamp", "x", " DEFAULT CURRENT_TIMESTAMP "},
      {"MySQL", "datetime", "2020-01-01", " DEFAULT NOW() "},
      {"MySQL", "date", "x", " DEFAULT NOW() "},
      {"MySQL", "bit", "1", " DEFAULT 1 "},
      {"MySQL", "boolean", "0", " DEFAULT 0 "},
      {"MySQL", "DATETIME", "x", " DEFAULT 'x' "},  // type tests are case-sensitive
      {"ODBC", "bit", "1", " DEFAULT 1 "},
      {"ODBC", "int", "1", " DEFAULT 1 "},
      {"Oracle", "date", "x", " DEFAULT sysdate "},
      {"Oracle", "timestamp with time zone", "x", " DEFAULT CURRENT_TIMESTAMP "},
      {"Oracle", "number(1)", "true", " DEFAULT 1 "},
      {"Oracle", "number(1)", "false", " DEFAULT 0 "},
      {"Oracle", "number(10)", "3", " DEFAULT 3 "},
      {"PostgreSQL", "timestamp", "x", " DEFAULT now() "},
      {"PostgreSQL", "date", "x", " DEFAULT now() "},
      {"Redshift", "timestamptz", "x", " DEFAULT now() "},
      {"PostgreSQL", "text", "a'b", " DEFAULT 'a''b' "},
      // A default as the catalog reports it, or as typed in SQL, is written as it is; a
      // number is quoted only for a text column, and any other text is a string.
      {"SQLite", "INTEGER", "0", " DEFAULT 0 "},
      {"SQLite", "REAL", "-1.5e3", " DEFAULT -1.5e3 "},
      {"SQLite", "TEXT", "0", " DEFAULT '0' "},
      {"SQLite", "TEXT", "'anon'", " DEFAULT 'anon' "},
      {"SQLite", "TEXT", "'it''s'", " DEFAULT 'it''s' "},
      {"SQLite", "TEXT", "'a' or 'b'", " DEFAULT '''a'' or ''b''' "},
      {"SQLite", "TEXT", "NULL", " DEFAULT NULL "},
      {"SQLite", "TEXT", "CURRENT_TIMESTAMP", " DEFAULT CURRENT_TIMESTAMP "},
      {"SQLite", "TEXT", "(lower('X'))", " DEFAULT (lower('X')) "},
      {"SQLite", "TEXT", "f(x) + g(y)", " DEFAULT 'f(x) + g(y)' "},
      {"SQLite", "TEXT", "1 2", " DEFAULT '1 2' "},
      {"PostgreSQL", "varchar(20)", "'anon'::character varying", " DEFAULT 'anon'::character varying "},
      {"PostgreSQL", "integer", "nextval('t_id_seq'::regclass)", " DEFAULT nextval('t_id_seq'::regclass) "},
  };
  // Looking at the first and last character is not enough to recognise an SQL default. 'a' or 'b'
  // starts and ends with a quote but is not one literal, so its four quotes are doubled and the
  // whole is enclosed. Likewise f(x) + g(y) starts as a call and ends with a parenthesis, yet is
  // not a single call and becomes a string, while (lower('X')) is one enclosed expression and
  // stays. "1 2" is no number, so it is quoted too.
  for (const auto& r : rows)
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(r.type)->GetDefaultClause(Field("c", r.fieldType, false, false, false, r.value)),
              r.clause)
        << r.type << " " << r.fieldType;
}

TEST(Dialect, ColumnDefinitions) {
  struct Row { std::string type; TFieldInfo field; std::string out; };
  // The parts follow the order name, type, default, nullability, auto-increment. Their own blanks
  // add up, which explains the double ones: " DEFAULT 'a' " followed by " not null " leaves two
  // between them. In Access, AUTOINCREMENT stands in place of the type and suppresses both the
  // default 5 and the not null. PostgreSQL and InterBase have an empty auto-increment clause, so
  // their key column looks like an ordinary one.
  const std::vector<Row> rows = {
      {"SQLite", Field("id", "INTEGER", true, true, true), "[id] INTEGER not null  PRIMARY KEY AUTOINCREMENT"},
      {"SQLite", Field("n", "TEXT", false, false, true, ""), "[n] TEXT"},  // no key: no clause
      {"SQLite", Field("n", "TEXT", true, false, false, "a"), "[n] TEXT DEFAULT 'a'  not null "},
      {"SQL Server", Field("id", "int", true, true, true), "[id] int not null  IDENTITY"},
      {"MySQL", Field("id", "int", false, true, true), "`id` int AUTO_INCREMENT"},
      {"PostgreSQL", Field("id", "integer", true, true, true), "\"id\" integer not null "},
      {"Access", Field("id", "Integer", true, false, true, "5"), "[id] AUTOINCREMENT"},
      {"Access", Field("n", "Memo", true, false, false, "5"), "[n] Memo not null "},
      {"InterBase", Field("id", "integer", true, true, true), "id integer not null "},
      {"DBF", Field("m", "Memo", true, false, false, "x"), "[m] Memo not null "},
  };
  for (const auto& r : rows) EXPECT_EQ(TDBObjectFactory::CreateDBHelper(r.type)->GetColumnDefinition(r.field), r.out) << r.type;
}

// The new column is quoted by the dialect, but the column it follows is written as passed: `c` and
// b in the last check. Callers must therefore quote the second argument themselves where it needs
// it.
TEST(Dialect, AddColumnPositionsOnlyWhereTheDatabaseCan) {
  TFieldInfo f = Field("c", "int");
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("PostgreSQL")->GetAddColumnSQL("t", "b", f), "ALTER TABLE t ADD \"c\" int;");
  auto my = TDBObjectFactory::CreateDBHelper("MySQL");
  EXPECT_EQ(my->GetAddColumnSQL("t", "", f), "ALTER TABLE t ADD `c` int FIRST;");
  EXPECT_EQ(my->GetAddColumnSQL("t", "b", f), "ALTER TABLE t ADD `c` int AFTER b;");
}

TEST(Dialect, CreateIndexKeepsKeyOrderAndTwoBlanksForNonUnique) {
  // The fields are the index name, its type and the column list. The list is copied as it stands,
  // so "b,a" keeps its order and any quoting is the caller's. The word UNIQUE sits between two
  // fixed blanks, and both remain when it is missing.
  TIndexInfo ix{"ix_ba", "NON_UNIQUE", "b,a"};
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("SQLite")->GetCreateIndexSQL("t", ix), "CREATE  INDEX ix_ba ON t (b,a);");
  ix.IndexType = "UNIQUE";
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("Oracle")->GetCreateIndexSQL("t", ix), "CREATE UNIQUE INDEX ix_ba ON t (b,a);");
  ix.IndexType = "unique";  // only the exact word makes it unique
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("MySQL")->GetCreateIndexSQL("t", ix), "CREATE  INDEX ix_ba ON t (b,a);");
}

TEST(Dialect, LobTypeNames) {
  struct Row { std::string type, blob, clob, wide; };
  // Some of these texts are lists of alternatives, not one type: "IMAGE, VARBINARY(MAX)" cannot be
  // pasted into a column definition. The wide column holds a single type name in these rows.
  // InterBase has no text type of its own here and uses a long varchar.
  const std::vector<Row> rows = {
      {"DB2", "BLOB", "CLOB", "CLOB"},          {"ODBC", "BLOB", "CLOB", "CLOB"},
      {"Oracle", "BLOB", "CLOB", "CLOB"},       {"SQLite", "BLOB", "CLOB", "CLOB"},
      {"Access", "OLE Object", "Memo", "Memo"}, {"DBF", "General", "Memo", "Memo"},
      {"InterBase", "BLOB", "varchar(32765)", "varchar(32765)"},
      {"SQL Server", "IMAGE, VARBINARY(MAX)", "[N]TEXT, [N]VARCHAR(MAX)", "NVARCHAR(MAX)"},
      {"MySQL", "BLOB", "TEXT", "TEXT"},        {"PostgreSQL", "BYTEA", "TEXT", "TEXT"},
      {"Redshift", "BYTEA", "TEXT", "TEXT"},
  };
  for (const auto& r : rows) {
    auto h = TDBObjectFactory::CreateDBHelper(r.type);
    EXPECT_EQ(h->GetBlobTypeNames(), r.blob) << r.type;
    EXPECT_EQ(h->GetClobTypeNames(), r.clob) << r.type;
    EXPECT_EQ(h->GetWideClobTypeNames(), r.wide) << r.type;
  }
}

TEST(Dialect, QueryTexts) {
  struct Row { std::string type, limited, serverTime, now, toDate, param; };
  const std::string q = "select * from t";
  // Access is missing because its limit depends on a connection option and has its own test below.
  // Empty strings mean that the dialect offers no such query or function, so callers need another
  // source for the time. SQL Server alone wraps the parameter, using the type passed in: p and int
  // give convert(int,:p).
  const std::vector<Row> rows = {
      {"DBF", q, "", "", "", ":p"},
      {"ODBC", q, "", "", "", ":p"},
      {"DB2", q + " fetch first 10 rows only", "select current time from (values 1) as test", "", "TIMESTAMP_FORMAT", ":p"},
      {"InterBase", q + " rows 10", "", "", "", ":p"},
      {"SQL Server", "select top 10 * from t", "select getdate()", "", "", "convert(int,:p)"},
      {"MySQL", q + " limit 10", "select now()", "", "str_to_date", ":p"},
      {"Oracle", q + " where ROWNUM <= 10", "select sysdate from dual", "sysdate", "to_date", ":p"},
      {"PostgreSQL", q + " limit 10", "select now()", "", "to_timestamp", ":p"},
      {"Redshift", q + " limit 10", "select now()", "", "to_timestamp", ":p"},
      {"SQLite", q + " limit 10", "", "", "", ":p"},
  };
  for (const auto& r : rows) {
    auto h = TDBObjectFactory::CreateDBHelper(r.type);
    EXPECT_EQ(h->LimitRows(q, 10, nullptr), r.limited) << r.type;
    EXPECT_EQ(h->GetServerTimeSQL(), r.serverTime) << r.type;
    EXPECT_EQ(h->GetNowFunction(), r.now) << r.type;
    EXPECT_EQ(h->GetStringToDateFunction(ftDateTime), r.toDate) << r.type;
    EXPECT_EQ(h->GetParamExpression("p", "int"), r.param) << r.type;
  }
  TOracleDBHelper ora;
  EXPECT_EQ(ora.GetStringToDateFunction(ftDate), "to_date");
  EXPECT_EQ(ora.GetStringToDateFunction(ftTime), "to_date");
  // A timestamp has its own function because Oracle's DATE, which to_date returns, holds no
  // fractions of a second.
  EXPECT_EQ(ora.GetStringToDateFunction(ftTimeStamp), "to_timestamp");
  EXPECT_EQ(ora.GetStringToDateFunction(ftString), "");
}

TEST(Dialect, TopLimitFindsLeadingSelectInAnyCaseAndFollowsDistinctOrAll) {
  auto ms = TDBObjectFactory::CreateDBHelper("SQL Server");
  // Leading blanks and the keyword are replaced by a lower-case "select top 5", and the rest is
  // kept, line break included. DISTINCT and ALL must stay in front of TOP, and they are matched as
  // whole words, so a column called distinctive is left alone. A text that does not begin with the
  // word select comes back unchanged: the "with" query runs without a limit, and the caller gets
  // no sign of it.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"SELECT a FROM t", "select top 5 a FROM t"},
      {"  Select\n* from t", "select top 5\n* from t"},
      {"select distinct a from t", "select distinct top 5 a from t"},
      {"SELECT ALL a FROM t", "select all top 5 a FROM t"},
      {"select distinctive from t", "select top 5 distinctive from t"},
      {"with x as (select 1 a) select a from x", "with x as (select 1 a) select a from x"},
      {"selected", "selected"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(ms->LimitRows(in, 5, nullptr), out) << in;
}

TEST(Dialect, OracleLimitWrapsQueriesWithConditionOrSorting) {
  TOracleDBHelper ora;
  // Appending the limit would change the meaning. In "a=1 or b=2 and ROWNUM <= 3" the AND binds
  // first, so rows with a=1 would escape the limit. With ORDER BY, Oracle numbers the rows before
  // sorting them, so the inner query has to sort first. A query with neither takes the short form
  // checked in QueryTexts.
  EXPECT_EQ(ora.LimitRows("select * from t where a=1 or b=2", 3, nullptr),
            "select * from (select * from t where a=1 or b=2) where ROWNUM <= 3");
  EXPECT_EQ(ora.LimitRows("select * from t order by a", 3, nullptr),
            "select * from (select * from t order by a) where ROWNUM <= 3");
}

TEST(Dialect, OracleColumnSelectExpressionsApplyFormats) {
  TOracleDBHelper ora;
  EXPECT_EQ(ora.GetColumnSelectExpression("d", ""), "\"d\"");
  EXPECT_EQ(ora.GetColumnSelectExpression("d", "Default"), "\"d\"");
  // The alias gives the converted value the name of its column again; without it the result field
  // would be named after the to_char expression and lookups by column name would miss it.
  EXPECT_EQ(ora.GetColumnSelectExpression("d", "yyyy"), "to_char(\"d\",'yyyy') \"d\"");
  // The trimmed variant passes "default" to to_char as a format, whereas the plain variant above
  // treats "Default" as no format. Only an empty format leaves the column bare in both.
  EXPECT_EQ(ora.GetTrimmedColumnSelectExpression("n", "default"), "ltrim(to_char(\"n\",'default')) \"n\"");
  EXPECT_EQ(ora.GetTrimmedColumnSelectExpression("n", ""), "\"n\"");
  for (const auto& t : kTypes) {
    if (t == "Oracle") continue;
    auto h = TDBObjectFactory::CreateDBHelper(t);
    EXPECT_EQ(h->GetColumnSelectExpression("c", "yyyy"), h->QuoteName("c")) << t;
    EXPECT_EQ(h->GetTrimmedColumnSelectExpression("c", "yyyy"), h->QuoteName("c")) << t;
  }
}

TEST(Dialect, CanCountRecordsByQueryShape) {
  struct Row { std::string type, query; bool can; };
  // The connection is null, so the query text alone decides. Keywords count in either case: WHERE
  // stops DBF, and PIVOT or unpivot stops Oracle. MySQL refuses a select nested in the from part,
  // while PostgreSQL accepts the same shape.
  const std::vector<Row> rows = {
      {"DBF", "select * from t WHERE a=1", false},
      {"DBF", "select * from t", true},
      {"MySQL", "select * from (select a from t) x", false},
      {"MySQL", "SELECT a FROM t", true},
      {"Oracle", "select * from t PIVOT (x)", false},
      {"Oracle", "select * from t unpivot (x)", false},
      {"Oracle", "select * from t", true},
      {"PostgreSQL", "select * from (select 1) where 1=1", true},
      {"SQLite", "anything", true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(r.type)->CanCountRecords(nullptr, r.query), r.can) << r.type << " " << r.query;
}

TEST(Dialect, MysqlAdjustFieldTypesTurnsLongVarcharsToTextAboveTheRowLimit) {
  TMysqlDBHelper my;
  // The lengths add up to 555, which is below the limit, so even the 300 stays although it would
  // be long enough to convert.
  TStringList small = {"varchar(255)", "int", "VARCHAR(300)"};
  TStringList copy = small;
  my.AdjustFieldTypes(small);
  EXPECT_EQ(small, copy);
  // Here the lengths add up to 20501 and the list is rewritten in place. The total decides whether
  // anything is converted, and the single length decides what: 250 stays, 251 becomes text. The
  // type name is matched in either case.
  TStringList big = {"varchar(10000)", "int", "VARCHAR(10000)", "varchar(250)", "varchar(251)"};
  my.AdjustFieldTypes(big);
  EXPECT_EQ(big, (TStringList{"text", "int", "text", "varchar(250)", "text"}));
  // The length is parsed as a number, so text between the parentheses that is not one raises an
  // error instead of being skipped.
  TStringList bad = {"varchar(x)"};
  try {
    my.AdjustFieldTypes(bad);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "\"x\" is an invalid integer");
  }
  // Other dialects leave the list alone.
  TStringList other = {"varchar(30000)"};
  TDBObjectFactory::CreateDBHelper("PostgreSQL")->AdjustFieldTypes(other);
  EXPECT_EQ(other[0], "varchar(30000)");
}

TEST(Dialect, UpsertTexts) {
  // Columns and values are matched by position, and the key's value is found through the key's
  // place in the first list: "key" is third, so the conditions use :key.
  const TStringList cols = {"a", "b", "key"}, vals = {":a", ":b", ":key"};
  struct Row { std::string type, sql; };
  // SQL Server and DB2 also assign the key in their update part. MySQL, Oracle and PostgreSQL
  // leave it out, and Oracle must, because MERGE may not update a column used in its ON condition.
  // In the PostgreSQL text the update returns the rows it touched, and the insert runs only if
  // there were none. SQLite drops the schema "dbo" and replaces the whole row, so columns not
  // listed do not keep their old values.
  const std::vector<Row> rows = {
      {"SQL Server",
       "if not exists (select 1 from [dbo].[t] where [key]=:key)\r\n\tinsert into [dbo].[t] ([a],[b],[key]) "
       "values (:a,:b,:key)\r\nelse\r\n\tupdate [dbo].[t] set [a]=:a,[b]=:b,[key]=:key where [key]=:key"},
      {"MySQL",
       "INSERT INTO `dbo`.`t` (`a`,`b`,`key`)\r\nVALUES (:a,:b,:key)\r\nON DUPLICATE KEY UPDATE `a`=:a,`b`=:b"},
      {"Oracle",
       "MERGE INTO \"dbo\".\"t\" USING dual ON (\"key\"=:key)\r\nWHEN MATCHED THEN UPDATE SET \"a\"=:a,\"b\"=:b\r\n"
       "WHEN NOT MATCHED THEN INSERT (\"a\",\"b\",\"key\")\r\nVALUES (:a,:b,:key)"},
      {"PostgreSQL",
       "WITH upsert AS (UPDATE \"dbo\".\"t\" SET \"a\"=:a,\"b\"=:b WHERE \"key\"=:key RETURNING *)\r\n"
       "INSERT INTO \"dbo\".\"t\" (\"a\",\"b\",\"key\") SELECT :a,:b,:key WHERE NOT EXISTS (SELECT * FROM upsert)"},
      {"SQLite", "INSERT OR REPLACE INTO [t] ([a],[b],[key])\r\nVALUES (:a,:b,:key)"},
      {"DB2",
       "MERGE INTO \"dbo\".\"t\" AS tab\r\nUSING (VALUES\r\n\t(:a,:b,:key)\r\n) AS merge (\"a\",\"b\",\"key\")\r\n"
       "ON tab.\"key\" = merge.\"key\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET tab.\"a\"=merge.\"a\",tab.\"b\"=merge.\"b\","
       "tab.\"key\"=merge.\"key\"\r\nWHEN NOT MATCHED THEN\r\n\tINSERT (\"a\",\"b\",\"key\")\r\n\tVALUES "
       "(merge.\"a\",merge.\"b\",merge.\"key\")"},
  };
  for (const auto& r : rows) EXPECT_EQ(TDBObjectFactory::CreateDBHelper(r.type)->GetUpsertSQL("dbo", "t", "key", cols, vals), r.sql) << r.type;
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("Redshift")->GetUpsertSQL("dbo", "t", "key", cols, vals),
            TDBObjectFactory::CreateDBHelper("PostgreSQL")->GetUpsertSQL("dbo", "t", "key", cols, vals));
  // SQLite does not need the key among the columns.
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("SQLite")->GetUpsertSQL("", "t", "id", {"a"}, {"1"}),
            "INSERT OR REPLACE INTO [t] ([a])\r\nVALUES (1)");
}

TEST(Dialect, UpsertErrors) {
  // These four dialects have no upsert, and asking for one throws instead of returning an empty
  // text.
  for (const std::string type : {"Access", "DBF", "InterBase", "ODBC"})
    EXPECT_THROW(TDBObjectFactory::CreateDBHelper(type)->GetUpsertSQL("", "t", "a", {"a"}, {"1"}), EAbstractError) << type;
  for (const std::string type : {"SQL Server", "MySQL", "Oracle", "PostgreSQL", "DB2"}) {
    try {
      // The key is looked up in the column list to find its value. "id" is not in {"a","b"}, the
      // search gives -1, and using that as an index raises the error before any SQL is returned.
      TDBObjectFactory::CreateDBHelper(type)->GetUpsertSQL("", "t", "id", {"a", "b"}, {"1", "2"});
      ADD_FAILURE() << type << ": no error for a key outside the columns";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "List index (-1) out of bounds") << type;
    }
  }
}

namespace {
// Claims to need a date function without supplying one, which provokes the base class's error.
// ClassName is overridden because the message quotes it.
class TNeedyDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TNeedyDBHelper"; }
  bool NeedsStringToDateFunction() const override { return true; }
};
// Says no to the date function, so the calls below reach the plain base behaviour without that
// error.
class TPlainDBHelper : public TDBHelper {
public:
  bool NeedsStringToDateFunction() const override { return false; }
};
}  // namespace

TEST(Dialect, BaseBehaviourAndItsErrors) {
  TNeedyDBHelper needy;
  try {
    needy.GetStringToDateFunction(ftDate);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Class: TNeedyDBHelper Should implement GetStringToDateFunction");
  }
  TPlainDBHelper base;
  EXPECT_EQ(base.GetStringToDateFunction(ftDate), "");
  EXPECT_EQ(base.QuoteName("a\"b]"), "a\"b]");
  // The old field may be empty, as the base text is built from the new one alone. The column name
  // stays bare because the base QuoteName returns its argument unchanged.
  EXPECT_EQ(base.GetAlterColumnSQL("t", {}, Field("c", "int", true)), "ALTER TABLE t ALTER COLUMN c int not null ;");
  // A boolean default spelled as a word is read as a flag.
  EXPECT_EQ(base.GetDefaultClause(Field("c", "boolean", false, false, false, "true")), " DEFAULT '1' ");
  EXPECT_EQ(base.GetDefaultClause(Field("c", "boolean", false, false, false, "False")), " DEFAULT '0' ");
}

TEST(Dialect, AccessLimitFollowsTheDirectOption) {
  auto access = TDBObjectFactory::CreateDBHelper("Access");
  // The connection is never opened; only its options are read, afresh on each call, so a changed
  // value works at once. An option that was never set behaves like "True" and gives "limit 3", and
  // only "False" leads to the TOP form.
  TUniConnection c;
  EXPECT_EQ(access->LimitRows("select * from t", 3, &c), "select * from t limit 3");
  c.SpecificOptions.SetValue("Direct", "True");
  EXPECT_EQ(access->LimitRows("select * from t", 3, &c), "select * from t limit 3");
  c.SpecificOptions.SetValue("Direct", "False");
  EXPECT_EQ(access->LimitRows("SELECT DISTINCT a FROM t", 3, &c), "select distinct top 3 a FROM t");
}

TEST(Dialect, Db2CountsRecordsUnlessTheServerIsVersion6) {
  // The fake database is one shared instance, so answers and recorded statements left over from
  // earlier use would leak in; Reset clears them at the start of each row.
  TFakeDatabase& fake = TFakeDatabase::Instance();
  TUniConnection c;
  c.ProviderName = "Fake";
  c.Connect();
  auto db2 = TDBObjectFactory::CreateDBHelper("DB2");
  struct Row { std::string version; bool fails; bool can; };
  // "6010700" is a version 6 server and cannot count, "11050900" is version 11 and can. If the
  // version query itself fails, the error does not reach the caller and the answer is yes.
  for (const Row& r : {Row{"6010700", false, false}, Row{"11050900", false, true}, Row{"", true, true}}) {
    fake.Reset();
    // The fake is given only a fragment of the statement; the full text is checked at the end of
    // the loop.
    if (r.fails)
      fake.FailStatement("sysibm.sysversions", "SQL0204N not found");
    else
      fake.OnStatement("sysibm.sysversions", {{FakeColumn("VERSIONNUMBER", ftString)}, {{r.version}}});
    EXPECT_EQ(db2->CanCountRecords(&c, "select * from t"), r.can) << r.version;
    // ASSERT guards the next line, because calling back() on an empty list is undefined.
    ASSERT_FALSE(fake.Executed.empty());
    EXPECT_EQ(fake.Executed.back().Sql, "select VERSIONNUMBER from sysibm.sysversions");
  }
  // With no connection there is no server to ask, and the answer is yes, as it is after a failed
  // query.
  EXPECT_TRUE(db2->CanCountRecords(nullptr, "select 1"));
}
