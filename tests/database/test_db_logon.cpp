// Unattended logons against the test servers: from parameters and from an ini section,
// directly and through the SSH tunnel, with the wrapped texts of failed logons.

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/UAppDataFolder.h"
#include "core/ULog.h"
#include "database/UDBLogon.h"
#include "database/UDBTypeRegistry.h"
#include "database/UDBTypes.h"
#include "database/ULogonOption.h"
#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"
#include "database/dac/providers/fake/UFakeDriver.h"
#include "database/ServerTestKit.h"

using namespace vktest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Drives TDBLogon through whole logons and then looks at the connection, the tunnel or the text of
// the exception. DBLogonTest uses database files in a temporary folder and servers named by
// environment variables, while AfterConnectTest sends the same calls to TFakeDatabase and inspects
// the logons and statements it recorded. Logon data arrives either as a list of name=value
// parameters or as a section that WriteSection puts into an ini file. Tunnel tests that should
// succeed call StoreHostKey first, because nobody can confirm a host key during the logon itself.
// The fake is shared by its tests, so it is reset between them.
std::string QueryOne(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Fields(0).AsString();
}

// Points the configuration directory at a temporary folder made for the test, so that neither the
// user's own settings nor an SSH key stored by another test affects a logon.
class DBLogonTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", home.str().c_str(), 1);
    setenv("VENDRAKOLITH_KEY_TEXT", "40213", 1);
  }
  // Each call writes the same task.ilt under work, so a test has one section at a time; the lines
  // come straight after the header and belong to [SourceDB].
  std::string WriteSection(const std::string& lines) {
    std::string file = (work / "task.ilt").string();
    WriteFile(file, "[SourceDB]\n" + lines);
    return file;
  }
  std::string PgSection(const std::string& extra = "") {
    // PasswordEncrypted=0 marks the password as plain text. Whatever extra holds goes at the end
    // and so stays inside the section.
    return "SavePassword=1\nPasswordEncrypted=0\nPassword=" + Env("PG_PASSWORD") +
           "\nServer=" + Env("PG_HOST") + "\nPort=" + Env("PG_PORT") + "\nUsername=" +
           Env("PG_USER") + "\nDatabase=" + Env("PG_DB") + "\n" + extra;
  }
  std::string SshSection() {
    // The database is reached on the SSH host; the Server key is not used then.
    return "UseSSH=1\nSSHHost=" + Env("SSH_HOST") + "\nSSHPort=" + Env("SSH_PORT") +
           "\nSSHUserName=" + Env("SSH_USER") + "\nSSHSavePassword=1\nSSHPassword=" +
           Env("SSH_PASSWORD") + "\n";
  }
  // Accepts the SSH server's key as the desktop program would, into the shared store.
  void StoreHostKey() {
    // Without the key stored here, an unattended logon through the tunnel ends in "is not
    // trusted", as a later test shows. This tunnel object is separate from the logon's own: the
    // stored key is what the two have in common.
    TSSHConnection t;
    ConfigureSshTunnel(t);
    t.KeyStoreFolder = GetAppDataFolder();
    t.Confirm = [](const std::string&) { return true; };
    t.OpenTunnel();
  }
  TempDir home;
  TempDir work;
};

}  // namespace

TEST_F(DBLogonTest, SqliteFromParametersAndFromIni) {
  std::string db = (work / "x.db").string();
  // A file of zero bytes is a valid empty database to SQLite.
  WriteFile(db, "");
  TDBLogon logon("SQLite");
  EXPECT_EQ(logon.GetConnection()->SpecificOptions.Value("LockingMode"), "lmNormal");
  ASSERT_TRUE(logon.LogonByParams({"sqlite_database=" + db}));
  EXPECT_TRUE(logon.IsConnected());
  logon.GetConnection()->ExecSQL("create table t(v blob)");
  logon.Disconnect();
  EXPECT_FALSE(logon.IsConnected());

  ASSERT_TRUE(logon.LogonByIni(WriteSection("Database=" + db + "\n"), "SourceDB"));
  // The one entry is table t made during the first logon, so the ini logon has opened the same
  // file.
  EXPECT_EQ(QueryOne(*logon.GetConnection(), "select count(*) from sqlite_master"), "1");
  logon.ChangeDatabase("/elsewhere.db");  // only MySQL switches databases
  EXPECT_EQ(logon.GetConnection()->Database, db);
}

TEST_F(DBLogonTest, DbfFolderFromParameters) {
  TDBLogon logon("DBF");
  ASSERT_TRUE(logon.LogonByParams({"dbf_database=" + work.str(), "dbf_format=dfdBaseVII", "dbf_codepage=dpDefault"}));
  logon.GetConnection()->ExecSQL("create table t(id integer)");
  EXPECT_TRUE(logon.IsConnected());
  EXPECT_EQ(QueryOne(*logon.GetConnection(), "select count(*) from t"), "0");
}

TEST_F(DBLogonTest, PostgresFromParametersAndFromIni) {
  VK_REQUIRE_SERVICE("PG_HOST");
  TDBLogon logon("PostgreSQL");
  ASSERT_TRUE(logon.LogonByParams({"postgres_server=" + Env("PG_HOST"), "postgres_port=" + Env("PG_PORT"),
                                   "username=" + Env("PG_USER"), "password=" + Env("PG_PASSWORD"),
                                   "database=" + Env("PG_DB")}));
  EXPECT_EQ(QueryOne(*logon.GetConnection(), "select current_database()"), Env("PG_DB"));
  EXPECT_EQ(QueryOne(*logon.GetConnection(), "show client_encoding"), "UTF8");
  logon.Disconnect();

  ASSERT_TRUE(logon.LogonByIni(WriteSection(PgSection()), "SourceDB"));
  EXPECT_TRUE(logon.IsConnected());
  // The tunnel object exists even for a direct logon; without UseSSH in the section it stays
  // closed.
  EXPECT_FALSE(logon.GetTunnel()->IsTunnelActive());
}

TEST_F(DBLogonTest, FailedLogonsCarryTheWrappedText) {
  VK_REQUIRE_SERVICE("PG_HOST");
  TDBLogon logon("PostgreSQL");
  try {
    logon.LogonByParams({"server=" + Env("PG_HOST"), "port=" + Env("PG_PORT"), "username=" + Env("PG_USER"),
                         "password=wrong", "database=" + Env("PG_DB")});
    FAIL() << "logon with a wrong password succeeded";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), StartsWith("Can not via cmd login database " + Env("PG_DB") + ". "));
    EXPECT_THAT(e.Message(), HasSubstr("password authentication failed"));
    // The word is the password that was sent; it must not leak into the text shown to the user.
    EXPECT_THAT(e.Message(), ::testing::Not(HasSubstr("wrong")));
  }
  try {
    // The process id makes a database name that the server is unlikely to have. SavePassword=1 is
    // needed for the password to be taken from the section.
    logon.LogonByIni(WriteSection("Server=" + Env("PG_HOST") + "\nPort=" + Env("PG_PORT") +
                                  "\nUsername=" + Env("PG_USER") + "\nDatabase=no_such_db_" +
                                  std::to_string(getpid()) + "\nSavePassword=1\nPassword=" +
                                  Env("PG_PASSWORD") + "\n"),
                     "SourceDB");
    FAIL() << "logon to a missing database succeeded";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), StartsWith("Can not via ini login database no_such_db_"));
    EXPECT_THAT(e.Message(), HasSubstr("does not exist"));
  }
  EXPECT_FALSE(logon.IsConnected());
}

TEST_F(DBLogonTest, MariaDBFromParametersReconnectsAndChangesDatabase) {
  VK_REQUIRE_SERVICE("MARIA_HOST");
  TDBLogon logon("MySQL");
  ASSERT_TRUE(logon.LogonByParams({"mysql_server=" + Env("MARIA_HOST"), "mysql_port=" + Env("MARIA_PORT"),
                                   "mysql_username=" + Env("MARIA_USER"),
                                   "mysql_password=" + Env("MARIA_PASSWORD"),
                                   "mysql_database=" + Env("MARIA_DB")}));
  // The reference is used across ChangeDatabase, which is expected to keep the same connection
  // object and to bring both the server session and the Database property to the new name.
  TUniConnection& c = *logon.GetConnection();
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(c.SpecificOptions.Value("Protocol"), "mpDefault");
  EXPECT_EQ(QueryOne(c, "select database()"), Env("MARIA_DB"));
  logon.ChangeDatabase("information_schema");
  EXPECT_EQ(QueryOne(c, "select database()"), "information_schema");
  EXPECT_EQ(c.Database, "information_schema");
}

TEST_F(DBLogonTest, FirebirdFromIni) {
  VK_REQUIRE_SERVICE("FB_HOST");
  // Drops the host from a host:path value: "fb:/data/t.fdb" gives "/data/t.fdb". With no colon
  // find returns npos, npos + 1 wraps to 0 and the value is kept whole.
  std::string file = Env("FB_DATABASE").substr(Env("FB_DATABASE").find(':') + 1);
  TDBLogon logon("InterBase");
  ASSERT_TRUE(logon.LogonByIni(
      WriteSection("Server=" + Env("FB_HOST") + "\nPort=" + Env("FB_PORT") + "\nUsername=" +
                   Env("FB_USER") + "\nDatabase=" + file + "\nSavePassword=1\nPassword=" +
                   Env("FB_PASSWORD") + "\nUseUnicode=1\n"),
      "SourceDB"));
  EXPECT_EQ(QueryOne(*logon.GetConnection(), "select 1 from rdb$database"), "1");
}

TEST_F(DBLogonTest, PostgresThroughTheTunnelWithStoredKey) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  VK_REQUIRE_SERVICE("PG_HOST");
  StoreHostKey();
  TDBLogon logon("PostgreSQL");
  int localPort = FreePort();
  logon.GetTunnel()->LocalPort = localPort;
  ASSERT_TRUE(logon.LogonByIni(
      WriteSection(PgSection(SshSection()) + "Server=db.invalid\n"), "SourceDB"));
  TUniConnection& c = *logon.GetConnection();
  // The logon points the connection at the local end of the tunnel; the database's own port moves
  // to DestPort, as checked below.
  EXPECT_EQ(c.Server, "127.0.0.1");
  EXPECT_EQ(c.Port, localPort);
  EXPECT_TRUE(logon.GetTunnel()->IsTunnelActive());
  EXPECT_EQ(logon.GetTunnel()->DestPort, std::stoi(Env("PG_PORT")));
  EXPECT_EQ(QueryOne(c, "select current_database()"), Env("PG_DB"));
  EXPECT_EQ(QueryOne(c, "select length(repeat('x', 3000000))"), "3000000");
  logon.Disconnect();
  EXPECT_FALSE(logon.GetTunnel()->IsTunnelActive());
}

TEST_F(DBLogonTest, TunnelRefusedWithoutStoredKeyOrWithAnotherKey) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  VK_REQUIRE_SERVICE("PG_HOST");
  TDBLogon logon("PostgreSQL");
  logon.GetTunnel()->LocalPort = FreePort();
  std::string section = WriteSection(PgSection(SshSection()));
  // The console's agent answers every question with no.
  try {
    logon.LogonByIni(section, "SourceDB");
    FAIL() << "tunnel opened to a host whose key was never accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not via ini login database " + Env("PG_DB") +
                               ". At SSH connect: The SSH server key of " + Env("SSH_HOST") +
                               " is not trusted.");
  }
  std::string keyFile = logon.GetTunnel()->KeyFileOf(Env("SSH_HOST"), std::stoi(Env("SSH_PORT")));
  // A refused key must leave no file, or a later logon would find the host already accepted.
  EXPECT_FALSE(std::filesystem::exists(keyFile));

  const std::string other =
      "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIPHxb2tMm5sp4u/Efcy1OF28ZNW0ZaNlvfbGa9OiXmzZ\n";
  // Now a key is stored, but a different one: this must be reported as a mismatch rather than as
  // an unknown host.
  WriteFile(keyFile, other);
  try {
    logon.LogonByIni(section, "SourceDB");
    FAIL() << "tunnel opened although the server's key differs from the stored one";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), StartsWith("Can not via ini login database " + Env("PG_DB") +
                                        ". At SSH connect: The SSH server key of " +
                                        Env("SSH_HOST") + " does not match the stored key"));
  }
  // The mismatch must not overwrite the stored key, which would let the next attempt through.
  EXPECT_EQ(ReadFile(keyFile), other);
  EXPECT_FALSE(logon.IsConnected());
}

TEST_F(DBLogonTest, TunnelTakesTheThirdPortWhenTheFirstTwoAreTaken) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  VK_REQUIRE_SERVICE("PG_HOST");
  StoreHostKey();
  TDBLogon logon("PostgreSQL");
  EXPECT_EQ(logon.GetTunnel()->LocalPort, 4217);
  // A block of our own: the default ports may be held by any other tunnel on the machine.
  const int base = FreePortBlock(5);
  ASSERT_NE(base, 0);
  logon.GetTunnel()->LocalPort = base;
  // The holders keep their ports until the test ends. With base 5000, ports 5000 and 5001 are
  // taken and the tunnel opens on 5002.
  PortHolder p1(base), p2(base + 1);
  ASSERT_TRUE(logon.LogonByIni(WriteSection(PgSection(SshSection())), "SourceDB"));
  EXPECT_EQ(logon.GetConnection()->Port, base + 2);
  EXPECT_EQ(QueryOne(*logon.GetConnection(), "select 7"), "7");
  logon.Disconnect();

  // The next logon starts where the last one ended; with it and the two after it taken,
  // it gives up.
  PortHolder p3(base + 2), p4(base + 3), p5(base + 4);
  try {
    logon.LogonByIni(WriteSection(PgSection(SshSection())), "SourceDB");
    FAIL() << "tunnel opened with three taken ports";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not via ini login database " + Env("PG_DB") +
                               ". At SSH connect: Can not use SSH tunneling: bind listen port error.");
  }
}

TEST(LogonParams, WhichParametersAskForAParameterLogon) {
  EXPECT_TRUE(HasLogonParams({"task=/x.ilt", "MySQL_Server=h"}));
  EXPECT_TRUE(HasLogonParams({"postgres_database=d"}));
  EXPECT_TRUE(HasLogonParams({"redshift_endpoint=h:5439/d"}));
  EXPECT_TRUE(HasLogonParams({"Redshift_Username=u"}));
  // The names decide, not the values: database and server occur here merely inside paths. The
  // names themselves match without regard to case, as MySQL_Server above shows.
  EXPECT_FALSE(HasLogonParams({"task=/data/database/x.ilt", "logfile=/server/log.txt"}));
  EXPECT_FALSE(HasLogonParams({}));
}

// The after-connect steps, on the fake provider standing in for the real one.
class AfterConnectTest : public DBLogonTest {
protected:
  // The fake is a single instance for the whole process, so its answers, failures and impersonated
  // provider would otherwise reach the next test.
  void TearDown() override { TFakeDatabase::Instance().Reset(); }
  TFakeDatabase& fake = TFakeDatabase::Instance();
  static bool Ran(const std::string& sql) {
    for (const auto& st : TFakeDatabase::Instance().Executed)
      if (st.Sql == sql) return true;
    return false;
  }
};

TEST_F(AfterConnectTest, MySQLRaisesMaxAllowedPacketAndReconnects) {
  struct Case {
    std::string current;  // max_allowed_packet the server reports
    bool setFails;
    bool expectSet;
    std::string expectLog;
  };
  // The threshold is 524288000, which is 500 * 1024 * 1024. The smaller 16777216 is raised; an
  // equal or larger value is left, so 1073741824 is not lowered. In the last case the server
  // refuses the change and the logon goes on regardless.
  std::vector<Case> cases = {
      {"16777216", false, true, "[debug]\tset max_allowed_packet to 524288000"},
      {"524288000", false, false, ""},
      {"1073741824", false, false, ""},
      {"16777216", true, true, "[debug]\tmax_allowed_packet set exception: Access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // Reset comes first, since it would clear what the calls after it set up, and the fake must be
    // ready before TDBLogon connects.
    fake.Reset();
    fake.Impersonate("MySQL");
    fake.OnStatement("max_allowed_packet%", {{FakeColumn("Variable_name", ftString), FakeColumn("Value", ftString)},
                                            {{"max_allowed_packet", c.current}}});
    if (c.setFails) fake.FailStatement("set global", "Access denied; you need the SUPER privilege");
    TDebugHelper::ClearLog();
    TDBLogon logon("MySQL");
    ASSERT_TRUE(logon.LogonByParams({"mysql_server=h", "mysql_username=u", "mysql_password=p", "mysql_database=d"}));
    EXPECT_EQ(Ran("set global max_allowed_packet = 524288000"), c.expectSet);
    // The reconnect takes place in all four cases, even where nothing was set or the setting
    // failed.
    EXPECT_EQ(fake.Logons.size(), 2u) << "one reconnect after the check";
    EXPECT_TRUE(logon.IsConnected());
    if (!c.expectLog.empty()) {
      EXPECT_THAT(TDebugHelper::GetLogText(), HasSubstr(c.expectLog));
    }
    if (c.setFails) {
      EXPECT_THAT(TDebugHelper::GetLogText(), HasSubstr("max_allowed_packet system value: 16777216"));
    }
  }
}

TEST_F(AfterConnectTest, PostgresSetsUtf8ClientEncodingOnlyForUtf8Databases) {
  // The fake reports this as the encoding of the database; UTF8 leads to the set statement, while
  // LATIN1 leaves the client encoding as it is.
  for (std::string encoding : {"UTF8", "LATIN1"}) {
    SCOPED_TRACE(encoding);
    fake.Reset();
    fake.Impersonate("PostgreSQL");
    fake.OnStatement("pg_encoding_to_char", {{FakeColumn("e", ftString)}, {{encoding}}});
    TDebugHelper::ClearLog();
    TDBLogon logon("PostgreSQL");
    // The apostrophe would end a quoted SQL literal, so this name shows whether the lookup binds
    // it as a parameter.
    ASSERT_TRUE(logon.LogonByParams({"server=h", "database=shop's", "username=u"}));
    ASSERT_FALSE(fake.Executed.empty());
    EXPECT_THAT(fake.Executed[0].Sql, HasSubstr("from pg_database where datname = "));
    ASSERT_EQ(fake.Executed[0].Params.size(), 1u);
    EXPECT_EQ(fake.Executed[0].Params[0].Value, "shop's");  // bound, never spliced in
    EXPECT_EQ(Ran("set client_encoding to UTF8"), encoding == "UTF8");
    EXPECT_EQ(fake.Logons.size(), 1u);
    std::string log = TDebugHelper::GetLogText();
    EXPECT_THAT(log, HasSubstr("[debug]\tserver encoding " + encoding + "."));
    if (encoding == "UTF8") {
      EXPECT_THAT(log, HasSubstr("set client_encoding from  to UTF8, ok."));
    }
    // Changing the database has no effect on this type, unlike MySQL.
    logon.ChangeDatabase("other");
    EXPECT_EQ(logon.GetConnection()->Database, "shop's");
  }
}

TEST_F(AfterConnectTest, SqlServerLogonReachesTheConnectionAsFreeTDS) {
  fake.Impersonate("SQL Server");
  TDBLogon logon("Azure SQL");
  EXPECT_EQ(logon.GetLogonOption()->GetStoreKey(), "MsSql");
  ASSERT_TRUE(logon.LogonByParams({"mssql_server=sql1", "mssql_database=shop", "username=sa",
                                   "password=pw", "mssql_ssl_encrypt=true"}));
  ASSERT_EQ(fake.Logons.size(), 1u);
  const TFakeLogon& l = fake.Logons[0];
  EXPECT_EQ(l.Server, "sql1");
  EXPECT_EQ(l.Port, 1433);
  EXPECT_EQ(l.SpecificOptions.Value("ODBCDriver"), "FreeTDS");
  EXPECT_EQ(l.SpecificOptions.Value("Encrypt"), "True");
  // The one parameter mssql_ssl_encrypt=true shows up twice: as Encrypt and, for FreeTDS, as
  // Encryption=require among the driver attributes.
  EXPECT_EQ(l.SpecificOptions.Value("ODBCAttributes"), "TDS_Version=7.4;Encryption=require;");
}

// A password given for the run (password= or VENDRAKOLITH_PASSWORD, set by the command line)
// reaches every type's connection when its parameters or ini section bring none, and never
// overrides one they bring.
TEST_F(AfterConnectTest, TheRunTimePasswordReachesEveryTypeWithoutAPasswordOfItsOwn) {
  for (const std::string& type : LogonDBTypeNames()) {
    SCOPED_TRACE(type);
    const TDBTypeEntry* entry = FindDBType(type);
    ASSERT_TRUE(entry);
    // Each type's own name for the password: the one parameter of its logon that names one.
    std::string ownParam;
    // rfind with position 0 tests just the start of the name, so a password parameter of the SSH
    // tunnel is passed over and the database's own remains, such as mysql_password for MySQL.
    for (const std::string& name : MakeFor(type, &TDBTypeEntry::MakeLogonOption)->KnownParamNames())
      if (name.find("_password") != std::string::npos && name.rfind("ssh", 0) != 0) ownParam = name;
    ASSERT_FALSE(ownParam.empty());
    const std::string section = "Server=h\nPort=1\nEndpoint=h:1/d\n";
    struct Case {
      std::string how;
      std::function<bool(TDBLogon&)> logon;
      std::string password;
    };
    // With SavePassword=0 the section's Password=x is ignored and counts as none, so the run-time
    // one is used. The lambdas refer to section and ownParam, which live as long as this round of
    // the outer loop.
    std::vector<Case> cases = {
        {"parameters without one",
         [](TDBLogon& l) { return l.LogonByParams({"server=h", "port=1", "redshift_endpoint=h:1/d"}); },
         "at-run-time"},
        {"parameters with one",
         [&](TDBLogon& l) {
           return l.LogonByParams({"server=h", "port=1", "redshift_endpoint=h:1/d", ownParam + "=own"});
         },
         "own"},
        {"ini section without a saved one",
         [&](TDBLogon& l) { return l.LogonByIni(WriteSection(section + "SavePassword=0\nPassword=x\n"), "SourceDB"); },
         "at-run-time"},
        {"ini section with a saved one",
         [&](TDBLogon& l) { return l.LogonByIni(WriteSection(section + "SavePassword=1\nPassword=saved\n"), "SourceDB"); },
         "saved"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.how);
      fake.Reset();
      fake.Impersonate(entry->ProviderName);
      TDBLogon logon(type);
      logon.SetRunTimePassword("at-run-time");
      ASSERT_TRUE(c.logon(logon));
      ASSERT_FALSE(fake.Logons.empty());
      // The last logon is checked because a type may connect twice, as MySQL does after its packet
      // check; the password must survive that reconnect.
      EXPECT_EQ(fake.Logons.back().Password, c.password);
    }
  }
}
