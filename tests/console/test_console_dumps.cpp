// The databases' own dump tools' files run back through sql= into an empty database give
// the same objects and rows as the database's own client gives from the same file. Each
// test makes a small source database with the client, dumps it, restores the dump once
// with the client and once with the console program, and compares the dumps of the two.
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "support/TestSupport.h"

namespace {

using vktest::Env;

const std::string kScripts = std::string(VK_FIXTURES_DIR) + "/scripts/";

// Runs a program with its standard input read from a file, as a user pipes a dump in.
vktest::ProcessResult RunWithInput(std::vector<std::string> argv, const std::string& input,
                                   const std::vector<std::string>& env) {
  argv.insert(argv.begin(), {"/bin/sh", "-c", "f=$1; shift; exec \"$@\" < \"$f\"", "sh", input});
  return vktest::RunProcess(argv, env);
}

class DumpRoundTrip : public ::testing::Test {
protected:
  vktest::TempDir dir;
  std::string log = (dir / "run.log").string();
  const std::string suffix = std::to_string(getpid());

  // VendrakolithCmd sql=<file> with the logon parameters; the log when it failed.
  void RunConsole(const std::string& file, std::vector<std::string> logon) {
    logon.insert(logon.begin(), VK_CONSOLE_EXE);
    logon.push_back("sql=" + file);
    logon.push_back("logfile=" + log);
    auto r = vktest::RunProcess(logon, {"HOME=" + dir.str(), "XDG_CONFIG_HOME=" + (dir / "config").string()}, dir.str());
    EXPECT_EQ(r.exitCode, 0) << vktest::ReadFile(log);
    EXPECT_EQ(r.out + r.err, "");
  }

  std::string Save(const std::string& name, const vktest::ProcessResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    vktest::WriteFile(dir / name, r.out);
    return (dir / name).string();
  }
};

TEST_F(DumpRoundTrip, PgDumpInserts) {
  VK_REQUIRE_SERVICE("PG_HOST");
  const std::vector<std::string> env = {"PGPASSWORD=" + Env("PG_PASSWORD")};
  const std::vector<std::string> server = {"-h", Env("PG_HOST"), "-p", Env("PG_PORT"), "-U", Env("PG_USER")};
  auto tool = [&](std::vector<std::string> argv, const std::string& db) {
    argv.insert(argv.end(), server.begin(), server.end());
    argv.insert(argv.end(), {"-d", db});
    return argv;
  };
  auto psql = [&](const std::string& db, const std::string& sql) {
    return vktest::RunProcess(tool({"/usr/bin/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-c", sql}, db), env);
  };
  const std::string source = "vk_dump_src_" + suffix, client = "vk_dump_psql_" + suffix, ours = "vk_dump_ours_" + suffix;
  for (const auto& db : {source, client, ours}) ASSERT_EQ(psql("postgres", "create database " + db).exitCode, 0);
  auto dropAll = [&] {
    for (const auto& db : {source, client, ours}) psql("postgres", "drop database if exists " + db);
  };
  auto dumpOf = [&](const std::string& db) {
    // Without the random key of \restrict, which differs per run.
    auto r = vktest::RunProcess(tool({"/usr/bin/pg_dump", "--inserts"}, db), env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::regex_replace(r.out, std::regex(R"(\\(un)?restrict \S+)"), "\\$1restrict KEY");
  };

  auto made = RunWithInput(tool({"/usr/bin/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1"}, source),
                           kScripts + "postgres-source.sql", env);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string dump = Save("pg.sql", vktest::RunProcess(tool({"/usr/bin/pg_dump", "--inserts"}, source), env));
  auto restored = RunWithInput(tool({"/usr/bin/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1"}, client), dump, env);
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  RunConsole(dump, {"source_db_type=PostgreSQL", "postgres_server=" + Env("PG_HOST"), "postgres_port=" + Env("PG_PORT"),
                    "postgres_username=" + Env("PG_USER"), "postgres_password=" + Env("PG_PASSWORD"),
                    "postgres_database=" + ours});
  const std::string byClient = dumpOf(client), byUs = dumpOf(ours);
  dropAll();

  EXPECT_EQ(byUs, byClient);
  // The comparison is worth something only when the dump holds the hard parts.
  for (const char* part : {"\\restrict KEY", "BEGIN ATOMIC", "CASE", "AS $_$", "CREATE TRIGGER item_log",
                           "CREATE VIEW public.dear", "DO INSTEAD (", "INSERT INTO public.item VALUES (2, 'b', 20.00, 'line1\nline2\r\\'"})
    EXPECT_NE(byClient.find(part), std::string::npos) << part;
}

TEST_F(DumpRoundTrip, MariadbDumpRoutinesTriggers) {
  VK_REQUIRE_SERVICE("MARIA_HOST");
  const std::vector<std::string> env = {"MYSQL_PWD=" + Env("MARIA_PASSWORD")};
  auto tool = [&](const char* program, std::vector<std::string> args) {
    std::vector<std::string> argv = {program, "--no-defaults", "-h", Env("MARIA_HOST"), "-P", Env("MARIA_PORT"),
                                     "-u", Env("MARIA_USER")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  };
  auto sql = [&](const std::string& statement) {
    return vktest::RunProcess(tool("/usr/bin/mariadb", {"-e", statement}), env);
  };
  const std::string source = "vk_dump_src_" + suffix, client = "vk_dump_client_" + suffix, ours = "vk_dump_ours_" + suffix;
  for (const auto& db : {source, client, ours}) ASSERT_EQ(sql("create database " + db).exitCode, 0);
  auto dumpOf = [&](const std::string& db) {
    auto r = vktest::RunProcess(tool("/usr/bin/mariadb-dump", {"--routines", "--triggers", db}), env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The database's name and the time of the dump differ; nothing else may.
    std::string text = std::regex_replace(r.out, std::regex(db), "DB");
    return std::regex_replace(text, std::regex("-- Dump completed on .*"), "");
  };

  auto made = RunWithInput(tool("/usr/bin/mariadb", {source}), kScripts + "mariadb-source.sql", env);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string dump =
      Save("maria.sql", vktest::RunProcess(tool("/usr/bin/mariadb-dump", {"--routines", "--triggers", source}), env));
  auto restored = RunWithInput(tool("/usr/bin/mariadb", {client}), dump, env);
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  RunConsole(dump, {"source_db_type=MySQL", "mysql_server=" + Env("MARIA_HOST"), "mysql_port=" + Env("MARIA_PORT"),
                    "mysql_username=" + Env("MARIA_USER"), "mysql_password=" + Env("MARIA_PASSWORD"),
                    "mysql_database=" + ours});
  const std::string byClient = dumpOf(client), byUs = dumpOf(ours);
  for (const auto& db : {source, client, ours}) sql("drop database if exists " + db);

  EXPECT_EQ(byUs, byClient);
  for (const char* part : {"enable the sandbox mode", "DELIMITER ;;", "/*!50003 CREATE*/", "trigger item_log",
                           "FUNCTION `add_tax`", "PROCEDURE `dear_items`", "VIEW `dear`", "(3,'c;;',11.00,'DELIMITER ;','x')"})
    EXPECT_NE(byClient.find(part), std::string::npos) << part;
}

// MariaDB's own sys schema script (routines ending "END$$" under DELIMITER $$, nested
// comments and quotes in their bodies) makes through sql= what the mariadb client makes.
TEST_F(DumpRoundTrip, MariadbSysSchemaScript) {
  VK_REQUIRE_SERVICE("MARIA_HOST");
  const std::string script = "/usr/share/mysql/mysql_sys_schema.sql";
  if (!std::filesystem::exists(script)) GTEST_SKIP() << script << " is not installed (mariadb-server)";
  const std::vector<std::string> env = {"MYSQL_PWD=" + Env("MARIA_PASSWORD")};
  auto client = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = {"/usr/bin/mariadb", "--no-defaults", "-h", Env("MARIA_HOST"), "-P",
                                     Env("MARIA_PORT"), "-u", Env("MARIA_USER")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  };
  // The script makes the schema "sys", which the server's own install has: each run makes
  // its copy under a name of its own ("mariadb.sys" is a user and "@sys." are variables).
  const std::string text = vktest::ReadFile(script);
  auto copyFor = [&](const std::string& db) {
    const std::string file = (dir / (db + ".sql")).string();
    vktest::WriteFile(file, std::regex_replace(text, std::regex(R"((^|[^\w.@$/])sys(?![\w$/]))"), "$1" + db));
    return file;
  };
  const std::string byClientDb = "vk_sys_client_" + suffix, byUsDb = "vk_sys_ours_" + suffix;
  auto listing = [&](const std::string& db) {
    const std::string query =
        "select 'routine', routine_name, routine_type, routine_definition from information_schema.routines"
        " where routine_schema = '" + db + "' union all "
        "select 'view', table_name, check_option, view_definition from information_schema.views"
        " where table_schema = '" + db + "' union all "
        "select 'table', table_name, table_type, engine from information_schema.tables"
        " where table_schema = '" + db + "' union all "
        "select 'trigger', trigger_name, event_manipulation, action_statement from information_schema.triggers"
        " where trigger_schema = '" + db + "' order by 1, 2";
    auto r = vktest::RunProcess(client({"-N", "-B", "-e", query}), env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::regex_replace(r.out, std::regex(db), "DB");
  };
  // --comments: the client sends the comments inside routine bodies, as we do.
  auto made = RunWithInput(client({"--comments"}), copyFor(byClientDb), env);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  RunConsole(copyFor(byUsDb), {"source_db_type=MySQL", "mysql_server=" + Env("MARIA_HOST"),
                               "mysql_port=" + Env("MARIA_PORT"), "mysql_username=" + Env("MARIA_USER"),
                               "mysql_password=" + Env("MARIA_PASSWORD"), "mysql_database=" + Env("MARIA_DB")});
  const std::string byClient = listing(byClientDb), byUs = listing(byUsDb);
  for (const auto& db : {byClientDb, byUsDb}) vktest::RunProcess(client({"-e", "drop database if exists " + db}), env);

  EXPECT_EQ(byUs, byClient);
  // Worth comparing only when the client made the whole schema.
  for (const char* part : {"routine\tformat_bytes\tFUNCTION", "routine\tps_setup_show_enabled\tPROCEDURE",
                           "table\tsys_config\tBASE TABLE", "routine\tcreate_synonym_db\tPROCEDURE",
                           "view\tx$waits_global_by_latency"})
    EXPECT_NE(byClient.find(part), std::string::npos) << part;
}

TEST_F(DumpRoundTrip, Sqlite3ShellDump) {
  const std::string source = (dir / "source.db").string(), client = (dir / "client.db").string(),
                    ours = (dir / "ours.db").string();
  auto made = RunWithInput({"/usr/bin/sqlite3", "-bail", source}, kScripts + "sqlite-source.sql", {});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string dump = Save("lite.sql", vktest::RunProcess({"/usr/bin/sqlite3", source, ".dump"}));
  auto restored = RunWithInput({"/usr/bin/sqlite3", "-bail", client}, dump, {});
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  vktest::WriteFile(ours, "");  // an empty file is an empty database
  RunConsole(dump, {"source_db_type=SQLite", "sqlite_database=" + ours});
  auto dumpOf = [&](const std::string& db) { return vktest::RunProcess({"/usr/bin/sqlite3", db, ".dump"}).out; };
  const std::string byClient = dumpOf(client);

  EXPECT_EQ(dumpOf(ours), byClient);
  for (const char* part : {"BEGIN TRANSACTION;", "CREATE TRIGGER item_log", "case when new.price > 10 then 'dear; end'",
                           "CREATE VIEW dear", "INSERT INTO item VALUES(3,'begin',11.0,'end;','x');",
                           "INSERT INTO sqlite_sequence"})
    EXPECT_NE(byClient.find(part), std::string::npos) << part;
}

}  // namespace
