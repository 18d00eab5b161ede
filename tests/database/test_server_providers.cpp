// What the PostgreSQL, MySQL and InterBase providers do beyond the shared provider
// suite: the engines' own type texts, their connection failures, and their quirks. One
// body per behaviour over a table of the servers, then what one engine alone does.

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "database/ServerTestKit.h"
#include "database/dac/UUniDAC.h"

namespace {

using vktest::ConfigureFirebirdByServerAndPort;
using vktest::ConfigureMaria;
using vktest::ConfigurePostgres;

std::string Unique(const std::string& stem) { return "vk_" + stem + "_" + std::to_string(getpid()); }

std::string ConnectError(TUniConnection& c) {
  try {
    c.Connect();
  } catch (const EDatabaseError& e) {
    EXPECT_FALSE(c.Connected());
    return e.what();
  }
  return "connected";
}

struct TypeCase {
  std::string columnType;
  std::string literal;   // SQL literal inserted into the column
  TFieldType fieldType;
  std::string text;      // AsString of the value read back
};

// Creates one column per case, inserts the literals, and checks type and text of each
// read back, once alone and once next to a binary column holding 00 FF (which may switch
// the wire format).
void CheckTypes(TUniConnection& c, const std::string& binaryType, const std::string& binaryLiteral,
                const std::vector<TypeCase>& cases) {
  const std::string t = Unique("types");
  try { c.ExecSQL("drop table " + t); } catch (const EDatabaseError&) {}
  std::string columns, literals, names;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "c" + std::to_string(i);
    columns += name + " " + cases[i].columnType + ", ";
    literals += cases[i].literal + ", ";
    names += (i ? ", " : "") + name;
  }
  c.ExecSQL("create table " + t + " (" + columns + "bin " + binaryType + ")");
  c.ExecSQL("insert into " + t + " values (" + literals + binaryLiteral + ")");
  for (const std::string& extra : {std::string(), std::string(", bin")}) {
    SCOPED_TRACE("with binary column: " + std::string(extra.empty() ? "no" : "yes"));
    TUniQuery q(&c);
    q.SetSQL("select " + names + extra + " from " + t);
    q.Open();
    ASSERT_FALSE(q.Eof());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].columnType);
      EXPECT_STREQ(FieldTypeName(q.Fields(static_cast<int>(i)).DataType), FieldTypeName(cases[i].fieldType));
      EXPECT_EQ(q.Fields(static_cast<int>(i)).AsString(), cases[i].text);
    }
    if (!extra.empty()) {
      EXPECT_EQ(q.FieldByName("bin").AsBytes(), std::string("\0\xff", 2));
    }
  }
  c.ExecSQL("drop table " + t);
}

struct TServer {
  std::string Name;        // test parameter name
  const char* ServiceVar;
  void (*Configure)(TUniConnection&);
  const char* RefusedMessage;  // the client library's words for a closed port
  std::string BinaryType, BinaryLiteral;
  std::vector<TypeCase> Types;
  const char* TimestampType;   // a timestamp with milliseconds
  const char* ManyRows;        // a query of many rows numbered from 1
  const char* SelectTwo;       // a query of one row holding 2
};

void PrintTo(const TServer& s, std::ostream* out) { *out << s.Name; }

const std::vector<TServer>& Servers() {
  static const std::vector<TServer> servers = {
      {"PostgreSQL", "PG_HOST", ConfigurePostgres, "Connection refused", "bytea", "'\\x00ff'",
       {{"smallint", "-7", ftSmallint, "-7"},
        {"integer", "2147483647", ftInteger, "2147483647"},
        {"bigint", "-9007199254740993", ftLargeint, "-9007199254740993"},
        {"numeric(10,2)", "-123.45", ftBCD, "-123.45"},
        {"numeric(30,10)", "12345678901234567890.0123456789", ftFMTBcd, "12345678901234567890.0123456789"},
        {"numeric", "0.000001", ftFMTBcd, "0.000001"},
        {"double precision", "0.1", ftFloat, "0.1"},
        {"real", "1.5", ftFloat, "1.5"},
        {"boolean", "true", ftBoolean, "True"},
        {"date", "'2024-01-31'", ftDate, "2024-01-31"},
        {"timestamp", "'2024-01-31 13:45:00.25'", ftDateTime, "2024-01-31 13:45:00.25"},
        {"time", "'23:59:58'", ftTime, "23:59:58"},
        {"char(4)", "'ab'", ftFixedChar, "ab  "},
        {"varchar(10)", "'caf\xc3\xa9'", ftString, "caf\xc3\xa9"},
        {"text", "'long text'", ftMemo, "long text"},
        {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", ftGuid, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"}},
       "timestamp(3)", "select g from generate_series(1, 2000000) g", "select 2"},
      {"MariaDB", "MARIA_HOST", ConfigureMaria, "Can't connect to", "longblob", "x'00ff'",
       {{"tinyint", "-7", ftSmallint, "-7"},
        {"int", "2147483647", ftInteger, "2147483647"},
        {"int unsigned", "4294967295", ftLargeint, "4294967295"},
        {"bigint unsigned", "18446744073709551615", ftLargeint, "18446744073709551615"},
        {"decimal(10,2)", "-123.45", ftBCD, "-123.45"},
        {"decimal(30,10)", "12345678901234567890.0123456789", ftFMTBcd, "12345678901234567890.0123456789"},
        {"double", "0.1", ftFloat, "0.1"},
        {"bit(1)", "1", ftBoolean, "True"},
        {"date", "'2024-01-31'", ftDate, "2024-01-31"},
        {"datetime(3)", "'2024-01-31 13:45:00.250'", ftDateTime, "2024-01-31 13:45:00.25"},
        {"time", "'-01:02:03'", ftTime, "-01:02:03"},
        {"char(4)", "'ab'", ftFixedChar, "ab"},
        {"varchar(10)", "'caf\xc3\xa9'", ftString, "caf\xc3\xa9"},
        {"varbinary(10)", "x'00ff'", ftVarBytes, std::string("\0\xff", 2)},
        {"text", "'long text'", ftMemo, "long text"},
        {"blob", "x'0001'", ftBlob, std::string("\0\x01", 2)}},
       "datetime(3)", "select seq from seq_1_to_300000", "select 2"},
      {"Firebird", "FB_HOST", ConfigureFirebirdByServerAndPort, "Unable to complete network request to host",
       "blob sub_type binary", "x'00ff'",
       {{"smallint", "-7", ftSmallint, "-7"},
        {"bigint", "-9007199254740993", ftLargeint, "-9007199254740993"},
        {"numeric(10,2)", "-123.45", ftBCD, "-123.45"},
        {"numeric(18,6)", "-0.000001", ftFMTBcd, "-0.000001"},
        {"double precision", "0.1", ftFloat, "0.1"},
        {"boolean", "true", ftBoolean, "True"},
        {"date", "'2024-01-31'", ftDate, "2024-01-31"},
        {"timestamp", "'2024-01-31 13:45:00.25'", ftDateTime, "2024-01-31 13:45:00.25"},
        {"time", "'23:59:58'", ftTime, "23:59:58"},
        {"char(4)", "'ab'", ftFixedChar, "ab"},
        {"varchar(10)", "'caf\xc3\xa9'", ftString, "caf\xc3\xa9"},
        {"char(2) character set octets", "x'00ff'", ftBytes, std::string("\0\xff", 2)},
        {"blob sub_type text", "'long text'", ftMemo, "long text"}},
       "timestamp",
       // The system tables crossed: some hundred thousand rows.
       "select row_number() over () from rdb$relations a cross join rdb$relations b cross join rdb$relations c",
       "select 2 from rdb$database"},
  };
  return servers;
}

class ServerProvider : public ::testing::TestWithParam<TServer> {
protected:
  void SetUp() override {
    VK_REQUIRE_SERVICE(GetParam().ServiceVar);
    GetParam().Configure(c);
  }
  TUniConnection c;
};

TEST_P(ServerProvider, AClosedPortGivesTheClientLibrarysOwnMessage) {
  c.Port = 1;  // nothing listens on a privileged port of the loopback interface
  const std::string message = ConnectError(c);
  EXPECT_NE(message.find(GetParam().RefusedMessage), std::string::npos) << message;
}

// Also in text and binary format where the engine has both.
TEST_P(ServerProvider, TypesMapToFieldTypes) {
  c.Connect();
  CheckTypes(c, GetParam().BinaryType, GetParam().BinaryLiteral, GetParam().Types);
}

TEST_P(ServerProvider, ClosingAResultEarlyKeepsConnectionAndTransaction) {
  c.Connect();
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "autocommit");
    if (inTransaction) c.StartTransaction();
    TUniQuery q(&c);
    q.SetSQL(GetParam().ManyRows);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    q.Close();  // the rest is dropped (cancelled outside a transaction)
    q.SetSQL(GetParam().SelectTwo);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    q.Close();
    if (inTransaction) c.Commit();  // raises if closing had spoiled the transaction
  }
}

TEST_P(ServerProvider, TwoOpenResultsOnOneConnectionBothReadToTheEnd) {
  c.Connect();
  const std::string t = Unique("two");
  try { c.ExecSQL("drop table " + t); } catch (const EDatabaseError&) {}
  c.ExecSQL("create table " + t + " (id integer)");
  for (int i = 1; i <= 5; ++i) c.ExecSQL("insert into " + t + " values (" + std::to_string(i) + ")");
  {  // Firebird refuses to drop a table that a prepared statement still uses
    TUniQuery a(&c), b(&c);
    a.SetSQL("select id from " + t + " order by id");
    b.SetSQL("select id from " + t + " where id > :min order by id desc");
    a.Open();
    a.Next();  // a stops in the middle of its rows, then b runs
    b.ParamByName("min").SetAsLargeInt(2);
    b.Open();
    std::string seenA, seenB;
    for (; !b.Eof(); b.Next()) seenB += b.Fields(0).AsString();
    for (; !a.Eof(); a.Next()) seenA += a.Fields(0).AsString();
    EXPECT_EQ(seenA, "2345");
    EXPECT_EQ(seenB, "543");
  }
  c.ExecSQL("drop table " + t);
}

TEST_P(ServerProvider, DateTimeIntegerAndFloatParametersRoundTrip) {
  const TDateTime when = 45322 + (13 * 3600 + 45 * 60 + 7.25) / 86400.0;  // 2024-01-31 13:45:07.250
  c.Connect();
  const std::string t = Unique("dt");
  try { c.ExecSQL("drop table " + t); } catch (const EDatabaseError&) {}
  c.ExecSQL("create table " + t + " (ts " + GetParam().TimestampType + ", n bigint, f double precision)");
  {
    TUniQuery q(&c);
    q.SetSQL("insert into " + t + " values (:ts, :n, :f)");
    q.ParamByName("ts").SetAsDateTime(when);
    q.ParamByName("n").SetAsLargeInt(-9007199254740993LL);
    q.ParamByName("f").SetAsFloat(0.1);
    q.ExecSQL();
    q.SetSQL("select ts, n, f from " + t);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "2024-01-31 13:45:07.25");
    EXPECT_NEAR(q.Fields(0).AsDateTime(), when, 1e-9);
    EXPECT_EQ(q.Fields(1).AsLargeInt(), -9007199254740993LL);
    EXPECT_EQ(q.Fields(2).AsFloat(), 0.1);
  }
  c.ExecSQL("drop table " + t);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerProvider, ::testing::ValuesIn(Servers()),
                         [](const auto& info) { return info.param.Name; });

// ------------------------------------------------------------------ one engine alone

TEST(ServerProviders, FirebirdServerTakesServerPortAndPathApart) {
  VK_REQUIRE_SERVICE("FB_HOST");
  TUniConnection c;
  ConfigureFirebirdByServerAndPort(c);
  c.Connect();
  EXPECT_EQ(c.ServerVersion().substr(0, 2), "3.");
}

// The Firebird client installs SIGINT and SIGTERM handlers of its own at its first attach,
// which only shut its connections down: the desktop then outlived Ctrl+C and kill. The
// program's own dispositions stay, whatever they are.
TEST(ServerProviders, AFirebirdLogonLeavesTheProgramsSignalHandlersAlone) {
  VK_REQUIRE_SERVICE("FB_HOST");
  struct sigaction ours {}, before[2] {};
  ours.sa_handler = [](int) {};
  sigemptyset(&ours.sa_mask);
  const int signals[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(sigaction(signals[i], &ours, &before[i]), 0);
  {
    TUniConnection c;
    ConfigureFirebirdByServerAndPort(c);
    c.Connect();
    c.Disconnect();
    c.Connect();
    for (int sig : signals) {
      struct sigaction now {};
      sigaction(sig, nullptr, &now);
      EXPECT_EQ(now.sa_handler, ours.sa_handler) << "signal " << sig;
    }
  }
  for (int i = 0; i < 2; ++i) sigaction(signals[i], &before[i], nullptr);
}

TEST(ServerProviders, EmbeddedFirebirdOpensAMissingFileOnlyWhenToldToCreateIt) {
  vktest::TempDir dir;
  TUniConnection c;
  c.ProviderName = "InterBase";
  c.Database = (dir / "new.fdb").string();
  c.Username = "SYSDBA";
  const std::string message = ConnectError(c);
  EXPECT_NE(message.find("I/O error"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(dir / "new.fdb"));
  c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c.Connect();
  EXPECT_TRUE(std::filesystem::exists(dir / "new.fdb"));
}

TEST(ServerProviders, PostgresTypeReadOnlyAsTextTakesTheRowToText) {
  VK_REQUIRE_SERVICE("PG_HOST");
  TUniConnection c;
  ConfigurePostgres(c);
  c.Connect();
  // bytea then arrives as hex, and must still read back as its bytes.
  c.ExecSQL("set time zone 'UTC'");
  CheckTypes(c, "bytea", "'\\x00ff'", {{"timestamptz", "'2024-01-31 13:45:00+00'", ftDateTime, "2024-01-31 13:45:00+00"}});
}

TEST(ServerProviders, PostgresCastsAndColonsInTextAreNotParameters) {
  VK_REQUIRE_SERVICE("PG_HOST");
  TUniConnection c;
  ConfigurePostgres(c);
  c.Connect();
  TUniQuery q(&c);
  q.SetSQL("select :v::int + 1 as n, ':x' as s, 'a::b' as t, $$:y$$ as d");
  ASSERT_EQ(q.Params().size(), 1u);
  q.ParamByName("v").SetAsString("41");
  q.Open();
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 42);
  EXPECT_EQ(q.FieldByName("s").AsString(), ":x");
  EXPECT_EQ(q.FieldByName("t").AsString(), "a::b");
  EXPECT_EQ(q.FieldByName("d").AsString(), ":y");
}

TEST(ServerProviders, PostgresCommitOfAFailedTransactionIsAnError) {
  VK_REQUIRE_SERVICE("PG_HOST");
  TUniConnection c;
  ConfigurePostgres(c);
  c.Connect();
  c.StartTransaction();
  EXPECT_THROW(c.ExecSQL("select * from vk_no_such_table_at_all"), EDatabaseError);
  // The server answers COMMIT with ROLLBACK here; reporting success would lose the work silently.
  EXPECT_THROW(c.Commit(), EDatabaseError);
  EXPECT_FALSE(c.InTransaction());
  c.ExecSQL("select 1");  // the connection is usable again
}

TEST(ServerProviders, FirebirdMetaDataFindsUnquotedLowerCaseNames) {
  VK_REQUIRE_SERVICE("FB_HOST");
  TUniConnection c;
  ConfigureFirebirdByServerAndPort(c);
  c.Connect();
  const std::string t = Unique("fbmeta");
  try { c.ExecSQL("drop table " + t); } catch (const EDatabaseError&) {}
  c.ExecSQL("create table " + t + " (id integer not null primary key, note varchar(20) default 'it''s')");
  TUniMetaData md(&c);
  md.MetaDataKind = "Columns";
  md.Restrictions.SetValue("TABLE_NAME", t);  // stored upper case
  md.Open();
  std::vector<std::string> seen;
  for (; !md.Eof(); md.Next())
    seen.push_back(md.FieldByName("COLUMN_NAME").AsString() + "|" + md.FieldByName("DATA_TYPE").AsString() + "|" +
                   md.FieldByName("DEFAULT_VALUE").AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"ID|integer|", "NOTE|varchar|'it''s'"}));
  md.Close();
  c.ExecSQL("drop table " + t);
}

}  // namespace

// A value in pieces goes into a BLOB segment by segment and, short enough, into any other
// column whole; one too long for a VARCHAR is refused before a byte of it is read.
TEST(ServerProviders, FirebirdTakesAStreamInAnyColumn) {
  vktest::TempDir dir;
  TUniConnection c;
  c.ProviderName = "InterBase";
  c.Database = (dir / "streams.fdb").string();
  c.Username = "SYSDBA";
  c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c.Connect();
  c.ExecSQL("create table t (id integer, v varchar(40), b blob sub_type binary)");
  size_t read = 0;
  auto stream = [&read](const std::string& value) {
    TParam::TStream s;
    s.Size = static_cast<int64_t>(value.size());
    s.Fill = [&read, value, at = size_t{0}](char* out, size_t count) mutable {
      value.copy(out, count, at);
      at += count;
      read += count;
    };
    return s;
  };
  const std::string large = vktest::RandomBytes(3 * 65535 + 7, 5);  // three full segments and a remainder
  TUniQuery q(&c);
  q.SetSQL("insert into t (id, v, b) values (1, :v, :b)");
  q.ParamByName("v").SetAsStream(stream("short"));
  q.ParamByName("b").SetAsStream(stream(large));
  q.ExecSQL();
  EXPECT_EQ(read, large.size() + 5);

  read = 0;
  q.ParamByName("v").SetAsStream(stream(std::string(40000, 'x')));
  q.ParamByName("b").Clear();
  try {
    q.ExecSQL();
    ADD_FAILURE() << "a value of 40000 bytes was taken into a VARCHAR";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("a column that is not a BLOB takes at most 32765"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(read, 0u);

  q.SetSQL("select v, b from t");
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsString(), "short");
  EXPECT_TRUE(q.Fields(1).AsBytes() == large) << "the blob holds other bytes than the stream gave";
  q.Next();
  EXPECT_TRUE(q.Eof());
}
