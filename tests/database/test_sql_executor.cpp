/*
 * Runs scripts through TUniSqlExecutor twice over: against a real SQLite file, where the effect is
 * read back with queries, and against the recording fake provider, where logons and executed
 * statements are counted. The executor is given the address of a connection that the test owns, so
 * each test declares the connection first. The fake is one shared instance, so the tests that use
 * it reset it at both ends to keep their counts from leaking into one another.
 */
#include <gtest/gtest.h>

#include "core/ULog.h"
#include "database/UDBTypes.h"
#include "database/UUniSqlExecutor.h"
#include "database/dac/providers/fake/UFakeDriver.h"
#include "support/TestSupport.h"

namespace {

// The table name goes into the SQL unquoted, so only plain identifiers work here. An aggregate
// without grouping gives exactly one row, which is why the field is read without an end check.
int64_t CountRows(TUniConnection& connection, const std::string& table) {
  TUniQuery q(&connection);
  q.SetSQL("select count(*) from " + table);
  q.Open();
  return q.Fields(0).AsLargeInt();
}

// Members are destroyed in reverse order, so the connection goes before the directory that holds
// its file.
struct SqliteDb {
  vktest::TempDir dir;
  TUniConnection connection;
  SqliteDb() {
    connection.ProviderName = "SQLite";
    connection.Database = (dir / "exec.db").string();
    connection.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    connection.Connect();
  }
};

}  // namespace

TEST(UniSqlExecutor, RunsEveryStatementOfAScript) {
  SqliteDb db;
  TUniSqlExecutor executor;
  executor.SetConnection(&db.connection);
  EXPECT_EQ(executor.GetConnection(), &db.connection);
  // The separators differ on purpose: a bare line feed, a carriage return with line feed, and no
  // line break after the last semicolon.
  EXPECT_TRUE(executor.Execute("create table t (a integer);\n"
                               "insert into t values (1);\r\n"
                               "insert into t values (2);"));
  EXPECT_EQ(CountRows(db.connection, "t"), 2);
  EXPECT_TRUE(db.connection.Connected());
}

TEST(UniSqlExecutor, FailingStatementStopsTheScriptWithTheDatabaseMessage) {
  SqliteDb db;
  db.connection.ExecSQL("create table t (a integer)");
  TUniSqlExecutor executor;
  executor.SetConnection(&db.connection);
  try {
    executor.Execute("insert into t values (1); insert into missing_table values (2); "
                     "insert into t values (3);");
    FAIL() << "a rejected statement must raise";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "no such table: missing_table");
    // The pointer form of the cast gives null for another exception type, so the assertion below
    // can end the test before anything is dereferenced.
    auto* located = dynamic_cast<const ESqlScriptError*>(&e);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(located->Line, 1u);
    EXPECT_EQ(located->FirstLine, "insert into missing_table values (2)");
  }
  // The first statement stays applied, the third never ran.
  EXPECT_EQ(CountRows(db.connection, "t"), 1);
  // The count alone could not tell a surviving 1 from a 3, so the value is read too.
  TUniQuery q(&db.connection);
  q.SetSQL("select a from t");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 1);
  // The executor is usable again afterwards.
  EXPECT_TRUE(executor.Execute("insert into t values (4)"));
  EXPECT_EQ(CountRows(db.connection, "t"), 2);
}

TEST(UniSqlExecutor, WithoutConnectionRaises) {
  TUniSqlExecutor executor;
  EXPECT_ANY_THROW(executor.Execute("select 1"));
}

// ------------------------------------------------------------------ DBF reconnect

TEST(UniSqlExecutor, ReopensADbfConnectionOnlyAfterSuccess) {
  // The recording provider stands in for "DBF", so each reconnect shows as one more logon.
  TFakeDatabase& fake = TFakeDatabase::Instance();
  fake.Reset();
  fake.Impersonate("DBF");
  TUniConnection connection;
  connection.ProviderName = "DBF";
  connection.Connect();
  ASSERT_EQ(fake.Logons.size(), 1u);

  TUniSqlExecutor executor;
  executor.SetConnection(&connection);
  // Two statements but one reconnect: the logons go from 1 to 2, not to 3, so the reopening
  // belongs to the script and not to each statement.
  EXPECT_TRUE(executor.Execute("create table t (a int); insert into t values (1)"));
  EXPECT_EQ(fake.Logons.size(), 2u) << "closed and opened again";
  EXPECT_TRUE(connection.Connected());

  // The failure hits the second statement, after the delete was accepted, so even a partly
  // executed script must not cause a reconnect.
  fake.FailStatement("insert into t", "table is read-only");
  EXPECT_THROW(executor.Execute("delete from t; insert into t values (2)"), EDatabaseError);
  EXPECT_EQ(fake.Logons.size(), 2u) << "no reconnect after a failure";
  EXPECT_TRUE(connection.Connected());
  fake.Reset();
}

TEST(UniSqlExecutor, LeavesOtherConnectionsAlone) {
  TFakeDatabase& fake = TFakeDatabase::Instance();
  fake.Reset();
  TUniConnection connection;
  connection.ProviderName = "Fake";
  connection.Connect();
  TUniSqlExecutor executor;
  executor.SetConnection(&connection);
  EXPECT_TRUE(executor.Execute("create table t (a int)"));
  EXPECT_EQ(fake.Logons.size(), 1u);
  ASSERT_EQ(fake.Executed.size(), 1u);
  EXPECT_EQ(fake.Executed[0].Sql, "create table t (a int)");
  // Lower-case "dbf" is not the DBF provider name: nothing is reopened.
  TUniConnection other;
  other.ProviderName = "Fake";
  other.Connect();
  // Renamed only after connecting, so the session is still the fake's and a reopening would show
  // as a third logon; the two expected are one for each connection.
  other.ProviderName = "dbf";
  RefreshDBFConnection(other);
  EXPECT_TRUE(other.Connected());
  EXPECT_EQ(fake.Logons.size(), 2u);
  fake.Reset();
}

TEST(UniSqlExecutor, LogsTheScriptExactlyAtDebugLevel) {
  SqliteDb db;
  TMemoryLogAppender appender;
  TLog::GetLogger("Global")->AddAppender(&appender);
  TUniSqlExecutor executor;
  executor.SetConnection(&db.connection);
  const std::string script = "create table t (a integer);\r\ninsert into t values (1);\n";
  executor.Execute(script);
  // The logger was given the address of a local object, which must be taken out before it goes out
  // of scope.
  TLog::GetLogger("Global")->RemoveAppender(&appender);
  // One line: time stamp, level prefix, then the script exactly as passed.
  const std::string text = appender.GetText();
  const std::string expected = "\t[debug]\t" + script + "\n";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  // The first and last match coincide only if the prefix occurs once, so the statements are not
  // logged again one by one.
  EXPECT_EQ(text.find("[debug]"), text.rfind("[debug]"));
}
