// A folder of files into a table and out again, byte for byte, on every server that
// runs here, through task files as the console program runs them.
#include <gtest/gtest.h>

#include <unistd.h>

#include "EngineTestKit.h"
#include "database/ServerTestKit.h"

namespace fs = std::filesystem;
using enginetest::TEngineDb;
using enginetest::TTaskRun;
using vktest::ConfigureFirebird;
using vktest::ConfigureMaria;
using vktest::ConfigurePostgres;
using vktest::RandomBytes;
using vktest::TempDir;
using vktest::WriteFile;

namespace {

// One row of the server table and the parameter of both tests. Configure points the connection at
// the server, DBType is the name Open gets, and BlobType goes word for word into the create table
// statement.
struct TServer {
  const char* Name;
  const char* DBType;
  const char* EnvVar;
  void (*Configure)(TUniConnection&);
  const char* BlobType;
  bool UpperNames;  // unquoted names are stored in upper case
};

void RoundTrip(const TServer& server) {
  TempDir dir;
  TEngineDb db;
  server.Configure(db.Connection);
  db.Open(server.DBType);
  // The process id keeps two test runs against the same server from dropping or filling each
  // other's table.
  std::string table = "vk_rt_" + std::to_string(getpid());
  std::string name = "name", data = "data", ext = "ext";
  // The names go on to the task file and the comparison as well as into the SQL, so they must have
  // the catalog's spelling: vk_rt_41 becomes VK_RT_41.
  if (server.UpperNames) {
    for (std::string* s : {&table, &name, &data, &ext})
      for (char& ch : *s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  // Clears a table left by an earlier run with the same process id; the usual error, that no such
  // table exists, is ignored.
  try { db.Exec("drop table " + table); } catch (const std::exception&) {}
  db.Exec("create table " + table + " (" + name + " varchar(200), " + data + " " +
          server.BlobType + ", " + ext + " varchar(20))");

  fs::path in = dir / "in";
  // 3145745 bytes, so the value does not end on a power-of-two block boundary.
  WriteFile(in / "big.bin", RandomBytes(3 * 1024 * 1024 + 17, 11));
  WriteFile(in / "small.c.dat", RandomBytes(1, 12));
  WriteFile(in / "zeros", std::string(4096, '\0'));
  WriteFile(in / "text.txt", "line one\r\nline two\n\xc3\xa9");
  // Sizes run from 0 bytes (f0.b) to 18943 (f19.b), so an empty value has to come back as an empty
  // file too.
  for (int i = 0; i < 20; ++i) WriteFile(in / ("f" + std::to_string(i) + ".b"), RandomBytes(i * 997, i));
  enginetest::ExpectFolderRoundTrip(db, dir.path(), in, table, name, data, ext);
  db.Exec("drop table " + table);
}

// A refused record is undone alone: the ones before and after it stay, and the
// transaction goes on (PostgreSQL refuses every later statement of a failed one).
void FailingRecordAlone(const TServer& server) {
  TempDir dir;
  TEngineDb db;
  server.Configure(db.Connection);
  db.Open(server.DBType);
  std::string table = "vk_fail_" + std::to_string(getpid());
  std::string id = server.UpperNames ? "ID" : "id", data = server.UpperNames ? "DATA" : "data";
  if (server.UpperNames)
    for (char& ch : table) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  try { db.Exec("drop table " + table); } catch (const std::exception&) {}
  db.Exec("create table " + table + " (" + id + " integer not null primary key, " + data + " " +
          server.BlobType + ")");

  // The list file fixes the order of import, which a folder listing would not: each refused key
  // comes right after the one it repeats, and 3.bin follows the last refusal.
  fs::path in = dir / "in";
  fs::create_directories(in);
  const char* names[] = {"1.bin", "01.bin", "2.bin", "02.bin", "3.bin"};  // 01, 02: keys taken
  std::string list;
  for (const char* n : names) {
    WriteFile(in / n, std::string("value of ") + n);
    list += (in / n).string() + "\n";
  }
  WriteFile(dir / "list.txt", list);
  std::string task = (dir / "in.ilt").string();
  WriteFile(task, "[Import]\nTable=" + table + "\nImportField=" + data + "\nNameField=" + id +
                      "\nLoadFromType=1\nLoadListFile=" + (dir / "list.txt").string() + "\n");
  TTaskRun run = db.RunTask(task, (dir / "in.log").string());
  // Refused records are counted in Errors but do not make the run itself fail.
  EXPECT_TRUE(run.Ok) << run.Log;
  EXPECT_EQ(run.Errors, 2) << run.Log;
  // The values tell which file won: as integers 01 and 1 are the same key, and the row must still
  // hold the text of 1.bin.
  EXPECT_EQ(db.Rows("select " + id + ", " + data + " from " + table + " order by " + id),
            (std::vector<enginetest::Row>{{"1", "value of 1.bin"}, {"2", "value of 2.bin"},
                                          {"3", "value of 3.bin"}}));
  db.Exec("drop table " + table);
}

// The servers that run here, one row each.
const TServer kServers[] = {
    {"PostgreSQL", "PostgreSQL", "PG_HOST", ConfigurePostgres, "bytea", false},
    {"MariaDB", "MySQL", "MARIA_HOST", ConfigureMaria, "longblob", false},
    {"Firebird", "InterBase", "FB_HOST", ConfigureFirebird, "blob sub_type binary", true},
};

class ServerEngine : public ::testing::TestWithParam<TServer> {};

}  // namespace

TEST_P(ServerEngine, FolderRoundTripsByteForByte) {
  VK_REQUIRE_SERVICE(GetParam().EnvVar);
  RoundTrip(GetParam());
}

TEST_P(ServerEngine, FailingRecordIsUndoneAlone) {
  VK_REQUIRE_SERVICE(GetParam().EnvVar);
  FailingRecordAlone(GetParam());
}

// The row's Name becomes the end of the test name, as in
// Servers/ServerEngine.FailingRecordIsUndoneAlone/MariaDB. GoogleTest needs these names unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Servers, ServerEngine, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<TServer>& info) { return std::string(info.param.Name); });
