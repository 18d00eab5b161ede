// fuzz-link: vk_dac_dbf
// Any bytes as a table file and its memo file: opening and reading every record either
// gives values or raises the database error, never reads outside the files.
// Input: a 4-byte little-endian length n, then n bytes of table file, then the memo file.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "database/dac/UUniDAC.h"
#include "database/dac/providers/dbf/UDbfTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  size_t n = (data[0] | data[1] << 8 | data[2] << 16 | static_cast<size_t>(data[3]) << 24) % (size - 3);
  static const std::string base = FuzzScratchFile("dbf");
  const std::string table = base + ".dbf";
  FuzzWriteFile(table, data + 4, n);
  // The same memo bytes under both names: the table's version byte decides the layout.
  FuzzWriteFile(base + ".dbt", data + 4 + n, size - 4 - n);
  FuzzWriteFile(base + ".fpt", data + 4 + n, size - 4 - n);
  for (const char* codePage : {"dpDefault", "dpJapanese"}) {
    try {
      TDbfTable t(table, codePage);
      TDbfRecord record;
      for (uint32_t i = 0; i < t.RecordCount(); ++i) {
        try {
          t.ReadRecord(i, record);
        } catch (const EDatabaseError&) {
          // one damaged record: the next may still read
        }
      }
    } catch (const EDatabaseError&) {
    }
  }
  return 0;
}
