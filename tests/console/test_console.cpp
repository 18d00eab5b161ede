// The console program as a user or a scheduler runs it: parameters in, files, rows,
// log lines and the exit status out. Nothing may reach the terminal.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <regex>

#include "database/USSHConnection.h"
#include "support/TestSupport.h"

namespace {

// Fixture that runs the real executable as a child process and judges it from outside: by exit
// status, output, log file and the rows left in an SQLite database. Each test has its own
// temporary folder. dir is declared first because db and log are built from it, and members are
// initialised in order of declaration.
class Console : public ::testing::Test {
protected:
  vktest::TempDir dir;
  std::string db = (dir / "test.db").string();
  std::string log = (dir / "run.log").string();

  // The name column is the primary key, so a second row with the same name would be refused. If
  // this statement fails, GoogleTest skips the test body, because the fatal failure happened
  // during SetUp.
  void SetUp() override { Sql("create table files(name text primary key, data blob, ext text)"); }

  // Runs the program with a private HOME, so its application data folder is ours.
  vktest::ProcessResult Run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    // RunProcess takes the program as the first element, so callers pass parameters only. The
    // config folder set below is where the SSH and key text tests look for the program's own
    // files.
    args.insert(args.begin(), VK_CONSOLE_EXE);
    env.push_back("HOME=" + dir.str());
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    return vktest::RunProcess(args, env, dir.str());
  }
  vktest::ProcessResult RunSqlite(std::vector<std::string> args) {
    // The common parameters go in front. As the first of two equal names wins, a test cannot
    // replace them through args; one that needs another type, database or log calls Run instead.
    args.insert(args.begin(), {"source_db_type=SQLite", "sqlite_database=" + db, "logfile=" + log});
    return Run(args);
  }
  // The log without its time stamps: one entry per line.
  std::string Log() {
    // A run that wrote no log reads as an empty text, so the test fails on its own expectation and
    // not on a missing file.
    if (!std::filesystem::exists(log)) return "";
    // Only the bracketed date and time with its trailing space is cut. The level stays, so an
    // entry starts with "[info]" followed by a tab and can be compared exactly.
    return std::regex_replace(vktest::ReadFile(log), std::regex(R"(\[\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.\d{3}\] )"), "");
  }
  void Sql(const std::string& sql) {
    sqlite3* h = nullptr;
    // The ASSERT macros return from the current function, which is why this helper returns void. A
    // failure here ends Sql, not the test that called it.
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free, and the handle is closed before the check, so a
    // failing statement leaves no open connection on the database the program uses next.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
  }
  std::string Query(const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    std::string out;
    sqlite3_exec(
        h, sql.c_str(),
        [](void* o, int n, char** v, char**) {
          auto& s = *static_cast<std::string*>(o);
          // Columns are joined with "|" and each row ends with LF, so two columns 1 and NULL
          // become "1|NULL\n". No rows give an empty text. Values are read as C strings, so one
          // with a zero byte would be cut there.
          for (int i = 0; i < n; ++i) s += (i ? "|" : "") + std::string(v[i] ? v[i] : "NULL");
          s += "\n";
          return 0;
        },
        &out, nullptr);
    sqlite3_close(h);
    return out;
  }
  // Returns the full path, ready to be put behind "sql=" or "task=".
  std::string Write(const std::string& name, const std::string& text) {
    vktest::WriteFile(dir / name, text);
    return (dir / name).string();
  }
};

// Without a run to do, the program says how to call it, on standard error only, and
// touches no file; no arguments is a failure (nothing ran), asking for help is not.
TEST_F(Console, WithoutARunPrintsUsageAndWritesNothing) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {{{}, 2}, {{"--help"}, 0}, {{"-h"}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    // A fresh folder for each case, because the fixture's own already holds test.db and could not
    // show that the program created nothing. That is also why RunProcess is called directly here:
    // Run would set HOME to the fixture's folder.
    vktest::TempDir home;
    std::vector<std::string> args{VK_CONSOLE_EXE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = vktest::RunProcess(args, {"HOME=" + home.str(), "XDG_CONFIG_HOME=" + home.str()}, home.str());
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: VendrakolithCmd name=value"), std::string::npos) << r.err;
    // Every type that can be logged on to, with the names its logon reads.
    for (const char* line : {"SQLite: sqlite_database", "PostgreSQL: postgres_username", "InterBase: interbase_username",
                             "Redshift: redshift_endpoint", "MySQL: mysql_username", "SQL Server: mssql_username",
                             "Azure SQL: mssql_username", "Oracle: oracle_username", "Access: access_username",
                             "DBF: dbf_username"})
      EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_NE(r.err.find("VENDRAKOLITH_PASSWORD"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
  }
}

TEST_F(Console, SqlScriptRunsEveryStatementAndLogsTheScript) {
  std::string script = "insert into files(name) values ('a');\ninsert into files(name) values ('b');\n";
  auto r = RunSqlite({"sql=" + Write("ok.sql", script)});
  EXPECT_EQ(r.exitCode, 0) << Log();
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(Query("select name from files order by name"), "a\nb\n");
  // Compared as a whole, so an extra entry would fail too. The script is logged with its own final
  // LF and the entry adds another, which leaves an empty line before the end entry.
  EXPECT_EQ(Log(), "[info]\tstart execute sql.\n[info]\t" + script + "\n[info]\tend execute sql.\n");
}

TEST_F(Console, SqlScriptStopsAtTheFailingStatement) {
  auto r = RunSqlite({"sql=" + Write("bad.sql",
                                     "insert into files(name) values ('a');\n"
                                     "insert into nowhere values (1);\n"
                                     "insert into files(name) values ('c');\n")});
  EXPECT_EQ(r.exitCode, 1);
  // The row inserted before the error stays, and the third statement is never reached: a failing
  // script is stopped, not rolled back.
  EXPECT_EQ(Query("select name from files"), "a\n");
  EXPECT_NE(Log().find("[error]\tException on execute sql: no such table: nowhere (line 2: insert into nowhere values (1))\n"),
            std::string::npos)
      << Log();
}

TEST_F(Console, SqlScriptIsSentAsItsBytesStand) {
  // A carriage return inside a value stays; a leading byte-order mark does not reach the database.
  auto r = RunSqlite({"sql=" + Write("cr.sql", "\xEF\xBB\xBFinsert into files(name) values ('a\r\nb');\r\n"
                                               "insert into files(name) values ('c\rd');\r\n")});
  EXPECT_EQ(r.exitCode, 0) << Log();
  // hex() makes the control characters visible: 61 0D 0A 62 is a, CR, LF, b. The CR LF pairs
  // between the statements belong to no value and so do not show up, and a mark passed on to
  // SQLite would have been part of the first statement.
  EXPECT_EQ(Query("select hex(name) from files order by name"), "610D0A62\n630D64\n");
}

TEST_F(Console, SqlScriptWithAShellCommandRunsNothingAndNamesTheLine) {
  auto r = RunSqlite({"sql=" + Write("dot.sql", "insert into files(name) values ('a');\n.mode csv\n.import x.csv files\n")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Query("select count(*) from files"), "0\n");
  EXPECT_NE(Log().find("[error]\tException on execute sql: a command of the sqlite3 shell, which only that shell runs; "
                       "no statement of the script was run (line 2: .mode csv)\n"),
            std::string::npos)
      << Log();
}

TEST_F(Console, LobTasksImportAndExportAFolderByteForByte) {
  auto in = dir / "in";
  vktest::WriteFile(in / "12.pdf", vktest::RandomBytes(70000, 1));
  // The explicit length is needed because the first byte is zero; as a plain C string the content
  // would be empty.
  vktest::WriteFile(in / "7.pdf", std::string("\0\1\2", 3));
  vktest::WriteFile(in / "empty.pdf", "");
  std::string ilt = Write("import.ilt", "[Import]\nTable=files\nImportField=data\nNameField=name\nLoadFolder=" +
                                            in.string() + "\nUseMoreOptions=1\nExtensionField=ext\n");
  auto r = RunSqlite({"task=" + ilt});
  EXPECT_EQ(r.exitCode, 0) << Log();
  // The empty file has to arrive as a blob of length 0; a NULL would be printed as "NULL". Names
  // sort as text, so "12" comes before "7". The extension is split off into its own column, from
  // which the export below rebuilds the file names.
  EXPECT_EQ(Query("select name, ext, length(data) from files order by name"), "12|pdf|70000\n7|pdf|3\nempty|pdf|0\n");
  EXPECT_NE(Log().find("3 records,    Elapsed: "), std::string::npos) << Log();

  auto out = dir / "out";
  std::filesystem::create_directories(out);
  std::string elt = Write("export.elt", "[Export]\nTable=files\nExportField=data\nNameField=name\nExtField=ext\nUnloadFolder=" +
                                             out.string() + "\n");
  // Without this, a failure of the export would print the import's entries along with its own.
  std::filesystem::remove(log);
  r = RunSqlite({"task=" + elt});
  EXPECT_EQ(r.exitCode, 0) << Log();
  // Comparing with the source files covers the whole round trip, including the zero byte and the
  // empty file.
  for (const char* name : {"12.pdf", "7.pdf", "empty.pdf"})
    EXPECT_EQ(vktest::ReadFile(out / name), vktest::ReadFile(in / name)) << name;
}

// A run pays at start only for the libraries its database type needs: the server client
// libraries (and the TLS, Kerberos and LDAP libraries they bring) are opened on first use.
TEST_F(Console, ASqliteRunLoadsNoServerClientLibrary) {
  vktest::WriteFile(dir / "in" / "1.bin", "one");
  std::string ilt = Write("import.ilt", "[Import]\nTable=files\nImportField=data\nNameField=name\nLoadFolder=" +
                                            (dir / "in").string() + "\n");
  std::string loader = (dir / "loader").string();
  // LD_DEBUG=files makes the glibc loader report each library it opens, also those opened later
  // with dlopen. The report goes to a file and not to standard error. Run is used because
  // RunSqlite takes no environment.
  auto r = Run({"source_db_type=SQLite", "sqlite_database=" + db, "logfile=" + log, "task=" + ilt},
               {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + loader});
  EXPECT_EQ(r.exitCode, 0) << Log();
  EXPECT_EQ(Query("select name from files"), "1\n");
  std::string loaded;
  // The loader appends the process id to the name it is given, so the reports are found by their
  // prefix.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().rfind("loader", 0) == 0) loaded += vktest::ReadFile(entry.path());
  // Shows that the trace was really captured; with an empty one the checks for absent libraries
  // would pass without proving anything.
  EXPECT_NE(loaded.find("libsqlite3.so"), std::string::npos) << loaded;
  for (const char* client : {"libpq.so", "libmariadb.so", "libfbclient.so", "libodbc.so", "libssh.so", "libcrypto.so"})
    EXPECT_EQ(loaded.find(client), std::string::npos) << client;
}

TEST_F(Console, StringTasksNormaliseLineEndsAndEndWithLF) {
  Sql("create table notes(id integer primary key, body varchar(200))");
  auto in = dir / "notes";
  vktest::WriteFile(in / "1.txt", "one\r\ntwo");
  std::string ist = Write("import.ist", "[Import]\nImportFieldType=String\nTable=notes\nImportField=body\nNameField=id\nLoadFolder=" +
                                            in.string() + "\n");
  auto r = RunSqlite({"task=" + ist});
  EXPECT_EQ(r.exitCode, 0) << Log();
  // The file holds "one\r\ntwo". Import turns CR LF into LF and ends the last line, which stores
  // "one\ntwo\n"; the second LF at the end of the expected text is the row end added by Query.
  EXPECT_EQ(Query("select id, body from notes"), "1|one\ntwo\n\n");

  auto out = dir / "notes-out";
  std::filesystem::create_directories(out);
  std::string est = Write("export.est", "[Export]\nExportFieldType=String\nTable=notes\nExportField=body\nNameType=1\nExtType=1\nExt=txt\nUnloadFolder=" +
                                            out.string() + "\n");
  r = RunSqlite({"task=" + est});
  EXPECT_EQ(r.exitCode, 0) << Log();
  // Export adds one LF of its own to the stored text, so the file is not a copy of the imported
  // one: 8 bytes went in, 8 are stored and 9 come out.
  EXPECT_EQ(vktest::ReadFile(out / "1.txt"), "one\ntwo\n\n");
}

TEST_F(Console, AFailingRecordFailsTheRun) {
  // An integer primary key is the one column type for which SQLite refuses text that is no number,
  // so the file abc.bin fails at the insert while 1.bin succeeds.
  Sql("create table nums(id integer primary key, data blob)");
  auto in = dir / "in";
  vktest::WriteFile(in / "1.bin", "x");
  vktest::WriteFile(in / "abc.bin", "y");
  std::string ilt = Write("nums.ilt", "[Import]\nTable=nums\nImportField=data\nNameField=id\nLoadFolder=" + in.string() + "\n");
  auto r = RunSqlite({"task=" + ilt});
  EXPECT_EQ(r.exitCode, 1);
  // The good record is kept although the run ends with status 1: one bad record does not undo the
  // others.
  EXPECT_EQ(Query("select id from nums"), "1\n");
  EXPECT_NE(Log().find("\"abc\" can not insert to field \"id\""), std::string::npos) << Log();
}

TEST_F(Console, TaskFileSourceDBGivesTypeAndLogon) {
  std::string script = Write("s.sql", "insert into files(name) values ('from-ini');");
  std::string task = Write("logon.ilt", "[SourceDB]\nDBType=SQLite\nDatabase=" + db +
                                            "\n[Import]\nTable=files\nImportField=data\nNameField=name\nLoadFolder=" +
                                            (dir / "none").string() + "\n");
  // The folder exists but is empty, so the task has to log on and then finds nothing to do. The "0
  // records" entry is the sign that the logon from the file worked.
  std::filesystem::create_directories(dir / "none");
  // Neither the type nor the database is given as a parameter; both can come only from the
  // [SourceDB] section.
  auto r = Run({"task=" + task, "logfile=" + log});
  EXPECT_EQ(r.exitCode, 0) << Log();
  EXPECT_NE(Log().find("0 records"), std::string::npos) << Log();
}

TEST_F(Console, TaskOnPostgreSQLFromItsSourceDBSection) {
  VK_REQUIRE_SERVICE("PG_HOST");
  // The process id in the name keeps test runs that share one server from using each other's
  // table.
  std::string table = "vk_console_" + std::to_string(getpid());
  std::string base = "PGPASSWORD=" + vktest::Env("PG_PASSWORD");
  auto psql = [&](const std::string& sql) {
    // -X ignores the user's psqlrc and -At prints bare values separated by "|", so the output can
    // be compared as text. The password goes through PGPASSWORD, since psql has no option for it
    // and would otherwise prompt.
    return vktest::RunProcess({"/usr/bin/psql", "-X", "-q", "-At", "-h", vktest::Env("PG_HOST"), "-p", vktest::Env("PG_PORT"),
                               "-U", vktest::Env("PG_USER"), "-d", vktest::Env("PG_DB"), "-c", sql},
                              {base});
  };
  ASSERT_EQ(psql("create table " + table + "(name text primary key, data bytea)").exitCode, 0);
  auto in = dir / "in";
  std::string bytes = vktest::RandomBytes(300000, 7);
  vktest::WriteFile(in / "big.bin", bytes);
  std::string task = Write("pg.ilt", "[SourceDB]\nDBType=PostgreSQL\nServer=" + vktest::Env("PG_HOST") + "\nPort=" +
                                         vktest::Env("PG_PORT") + "\nDatabase=" + vktest::Env("PG_DB") + "\nUsername=" +
                                         vktest::Env("PG_USER") + "\nSavePassword=1\nPassword=" + vktest::Env("PG_PASSWORD") +
                                         "\n[Import]\nTable=" + table + "\nImportField=data\nNameField=name\nLoadFolder=" +
                                         in.string() + "\n");
  auto r = Run({"task=" + task, "logfile=" + log});
  // The result is fetched before the table is dropped, and the drop comes before the expectations,
  // so the server is cleaned up whatever they find.
  auto check = psql("select name, length(data), md5(data) from " + table);
  psql("drop table " + table);
  EXPECT_EQ(r.exitCode, 0) << Log();
  // The output is "big|300000|" and the hash. The first bar is at index 3, so the search from 4
  // finds the second at index 10, and the first 10 characters are compared.
  EXPECT_EQ(check.out.substr(0, check.out.find('|', 4)), "big|300000") << check.out << check.err;
}

// A logon without a saved password takes the one given at run time, from the command line
// or the environment: a task's own SourceDB logon, and a name=value logon of a type that
// has no generic "password" parameter (Firebird).
TEST_F(Console, APasswordGivenAtRunTimeReachesALogonWithoutOne) {
  VK_REQUIRE_SERVICE("PG_HOST");
  VK_REQUIRE_SERVICE("FB_HOST");
  // Only what each case gives may reach the logon.
  unsetenv("VENDRAKOLITH_PASSWORD");
  // libpq reads PGPASSWORD by itself and the Firebird client reads ISC_PASSWORD. Either one, left
  // over from the caller's environment, would let the cases without a password log on.
  unsetenv("PGPASSWORD");
  unsetenv("ISC_PASSWORD");
  const std::string table = "vk_runtime_pw_" + std::to_string(getpid());
  auto psql = [&](const std::string& sql) {
    return vktest::RunProcess({"/usr/bin/psql", "-X", "-q", "-At", "-h", vktest::Env("PG_HOST"), "-p", vktest::Env("PG_PORT"),
                               "-U", vktest::Env("PG_USER"), "-d", vktest::Env("PG_DB"), "-c", sql},
                              {"PGPASSWORD=" + vktest::Env("PG_PASSWORD")});
  };
  ASSERT_EQ(psql("create table " + table + "(name text primary key, data bytea)").exitCode, 0);
  std::filesystem::create_directories(dir / "none");
  // SavePassword is 0 and there is no Password line, so the file itself cannot supply the secret.
  // The import folder is empty; a successful logon is all this task has to show.
  std::string task = Write("pg.ilt", "[SourceDB]\nDBType=PostgreSQL\nServer=" + vktest::Env("PG_HOST") + "\nPort=" +
                                         vktest::Env("PG_PORT") + "\nDatabase=" + vktest::Env("PG_DB") + "\nUsername=" +
                                         vktest::Env("PG_USER") + "\nSavePassword=0\n[Import]\nTable=" + table +
                                         "\nImportField=data\nNameField=name\nLoadFolder=" + (dir / "none").string() + "\n");
  // Keeps what follows the first colon, so "dbhost:/data/t.fdb" gives "/data/t.fdb". Without a
  // colon, find returns npos, npos + 1 wraps to 0 and the whole value is used.
  const std::string fbFile = vktest::Env("FB_DATABASE").substr(vktest::Env("FB_DATABASE").find(':') + 1);
  // The server and port are passed as parameters of their own, so the database is given as the
  // bare path. The script reads rdb$database, a system table that every Firebird database has.
  const std::vector<std::string> fbLogon = {"source_db_type=InterBase", "interbase_server=" + vktest::Env("FB_HOST"),
                                            "interbase_port=" + vktest::Env("FB_PORT"), "interbase_database=" + fbFile,
                                            "interbase_username=" + vktest::Env("FB_USER"),
                                            "sql=" + Write("fb.sql", "select 1 from rdb$database;")};
  const std::string pgPassword = vktest::Env("PG_PASSWORD"), fbPassword = vktest::Env("FB_PASSWORD");
  std::vector<std::string> fbLogonWithPassword = fbLogon;
  fbLogonWithPassword.push_back("password=" + fbPassword);
  struct Case {
    std::string name;
    std::vector<std::string> args, env;
    int exitCode;
  };
  // Each logon is tried three ways: password in the environment, password on the command line, and
  // none. The last must fail, which proves that the other two succeeded because of the password
  // and not through a server that asks for none.
  std::vector<Case> cases = {
      {"task, environment", {"task=" + task}, {"VENDRAKOLITH_PASSWORD=" + pgPassword}, 0},
      {"task, command line", {"task=" + task, "password=" + pgPassword}, {}, 0},
      {"task, none", {"task=" + task}, {}, 1},
      {"firebird, environment", fbLogon, {"VENDRAKOLITH_PASSWORD=" + fbPassword}, 0},
      {"firebird, command line", fbLogonWithPassword, {}, 0},
      {"firebird, none", fbLogon, {}, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is removed before each case so that an entry of the previous one cannot satisfy or
    // break the checks below.
    std::filesystem::remove(log);
    c.args.push_back("logfile=" + log);
    auto r = Run(c.args, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << Log();
    if (c.exitCode == 0) {
      EXPECT_EQ(Log().find("[error]"), std::string::npos) << Log();
      // Guards the command line case for Firebird: "password" has to be accepted there as a known
      // name, not merely tolerated with a warning.
      EXPECT_EQ(Log().find("Unknown parameter"), std::string::npos) << Log();
    } else {
      EXPECT_NE(Log().find("Exception on logon."), std::string::npos) << Log();
    }
  }
  psql("drop table " + table);
}

// Through the SSH tunnel a job has a second secret. A task that keeps the database password
// but not the SSH one gets the latter at run time the same two ways: the environment or the
// command line; the database's variable does not stand in for it.
TEST_F(Console, AnSSHPasswordGivenAtRunTimeReachesTheTunnel) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  VK_REQUIRE_SERVICE("PG_HOST");
  unsetenv("VENDRAKOLITH_PASSWORD");
  unsetenv("VENDRAKOLITH_SSH_PASSWORD");
  {
    // The server's key accepted as the desktop program would, into the run's own store.
    TSSHConnection tunnel;
    // The block records the server's host key before the runs start. The program is started
    // without a terminal user who could confirm an unknown key, so Confirm says yes here, once,
    // for the test server.
    tunnel.Host = vktest::Env("SSH_HOST");
    tunnel.Port = std::stoi(vktest::Env("SSH_PORT"));
    tunnel.UserName = vktest::Env("SSH_USER");
    tunnel.Password = vktest::Env("SSH_PASSWORD");
    tunnel.LocalPort = vktest::FreePort();
    // This is the folder the program uses below the XDG_CONFIG_HOME that Run sets. With another
    // path the key would be stored where the runs do not look. The value ends with a slash.
    tunnel.KeyStoreFolder = (dir / "config" / "Vendrakolith").string() + "/";
    std::filesystem::create_directories(tunnel.KeyStoreFolder);
    tunnel.Confirm = [](const std::string&) { return true; };
    tunnel.OpenTunnel();
  }
  const std::string table = "vk_ssh_runtime_pw_" + std::to_string(getpid());
  auto psql = [&](const std::string& sql) {
    return vktest::RunProcess({"/usr/bin/psql", "-X", "-q", "-At", "-h", vktest::Env("PG_HOST"), "-p", vktest::Env("PG_PORT"),
                               "-U", vktest::Env("PG_USER"), "-d", vktest::Env("PG_DB"), "-c", sql},
                              {"PGPASSWORD=" + vktest::Env("PG_PASSWORD")});
  };
  ASSERT_EQ(psql("create table " + table + "(name text primary key, data bytea)").exitCode, 0);
  std::filesystem::create_directories(dir / "none");
  // The name db.invalid is in a reserved domain that public DNS does not resolve, so a direct
  // connection to the database cannot pass for the tunnel. The database password is saved in the
  // file and SSHSavePassword is 0, which leaves the SSH password as the only secret to be
  // supplied.
  const std::string task =
      Write("ssh.ilt", "[SourceDB]\nDBType=PostgreSQL\nServer=db.invalid\nPort=" + vktest::Env("PG_PORT") +
                           "\nDatabase=" + vktest::Env("PG_DB") + "\nUsername=" + vktest::Env("PG_USER") +
                           "\nSavePassword=1\nPassword=" + vktest::Env("PG_PASSWORD") +
                           "\nUseSSH=1\nSSHHost=" + vktest::Env("SSH_HOST") + "\nSSHPort=" + vktest::Env("SSH_PORT") +
                           "\nSSHUserName=" + vktest::Env("SSH_USER") + "\nSSHSavePassword=0\n"
                           "[Import]\nTable=" + table + "\nImportField=data\nNameField=name\nLoadFolder=" +
                           (dir / "none").string() + "\n");
  const std::string sshPassword = vktest::Env("SSH_PASSWORD");
  struct Case {
    std::string name;
    std::vector<std::string> args, env;
    int exitCode;
  } cases[] = {
      {"environment", {}, {"VENDRAKOLITH_SSH_PASSWORD=" + sshPassword}, 0},
      {"command line", {"ssh_password=" + sshPassword}, {}, 0},
      {"none", {}, {}, 1},
      {"the database's variable", {}, {"VENDRAKOLITH_PASSWORD=" + sshPassword}, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log);
    // The task and log parameters are common to the four cases, so the table holds only what
    // differs: how the SSH password is given, if at all.
    c.args.insert(c.args.end(), {"task=" + task, "logfile=" + log});
    auto r = Run(c.args, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << Log();
    if (c.exitCode == 0) {
      EXPECT_NE(Log().find("0 records"), std::string::npos) << Log();
      // Unknown parameters are logged as warnings, so the absence of any also shows that
      // ssh_password is a name the program reads.
      EXPECT_EQ(Log().find("[warn]"), std::string::npos) << Log();
    } else {
      // The text places the failure at the tunnel. A rejected database logon would end with the
      // same status but must not be mistaken for it.
      EXPECT_NE(Log().find("At SSH connect: "), std::string::npos) << Log();
    }
  }
  psql("drop table " + table);
}

// Every failure is one or two log lines, nothing on the terminal, and an exit status.
TEST_F(Console, FailuresAreLoggedWithTheirExitStatus) {
  std::string script = Write("s.sql", "select 1;");
  std::string noSource = Write("plain.ilt", "[Import]\nTable=files\n");
  // The section is a valid one, but the extension is .txt; the run is refused for the kind of
  // file, not for its content.
  std::string weird = Write("task.txt", "[Import]\n");
  // Task files that must not run as some other job: each ends with status 2 before any logon.
  std::string empty = Write("empty.ilt", "");
  // The extension decides which section is required: an .ilt file needs [Import] and an .elt file
  // needs [Export], so this one fails although it has a section that is valid elsewhere.
  std::string exportOnly = Write("export-only.ilt", "[Export]\nTable=files\n");
  // The first 16 bytes of a PNG image. The length is given explicitly because the data contains
  // zero bytes, at which a C string would end.
  std::string binary = Write("binary.elt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  std::string badMode = Write("bad-mode.ilt", "[Import]\nTable=files\nImportType=update\n");
  std::string badYesNo = Write("bad-yes-no.ilt", "[Import]\nTable=files\nIncludeSubFolder=no\n");
  // A negative count is a number but outside the accepted range, so this covers the range check
  // and not only the parsing.
  std::string badCount = Write("bad-count.elt", "[Export]\nTable=files\nSubFolderCreateType=1\nSubCount=-3\n");
  // line is searched for within the log, so it may be a whole entry or a part of one. Status 2
  // marks a run that could not begin its job. The missing database is the one case with status 1,
  // because there the parameters are complete and the logon itself fails.
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string line;
  } cases[] = {
      {{"sql=" + script, "logfile=" + log}, 2,
       "[error]\tException on TVendrakolithCmdLineProcessor.ParseDBType, source_db_type not defined.\n"},
      {{"source_db_type=NoSuchDB", "sql=" + script, "logfile=" + log}, 2, "unknown source_db_type \"NoSuchDB\""},
      {{"source_db_type=SQLite", "task=" + noSource, "logfile=" + log}, 2,
       "[error]\tCan not logon Source DB, no cmd params, no ini values.\n"},
      {{"source_db_type=SQLite", "sqlite_database=" + (dir / "missing.db").string(), "sql=" + script, "logfile=" + log}, 1,
       "[error]\tException on logon.\n[error]\tCan not via cmd login database "},
      {{"source_db_type=SQLite", "sqlite_database=" + db, "task=" + (dir / "gone.ilt").string(), "logfile=" + log}, 2,
       "[error]\ttask file: " + (dir / "gone.ilt").string() + " not exists.\n"},
      // A shell file's task that was moved: the type it would give is not the news.
      {{"task=" + (dir / "moved.ilt").string(), "logfile=" + log}, 2,
       "[error]\ttask file: " + (dir / "moved.ilt").string() + " not exists.\n"},
      {{"source_db_type=SQLite", "sqlite_database=" + db, "task=" + weird, "logfile=" + log}, 2,
       "[info]\t" + weird + "\n[error]\tinvalid task file.\n"},
      {{"source_db_type=sqlite", "sqlite_database=" + db, "sql=" + (dir / "nofile.sql").string(), "logfile=" + log}, 2,
       "[error]\tException on execute sql: "},
      {{"source_db_type=SQLite", "sqlite_database=" + db, "task=" + empty, "logfile=" + log}, 2,
       "[error]\tThe task file \"" + empty + "\" is empty; it needs an [Import] section.\n"},
      {{"source_db_type=SQLite", "sqlite_database=" + db, "task=" + exportOnly, "logfile=" + log}, 2,
       "[error]\tThe task file \"" + exportOnly + "\" has no [Import] section.\n"},
      {{"source_db_type=SQLite", "sqlite_database=" + db, "task=" + binary, "logfile=" + log}, 2,
       "[error]\tThe task file \"" + binary + "\" has no [Export] section.\n"},
      {{"source_db_type=SQLite", "sqlite_database=" + db, "task=" + badMode, "logfile=" + log}, 2,
       "[error]\tInvalid task file \"" + badMode + "\": ImportType in section [Import] is \"update\"; it must be 0 or 1.\n"},
      {{"source_db_type=SQLite", "sqlite_database=" + db, "task=" + badYesNo, "logfile=" + log}, 2,
       "[error]\tInvalid task file \"" + badYesNo +
           "\": IncludeSubFolder in section [Import] is \"no\"; it must be 1 or 0 (True or False).\n"},
      {{"source_db_type=SQLite", "sqlite_database=" + db, "task=" + badCount, "logfile=" + log}, 2,
       "[error]\tInvalid task file \"" + badCount +
           "\": SubCount in section [Export] is \"-3\"; it must be a whole number from 0 to 2147483647.\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(log);
    // Run and not RunSqlite, since several cases depend on a missing or different database type or
    // path, and the fixture's parameters would win over theirs.
    auto r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << c.args[0] << "\n" << Log();
    // Both streams are joined, so a message on either one fails the test.
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_NE(Log().find(c.line), std::string::npos) << "expected: " << c.line << "\nlog:\n" << Log();
  }
}

// A list file that names a FIFO or a device would be read forever (or wait for a writer
// forever): the run refuses it at once and fails.
TEST_F(Console, ListFilesThatAreNoRegularFilesFailTheRunAtOnce) {
  std::string fifo = (dir / "list.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Gives the export a row it could write. With an empty table the check for an empty output
  // folder at the end would hold even if the where-list were ignored.
  Sql("insert into files(name, data) values ('a', x'00')");
  std::filesystem::create_directories(dir / "out");
  // Import and export read their lists through different settings, LoadListFile and WhereListFile,
  // so both are covered, the first with a FIFO as well as a device.
  struct Case {
    std::string task, line;
  } cases[] = {
      {Write("fifo.ilt", "[Import]\nTable=files\nImportField=data\nNameField=name\nLoadFromType=1\nLoadListFile=" +
                             fifo + "\n"),
       "The list file \"" + fifo + "\" is a FIFO; only a regular file is read."},
      {Write("device.ilt", "[Import]\nTable=files\nImportField=data\nNameField=name\nLoadFromType=1\n"
                           "LoadListFile=/dev/zero\n"),
       "The list file \"/dev/zero\" is a device; only a regular file is read."},
      {Write("device.elt", "[Export]\nTable=files\nExportField=data\nNameField=name\nExtType=1\nUnloadFolder=" +
                               (dir / "out").string() + "\nWhereType=1\nWhereListFile=/dev/urandom\n"),
       "The where-list file \"/dev/urandom\" is a device; only a regular file is read."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(log);
    auto r = RunSqlite({"task=" + c.task});
    // Status 1 and not 2: the task file is valid and the logon succeeds, and the refusal comes
    // when the job opens its list.
    EXPECT_EQ(r.exitCode, 1) << c.task << "\n" << Log();
    EXPECT_NE(Log().find(c.line), std::string::npos) << "expected: " << c.line << "\nlog:\n" << Log();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

// A task whose saved password was encrypted under another account's key text, run where
// there is none: the logon says why it has no password, and reading makes no key text
// (one made now would never decrypt it either).
TEST_F(Console, ASavedPasswordWithoutItsKeyTextSaysSoAndMakesNoKeyText) {
  // A key text left in the test's own environment would hide the situation this test sets up.
  unsetenv("VENDRAKOLITH_KEY_TEXT");
  std::filesystem::create_directories(dir / "none");
  std::string task = Write("copied.ilt", "[SourceDB]\nDBType=SQLite\nDatabase=" + db +
                                             "\nSavePassword=1\nPasswordEncrypted=1\nPassword=8AB5F1851DC012D6\n"
                                             "[Import]\nTable=files\nImportField=data\nNameField=name\nLoadFolder=" +
                                             (dir / "none").string() + "\n");
  auto r = Run({"task=" + task, "logfile=" + log});
  EXPECT_EQ(r.exitCode, 1) << Log();
  // The path the program derives from XDG_CONFIG_HOME. It is expected word for word in the
  // message, so the user learns which file is absent, and it is checked again at the end.
  const std::string keyText = (dir / "config" / "Vendrakolith" / "keytext").string();
  // The reason follows the ordinary logon error in the same entry, and names the section, the task
  // file and both places where a key text is looked for.
  EXPECT_NE(Log().find("[error]\tException on logon.\n[error]\tCan not via ini login database " + db +
                       ". The saved password in section SourceDB of \"" + task +
                       "\" cannot be decrypted because the key text is missing: VENDRAKOLITH_KEY_TEXT is not set and "
                       "there is no file \"" + keyText + "\""),
            std::string::npos)
      << Log();
  EXPECT_FALSE(std::filesystem::exists(keyText));
}

TEST_F(Console, ParameterNamesIgnoreCaseAndTheFirstWins) {
  // The names are written in mixed case, and "SQL" and "sql" count as the same parameter. Only
  // a.sql may run: a row y would mean that the last one wins or that both are executed.
  auto r = Run({"SOURCE_DB_TYPE=SQLite", "Sqlite_Database=" + db, "SQL=" + Write("a.sql", "insert into files(name) values ('x');"),
                "sql=" + Write("b.sql", "insert into files(name) values ('y');"), "LogFile=" + log});
  EXPECT_EQ(r.exitCode, 0) << Log();
  EXPECT_EQ(Query("select name from files"), "x\n");
}

TEST_F(Console, PasswordsNeverReachTheLog) {
  // The run's own result is not checked, as the subject is only what gets into the log; the cast
  // below keeps the unused variable from raising a warning.
  auto r = RunSqlite({"sqlite_password=s3cr3t-pw", "sql=" + Write("a.sql", "select 1;")});
  EXPECT_EQ(Log().find("s3cr3t-pw"), std::string::npos) << Log();
  (void)r;
}

// A run without its log would leave a scheduled job with no record: it does nothing and
// says why on standard error. A FIFO (no reader: the open would wait for ever), a folder or
// a device at the path is refused at once.
TEST_F(Console, ALogThatCannotBeWrittenRunsNothing) {
  const std::string fifo = (dir / "log.fifo").string();
  // A FIFO opened for writing blocks until something opens it for reading, and here nothing does.
  // The type of the file therefore has to be known before a blocking open.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "logdir");
  const std::string script = Write("a.sql", "insert into files(name) values ('x');");
  // Each path is paired with the reason expected on standard error. The first fails because its
  // folder does not exist; the other three exist but are no regular files.
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent-folder/run.log", "No such file or directory"},
      {fifo, "it is not a regular file"},
      {(dir / "logdir").string(), "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
  };
  for (const auto& [path, why] : cases) {
    // timeout stands in for a scheduler that would wait for ever.
    auto r = vktest::RunProcess({"/usr/bin/timeout", "-s", "KILL", "10", VK_CONSOLE_EXE, "source_db_type=SQLite",
                                 "sqlite_database=" + db, "sql=" + script, "logfile=" + path},
                                {"HOME=" + dir.str(), "XDG_CONFIG_HOME=" + (dir / "config").string()}, dir.str());
    // If the program hangs, timeout kills it after 10 seconds and the status is not 2, so a
    // blocking open shows up as a failed case and does not stall the whole test run.
    EXPECT_EQ(r.exitCode, 2) << path << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "VendrakolithCmd: cannot write the log file " + path + ": " + why + "; nothing was run.\n");
    // The script would insert a row, so an empty result proves that the log is checked before the
    // job starts.
    EXPECT_EQ(Query("select name from files"), "") << path;
  }
}

}  // namespace

// A sub-folder or a file that cannot be read is an error line and fails the run; it is
// never skipped in silence. Root reads everything, so the program then runs as nobody.
TEST_F(Console, UnreadableFoldersAndFilesFailTheRun) {
  Sql("create table nums(id integer primary key, data blob)");
  auto in = dir / "in";
  // One readable file, one file that will be closed and one inside a folder that will be closed.
  // Each gives a different outcome in the counts checked at the end.
  vktest::WriteFile(in / "1.bin", "x");
  vktest::WriteFile(in / "2.bin", "y");
  vktest::WriteFile(in / "closed" / "3.bin", "z");
  std::string ilt = Write("nums.ilt", "[Import]\nTable=nums\nImportField=data\nNameField=id\nIncludeSubFolder=1\nLoadFolder=" +
                                          in.string() + "\n");
  namespace fs = std::filesystem;
  // The rights are taken away only after all three files are written; the test itself could not
  // create 3.bin in a closed folder unless it ran as root.
  fs::permissions(in / "2.bin", fs::perms::none);
  fs::permissions(in / "closed", fs::perms::none);
  std::vector<std::string> args = {"source_db_type=SQLite", "sqlite_database=" + db, "logfile=" + log, "task=" + ilt};
  if (::geteuid() == 0) {
    // The program is about to run under another user id, which needs access to the database, the
    // task file and the folders. Everything except the two closed entries is opened to it.
    for (const auto& e : fs::recursive_directory_iterator(dir.path(), fs::directory_options::skip_permission_denied))
      if (e.path() != in / "2.bin" && e.path() != in / "closed") fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
    // The iterator does not visit its starting folder, so that one is opened separately. It must
    // be writable too, because SQLite creates its journal next to the database and the log is
    // created there.
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
    // setpriv switches the user and group and drops the supplementary groups before it starts the
    // program, so no right of root is left that would let it read the closed entries.
    args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", VK_CONSOLE_EXE});
  } else {
    args.insert(args.begin(), VK_CONSOLE_EXE);
  }
  auto r = vktest::RunProcess(args, {"HOME=" + dir.str(), "XDG_CONFIG_HOME=" + (dir / "config").string()}, dir.str());
  // Gives the folder back its rights so that its content can be removed along with the temporary
  // folder when the test ends.
  fs::permissions(in / "closed", fs::perms::owner_all);
  EXPECT_EQ(r.exitCode, 1) << Log() << r.err;
  EXPECT_EQ(Query("select id from nums"), "1\n");
  EXPECT_NE(Log().find("[error]\t" + (in / "closed").string() + "/: Unable to read folder: Permission denied"), std::string::npos)
      << Log();
  EXPECT_NE(Log().find("[error]\t" + (in / "2.bin").string() + ": "), std::string::npos) << Log();
  EXPECT_NE(Log().find("1 records,    Elapsed: "), std::string::npos) << Log();
  // The closed file is one and the closed folder is the other. The folder counts once whatever it
  // holds, since its content cannot be listed.
  EXPECT_NE(Log().find("2 records can not convert."), std::string::npos) << Log();
}

TEST_F(Console, NeitherTaskNorSqlRunsNothingAndSaysSo) {
  auto r = RunSqlite({});
  EXPECT_EQ(r.exitCode, 2);
  // The whole log is compared, so the run must not report a logon or any other step besides this
  // error.
  EXPECT_EQ(Log(), "[error]\tNothing was run: give a task file (task=...) or an SQL script (sql=...).\n");
}

// A parameter nothing reads is still ignored, but named, so a misspelt one is found.
TEST_F(Console, AnUnknownParameterIsNamedInAWarning) {
  // Three kinds of stray argument: a misspelt name, an unrelated name and a word without "=". The
  // first two are named in warnings, the third is passed over without one, and none of them
  // changes the exit status.
  auto r = RunSqlite({"sql=" + Write("ok.sql", "insert into files(name) values ('a');"), "sqlite_pasword=x",
                      "Colour=blue", "a word"});
  EXPECT_EQ(r.exitCode, 0) << Log();
  EXPECT_EQ(Query("select name from files"), "a\n");
  EXPECT_NE(Log().find("[warn]\tUnknown parameter \"sqlite_pasword\" is ignored.\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[warn]\tUnknown parameter \"Colour\" is ignored.\n"), std::string::npos) << Log();
  // A parameter the program does read must not appear among the warnings.
  EXPECT_EQ(Log().find("logfile"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("a word"), std::string::npos) << Log();
}

// The database's message of a failed logon spans lines (PostgreSQL adds a hint line): the
// log keeps it on the error line, escaped.
TEST_F(Console, AMessageOverSeveralLinesStaysOnItsErrorLine) {
  const int closed = vktest::FreePort();  // nothing listens there
  std::string task = Write("t.ilt", "[Import]\nTable=t\nImportField=d\nNameField=n\nLoadFolder=/\n");
  // The logon uses the generic names server, port, database, username and password, not the ones
  // that start with postgres_. Nothing listens on the port, so the connection is refused at once
  // and the message comes from libpq.
  auto r = Run({"source_db_type=PostgreSQL", "server=127.0.0.1", "port=" + std::to_string(closed), "database=x",
                "username=u", "password=p", "task=" + task, "logfile=" + log});
  EXPECT_EQ(r.exitCode, 1);
  std::string text = Log();
  // The doubled backslashes stand for the characters backslash, n, backslash, t in the log: the
  // line break and the tab of the message are written as escapes.
  EXPECT_NE(text.find("Connection refused\\n\\tIs the server running"), std::string::npos) << text;
  // Visits each LF that has a character after it and requires that character to be "[", the start
  // of a new entry. A message continued on a line of its own would fail here; the LF that ends the
  // log is left out by the size check.
  for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
    EXPECT_EQ(text[at + 1], '[') << text;
}
