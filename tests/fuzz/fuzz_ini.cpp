// fuzz-link: vk_core
// The ini reader on any bytes: loading never crashes, and a value written is read back
// after the file is saved and loaded again, whatever else the file holds.
#include <cstdlib>
#include <string>

#include "core/UException.h"
#include "core/UIniFile.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchFile("ini");
  FuzzWriteFile(path, data, size);
  try {
    TIniFile ini(path);
    TStringList sections, lines;
    ini.ReadSections(sections);
    for (const auto& s : sections) {
      ini.ReadSectionValues(s, lines);
      TStringList keys;
      ini.ReadSection(s, keys);
      for (const auto& k : keys) (void)ini.ReadString(s, k, "");
    }
    ini.WriteString("FuzzSection", "FuzzKey", "value=with=equals");
    TIniFile again(path);
    if (again.ReadString("FuzzSection", "FuzzKey", "") != "value=with=equals") abort();
    for (const auto& s : sections)
      if (!again.SectionExists(s)) abort();
  } catch (const Exception&) {
  }
  return 0;
}
