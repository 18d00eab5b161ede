// fuzz-link: vk_core
// The recent lists' reader on any file: no crash, no hang; every entry is one line, and a
// stored-settings entry read from it, once written back, reads back the same.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "core/UMRUList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchFile("recent");
  FuzzWriteFile(path, data, size);
  TMRUListFileStore store(path, 10, false);
  for (const std::string& line : store.Lines()) {
    if (line.find_first_of("\r\n") != std::string::npos) abort();
    TStoreInfoDesc desc;
    desc.FromText(line);
    // Written and read once, an entry keeps its fields from then on (the first reading may
    // trim what the line had around a field).
    TStoreInfoDesc once, twice;
    once.FromText(desc.ToText());
    twice.FromText(once.ToText());
    if (twice.Time != once.Time || twice.IniFile != once.IniFile || twice.Caption != once.Caption) abort();
    IsStoredLogonFileName(desc.IniFile);
  }
  return 0;
}
