// Import of a folder of files into a SQLite table and export back to files, timed, with
// the peak resident memory of the process.
//   vk_bench_lobtransfer DB_FILE IN_FOLDER OUT_FOLDER
// Prints "import_seconds", "export_seconds", "rows" and "peak_rss_kib" lines.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "database/dac/UUniDAC.h"
#include "engine/ULobExporter.h"
#include "engine/ULobImporter.h"
#include "engine/UTaskSession.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DB_FILE IN_FOLDER OUT_FOLDER\n", argv[0]);
    return 2;
  }
  // A database left from an earlier run would already hold the table and make its creation below
  // fail. A file that does not exist is no error here.
  std::filesystem::remove(argv[1]);
  TUniConnection connection;
  connection.ProviderName = "SQLite";
  connection.Database = argv[1];
  // The file has just been removed, so connecting has to be allowed to create it.
  connection.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  connection.Connect();
  // This function keeps ownership; the importer and the exporter get only a plain pointer, so the
  // dictionary has to outlive both.
  auto dictionary = TDBObjectFactory::CreateDictionary(&connection);
  connection.ExecSQL("create table files (name varchar(255), data blob)");

  using clock = std::chrono::steady_clock;
  // The importer is handed the address of this object, so it stays in scope until the run ends,
  // and its fields are set before that.
  TLobImportSession import;
  import.Table = "files";
  import.ImportField = "data";
  import.NameField = "name";
  import.IncludeNameExt = true;
  import.LoadFolder = argv[2];
  TLobImporter importer(&connection, dictionary.get());
  importer.SetImportSession(&import);
  // Only the run is timed; connecting, creating the table and filling in the session stay outside.
  auto t0 = clock::now();
  importer.Run();
  auto t1 = clock::now();

  TLobExportSession exportSession;
  exportSession.Table = "files";
  // The export reads the same two columns the import filled, so it depends on the rows written
  // above.
  exportSession.ExportField = "data";
  exportSession.NameField = "name";
  exportSession.ExtType = TExportExtType::Fixed;
  exportSession.UnloadFolder = argv[3];
  TLobExporter exporter(&connection, dictionary.get());
  exporter.SetExportSession(&exportSession);
  // A fresh start time, not t1, keeps the exporter's setup out of both figures.
  auto t2 = clock::now();
  exporter.Run();
  auto t3 = clock::now();

  rusage usage{};
  // Taken after both runs, so the peak is the higher of the two and does not tell which one
  // reached it.
  getrusage(RUSAGE_SELF, &usage);
  std::printf("import_seconds %.3f\n", std::chrono::duration<double>(t1 - t0).count());
  std::printf("export_seconds %.3f\n", std::chrono::duration<double>(t3 - t2).count());
  // Rows come from the importer alone, while errors add up both directions: 2 on import and 1 on
  // export print 3.
  std::printf("rows %lld\n", static_cast<long long>(importer.GetStatus()->Done));
  std::printf("errors %lld\n",
              static_cast<long long>(importer.GetStatus()->Errors + exporter.GetStatus()->Errors));
  std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
  return 0;
}
