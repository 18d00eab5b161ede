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

struct TMergeProvider {
  const char* DBType;
  const char* ServiceVar;  // nullptr: needs no server
  void (*Configure)(TUniConnection&, const fs::path& scratch);
  const char* BlobType;
  bool UpperNames;
};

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
  for (size_t size : {size_t{10}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{200000},
                      size_t{1024} * 1024 + 1, size_t{5}}) {
    std::string value = RandomBytes(size, ++n);
    ins.ParamByName("id").SetAsLargeInt(n);
    ins.ParamByName("data").SetAsBlob(value);
    ins.ExecSQL();
    expected += value + "\r\n";
  }

  {
    TLobMerger merger(&db.Connection, db.Dictionary.get());
    merger.SetTable(table);
    merger.SetLobField(data);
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
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the merged file differs from the values";
}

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
