// Imports on unlucky machines: a full disk, a locked database, odd folder entries,
// oversized files, keys given twice. The log and the counters must say exactly what
// was stored.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include <functional>
#include <sstream>

#include "EngineTestKit.h"
#include "database/ServerTestKit.h"
#include "engine/ULobImporter.h"

namespace fs = std::filesystem;
using enginetest::HasLine;
using enginetest::Row;
using enginetest::TTaskRun;
using vktest::RandomBytes;
using vktest::WriteFile;

namespace {

int CountLines(const TTaskRun& run, const std::string& part) {
  int n = 0;
  for (const auto& l : run.Lines)
    if (l.find(part) != std::string::npos) ++n;
  return n;
}

class ImportFaults : public enginetest::SqliteTaskTest {
protected:
  void SetUp() override {
    SqliteTaskTest::SetUp();
    fs::create_directories(in);
    db.Exec("create table docs (id integer, data blob)");
  }
  TTaskRun Run(enginetest::TaskKeys keys) {
    keys.insert(keys.begin(), {{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"}});
    return RunTaskText(enginetest::TaskSection("Import", keys), ".ilt");
  }
  fs::path in = dir / "in";
};

// A database on a small file system of its own, so that the disk fills up mid-run.
class FullDisk : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=3m") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    mounted = true;
    db.Connection.ProviderName = "SQLite";
    db.Connection.Database = (mnt / "full.db").string();
    db.Open("SQLite");
    db.Exec("create table docs (id integer, data blob)");
  }
  void TearDown() override {
    db.Connection.Disconnect();
    if (mounted) ::umount2(mnt.c_str(), MNT_DETACH);
  }
  vktest::TempDir dir;
  fs::path mnt = dir / "mnt";
  bool mounted = false;
  enginetest::TEngineDb db;
};

}  // namespace

// SQLite undoes the whole transaction when the disk fills up: the records written since
// the last commit are gone with it, and the run must say so instead of counting them.
TEST_F(FullDisk, RecordsUndoneWithTheTransactionAreNotCountedAsStored) {
  fs::path in = dir / "in";
  for (int i = 1; i <= 12; ++i) WriteFile(in / (std::to_string(i) + ".bin"), RandomBytes(400 * 1024, i));
  std::string task = (dir / "job.ilt").string();
  WriteFile(task, enginetest::TaskSection("Import", {{"Table", "docs"}, {"ImportField", "data"},
                                                     {"NameField", "id"}, {"LoadFolder", in.string()}}));
  TTaskRun run = db.RunTask(task, (dir / "run.log").string());
  int64_t stored = std::stoll(*db.Rows("select count(*) from docs")[0][0]);
  EXPECT_LT(stored, 12);
  EXPECT_EQ(run.Done, stored) << run.Log;
  EXPECT_TRUE(HasLine(run, std::to_string(stored) + " records,    Elapsed: ")) << run.Log;
  EXPECT_TRUE(HasLine(run, "database or disk is full")) << run.Log;
  EXPECT_GT(run.Errors, 0);
  EXPECT_FALSE(db.Connection.InTransaction());
}

// Another job holds the database: the run fails once with the database's message instead
// of waiting out the busy time for every file in turn.
TEST_F(ImportFaults, ALockedDatabaseFailsTheRunOnce) {
  for (int i = 1; i <= 4; ++i) WriteFile(in / (std::to_string(i) + ".bin"), "v");
  db.Connection.Disconnect();
  db.Connection.SpecificOptions.SetValue("BusyTimeout", "100");
  db.Connection.Connect();
  TUniConnection other;
  other.ProviderName = "SQLite";
  other.Database = db.Connection.Database;
  other.Connect();
  other.ExecSQL("begin immediate");  // readers may go on, writers wait
  TTaskRun run = Run({{"LoadFolder", in.string()}});
  other.ExecSQL("rollback");
  EXPECT_EQ(CountLines(run, "database is locked"), 1) << run.Log;
  EXPECT_TRUE(HasLine(run, "The database stays locked by another job. The import stops; 3 files were not tried."))
      << run.Log;
  EXPECT_EQ(run.Errors, 1);
  EXPECT_EQ(run.Done, 0);
  EXPECT_EQ(db.Rows("select count(*) from docs"), (std::vector<Row>{{"0"}}));
}

// Only regular files, and links to them, are read; nothing else blocks the run or passes
// in silence.
TEST_F(ImportFaults, OddFolderEntriesAreWarnedAndUnreadableOnesFail) {
  WriteFile(in / "1.bin", "one");
  fs::create_symlink(in / "1.bin", in / "2.bin");      // a link to a file: read
  fs::create_symlink(in / "none.bin", in / "3.bin");   // dangling
  fs::create_symlink(in / "4.bin", in / "4.bin");      // a loop
  ASSERT_EQ(::mkfifo((in / "5.bin").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = (in / "6.bin").string();
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  TTaskRun run = Run({{"LoadFolder", in.string()}});
  ::close(sock);
  EXPECT_EQ(db.Rows("select id, data from docs order by id"), (std::vector<Row>{{"1", "one"}, {"2", "one"}}));
  EXPECT_EQ(run.Done, 2);
  EXPECT_EQ(run.Errors, 0);
  for (const auto& [name, what] : std::vector<std::pair<std::string, std::string>>{
           {"3.bin", "a link to nothing"}, {"4.bin", "a link loop"}, {"5.bin", "a FIFO"}, {"6.bin", "a socket"}})
    EXPECT_TRUE(HasLine(run, "Warning: " + (in / name).string() + ": ") && HasLine(run, what))
        << name << "\n" << run.Log;

  // A load folder that is not there fails the run with a clear line.
  run = Run({{"LoadFolder", (dir / "missing").string()}});
  EXPECT_FALSE(run.Ok);
  EXPECT_TRUE(HasLine(run, "The load folder \"" + (dir / "missing").string() + "\" cannot be read: No such file or directory"))
      << run.Log;
}

// A file larger than the database takes fails alone before it is read; the others go on.
TEST_F(ImportFaults, AnOversizedFileFailsAloneNamingTheLimit) {
  WriteFile(in / "1.bin", "one");
  WriteFile(in / "3.bin", "three");
  {
    std::FILE* f = std::fopen((in / "2.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(fileno(f), 1000000001), 0);  // sparse: costs no disk
    std::fclose(f);
  }
  TTaskRun run = Run({{"LoadFolder", in.string()}});
  EXPECT_EQ(db.Rows("select id from docs order by id"), (std::vector<Row>{{"1"}, {"3"}}));
  EXPECT_EQ(run.Errors, 1);
  EXPECT_TRUE(HasLine(run, "The file has 1000000001 bytes, more than SQLite's length limit "
                           "(SQLITE_LIMIT_LENGTH) allows (1000000000 bytes); it was not read."))
      << run.Log;
}

// In update mode two files with one key would decide the row's value by the order of the
// folder listing: the second is named together with the first.
TEST_F(ImportFaults, UpdateModeWarnsOfTwoFilesWithOneKey) {
  db.Exec("insert into docs values (1, 'old'), (2, 'old')");
  WriteFile(in / "1.bin", "a");
  WriteFile(in / "01.txt", "b");
  WriteFile(in / "2.bin", "c");
  WriteFile(dir / "list.txt", (in / "1.bin").string() + "\n" + (in / "01.txt").string() + "\n" +
                                  (in / "2.bin").string() + "\n");
  TTaskRun run = Run({{"LoadFromType", "1"}, {"LoadListFile", (dir / "list.txt").string()}, {"ImportType", "1"}});
  EXPECT_EQ(run.Done, 3);
  EXPECT_TRUE(HasLine(run, "Warning: " + (in / "01.txt").string() + ": The key \"1\" is also the key of \"" +
                               (in / "1.bin").string() + "\""))
      << run.Log;
  EXPECT_EQ(CountLines(run, "is also the key of"), 1);
}

// ------------------------------------------------------------------ servers

namespace {

struct TServerCase {
  const char* DBType;
  const char* EnvVar;
  void (*Configure)(TUniConnection&);
  const char* BlobType;
  const char* IdOfConnection;  // the statement that gives this session's id
  const char* KillStatement;   // ... and the one that ends a session of that id
};

const TServerCase kPostgres{"PostgreSQL", "PG_HOST", vktest::ConfigurePostgres, "bytea",
                            "select pg_backend_pid()", "select pg_terminate_backend({})"};
const TServerCase kMaria{"MySQL", "MARIA_HOST", vktest::ConfigureMaria, "longblob", "select connection_id()",
                         "kill {}"};

class ServerImport {
public:
  explicit ServerImport(const TServerCase& server) : Server(server) {
    server.Configure(db.Connection);
    db.Open(server.DBType);
    try { db.Exec("drop table " + table); } catch (const std::exception&) {}
    db.Exec("create table " + table + " (id integer primary key, data " + server.BlobType + ")");
    fs::create_directories(in);
  }
  ~ServerImport() {
    TUniConnection c;
    Server.Configure(c);
    c.Connect();
    c.ExecSQL("drop table " + table);
  }
  // Runs the import of `in` with a log of its own; `onRecord` is called after each record.
  TTaskRun Run(std::function<void(TLobImporter&, int)> onRecord = {}) {
    TLobImportSession session;
    session.Table = table;
    session.ImportField = "data";
    session.NameField = "id";
    session.LoadFolder = in.string();
    session.ImportType = ImportType;
    TLobImporter importer(&db.Connection, db.Dictionary.get());
    importer.CommitEvery = CommitEvery;
    importer.BatchRows = BatchRows;
    importer.SetImportSession(&session);
    return enginetest::RunConverter(importer, dir / "run.log", onRecord);
  }
  int64_t Stored() {
    TUniConnection c;
    Server.Configure(c);
    c.Connect();
    TUniQuery q(&c);
    q.SetSQL("select count(*) from " + table);
    q.Open();
    return q.Fields(0).AsLargeInt();
  }

  const TServerCase& Server;
  int CommitEvery = 2;
  int BatchRows = 500;
  TImportType ImportType = TImportType::Insert;
  vktest::TempDir dir;
  fs::path in = dir / "in";
  enginetest::TEngineDb db;
  std::string table = "vk_faults_" + std::to_string(getpid());
};

// The server ends the session mid-run: the record stored since the last commit is gone
// with it, and the run says so and stops. Record by record, so that the third is stored
// when the session ends.
void DroppedConnection(const TServerCase& server) {
  ServerImport s(server);
  s.BatchRows = 1;
  for (int i = 1; i <= 6; ++i) WriteFile(s.in / (std::to_string(i) + ".bin"), "value " + std::to_string(i));
  TUniQuery idQuery(&s.db.Connection);
  idQuery.SetSQL(server.IdOfConnection);
  idQuery.Open();
  std::string id = idQuery.Fields(0).AsString();
  idQuery.Close();
  TUniConnection killer;
  server.Configure(killer);
  killer.Connect();
  TTaskRun run = s.Run([&](TLobImporter&, int record) {
    if (record == 3) {  // 1 and 2 are committed, 3 is not yet
      TUniQuery kill(&killer);
      kill.SetSQL(fmt::format(fmt::runtime(server.KillStatement), id));
      kill.Execute();
      ::usleep(200 * 1000);  // the server needs a moment to end the session
    }
  });
  EXPECT_EQ(s.Stored(), 2);
  EXPECT_EQ(run.Done, 2) << run.Log;
  EXPECT_EQ(run.Errors, 2) << run.Log;  // 3 undone, 4 refused
  EXPECT_TRUE(HasLine(run, (s.in / "3.bin").string() + ": Not stored: the database undid the transaction"))
      << run.Log;
  EXPECT_TRUE(HasLine(run, "2 files were not tried.")) << run.Log;
  EXPECT_TRUE(HasLine(run, "2 records,    Elapsed: ")) << run.Log;
}

// A file over the server's limit fails alone, before it is read, and the connection goes
// on with the next file.
void OversizedFile(const TServerCase& server, int64_t size, const std::string& limitText) {
  ServerImport s(server);
  WriteFile(s.in / "1.bin", "one");
  WriteFile(s.in / "3.bin", "three");
  {
    std::FILE* f = std::fopen((s.in / "2.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(fileno(f), size), 0);
    std::fclose(f);
  }
  TTaskRun run = s.Run();
  EXPECT_EQ(s.Stored(), 2) << run.Log;
  EXPECT_EQ(run.Errors, 1) << run.Log;
  EXPECT_TRUE(HasLine(run, limitText)) << run.Log;
  EXPECT_TRUE(HasLine(run, "it was not read.")) << run.Log;
}

// The rows of one batch share the subtransaction that stored them, so they share xmin.
int64_t Subtransactions(enginetest::TEngineDb& db, const std::string& table) {
  return std::stoll(db.Rows("select count(distinct xmin::text) from " + table).at(0).at(0).value());
}

}  // namespace

// Files stored in batches give the same table, counters and log lines as files stored one
// by one: refused ones are undone alone, in their place, among files that cannot be bound
// and keys given twice; an update's warnings come out as well.
TEST(ServerImportFaults, BatchedRunReportsAsARecordByRecordRun) {
  VK_REQUIRE_SERVICE("PG_HOST");
  ServerImport s(kPostgres);
  for (const char* name : {"1", "01", "2", "x", "3", "03", "4", "5", "6", "7", "8"})
    WriteFile(s.in / (std::string(name) + ".bin"), std::string("value of ") + name);
  // The lines without their time stamps and without the summary, which holds the time taken.
  auto withoutSummary = [](TTaskRun run) {
    std::erase_if(run.Lines, [](const std::string& l) { return l.find("Elapsed:") != std::string::npos; });
    for (std::string& l : run.Lines)
      if (l.starts_with("[")) l.erase(0, l.find("] ") + 2);
    return run;
  };
  struct TOutcome {
    TTaskRun Insert, Update;
    std::vector<Row> Table;
    int64_t Subtransactions = 0;
  };
  auto runWith = [&](int batchRows) {
    s.db.Exec("delete from " + s.table);
    s.BatchRows = batchRows;
    s.CommitEvery = 5;  // commits cut batches short
    s.ImportType = TImportType::Insert;
    TOutcome o;
    o.Insert = withoutSummary(s.Run());
    o.Subtransactions = Subtransactions(s.db, s.table);
    s.db.Exec("delete from " + s.table + " where id = 7");
    s.ImportType = TImportType::Update;
    o.Update = withoutSummary(s.Run());
    o.Table = s.db.Rows("select id, data from " + s.table + " order by id");
    return o;
  };
  TOutcome single = runWith(1), batched = runWith(3);
  EXPECT_EQ(single.Insert.Errors, 3) << single.Insert.Log;  // 01, 03 and x
  EXPECT_EQ(single.Update.Errors, 1) << single.Update.Log;  // x
  EXPECT_TRUE(HasLine(single.Update, "No row has the key \"7\"")) << single.Update.Log;
  EXPECT_EQ(single.Table.size(), 7u);
  EXPECT_EQ(single.Subtransactions, 8);  // one per stored row
  EXPECT_LT(batched.Subtransactions, 8);
  for (auto [a, b] : {std::pair{&single.Insert, &batched.Insert}, {&single.Update, &batched.Update}}) {
    EXPECT_EQ(b->Lines, a->Lines) << "batched:\n" << b->Log << "one by one:\n" << a->Log;
    EXPECT_EQ(b->Done, a->Done);
    EXPECT_EQ(b->Errors, a->Errors);
  }
  EXPECT_EQ(batched.Table, single.Table);
}

// The session ends while a batch is stored but not committed: each of its records is
// listed as not stored, the record of the batch that found the session gone fails, and
// the rest are counted as not tried.
TEST(ServerImportFaults, DroppedConnectionMidBatchPostgreSQL) {
  VK_REQUIRE_SERVICE("PG_HOST");
  ServerImport s(kPostgres);
  s.BatchRows = 3;
  s.CommitEvery = 100;
  for (int i = 1; i <= 6; ++i) WriteFile(s.in / (std::to_string(i) + ".bin"), "value " + std::to_string(i));
  TUniQuery idQuery(&s.db.Connection);
  idQuery.SetSQL("select pg_backend_pid()");
  idQuery.Open();
  std::string id = idQuery.Fields(0).AsString();
  idQuery.Close();
  TUniConnection killer;
  vktest::ConfigurePostgres(killer);
  killer.Connect();
  TTaskRun run = s.Run([&](TLobImporter&, int record) {
    if (record == 4) {  // 1 to 3 are stored as one batch; 4 waits for the next
      TUniQuery kill(&killer);
      kill.SetSQL("select pg_terminate_backend(" + id + ")");
      kill.Execute();
      ::usleep(200 * 1000);
    }
  });
  EXPECT_EQ(s.Stored(), 0);
  EXPECT_EQ(run.Done, 0) << run.Log;
  EXPECT_EQ(run.Errors, 4) << run.Log;
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(HasLine(run, (s.in / (std::to_string(i) + ".bin")).string() +
                                 ": Not stored: the database undid the transaction"))
        << run.Log;
  EXPECT_EQ(CountLines(run, (s.in / "4.bin").string()), 1) << run.Log;
  EXPECT_TRUE(HasLine(run, "2 files were not tried.")) << run.Log;
  EXPECT_TRUE(HasLine(run, "0 records,    Elapsed: ")) << run.Log;
}

TEST(ServerImportFaults, DroppedConnectionPostgreSQL) {
  VK_REQUIRE_SERVICE("PG_HOST");
  DroppedConnection(kPostgres);
}

TEST(ServerImportFaults, DroppedConnectionMariaDB) {
  VK_REQUIRE_SERVICE("MARIA_HOST");
  DroppedConnection(kMaria);
}

TEST(ServerImportFaults, OversizedFilePostgreSQL) {
  VK_REQUIRE_SERVICE("PG_HOST");
  OversizedFile(kPostgres, int64_t{1} << 30, "PostgreSQL's largest field value (1 GB) allows (1073741819 bytes)");
}

TEST(ServerImportFaults, OversizedFileMariaDB) {
  VK_REQUIRE_SERVICE("MARIA_HOST");
  TUniConnection c;
  vktest::ConfigureMaria(c);
  c.Connect();
  TUniQuery q(&c);
  q.SetSQL("select @@max_allowed_packet");
  q.Open();
  int64_t limit = q.Fields(0).AsLargeInt();
  OversizedFile(kMaria, limit + 1,
                fmt::format("the server's max_allowed_packet allows ({} bytes)", limit));
}

// An InnoDB table without triggers takes inserts without a savepoint per file: a refused
// file is still undone alone, and the files around it stay. A table that would keep part
// of a refused insert keeps the savepoints.
TEST(ServerImportFaults, RefusedFilesUndoneAloneWithoutSavepointsMariaDB) {
  VK_REQUIRE_SERVICE("MARIA_HOST");
  ServerImport s(kMaria);
  TUniConnection& c = s.db.Connection;
  EXPECT_TRUE(c.UndoesRefusedInsert("", s.table));
  s.db.Exec("create trigger " + s.table + "_t before insert on " + s.table + " for each row set @vk_n = 1");
  EXPECT_FALSE(c.UndoesRefusedInsert("", s.table));
  s.db.Exec("drop trigger " + s.table + "_t");
  s.db.Exec("alter table " + s.table + " engine = MyISAM");
  EXPECT_FALSE(c.UndoesRefusedInsert("", s.table));
  s.db.Exec("alter table " + s.table + " engine = InnoDB");

  for (const char* name : {"1", "01", "2", "x", "3", "03", "4"})
    WriteFile(s.in / (std::string(name) + ".bin"), std::string("value of ") + name);
  s.CommitEvery = 3;
  TTaskRun run = s.Run();
  EXPECT_EQ(run.Errors, 3) << run.Log;  // 1 and 3 after 01 and 03, and x
  EXPECT_EQ(run.Done, 4) << run.Log;
  EXPECT_EQ(s.db.Rows("select id, data from " + s.table + " order by id"),
            (std::vector<Row>{{"1", "value of 01"}, {"2", "value of 2"}, {"3", "value of 03"}, {"4", "value of 4"}}));
}

// ------------------------------------------------------------------ odd names

namespace {

// A table and columns whose names hold ":", "'" and '"': an import and an export by
// task file, on the given database, give back the files byte for byte.
void OddNamesRoundTrip(enginetest::TEngineDb& db, const fs::path& work, const std::string& quotedTable,
                       const std::string& table, const std::string& idType) {
  const std::string id = "id:key 'x'", data = "da\"ta:blob";
  try { db.Exec("drop table " + quotedTable); } catch (const std::exception&) {}
  db.Exec("create table " + quotedTable + " (" + db.Dictionary->QuoteName(id) + " " + idType + ", " +
          db.Dictionary->QuoteName(data) + " " + (db.Connection.ProviderName == "PostgreSQL" ? "bytea" : db.Connection.ProviderName == "MySQL" ? "longblob" : "blob") + ")");
  fs::path in = work / "in";
  WriteFile(in / "a'1.bin", "first");
  WriteFile(in / "b 2.bin", RandomBytes(70000, 2));
  enginetest::ExpectFolderRoundTrip(db, work, in, table, id, data, "");
  db.Exec("drop table " + quotedTable);
}

}  // namespace

TEST(OddNames, SQLite) {
  vktest::TempDir dir;
  enginetest::TEngineDb db;
  db.Connection.ProviderName = "SQLite";
  db.Connection.Database = (dir / "odd.db").string();
  db.Open("SQLite");
  OddNamesRoundTrip(db, dir.path(), db.Dictionary->QuoteName("odd: 'table' \"t\""), "odd: 'table' \"t\"", "varchar(100)");
}

TEST(OddNames, PostgreSQL) {
  VK_REQUIRE_SERVICE("PG_HOST");
  vktest::TempDir dir;
  enginetest::TEngineDb db;
  vktest::ConfigurePostgres(db.Connection);
  db.Open("PostgreSQL");
  std::string table = "odd: 'table' \"" + std::to_string(getpid()) + "\"";
  OddNamesRoundTrip(db, dir.path(), db.Dictionary->QuoteName(table), table, "varchar(100)");
}

TEST(OddNames, MariaDB) {
  VK_REQUIRE_SERVICE("MARIA_HOST");
  vktest::TempDir dir;
  enginetest::TEngineDb db;
  vktest::ConfigureMaria(db.Connection);
  db.Open("MySQL");
  std::string table = "odd: 'table' \"" + std::to_string(getpid()) + "\"";
  OddNamesRoundTrip(db, dir.path(), db.Dictionary->QuoteName(table), table, "varchar(100)");
}

// A file name with line ends and control characters is written escaped: every line of the
// log is one entry, and a search for the error level finds the whole failure.
TEST_F(ImportFaults, ControlCharactersOfANameAreEscapedInTheLog) {
  WriteFile(in / "1.bin", "one");
  WriteFile(in / "two\r\n[error]\tfake\x01.bin", "two");
  TTaskRun run = Run({{"LoadFolder", in.string()}});
  EXPECT_EQ(run.Errors, 1);
  for (const auto& line : run.Lines) EXPECT_EQ(line.find_first_of(std::string("\r\x01\0", 3)), std::string::npos) << line;
  EXPECT_TRUE(HasLine(run, "[error]\t" + (in / "two\\r\\n[error]\\tfake\\x01.bin").string() +
                               ": \"two\\r\\n[error]\\tfake\\x01\" can not insert to field \"id\""))
      << run.Log;
  EXPECT_EQ(run.Lines.size(), 2u) << run.Log;  // the failure and the summary
}
