// Large files go into the table in pieces where the database can take them so. The value
// stored is the file byte for byte; a file that fails half-way leaves no row and the run
// goes on; a table that reads the value while its row is stored gets it whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>

#include "EngineTestKit.h"
#include "database/ServerTestKit.h"
#include "engine/UOutputer.h"
#include "engine/ULobImporter.h"

namespace fs = std::filesystem;
using enginetest::HasLine;
using enginetest::Row;
using enginetest::TTaskRun;
using vktest::RandomBytes;
using vktest::WriteFile;

namespace {

// The files of one run: a value of several pieces with a remainder, one of exactly one
// piece, and one small enough to be read whole (the run streams from one piece on).
const std::string kLarge = RandomBytes((3 << 20) + 5, 1);
const std::string kOnePiece = RandomBytes(1 << 20, 2);
const std::string kSmall = RandomBytes(100, 3);

// An importer whose file `Victim` loses its second half once it is opened, as when another
// program truncates it mid-run.
class TShrinkingImporter : public TLobImporter {
public:
  using TLobImporter::TLobImporter;
  std::string Victim;

protected:
  void BindFileBytes(const std::string& path) override {
    TLobImporter::BindFileBytes(path);
    if (fs::path(path).filename() == Victim) fs::resize_file(path, fs::file_size(path) / 2);
  }
};

class LargeImport {
public:
  // `createTable` names the table "vk_large": a server's gets a name of this process.
  LargeImport(void (*configure)(TUniConnection&), const char* dbType, const std::string& createTable) {
    configure(db.Connection);
    if (db.Connection.ProviderName == "SQLite")
      db.Connection.Database = (dir / "test.db").string();
    else
      table += "_" + std::to_string(::getpid());
    db.Open(dbType);
    DropTable();
    db.Exec(std::regex_replace(createTable, std::regex("\\bvk_large\\b"), table));
    fs::create_directories(in);
  }
  ~LargeImport() { DropTable(); }

  TTaskRun Run(const std::string& victim = {}, TImportType type = TImportType::Insert) {
    TLobImportSession session;
    session.ImportType = type;
    session.Table = table;
    session.ImportField = "data";
    session.NameField = "id";
    session.LoadFolder = in.string();
    TShrinkingImporter importer(&db.Connection, db.Dictionary.get());
    importer.Victim = victim;
    importer.StreamFrom = 1 << 20;  // the pieces' size: a value of one piece is streamed too
    importer.SetImportSession(&session);
    return enginetest::RunImporter(importer, dir / "run.log");
  }

  // The stored value of each row, by id.
  std::vector<Row> Values() { return db.Rows("select id, data from " + table + " order by id"); }

  vktest::TempDir dir;
  fs::path in = dir / "in";
  enginetest::TEngineDb db;
  std::string table = "vk_large";

private:
  void DropTable() {
    if (db.Connection.ProviderName == "SQLite") return;  // a fresh file per test
    try {
      db.Exec("drop table " + table);
    } catch (const std::exception&) {
    }
  }
};

void ConfigureSQLite(TUniConnection& c) { c.ProviderName = "SQLite"; }

struct TProvider {
  const char* Name;
  const char* EnvVar;  // empty: needs no server
  void (*Configure)(TUniConnection&);
  const char* DBType;
  const char* BlobType;
};

void PrintTo(const TProvider& p, std::ostream* os) { *os << p.Name; }

// The stored values by id, each as its id and whether it is `expected` of that id: values
// of megabytes are not printed when they differ.
using TMatches = std::vector<std::pair<std::string, bool>>;
TMatches Matches(const std::vector<Row>& rows, const std::map<std::string, std::string>& expected) {
  TMatches m;
  for (const Row& r : rows) {
    auto it = expected.find(r.at(0).value_or("NULL"));
    m.emplace_back(r.at(0).value_or("NULL"), it != expected.end() && r.at(1) == it->second);
  }
  return m;
}

const TProvider kProviders[] = {
    {"SQLite", "", ConfigureSQLite, "SQLite", "blob"},
    {"PostgreSQL", "PG_HOST", vktest::ConfigurePostgres, "PostgreSQL", "bytea"},
};

class LargeFiles : public ::testing::TestWithParam<TProvider> {
protected:
  void SetUp() override {
    if (*GetParam().EnvVar) VK_REQUIRE_SERVICE(GetParam().EnvVar);
  }
  std::unique_ptr<LargeImport> Make() {
    const TProvider& p = GetParam();
    return std::make_unique<LargeImport>(
        p.Configure, p.DBType, std::string("create table vk_large (id integer primary key, data ") + p.BlobType + ")");
  }
};

}  // namespace

TEST_P(LargeFiles, ValuesArriveByteForByte) {
  auto s = Make();
  // A small file before a large one: where small files wait for a batch, they are stored first.
  WriteFile(s->in / "0.bin", kSmall);
  WriteFile(s->in / "1.bin", kLarge);
  WriteFile(s->in / "2.bin", kOnePiece);
  WriteFile(s->in / "3.bin", kSmall);
  WriteFile(s->in / "4.bin", "");
  TTaskRun run = s->Run();
  EXPECT_EQ(run.Done, 5) << run.Log;
  EXPECT_EQ(run.Errors, 0) << run.Log;
  EXPECT_EQ(Matches(s->Values(), {{"0", kSmall}, {"1", kLarge}, {"2", kOnePiece}, {"3", kSmall}, {"4", ""}}),
            (TMatches{{"0", true}, {"1", true}, {"2", true}, {"3", true}, {"4", true}}));
}

// An update gives rows their files' values, in pieces where the database can take them so.
TEST_P(LargeFiles, AnUpdateStoresValuesByteForByte) {
  auto s = Make();
  s->db.Exec("insert into " + s->table + " (id) values (1), (2)");
  WriteFile(s->in / "1.bin", kLarge);
  WriteFile(s->in / "2.bin", kSmall);
  TTaskRun run = s->Run({}, TImportType::Update);
  EXPECT_EQ(run.Done, 2) << run.Log;
  EXPECT_EQ(run.Errors, 0) << run.Log;
  EXPECT_EQ(Matches(s->Values(), {{"1", kLarge}, {"2", kSmall}}), (TMatches{{"1", true}, {"2", true}}));
}

// The file shrinks after it was opened: the value half read is not stored, nothing of it
// stays, and the files after it are stored.
TEST_P(LargeFiles, AFileThatShrinksWhileReadLeavesNoRow) {
  auto s = Make();
  WriteFile(s->in / "1.bin", kLarge);
  WriteFile(s->in / "2.bin", kLarge);
  WriteFile(s->in / "3.bin", kSmall);
  TTaskRun run = s->Run("2.bin");
  EXPECT_EQ(run.Done, 2) << run.Log;
  EXPECT_EQ(run.Errors, 1) << run.Log;
  EXPECT_TRUE(HasLine(run, (s->in / "2.bin").string())) << run.Log;
  EXPECT_TRUE(HasLine(run, "became shorter while it was read")) << run.Log;
  EXPECT_EQ(Matches(s->Values(), {{"1", kLarge}, {"3", kSmall}}), (TMatches{{"1", true}, {"3", true}}));
}

INSTANTIATE_TEST_SUITE_P(Providers, LargeFiles, ::testing::ValuesIn(kProviders),
                         [](const auto& info) { return std::string(info.param.Name); });

// Tables where something reads the value while its row is stored: a trigger, an index, a
// generated column, a check, a table without row ids. Each gets the file's bytes, never the
// zeros a row holds before its value is written into it.
TEST(LargeFilesSQLite, TablesThatReadTheValueGetItWhole) {
  struct TCase {
    const char* Name;
    const char* Schema;
    const char* Check;  // a query whose one value must be the file's bytes
  };
  const TCase cases[] = {
      {"trigger",
       "create table vk_large (id integer, data blob); create table copies (data blob);"
       "create trigger keep after insert on vk_large begin insert into copies values (new.data); end",
       "select data from copies"},
      {"temporary trigger",
       "create table vk_large (id integer, data blob); create temp table copies (data blob);"
       "create temp trigger keep after insert on main.vk_large begin insert into copies values (new.data); end",
       "select data from copies"},
      {"index", "create table vk_large (id integer, data blob); create index by_data on vk_large (data)",
       "select data from vk_large indexed by by_data where data > x''"},
      {"generated column",
       "create table vk_large (id integer, data blob, head blob as (substr(data, 1, 64)) stored)",
       "select data from vk_large where head = substr(data, 1, 64)"},
      {"check", "create table vk_large (id integer, data blob check (substr(data, 1, 1) <> x'00'))",
       "select data from vk_large"},
      {"without rowid", "create table vk_large (id integer primary key, data blob) without rowid",
       "select data from vk_large"},
  };
  // Starts with a byte other than 0, so that the check holds for the file and not for zeros.
  const std::string file = "\x01" + kLarge;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LargeImport s(ConfigureSQLite, "SQLite", "create table placeholder (x)");
    for (const std::string& statement : SplitSqlStatements(c.Schema, TScriptDialect::SQLite)) s.db.Exec(statement);
    WriteFile(s.in / "1.bin", file);
    TTaskRun run = s.Run();
    EXPECT_EQ(run.Errors, 0) << run.Log;
    const std::vector<Row> rows = s.db.Rows(c.Check);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0][0] == file) << "the value read while the row was stored differs from the file";
    EXPECT_EQ(s.db.Rows("pragma integrity_check"), (std::vector<Row>{{"ok"}}));
  }
}
