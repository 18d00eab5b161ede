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

TEST(RewriteParameters, ReplacesOnlyRealParameters) {
  struct Case {
    std::string sql;
    Placeholder style;
    std::string expected;
    V names;
  } cases[] = {
      {"select * from t where a = :a and b = :B", Placeholder::Question, "select * from t where a = ? and b = ?", {"a", "B"}},
      {"values (:x, :y, :x)", Placeholder::DollarNumber, "values ($1, $2, $3)", {"x", "y", "x"}},
      {"select ':a', \":b\", `:c` from t", Placeholder::Question, "select ':a', \":b\", `:c` from t", {}},
      {"select 'it''s :a' || :b", Placeholder::Question, "select 'it''s :a' || ?", {"b"}},
      {"select a::text, :p::int from t", Placeholder::DollarNumber, "select a::text, $1::int from t", {"p"}},
      {"-- :a\nselect /* :b */ :c", Placeholder::Question, "-- :a\nselect /* :b */ ?", {"c"}},
      {"select $$ :a $$, $f$ :b $f$, :c", Placeholder::DollarNumber, "select $$ :a $$, $f$ :b $f$, $1", {"c"}},
      {"select E'\\' :a', :b", Placeholder::Question, "select E'\\' :a', ?", {"b"}},
      {"begin x := 1; end; :1", Placeholder::Question, "begin x := 1; end; :1", {}},
      {"select :name_1$x from t", Placeholder::Question, "select ? from t", {"name_1$x"}},
  };
  for (const auto& c : cases) {
    V names;
    EXPECT_EQ(RewriteParameters(c.sql, c.style, names), c.expected) << c.sql;
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

TEST(SplitSqlStatements, EndsStatementsOnlyOutsideQuotesCommentsAndBodies) {
  using D = TScriptDialect;
  struct Case {
    D dialect;
    std::string script;
    V expected;
  } cases[] = {
      {D::Generic, "a;\n b ; ;\n\n", {"a", "b"}},
      {D::Generic, "select ';' ; select \";\" ; -- c;\n select /* ; */ 1", {"select ';'", "select \";\"", "-- c;\n select /* ; */ 1"}},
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
  for (const auto& c : cases) EXPECT_EQ(SplitSqlStatements(c.script, c.dialect), c.expected) << c.script;
}

TEST(TField, ConvertsTextWithoutRegardToLocale) {
  TField f;
  f.FieldName = "v";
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
  for (const char* bad : {"", "abc", "1,5", "12x"}) {
    f.SetValue(bad);
    EXPECT_THROW(f.AsLargeInt(), EDatabaseError) << bad;
  }
  f.SetValue("3000000000");
  EXPECT_EQ(f.AsLargeInt(), 3000000000LL);
  EXPECT_THROW(f.AsInteger(), EDatabaseError);

  for (const char* yes : {"1", "t", "True", "TRUE", "y"}) {
    f.SetValue(yes);
    EXPECT_TRUE(f.AsBoolean()) << yes;
  }
  for (const char* no : {"0", "f", "False", "n"}) {
    f.SetValue(no);
    EXPECT_FALSE(f.AsBoolean()) << no;
  }
  f.SetValue("maybe");
  EXPECT_THROW(f.AsBoolean(), EDatabaseError);

  f.SetNull();
  EXPECT_TRUE(f.IsNull());
  EXPECT_EQ(f.AsString(), "");
  f.SetValue("");
  EXPECT_FALSE(f.IsNull());
}

TEST(DateTimeText, ReadsAndWritesTheEnginesForms) {
  struct Case {
    std::string text;
    TDateTime value;
    std::string written;
  } cases[] = {
      {"1899-12-30", 0, "1899-12-30 00:00:00"},
      {"2024-01-31 13:45:00", 45322 + 0.5729166666666666, "2024-01-31 13:45:00"},
      {"2024-01-31T13:45:00.250+02", 45322 + (13 * 3600 + 45 * 60 + 0.25) / 86400.0, "2024-01-31 13:45:00.250"},
      {"12:00", 0.5, "1899-12-30 12:00:00"},
      {"1899-12-29 06:00:00", -1.25, "1899-12-29 06:00:00"},
  };
  for (const auto& c : cases) {
    TDateTime v = -99;
    ASSERT_TRUE(ParseDateTimeText(c.text, v)) << c.text;
    EXPECT_NEAR(v, c.value, 1e-9) << c.text;
    EXPECT_EQ(FormatDateTimeText(v), c.written) << c.text;
  }
  TDateTime v;
  for (const char* bad : {"", "2024-13-01", "31.01.2024", "2024-01-31x"}) EXPECT_FALSE(ParseDateTimeText(bad, v)) << bad;
}

class FakeProvider : public ::testing::Test {
protected:
  void SetUp() override {
    fake_.Reset();
    conn_.ProviderName = "Fake";
    conn_.Connect();
  }
  TFakeDatabase& fake_ = TFakeDatabase::Instance();
  TUniConnection conn_;
};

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

TEST_F(FakeProvider, QueryBindsNamedParametersInTextOrder) {
  fake_.OnStatement("from t", {{FakeColumn("ID", ftInteger), FakeColumn("NAME", ftString, 20)}, {{"1", "a"}, {"2", std::nullopt}}});
  TUniQuery q(&conn_);
  q.SetSQL("select id, name from t where a = :a and b = :b or a = :a");
  ASSERT_EQ(q.Params().size(), 2u);
  q.ParamByName("a").SetAsString("x");
  q.ParamByName("B").SetAsBlob(std::string("\0\1", 2));
  q.Open();
  ASSERT_EQ(fake_.Executed.size(), 1u);
  const auto& st = fake_.Executed[0];
  EXPECT_EQ(st.Sql, "select id, name from t where a = ? and b = ? or a = ?");
  ASSERT_EQ(st.Params.size(), 3u);
  EXPECT_EQ(st.Params[0].Value, "x");
  EXPECT_EQ(st.Params[1].Value, std::string("\0\1", 2));
  EXPECT_EQ(st.Params[2].Name, "a");
  EXPECT_EQ(q.FieldByName("name").AsString(), "a");
  EXPECT_EQ(q.FieldByName("NAME").Size, 20);
  q.Next();
  EXPECT_TRUE(q.FieldByName("name").IsNull());
  EXPECT_EQ(q.RecordCount(), -1);
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_THROW(q.FieldByName("missing"), EDatabaseError);
  EXPECT_THROW(q.ParamByName("missing"), EDatabaseError);
}

TEST_F(FakeProvider, CountingQueryWrapsTheTextWithTheSameParameters) {
  fake_.OnStatement("from big", {{FakeColumn("ID", ftInteger)}, {{"1"}}});
  fake_.OnStatement("select count(*)", {{FakeColumn("c", ftLargeint)}, {{"42"}}});
  TUniQuery q(&conn_);
  q.QueryRecCount = true;
  q.SetSQL("select id from big where k = :k;");
  q.ParamByName("k").SetAsLargeInt(9);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 42);
  ASSERT_EQ(fake_.Executed.size(), 2u);
  // Counted before the result opens: servers that stream a result take no second statement.
  EXPECT_EQ(fake_.Executed[0].Sql, "select count(*) from (select id from big where k = ?\n) vk_count");
  EXPECT_EQ(fake_.Executed[0].Params[0].Value, "9");

  fake_.FailStatement("select count(*)", "cannot count");
  q.Open();
  EXPECT_EQ(q.RecordCount(), -1);  // unknown, never 0
  q.SetSQL("update big set k = 1");
  q.ExecSQL();
  EXPECT_EQ(fake_.Executed.back().Sql, "update big set k = 1");  // no count for a statement without rows
}

TEST_F(FakeProvider, ScriptStopsAtTheFirstFailureUnlessTheHandlerContinues) {
  fake_.FailStatement("two", "statement two is wrong", 17, "42000");
  TUniScript script;
  script.Connection = &conn_;
  script.SQL = "one;\ntwo;\nthree;";
  try {
    script.Execute();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "statement two is wrong");
    EXPECT_EQ(e.NativeCode, 17);
    EXPECT_EQ(e.SqlState, "42000");
  }
  ASSERT_EQ(fake_.Executed.size(), 2u);
  EXPECT_EQ(fake_.Executed[1].Sql, "two");

  fake_.Executed.clear();
  std::string failed;
  script.OnErrorContext = &failed;
  script.OnError = [](void* ctx, const EDatabaseError&, const std::string& statement, TUniScript::TErrorAction& action) {
    *static_cast<std::string*>(ctx) = statement;
    action = TUniScript::TErrorAction::eaContinue;
  };
  script.Execute();
  EXPECT_EQ(failed, "two");
  EXPECT_EQ(fake_.Executed.size(), 3u);
}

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
  EXPECT_EQ(fake_.OpenConnections, 0);

  // The connection goes first: the query must not reach back into it.
  auto other = std::make_unique<TUniConnection>();
  other->ProviderName = "Fake";
  other->Connect();
  TUniQuery orphan(other.get());
  orphan.SetSQL("select a from t");
  orphan.Open();
  other.reset();
  EXPECT_FALSE(orphan.Active());
  EXPECT_EQ(fake_.OpenConnections, 0);
}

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
  ASSERT_EQ(fake_.Executed.size(), 2u);  // split by the SQL Server rules
  EXPECT_EQ(fake_.Executed[0].Sql, "select 1");
  EXPECT_EQ(fake_.Logons.back().Server, "mssql.example");
  c.Disconnect();

  fake_.Reset();
  c.SpecificOptions.SetValue("ODBCDriver", "No Such Driver vk");
  EXPECT_THROW(c.Connect(), EDatabaseError);  // the real ODBC provider again
  EXPECT_TRUE(fake_.Logons.empty());
}

TEST_F(FakeProvider, SavepointNamesMustBePlainIdentifiers) {
  conn_.StartTransaction();
  conn_.Savepoint("rec_1");
  EXPECT_THROW(conn_.Savepoint("x; drop table t"), EDatabaseError);
  conn_.RollbackToSavepoint("rec_1");
  conn_.Commit();
  V sql;
  for (const auto& s : fake_.Executed) sql.push_back(s.Sql);
  EXPECT_EQ(sql, (V{"START TRANSACTION", "SAVEPOINT rec_1", "ROLLBACK TO SAVEPOINT rec_1", "COMMIT"}));
}

}  // namespace
