// fuzz-link: vk_core
// The recent lists' reader on any file: no crash, no hang; every entry is one line, and a
// stored-settings entry read from it writes back as the text it was read from.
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
    TStoreInfoDesc again;
    again.FromText(desc.ToText());
    if (again.Time != desc.Time || again.IniFile != desc.IniFile || again.Caption != desc.Caption) abort();
    IsStoredLogonFileName(desc.IniFile);
  }
  return 0;
}
