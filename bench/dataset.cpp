// The editable dataset as the grid drives it, for bench/dataset.sh:
//   vk_bench_dataset first  PROVIDER DATABASE TABLE [N]   prints the first N rows (default 100)
//   vk_bench_dataset scroll PROVIDER DATABASE TABLE       walks every row as a grid shows it
//   vk_bench_dataset fill   PROVIDER DATABASE TABLE COUNT BYTES   a table of COUNT random values
// PROVIDER "SQLite" takes DATABASE as the file; "PostgreSQL" takes the server from PG_HOST,
// PG_PORT, PG_USER, PG_PASSWORD and the database name DATABASE. Timings go to stderr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "database/dac/UEditableQuery.h"

namespace {

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void Configure(TUniConnection& c, const std::string& provider, const std::string& database) {
  c.ProviderName = provider;
  c.Database = database;
  if (provider == "PostgreSQL") {
    c.Server = Env("PG_HOST");
    c.Port = std::atoi(Env("PG_PORT").c_str());
    c.Username = Env("PG_USER");
    c.Password = Env("PG_PASSWORD");
  }
}

// What a grid cell shows: a marker for a binary value, a text prefix otherwise.
size_t ShowRow(TEditableQuery& ds, int64_t row) {
  size_t shown = 0;
  for (int f = 0; f < ds.FieldCount(); ++f) {
    if (ds.CellIsNull(row, f)) continue;
    if (ds.Fields(f).IsBlob() && ds.Fields(f).DataType != ftMemo) shown += std::to_string(ds.CellSize(row, f)).size();
    else shown += ds.CellBytes(row, f, 1024).size();
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: vk_bench_dataset first|scroll|fill PROVIDER DATABASE TABLE [...]\n");
    return 2;
  }
  const std::string mode = argv[1], provider = argv[2], database = argv[3], table = argv[4];
  try {
    TUniConnection c;
    Configure(c, provider, database);
    if (mode == "fill") c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    const auto t0 = std::chrono::steady_clock::now();
    c.Connect();
    if (mode == "fill") {
      const int count = argc > 5 ? std::atoi(argv[5]) : 1000;
      const size_t bytes = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : (4u << 20);
      c.ExecSQL("drop table if exists " + table);
      c.ExecSQL("create table " + table + " (id integer primary key, data " +
                (provider == "PostgreSQL" ? "bytea" : "blob") + ")");
      TUniQuery q(&c);
      q.SetSQL("insert into " + table + " (id, data) values (:id, :data)");
      std::mt19937_64 random(18);
      std::string value(bytes, '\0');
      c.StartTransaction();
      for (int i = 1; i <= count; ++i) {
        for (size_t p = 0; p + 8 <= value.size(); p += 8) {
          const uint64_t r = random();
          value.replace(p, 8, reinterpret_cast<const char*>(&r), 8);
        }
        q.ParamByName("id").SetAsLargeInt(i);
        q.ParamByName("data").SetAsBlob(value);
        q.ExecSQL();
      }
      c.Commit();
      std::fprintf(stderr, "filled %d rows of %zu bytes in %.3f s\n", count, bytes, Since(t0));
      return 0;
    }
    TEditableQuery ds(&c);
    ds.SQL = "select * from " + table;
    const auto t1 = std::chrono::steady_clock::now();
    ds.Open();
    const double openSeconds = Since(t1);
    if (mode == "first") {
      const int n = argc > 5 ? std::atoi(argv[5]) : 100;
      int printed = 0;
      while (printed < n && !ds.IsEmpty()) {
        for (int f = 0; f < ds.FieldCount(); ++f)
          std::fprintf(stdout, f ? "|%s" : "%s", ds.Fields(f).AsString().c_str());
        std::fputc('\n', stdout);
        if (++printed == n) break;  // the next row is not needed
        ds.Next();
        if (ds.Eof()) break;
      }
      std::fflush(stdout);
      std::fprintf(stderr, "first %d rows: connect+open+print %.4f s (open %.4f s), rows read %lld, editable %s\n",
                   printed, Since(t0), openSeconds, static_cast<long long>(ds.RowsFetched()),
                   ds.CanModify() ? "yes" : ds.ReadOnlyReason().c_str());
    } else if (mode == "scroll") {
      size_t shown = 0;
      int64_t rows = 0;
      for (; !ds.Eof(); ds.Next(), ++rows) shown += ShowRow(ds, ds.CurrentRow());
      std::fprintf(stderr, "scrolled %lld rows in %.3f s (%zu characters shown)\n", static_cast<long long>(rows),
                   Since(t1), shown);
      std::printf("%lld\n", static_cast<long long>(rows));
    } else {
      std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
