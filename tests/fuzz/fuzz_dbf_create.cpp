// fuzz-link: vk_dac_providers
// Any CREATE TABLE text on a folder of DBF tables: a table file made, or the database
// error, never a crash or a file outside the folder. Input: the text after "CREATE TABLE ".
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "database/dac/UUniDAC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = FuzzScratchFile("dbfcreate");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    TUniConnection conn;
    conn.ProviderName = "DBF";
    conn.Database = folder.string();
    conn.SpecificOptions.SetValue("DBFFormat", data && size && data[0] % 2 ? "dfVisualFoxPro" : "dfdBaseVII");
    try {
      conn.Connect();
      conn.ExecSQL("CREATE TABLE " + std::string(reinterpret_cast<const char*>(data), size));
    } catch (const EDatabaseError&) {
    }
  }
  // Whatever was made stays inside the folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().parent_path() != folder) abort();
  return 0;
}
