// The merge writes every value whole, on every provider that runs here: values around
// 64 KiB (where a provider may start to lend a value instead of copying it) and far above.
#include <gtest/gtest.h>

#include <unistd.h>

#include "EngineTestKit.h"
#include "database/ServerTestKit.h"
#include "engine/ULobMerger.h"

namespace fs = std::filesystem;
using vktest::RandomBytes;

namespace {

// How to reach one provider and what its table needs. Configure also gets the test's temporary
// folder, which matters to SQLite alone, as its database is a file there.
struct TMergeProvider {
  const char* DBType;
  const char* ServiceVar;  // nullptr: needs no server
  void (*Configure)(TUniConnection&, const fs::path& scratch);
  const char* BlobType;
  bool UpperNames;
};

// Fills a table with values of chosen sizes, builds the expected file alongside, merges the column
// and compares the two byte for byte.
void MergesEveryValueWhole(const TMergeProvider& p) {
  vktest::TempDir dir;
  enginetest::TEngineDb db;
  p.Configure(db.Connection, dir.path());
  db.Open(p.DBType);
  std::string table = "vk_merge_" + std::to_string(getpid()), id = "id", data = "data";
  if (p.UpperNames)
    for (std::string* s : {&table, &id, &data})
      for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  try { db.Exec("drop table " + table); } catch (const std::exception&) {}
  db.Exec("create table " + table + " (" + id + " integer not null primary key, " + data + " " + p.BlobType + ")");

  std::string expected;
  TUniQuery ins(&db.Connection);
  ins.SetSQL("insert into " + table + " (" + id + ", " + data + ") values (:id, :data)");
  int n = 0;
  // Three sizes straddle 64 KiB and one lies a byte above 1 MiB. The 5 bytes at the end follow the
  // largest value, so a length or buffer left over from it would show.
  for (size_t size : {size_t{10}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{200000},
                      size_t{1024} * 1024 + 1, size_t{5}}) {
    // The counter serves as the row's id and also varies the random content, so values written in
    // the wrong order would be noticed.
    std::string value = RandomBytes(size, ++n);
    ins.ParamByName("id").SetAsLargeInt(n);
    ins.ParamByName("data").SetAsBlob(value);
    ins.ExecSQL();
    expected += value + "\r\n";
  }

  {
    // The inner block destroys the merger before the table is dropped, so nothing it holds can
    // stand in the way.
    TLobMerger merger(&db.Connection, db.Dictionary.get());
    merger.SetTable(table);
    merger.SetLobField(data);
    // The ordering rides along behind a condition that is true for every row. Without it the
    // database may return the rows in any order, and the file could differ from the expected text.
    merger.SetWhere("1=1 order by " + id);
    merger.SetFileName((dir / "merged.bin").string());
    merger.Run();
    EXPECT_EQ(merger.GetStatus()->Errors, 0);
    EXPECT_EQ(merger.GetStatus()->Done, n);
  }
  ins.Close();
  ins.SetSQL("select 1 from " + table);  // lets go of the prepared insert (Firebird holds the table)
  db.Exec("drop table " + table);
  std::string got = vktest::ReadFile(dir / "merged.bin");
  // The sizes are compared first, 1445214 bytes with the line breaks. The contents are compared as
  // a plain truth value, because EXPECT_EQ would print both strings on a mismatch.
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the merged file differs from the values";
}

// The tests below pick their row by index, so a new provider belongs at the end or the indexes
// must change with it.
const TMergeProvider kProviders[] = {
    {"SQLite", nullptr,
     [](TUniConnection& c, const fs::path& scratch) {
       c.ProviderName = "SQLite";
       c.Database = (scratch / "merge.db").string();
     },
     "blob", false},
    {"PostgreSQL", "PG_HOST", [](TUniConnection& c, const fs::path&) { vktest::ConfigurePostgres(c); }, "bytea", false},
    {"MySQL", "MARIA_HOST", [](TUniConnection& c, const fs::path&) { vktest::ConfigureMaria(c); }, "longblob", false},
    {"InterBase", "FB_HOST", [](TUniConnection& c, const fs::path&) { vktest::ConfigureFirebird(c); },
     "blob sub_type binary", true},
};

}  // namespace

TEST(MergeSizes, SQLite) { MergesEveryValueWhole(kProviders[0]); }

// A merge stopped half way must not leave half a file under the target's name: the file
// that stood there stays as it was, nothing else is left in the folder, and the summary
// says the file was not written.
TEST(MergeSizes, AStoppedMergeLeavesNoPartialFile) {
  vktest::TempDir dir;
  enginetest::TEngineDb db;
  kProviders[0].Configure(db.Connection, dir.path());
  db.Open("SQLite");
  db.Exec("create table t (id integer primary key, data blob)");
  // The literal x'4142' is the two bytes AB.
  for (int i = 1; i <= 5; ++i) db.Exec("insert into t values (" + std::to_string(i) + ", x'4142')");
  const fs::path target = dir / "out" / "merged.bin";
  fs::create_directories(target.parent_path());
  vktest::WriteFile(target, "older");

  TLobMerger merger(&db.Connection, db.Dictionary.get());
  merger.SetTable("t");
  merger.SetLobField("data");
  merger.SetFileName(target.string());
  int seen = 0;
  // Cancels from inside the run, at the second progress call, while the five rows are still being
  // merged.
  merger.GetStatus()->OnProgress = [&](TConvertStatus*) {
    if (++seen == 2) merger.Cancel();
  };
  merger.Run();
  EXPECT_EQ(vktest::ReadFile(target), "older");
  // One entry in the folder means just the target itself, with no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
  EXPECT_NE(merger.GetStatus()->Ending.find("The merge file \"" + target.string() + "\" was not written."),
            std::string::npos)
      << merger.GetStatus()->Ending;

  // The same merger runs again, which shows that a cancel does not outlast its run. This time the
  // older content is replaced by all five values.
  merger.GetStatus()->OnProgress = nullptr;
  merger.Run();
  EXPECT_EQ(vktest::ReadFile(target), "AB\r\nAB\r\nAB\r\nAB\r\nAB\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(MergeSizes, PostgreSQL) {
  VK_REQUIRE_SERVICE("PG_HOST");
  MergesEveryValueWhole(kProviders[1]);
}

TEST(MergeSizes, MariaDB) {
  VK_REQUIRE_SERVICE("MARIA_HOST");
  MergesEveryValueWhole(kProviders[2]);
}

TEST(MergeSizes, Firebird) {
  VK_REQUIRE_SERVICE("FB_HOST");
  MergesEveryValueWhole(kProviders[3]);
}
