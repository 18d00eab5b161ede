// The provider-independent parts of the data-access layer: parameter rewriting, the
// script splitter, field conversions, and the query and script life cycle (on "Fake").

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "database/dac/UAccessDriver.h"
#include "database/dac/UUniDAC.h"
#include "database/dac/providers/fake/UFakeDriver.h"

namespace {

using Placeholder = IConnectionDriver::Placeholder;
using V = std::vector<std::string>;

// Each case rewrites one text and compares both the new text and the list of names found. A
// parameter needs a name that starts with a letter here: ":=" in an assignment, "::" in a cast and
// ":1" stay as they are. Text inside quotes, comments and dollar quotes is copied untouched, and
// the dialect decides what counts as a quote.
TEST(RewriteParameters, ReplacesOnlyRealParametersAsTheDialectQuotes) {
  using D = TScriptDialect;
  struct Case {
    D dialect;
    std::string sql;
    Placeholder style;
    std::string expected;
    // One name per placeholder, in text order, with repeats and letter case kept. "values (:x, :y,
    // :x)" gives $1, $2, $3 and the names x, y, x, so the value of x must be sent twice.
    V names;
  } cases[] = {
      {D::Generic, "select * from t where a = :a and b = :B", Placeholder::Question, "select * from t where a = ? and b = ?", {"a", "B"}},
      {D::PostgreSQL, "values (:x, :y, :x)", Placeholder::DollarNumber, "values ($1, $2, $3)", {"x", "y", "x"}},
      {D::Generic, "select ':a', \":b\", `:c` from t", Placeholder::Question, "select ':a', \":b\", `:c` from t", {}},
      {D::Generic, "select 'it''s :a' || :b", Placeholder::Question, "select 'it''s :a' || ?", {"b"}},
      {D::PostgreSQL, "select a::text, :p::int from t", Placeholder::DollarNumber, "select a::text, $1::int from t", {"p"}},
      {D::Generic, "-- :a\nselect /* :b */ :c", Placeholder::Question, "-- :a\nselect /* :b */ ?", {"c"}},
      {D::PostgreSQL, "select $$ :a $$, $f$ :b $f$, :c", Placeholder::DollarNumber, "select $$ :a $$, $f$ :b $f$, $1", {"c"}},
      {D::PostgreSQL, "select E'\\' :a', :b", Placeholder::Question, "select E'\\' :a', ?", {"b"}},
      {D::Generic, "begin x := 1; end; :1", Placeholder::Question, "begin x := 1; end; :1", {}},
      {D::Generic, "select :name_1$x from t", Placeholder::Question, "select ? from t", {"name_1$x"}},
      // Quoted names may hold ":" and quotes of the other kinds.
      {D::SqlServer, "insert into [a:b 'c'] ([x:y]]z], \"p:q 'r'\") values (:v, :w)", Placeholder::Question,
       "insert into [a:b 'c'] ([x:y]]z], \"p:q 'r'\") values (?, ?)", {"v", "w"}},
      {D::MySQL, "select `it's:x`, :a from `t``s:q`", Placeholder::Question, "select `it's:x`, ? from `t``s:q`", {"a"}},
      // Each engine's own quotes: MySQL's backslash escapes and "#" comments, and "[" that
      // opens an array subscript in PostgreSQL.
      {D::MySQL, "select 'it\\'s :a', \"\\\" :b\", :c # :d\n", Placeholder::Question,
       "select 'it\\'s :a', \"\\\" :b\", ? # :d\n", {"c"}},
      {D::PostgreSQL, "select a[:i], ']' from t", Placeholder::DollarNumber, "select a[$1], ']' from t", {"i"}},
      {D::Oracle, "select q'[it's :a]', :b from dual", Placeholder::Question, "select q'[it's :a]', ? from dual", {"b"}},
  };
  for (const auto& c : cases) {
    // A new list for each case, so that the comparison below sees the names of this call alone.
    V names;
    EXPECT_EQ(RewriteParameters(c.sql, c.style, names, c.dialect), c.expected) << c.sql;
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

// The number must match as a whole and stand as a placeholder: replacing 2 leaves $1 and $12
// alone, and also a$2, where the "$2" is the tail of an identifier. The same digits inside quotes,
// dollar quotes, E'' strings and comments are text. A cast that follows, as in $2::bytea, stays
// attached to the replacement.
TEST(ReplaceNumberedPlaceholder, ReplacesThatPlaceholderOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"values ($1, $2, $12)", "values ($1, (v), $12)"},
      {"select '$2', \"$2\", $$ $2 $$, $t$ $2 $t$, E'\\' $2', $2", "select '$2', \"$2\", $$ $2 $$, $t$ $2 $t$, E'\\' $2', (v)"},
      {"-- $2\nselect /* $2 */ a$2, $2::bytea", "-- $2\nselect /* $2 */ a$2, (v)::bytea"},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(ReplaceNumberedPlaceholder(sql, 2, "(v)"), expected) << sql;
}

// Compares the statement texts without their line numbers. Terminators and surrounding blanks are
// dropped and empty statements vanish, so "a;\n b ; ;" gives just a and b. A trigger or routine
// body must come out as one piece although it holds semicolons, while "begin transaction;" ends at
// its own. An unterminated quote runs to the end of the script and is still returned.
TEST(SplitSqlStatements, EndsStatementsOnlyOutsideQuotesCommentsAndBodies) {
  using D = TScriptDialect;
  struct Case {
    D dialect;
    std::string script;
    // Without the terminator, except where it belongs to the statement: the Oracle block ended by
    // "/" keeps its "end;", while the plain select before the next "/" loses its semicolon.
    V expected;
  } cases[] = {
      {D::Generic, "a;\n b ; ;\n\n", {"a", "b"}},
      {D::Generic, "select ';' ; select \";\" ; -- c;\n select /* ; */ 1", {"select ';'", "select \";\"", "select /* ; */ 1"}},
      {D::Generic, "x; -- only a comment\n", {"x"}},
      {D::Generic, "select 'unterminated; x", {"select 'unterminated; x"}},
      {D::PostgreSQL,
       "create function f() returns int as $$ select 1; $$ language sql; select $t$;$t$; select E'\\';'",
       {"create function f() returns int as $$ select 1; $$ language sql", "select $t$;$t$", "select E'\\';'"}},
      {D::SQLite,
       "create trigger tr after insert on t begin update t set a = case when 1 then 2 end; delete from u; end;\n"
       "create temp trigger t2 before delete on t begin select 1; end; select 'begin';",
       {"create trigger tr after insert on t begin update t set a = case when 1 then 2 end; delete from u; end",
        "create temp trigger t2 before delete on t begin select 1; end", "select 'begin'"}},
      {D::SQLite, "begin transaction; insert into t values (1); commit;",
       {"begin transaction", "insert into t values (1)", "commit"}},
      {D::InterBase,
       "create table t (a int);\nSET TERM ^ ;\ncreate procedure p as begin a = 1; end^\nSET TERM ; ^\nselect 1 from rdb$database;",
       {"create table t (a int)", "create procedure p as begin a = 1; end", "select 1 from rdb$database"}},
      {D::MySQL, "select 'a\\';'; # c;\nDELIMITER //\ncreate procedure p() begin select 1; end//\nDELIMITER ;\nselect 2;",
       {"select 'a\\';'", "create procedure p() begin select 1; end", "select 2"}},
      {D::SqlServer, "select 1\nGO\nselect [a;b] from t\ngo\n", {"select 1", "select [a;b] from t"}},
      {D::Oracle, "create or replace procedure p is begin null; end;\n/\nselect 1 from dual;\n/\n",
       {"create or replace procedure p is begin null; end;", "select 1 from dual"}},
  };
  // The script is printed on failure because the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(SplitSqlStatements(c.script, c.dialect), c.expected) << c.script;
}

}  // namespace

// Found by gtest through the argument's (global) namespace.
void PrintTo(const TSqlStatement& s, std::ostream* os) { *os << s.Line << ": " << ::testing::PrintToString(s.Text); }

namespace {

// Where each database's own client ends a statement, and the line the statement's text
// starts on. The faults of the old splitter are marked.
TEST(SplitSqlScript, SplitsAsEachDatabasesOwnClient) {
  using D = TScriptDialect;
  using S = std::vector<TSqlStatement>;
  struct Case {
    D dialect;
    std::string script;
    S expected;
  } cases[] = {
      // Comments before a statement are not part of it; the line is where its text starts.
      {D::Generic, "-- head;\n\n/* x; */ select 1;\r\nselect 2;\r\n", {{"select 1", 3}, {"select 2", 4}}},
      // psql: a BEGIN ATOMIC body keeps its semicolons (was cut at the first one), also with
      // CASE ... END inside and comments between BEGIN and ATOMIC.
      {D::PostgreSQL,
       "create function f(a int) returns int language sql\nbegin atomic\n"
       "  select case when a > 0 then 1 else 0 end;\n  select 2;\nend;\nselect 3;",
       {{"create function f(a int) returns int language sql\nbegin atomic\n"
         "  select case when a > 0 then 1 else 0 end;\n  select 2;\nend",
         1},
        {"select 3", 6}}},
      {D::PostgreSQL, "CREATE OR REPLACE PROCEDURE p() LANGUAGE sql BEGIN /* ; */ ATOMIC INSERT INTO t VALUES (1); END;\n"
                      "begin; insert into t values (2); commit;",
       {{"CREATE OR REPLACE PROCEDURE p() LANGUAGE sql BEGIN /* ; */ ATOMIC INSERT INTO t VALUES (1); END", 1},
        {"begin", 2}, {"insert into t values (2)", 2}, {"commit", 2}}},
      // psql: dollar quotes with and without a tag, "$1" is no quote, comments nest.
      {D::PostgreSQL, "do $body$ begin perform '$$;'; end $body$;\nprepare p as select $1::int; /* a /* b; */ c; */ execute p(1);",
       {{"do $body$ begin perform '$$;'; end $body$", 1}, {"prepare p as select $1::int", 2}, {"execute p(1)", 2}}},
      // psql: backslashes escape only in E'' strings; ";" inside parentheses does not end.
      {D::PostgreSQL, "select E'it\\'s; x', 'a\\';\nselect 1 as \"a;\"\"b\";\n"
                      "create rule r as on insert to t do also (insert into a values (1); insert into b values (2));",
       {{"select E'it\\'s; x', 'a\\'", 1}, {"select 1 as \"a;\"\"b\"", 2},
        {"create rule r as on insert to t do also (insert into a values (1); insert into b values (2))", 3}}},
      // pg_dump's \restrict and \unrestrict only guard psql; a COPY from a file is plain SQL.
      {D::PostgreSQL, "\\restrict k3y\nselect 1;\ncopy t from '/tmp/stdin';\n\\unrestrict k3y\n",
       {{"select 1", 2}, {"copy t from '/tmp/stdin'", 3}}},
      // mariadb-dump: a statement of version comments only was dropped; the sandbox line is
      // for the client; DELIMITER in any case with any text.
      {D::MySQL,
       "/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump\n/*!40101 SET NAMES utf8mb4 */;\nDELIMITER ;;\n"
       "/*!50003 CREATE*/ /*!50017 DEFINER=`vk`@`%`*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN\n"
       "  SET NEW.a = 1;\nEND */;;\ndelimiter $$\ncreate procedure p() begin select 1; select 2; end $$\n"
       "DeLiMiTeR ;\n/*!40101 SET SQL_MODE=@OLD_SQL_MODE */ ;",
       {{"/*!40101 SET NAMES utf8mb4 */", 3},
        {"/*!50003 CREATE*/ /*!50017 DEFINER=`vk`@`%`*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN\n"
         "  SET NEW.a = 1;\nEND */",
         5},
        {"create procedure p() begin select 1; select 2; end", 9},
        {"/*!40101 SET SQL_MODE=@OLD_SQL_MODE */", 11}}},
      // mariadb client: three kinds of comment, "--" only before a blank, backslash escapes
      // in both quotes, DELIMITER inside a string is text.
      {D::MySQL,
       "select 1; # a; b\nselect 5 --1;\nselect 5 -- 1;\nselect 6;\nselect 'a\\';', \"b\\\";\";\n"
       "select 'x\nDELIMITER //\n';\n/* c; */ select 7",
       {{"select 1", 1}, {"select 5 --1", 2}, {"select 5 -- 1;\nselect 6", 3}, {"select 'a\\';', \"b\\\";\"", 5},
        {"select 'x\nDELIMITER //\n'", 6}, {"select 7", 9}}},
      // The mariadb client takes DELIMITER only at the start of a line outside a statement.
      {D::MySQL, "select 1; delimiter //\nselect 2//\nselect 3 as\ndelimiter;\nDELIMITER //\nselect 4//",
       {{"select 1", 1}, {"delimiter //\nselect 2//\nselect 3 as\ndelimiter", 1}, {"select 4", 6}}},
      // The most common form of a routine: its body ends "END$$", a delimiter that touches
      // the word before it (was read as part of the word, so the statement ran on).
      {D::MySQL,
       "DELIMITER $$\nCREATE FUNCTION f() RETURNS INT\nBEGIN\n  RETURN 1;\nEND$$\nDELIMITER ;\nselect f();",
       {{"CREATE FUNCTION f() RETURNS INT\nBEGIN\n  RETURN 1;\nEND", 2}, {"select f()", 7}}},
      // sqlite3 shell: a trigger body with CASE ... END in it and "end;" in a string; .dump's frame.
      {D::SQLite,
       "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TRIGGER IF NOT EXISTS tr AFTER UPDATE ON x\n"
       "WHEN (case when new.a then 1 end) BEGIN\n  select case new.a when 1 then 'end;' end;\n  delete from y;\nEND;\n"
       "INSERT INTO x VALUES('begin;');\nCOMMIT;\nselect 1\n.5;",
       {{"PRAGMA foreign_keys=OFF", 1},
        {"BEGIN TRANSACTION", 2},
        {"CREATE TRIGGER IF NOT EXISTS tr AFTER UPDATE ON x\nWHEN (case when new.a then 1 end) BEGIN\n"
         "  select case new.a when 1 then 'end;' end;\n  delete from y;\nEND",
         3},
        {"INSERT INTO x VALUES('begin;')", 8},
        {"COMMIT", 9},
        {"select 1\n.5", 10}}},
      // isql: SET TERM in any case, with a terminator of two characters.
      {D::InterBase, "set term !! ;\ncreate procedure p as begin a = 1; end!!\nSET TERM ; !!\nselect 1 from rdb$database;",
       {{"create procedure p as begin a = 1; end", 2}, {"select 1 from rdb$database", 4}}},
      {D::SqlServer, "select 1\nGO\n-- c\nselect 2\ngo\n", {{"select 1", 1}, {"select 2", 4}}},
      {D::Oracle, "begin\n  null;\nend;\n/\n\nselect 1 from dual;\n", {{"begin\n  null;\nend;", 1}, {"select 1 from dual", 6}}},
  };
  // Text and line are compared together, so a correct cut with a wrong line number fails as well.
  for (const auto& c : cases) EXPECT_EQ(SplitSqlScript(c.script, c.dialect), c.expected) << c.script;
}

// Lines only the database's own client can run refuse the whole script, naming the line.
TEST(SplitSqlScript, RefusesWhatOnlyTheClientCanRun) {
  using D = TScriptDialect;
  // The expected error: the line where the refused statement or command starts, the first line of
  // its text, and the start of the message. The first line comes without its indentation, so "
  // \\connect other" is reported from the backslash on. For a COPY over two lines it is "copy t",
  // not the line that holds STDIN.
  struct Case {
    D dialect;
    std::string script;
    size_t line;
    std::string firstLine;
    std::string message;
  } cases[] = {
      {D::PostgreSQL, "select 1;\n  \\connect other\nselect 2;", 2, "\\connect other", "a psql meta-command"},
      {D::PostgreSQL, "select 1 \\gset\n", 1, "select 1 \\gset", "a psql meta-command"},
      {D::PostgreSQL, "\\copy t from 'x.csv'", 1, "\\copy t from 'x.csv'", "a psql meta-command"},
      {D::PostgreSQL, "insert into t values (1);\n\nCOPY public.t (a, b) FROM stdin;\n1\t2\n\\.\n", 3,
       "COPY public.t (a, b) FROM stdin;", "COPY ... FROM stdin takes its rows from psql itself"},
      {D::PostgreSQL, "copy t\n  from STDIN with (format csv)", 1, "copy t", "COPY ... FROM stdin"},
      {D::MySQL, "select 1;\nDELIMITER\n", 2, "DELIMITER", "DELIMITER needs the new delimiter"},
      {D::MySQL, "delimiter a\\b\n", 1, "delimiter a\\b", "a DELIMITER cannot hold a backslash"},
      {D::SQLite, "create table t(a);\n.mode csv\n.import x.csv t\n", 2, ".mode csv", "a command of the sqlite3 shell"},
  };
  for (const auto& c : cases) {
    try {
      // The result is ignored, since a refusal has to come as an exception even when valid
      // statements stand before the bad line.
      SplitSqlScript(c.script, c.dialect);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "not refused: " << c.script;
    } catch (const ESqlScriptError& e) {
      EXPECT_EQ(e.Line, c.line) << c.script;
      EXPECT_EQ(e.FirstLine, c.firstLine) << c.script;
      // rfind with position 0 can match at the very start only, so this is a "starts with" test.
      // It lets a case give a short beginning such as "COPY ... FROM stdin" for a longer message.
      EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << e.Message();
      // The user must learn that the database is unchanged. That holds because the whole script is
      // split before a statement is sent.
      EXPECT_NE(e.Message().find("; no statement of the script was run"), std::string::npos) << e.Message();
    }
  }
}

// One field object takes all the texts in turn, so each SetValue must fully replace the value
// before it, also after a conversion has thrown.
TEST(TField, ConvertsTextWithoutRegardToLocale) {
  TField f;
  f.FieldName = "v";
  // The integer is rounded, not cut off: "2.5" gives 3, which also rules out rounding halves to
  // the even number. Surrounding blanks, a plus sign and zero decimals are accepted.
  struct Case {
    std::string text;
    int64_t asInt;
    double asFloat;
  } numbers[] = {{"12", 12, 12}, {" -7 ", -7, -7}, {"12.00", 12, 12}, {"+3", 3, 3}, {"2.5", 3, 2.5}};
  for (const auto& c : numbers) {
    f.SetValue(c.text);
    EXPECT_EQ(f.AsLargeInt(), c.asInt) << c.text;
    EXPECT_DOUBLE_EQ(f.AsFloat(), c.asFloat) << c.text;
  }
  // The whole text must be a number. "12x" may not pass as 12, nor "1,5" as 1 or 1.5 on a machine
  // with a decimal comma, and an empty text is an error instead of 0.
  for (const char* bad : {"", "abc", "1,5", "12x"}) {
    f.SetValue(bad);
    EXPECT_THROW(f.AsLargeInt(), EDatabaseError) << bad;
  }
  // Larger than the 32-bit maximum of 2147483647 but well inside 64 bits: the wide read succeeds
  // and the narrow one throws instead of wrapping to a negative number.
  f.SetValue("3000000000");
  EXPECT_EQ(f.AsLargeInt(), 3000000000LL);
  EXPECT_THROW(f.AsInteger(), EDatabaseError);

  // The engines write booleans differently, so digits, single letters and words are accepted, with
  // the words in more than one letter case.
  for (const char* yes : {"1", "t", "True", "TRUE", "y"}) {
    f.SetValue(yes);
    EXPECT_TRUE(f.AsBoolean()) << yes;
  }
  for (const char* no : {"0", "f", "False", "n"}) {
    f.SetValue(no);
    EXPECT_FALSE(f.AsBoolean()) << no;
  }
  // An unknown word is an error; reading it as false would hide bad data.
  f.SetValue("maybe");
  EXPECT_THROW(f.AsBoolean(), EDatabaseError);

  // Null and empty text both read as "", so IsNull is the way to tell them apart. SetValue with an
  // empty text must clear the null state.
  f.SetNull();
  EXPECT_TRUE(f.IsNull());
  EXPECT_EQ(f.AsString(), "");
  f.SetValue("");
  EXPECT_FALSE(f.IsNull());
}

// A TDateTime counts days from 1899-12-30, with the time of day as the fraction: 13:45 is 49500 of
// 86400 seconds, or 0.5729. Before that day the fraction still runs forward from midnight, so
// -1.25 is 06:00 on 1899-12-29, not 18:00 on the day before. A time alone falls on day 0.
TEST(DateTimeText, ReadsAndWritesTheEnginesForms) {
  struct Case {
    std::string text;
    TDateTime value;
    // The text after a round trip, which may differ from the input: the "T" becomes a blank, the
    // "+02" is dropped without shifting the time, and milliseconds appear when they are not zero.
    std::string written;
  } cases[] = {
      {"1899-12-30", 0, "1899-12-30 00:00:00"},
      {"2024-01-31 13:45:00", 45322 + 0.5729166666666666, "2024-01-31 13:45:00"},
      {"2024-01-31T13:45:00.250+02", 45322 + (13 * 3600 + 45 * 60 + 0.25) / 86400.0, "2024-01-31 13:45:00.250"},
      {"12:00", 0.5, "1899-12-30 12:00:00"},
      {"1899-12-29 06:00:00", -1.25, "1899-12-29 06:00:00"},
  };
  for (const auto& c : cases) {
    // A start value that no case expects, so a parser that returns true without setting the result
    // is caught.
    TDateTime v = -99;
    ASSERT_TRUE(ParseDateTimeText(c.text, v)) << c.text;
    // The tolerance is in days: 1e-9 is about 0.09 milliseconds, enough for rounding in the
    // fraction but far below the 250 milliseconds of the third case.
    EXPECT_NEAR(v, c.value, 1e-9) << c.text;
    EXPECT_EQ(FormatDateTimeText(v), c.written) << c.text;
  }
  TDateTime v;
  // Refused as a whole: an empty text, month 13, day-first order, and a valid date with a stray
  // letter behind it.
  for (const char* bad : {"", "2024-13-01", "31.01.2024", "2024-01-31x"}) EXPECT_FALSE(ParseDateTimeText(bad, v)) << bad;
}

// Gives each test an open connection on the fake database. That database is one object for the
// whole process, so canned answers, recorded statements and logons would carry over from test to
// test without the Reset.
class FakeProvider : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come before Connect, so that the logon of this test is made on the emptied database.
    fake_.Reset();
    conn_.ProviderName = "Fake";
    conn_.Connect();
  }
  TFakeDatabase& fake_ = TFakeDatabase::Instance();
  TUniConnection conn_;
};

// Setting a wrong name is accepted; the error comes from Connect, where the provider is looked up.
TEST_F(FakeProvider, UnknownProviderIsRefusedByName) {
  TUniConnection c;
  c.ProviderName = "Nope";
  try {
    c.Connect();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Unknown provider: Nope");
  }
}

// Follows one query from named parameters to fetched rows. The caller sees one parameter per name,
// while the driver gets one value per placeholder: "a, b, a" is two parameters here and three
// values in the recorded statement.
TEST_F(FakeProvider, QueryBindsNamedParametersInTextOrder) {
  fake_.OnStatement("from t", {{FakeColumn("ID", ftInteger), FakeColumn("NAME", ftString, 20)}, {{"1", "a"}, {"2", std::nullopt}}});
  TUniQuery q(&conn_);
  q.SetSQL("select id, name from t where a = :a and b = :b or a = :a");
  ASSERT_EQ(q.Params().size(), 2u);
  q.ParamByName("a").SetAsString("x");
  // "B" finds the parameter written as :b. The length is given because the value starts with a
  // zero byte, and a plain C string would end there.
  q.ParamByName("B").SetAsBlob(std::string("\0\1", 2));
  q.Open();
  ASSERT_EQ(fake_.Executed.size(), 1u);
  const auto& st = fake_.Executed[0];
  EXPECT_EQ(st.Sql, "select id, name from t where a = ? and b = ? or a = ?");
  ASSERT_EQ(st.Params.size(), 3u);
  EXPECT_EQ(st.Params[0].Value, "x");
  EXPECT_EQ(st.Params[1].Value, std::string("\0\1", 2));
  // The third placeholder repeats a, so setting the parameter once must serve both places.
  EXPECT_EQ(st.Params[2].Name, "a");
  EXPECT_EQ(q.FieldByName("name").AsString(), "a");
  EXPECT_EQ(q.FieldByName("NAME").Size, 20);
  q.Next();
  EXPECT_TRUE(q.FieldByName("name").IsNull());
  // The fake query is on its second row and has not yet met the end, so the number of rows is
  // unknown. The next Next runs past the last row, and then the count is 2.
  EXPECT_EQ(q.RecordCount(), -1);
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.RecordCount(), 2);
  // A wrong field or parameter name throws, so a typing error cannot pass as a null value.
  EXPECT_THROW(q.FieldByName("missing"), EDatabaseError);
  EXPECT_THROW(q.ParamByName("missing"), EDatabaseError);
}

// With QueryRecCount on, Open sends a counting statement as well as the query. The counting text
// contains "from big" too, so the test relies on the second canned answer being used for it; the
// first would give 1 instead of 42.
TEST_F(FakeProvider, CountingQueryWrapsTheTextWithTheSameParameters) {
  fake_.OnStatement("from big", {{FakeColumn("ID", ftInteger)}, {{"1"}}});
  fake_.OnStatement("select count(*)", {{FakeColumn("c", ftLargeint)}, {{"42"}}});
  TUniQuery q(&conn_);
  q.QueryRecCount = true;
  q.SetSQL("select id from big where k = :k;");
  q.ParamByName("k").SetAsLargeInt(9);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 42);
  // The count wraps the query as a subselect, so its closing semicolon must go. The line break
  // before the parenthesis keeps a "--" comment at the end of a query from swallowing it.
  ASSERT_EQ(fake_.Executed.size(), 2u);
  // Counted before the result opens: servers that stream a result take no second statement.
  EXPECT_EQ(fake_.Executed[0].Sql, "select count(*) from (select id from big where k = ?\n) vk_count");
  // The parameter is inside the wrapped text, so the count needs the same value bound as the query
  // itself.
  EXPECT_EQ(fake_.Executed[0].Params[0].Value, "9");

  // The count is an extra: when it fails, Open must still succeed and deliver the rows.
  fake_.FailStatement("select count(*)", "cannot count");
  q.Open();
  EXPECT_EQ(q.RecordCount(), -1);  // unknown, never 0
  q.SetSQL("update big set k = 1");
  q.ExecSQL();
  EXPECT_EQ(fake_.Executed.back().Sql, "update big set k = 1");  // no count for a statement without rows
}

// Runs the same script twice with the same canned failure, first without a handler and then with
// one that continues. The driver's message, native code and SQL state must come through unchanged,
// with the script line added.
TEST_F(FakeProvider, ScriptStopsAtTheFirstFailureUnlessTheHandlerContinues) {
  fake_.FailStatement("two", "statement two is wrong", 17, "42000");
  TUniScript script;
  script.Connection = &conn_;
  script.SQL = "one;\ntwo;\nthree;";
  try {
    script.Execute();
    FAIL();
  } catch (const ESqlScriptError& e) {
    EXPECT_STREQ(e.what(), "statement two is wrong");
    EXPECT_EQ(e.NativeCode, 17);
    EXPECT_EQ(e.SqlState, "42000");
    EXPECT_EQ(e.Line, 2u);
    // what() stays the bare server message, so code that compares it still works; Located() adds
    // the line and the statement for display.
    EXPECT_EQ(e.Located(), "statement two is wrong (line 2: two)");
  }
  // The failed statement is recorded as well, so two entries mean that "three" was not sent.
  ASSERT_EQ(fake_.Executed.size(), 2u);
  EXPECT_EQ(fake_.Executed[1].Sql, "two");

  // Clears the record alone. A full Reset would also remove the canned failure that the second run
  // needs.
  fake_.Executed.clear();
  std::string failed;
  // The handler captures nothing and writes through this pointer, so the string must live until
  // Execute returns.
  script.OnErrorContext = &failed;
  script.OnError = [](void* ctx, const EDatabaseError&, const TSqlStatement& statement, TUniScript::TErrorAction& action) {
    *static_cast<std::string*>(ctx) = statement.Text + "@" + std::to_string(statement.Line);
    // Without this the script would stop as in the first run; the choice is made anew for each
    // failing statement.
    action = TUniScript::TErrorAction::eaContinue;
  };
  script.Execute();
  EXPECT_EQ(failed, "two@2");
  // All three were sent: the failure of "two" no longer holds back "three".
  EXPECT_EQ(fake_.Executed.size(), 3u);
}

// Query and connection may go in either order. Disconnect closes the open query but leaves its
// text, so after a new Connect the same object opens again without another SetSQL.
TEST_F(FakeProvider, DisconnectFreesPreparedStatementsAndQueriesPrepareAgain) {
  fake_.OnStatement("select", {{FakeColumn("A", ftInteger)}, {{"1"}}});
  auto q = std::make_unique<TUniQuery>(&conn_);
  q->SetSQL("select a from t");
  q->Open();
  conn_.Disconnect();
  EXPECT_FALSE(q->Active());
  EXPECT_THROW(q->Open(), EDatabaseError);  // not connected
  conn_.Connect();
  q->Open();
  EXPECT_EQ(q->Fields(0).AsInteger(), 1);
  q.reset();  // the query goes first: the connection must not keep it
  conn_.Disconnect();
  // The connection count is back to zero although a query had been prepared on it twice.
  EXPECT_EQ(fake_.OpenConnections, 0);

  // The connection goes first: the query must not reach back into it.
  auto other = std::make_unique<TUniConnection>();
  other->ProviderName = "Fake";
  other->Connect();
  TUniQuery orphan(other.get());
  orphan.SetSQL("select a from t");
  orphan.Open();
  // Destroys the connection under an open query. The query object lives on to the end of the test,
  // so both Active here and its later destructor run without a connection.
  other.reset();
  EXPECT_FALSE(orphan.Active());
  EXPECT_EQ(fake_.OpenConnections, 0);
}

// While a real provider name is impersonated, a connection with that name reaches the fake
// database but keeps the rules of the real one. Code that depends on the provider can then be
// tested without a server.
TEST_F(FakeProvider, ImpersonatesARealProviderUntilReset) {
  fake_.Impersonate("SQL Server");
  TUniConnection c;
  c.ProviderName = "SQL Server";
  c.Server = "mssql.example";
  c.Connect();
  TUniScript script;
  script.Connection = &c;
  script.SQL = "select 1\nGO\nselect 2;";
  script.Execute();
  // "GO" is a separator and not a statement under those rules, so two statements arrive and not
  // three.
  ASSERT_EQ(fake_.Executed.size(), 2u);  // split by the SQL Server rules
  EXPECT_EQ(fake_.Executed[0].Sql, "select 1");
  // The last logon, because SetUp has already connected conn_ before this one.
  EXPECT_EQ(fake_.Logons.back().Server, "mssql.example");
  c.Disconnect();

  // Ends the impersonation and empties the logons, so the check at the end can show that the next
  // Connect did not reach the fake.
  fake_.Reset();
  // A driver name that is not installed makes the connect fail at once, without trying the
  // network.
  c.SpecificOptions.SetValue("ODBCDriver", "No Such Driver vk");
  EXPECT_THROW(c.Connect(), EDatabaseError);  // the real ODBC provider again
  EXPECT_TRUE(fake_.Logons.empty());
}

// A savepoint name becomes part of the SQL text and cannot be bound as a parameter, so a name with
// blanks or a semicolon could add a statement of its own.
TEST_F(FakeProvider, SavepointNamesMustBePlainIdentifiers) {
  conn_.StartTransaction();
  conn_.Savepoint("rec_1");
  // Refused before anything is sent, and the transaction stays usable for the rollback and commit
  // below.
  EXPECT_THROW(conn_.Savepoint("x; drop table t"), EDatabaseError);
  conn_.RollbackToSavepoint("rec_1");
  conn_.Commit();
  V sql;
  for (const auto& s : fake_.Executed) sql.push_back(s.Sql);
  // The full list in order: the refused savepoint has left no trace between the good savepoint and
  // the rollback to it.
  EXPECT_EQ(sql, (V{"START TRANSACTION", "SAVEPOINT rec_1", "ROLLBACK TO SAVEPOINT rec_1", "COMMIT"}));
}

}  // namespace
