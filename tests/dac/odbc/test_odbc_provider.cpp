// What only the ODBC family does: the connection string, and the SQLite ODBC driver as a
// stand-in for the drivers of servers that cannot run here.

#include "support/TestSupport.h"
#include "database/dac/UUniDAC.h"
#include "database/dac/providers/odbc/UOdbcDriver.h"

namespace {

TEST(OdbcConnectionString, FollowsTheProviderAndBracesValuesThatWouldAddAttributes) {
  struct Case {
    std::string provider, server, database, user, password;
    int port;
    std::vector<std::pair<std::string, std::string>> options;
    std::string expected;
  } cases[] = {
      {"ODBC", "", "MyDsn", "u", "p", 0, {}, "DSN=MyDsn;UID=u;PWD=p;"},
      {"ODBC", "", "/tmp/a.db", "", "", 0, {{"ODBCDriver", "SQLite3"}}, "DRIVER={SQLite3};DATABASE=/tmp/a.db;"},
      {"SQL Server", "db.example", "sales", "sa", "x;DSN=evil", 1433, {},
       "DRIVER={FreeTDS};SERVER=db.example;PORT=1433;DATABASE=sales;ClientCharset=UTF-8;UID=sa;PWD={x;DSN=evil};"},
      {"Azure SQL", "a.database.windows.net", "d", "u", "p{=", 0, {},
       "DRIVER={FreeTDS};SERVER=a.database.windows.net;DATABASE=d;ClientCharset=UTF-8;UID=u;PWD={p{=};"},
      {"Access", "", "/data/x.mdb", "", "", 0, {}, "DRIVER={MDBTools};DBQ=/data/x.mdb;"},
      {"Oracle", "ora", "ORCL", "scott", "tiger", 1521, {{"ODBCDriver", "Oracle 19"}},
       "DRIVER={Oracle 19};DBQ=//ora:1521/ORCL;UID=scott;PWD=tiger;"},
      {"DB2", "h", "SAMPLE", "u", "p", 50000, {{"ODBCDriver", "IBM DB2"}},
       "DRIVER={IBM DB2};DATABASE=SAMPLE;HOSTNAME=h;PORT=50000;PROTOCOL=TCPIP;UID=u;PWD=p;"},
      {"ODBC", "", "", "u", "p", 0, {{"ConnectionString", "DSN=x;uid=me"}, {"ODBCAttributes", "A=1"}},
       "DSN=x;uid=me;PWD=p;A=1;"},
      // Text inside a braced value names no attribute: the user's UID and PWD still go in.
      {"Oracle", "", "", "scott", "tiger", 0, {{"ConnectionString", "DRIVER={Oracle};DBQ={a;UID=x;PWD=y};"}},
       "DRIVER={Oracle};DBQ={a;UID=x;PWD=y};UID=scott;PWD=tiger;"},
  };
  for (const auto& c : cases) {
    TUniConnection conn;
    conn.ProviderName = c.provider;
    conn.Server = c.server;
    conn.Database = c.database;
    conn.Username = c.user;
    conn.Password = c.password;
    conn.Port = c.port;
    for (const auto& [name, value] : c.options) conn.SpecificOptions.SetValue(name, value);
    EXPECT_EQ(BuildOdbcConnectionString(c.provider, conn), c.expected) << c.provider;
  }
}

// FreeTDS ends a braced value at the first "}" and ignores "}}": a "}" in any value
// would let the rest set attributes (another server, a trace file anywhere). Every type
// over ODBC refuses it in each value it passes on.
TEST(OdbcConnectionString, ClosingBraceInAnyValueIsRefused) {
  const std::string evil = "x};DumpFile=/tmp/vk-dump.log;";
  struct Case {
    std::string provider;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> fields;  // the connection's values this type passes on
  } cases[] = {
      {"SQL Server", {}, {"user name", "password", "database", "server"}},
      {"Azure SQL", {}, {"user name", "password", "database", "server"}},
      {"Access", {}, {"user name", "password", "database"}},
      {"Oracle", {{"ODBCDriver", "Oracle"}}, {"user name", "password", "database", "server"}},
      {"DB2", {{"ODBCDriver", "IBM DB2"}}, {"user name", "password", "database", "server"}},
      {"ODBC", {{"ODBCDriver", "SQLite3"}}, {"user name", "password", "database", "server"}},
      {"ODBC", {}, {"user name", "password"}},
  };
  for (const auto& c : cases) {
    for (const std::string& field : c.fields) {
      SCOPED_TRACE(c.provider + " " + field);
      TUniConnection conn;
      conn.ProviderName = c.provider;
      conn.Server = field == "server" ? evil : "h";
      conn.Database = field == "database" ? evil : "d";
      conn.Username = field == "user name" ? evil : "u";
      conn.Password = field == "password" ? evil : "p";
      conn.Port = 1433;
      for (const auto& [name, value] : c.options) conn.SpecificOptions.SetValue(name, value);
      try {
        BuildOdbcConnectionString(c.provider, conn);
        ADD_FAILURE() << "accepted";
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "The " + field +
                                             " can not contain the character \"}\" on an ODBC connection: "
                                             "the driver would end the value there and read the rest as settings.");
      }
    }
  }
  TUniConnection conn;
  conn.SpecificOptions.SetValue("ODBCDriver", "Free}TDS");
  EXPECT_THROW(BuildOdbcConnectionString("SQL Server", conn), EDatabaseError);
}

// Through the real FreeTDS driver: the password is refused before the driver sees it, so
// the trace file it names is never written.
TEST(OdbcProvider, PasswordThatWouldAddADumpFileIsRefusedBeforeConnecting) {
  vktest::TempDir dir;
  const std::string dump = (dir / "dump.log").string();
  const int closed = vktest::FreePort();  // nobody listens there: refused at once
  TUniConnection conn;
  conn.ProviderName = "SQL Server";
  conn.Server = "127.0.0.1";
  conn.Port = closed;
  conn.Database = "master";
  conn.Username = "sa";
  conn.Password = "p};DumpFile=" + dump + ";";
  try {
    conn.Connect();
    FAIL() << "connected";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("The password can not contain"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dump));
  // The same password without the brace reaches the driver, which fails to connect.
  conn.Password = "p;DumpFile=" + dump + ";";
  EXPECT_THROW(conn.Connect(), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(dump));
}

// FreeTDS reads a CA file only from freetds.conf: with one, the server and port go into a
// private section that the connection string names, and the server is verified.
TEST(OdbcConnectionString, SqlServerWithACaFileUsesAPrivateFreeTdsSection) {
  TUniConnection conn;
  conn.ProviderName = "SQL Server";
  conn.Server = "sql.example";
  conn.Port = 1433;
  conn.Database = "shop";
  conn.Username = "sa";
  conn.Password = "p";
  conn.SpecificOptions.SetValue("ODBCAttributes", "TDS_Version=7.4;Encryption=require;");
  conn.SpecificOptions.SetValue("SSLCACert", "/etc/ssl/ca.pem");
  EXPECT_EQ(BuildOdbcConnectionString("SQL Server", conn),
            "DRIVER={FreeTDS};Servername=vendrakolith;DATABASE=shop;ClientCharset=UTF-8;UID=sa;PWD=p;"
            "TDS_Version=7.4;Encryption=require;");
  EXPECT_EQ(FreeTdsCaFileSection(conn),
            "[vendrakolith]\n\thost = sql.example\n\tport = 1433\n\ttds version = 7.4\n"
            "\tencryption = require\n\tca file = /etc/ssl/ca.pem\n\tcheck certificate hostname = yes\n");
  // A value that would end its line in the file and add settings is refused.
  conn.Server = "sql.example\n\tdump file = /tmp/x";
  EXPECT_THROW(FreeTdsCaFileSection(conn), EDatabaseError);
  conn.Server = "sql.example";
  conn.SpecificOptions.SetValue("SSLCACert", "/ca.pem # x");
  EXPECT_THROW(FreeTdsCaFileSection(conn), EDatabaseError);
  // Without a CA file nothing changes.
  conn.SpecificOptions.Remove("SSLCACert");
  EXPECT_EQ(BuildOdbcConnectionString("SQL Server", conn),
            "DRIVER={FreeTDS};SERVER=sql.example;PORT=1433;DATABASE=shop;ClientCharset=UTF-8;UID=sa;PWD=p;"
            "TDS_Version=7.4;Encryption=require;");
}

// Through the real driver: FreeTDS connects to the host and port of the private section
// (seen in its trace), and the file and the FREETDSCONF setting are gone afterwards.
// The private folder goes to a TMPDIR of the test's own: other runs on the machine make theirs.
TEST(OdbcProvider, SqlServerWithACaFileConnectsThroughThePrivateSection) {
  vktest::TempDir dir, tmp;
  const char* oldTmp = getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", tmp.str().c_str(), 1);
  const std::string trace = (dir / "tds.log").string();
  setenv("TDSDUMP", trace.c_str(), 1);
  setenv("FREETDSCONF", "/nonexistent/freetds.conf", 1);
  const int closed = vktest::FreePort();
  TUniConnection conn;
  conn.ProviderName = "SQL Server";
  conn.Server = "127.0.0.1";
  conn.Port = closed;
  conn.Database = "master";
  conn.Username = "sa";
  conn.Password = "p";
  conn.SpecificOptions.SetValue("ODBCAttributes", "TDS_Version=7.4;Encryption=require;");
  conn.SpecificOptions.SetValue("SSLCACert", (dir / "ca.pem").string());
  EXPECT_THROW(conn.Connect(), EDatabaseError);
  unsetenv("TDSDUMP");
  EXPECT_STREQ(getenv("FREETDSCONF"), "/nonexistent/freetds.conf");
  unsetenv("FREETDSCONF");
  EXPECT_NE(vktest::ReadFile(trace).find("Connecting to 127.0.0.1 port " + std::to_string(closed)), std::string::npos);
  if (oldTmp) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(OdbcProvider, MissingDriverGivesTheDriverManagersMessage) {
  TUniConnection conn;
  conn.ProviderName = "ODBC";
  conn.Database = "/tmp/x.db";
  conn.SpecificOptions.SetValue("ODBCDriver", "No Such Driver vk");
  try {
    conn.Connect();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("No Such Driver vk"), std::string::npos) << e.what();
    EXPECT_EQ(e.SqlState, "01000");
  }
}

TEST(OdbcProvider, NonAsciiTextReadsBackAsUtf8) {
  vktest::TempDir dir;
  TUniConnection conn;
  conn.ProviderName = "ODBC";
  conn.Database = (dir / "w.db").string();
  conn.SpecificOptions.SetValue("ODBCDriver", "SQLite3");
  conn.Connect();
  conn.ExecSQL("create table w (n nvarchar(20), v varchar(20), t ntext)");
  const std::string text = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e";  // 2-, 3- and 4-byte characters
  TUniQuery q(&conn);
  q.SetSQL("insert into w values (:n, :v, :t)");
  for (const char* name : {"n", "v", "t"}) q.ParamByName(name).SetAsString(text);
  q.ExecSQL();
  q.SetSQL("select n, v, t from w");
  q.Open();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(q.Fields(i).AsString(), text) << q.Fields(i).NativeType;
  EXPECT_EQ(q.Fields(2).DataType, ftWideMemo);  // by the type name: the driver says LONGVARCHAR
}

}  // namespace
