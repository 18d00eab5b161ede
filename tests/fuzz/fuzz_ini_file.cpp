// fuzz-link: vk_core
// Settings files and task files are read from disk as given: parsing must not fail on
// any bytes, and a parsed file must save to a text that parses back to the same content.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UException.h"
#include "core/UIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIniFile a("/nonexistent/fuzz.ini");
  a.SetText(std::string(reinterpret_cast<const char*>(data), size));
  std::string text = a.GetText();
  TIniFile b("/nonexistent/fuzz.ini");
  b.SetText(text);
  if (b.GetText() != text) std::abort();
  TStringList sections, va, vb;
  a.ReadSections(sections);
  for (const auto& s : sections) {
    a.ReadSectionValues(s, va);
    b.ReadSectionValues(s, vb);
    if (va != vb) std::abort();
  }
  a.CacheUpdates = true;
  for (const auto& s : sections) {
    a.ReadSectionValues(s, va);
    for (const auto& line : va) {
      std::string key = line.substr(0, line.find('='));
      (void)a.ReadInteger(s, key, 0);
      (void)a.ReadBool(s, key, false);
      try {
        a.WriteString(s, key + "x", "v");
        if (a.ReadString(s, key + "x", "") != "v") std::abort();
      } catch (const Exception&) {
      }
    }
  }
  return 0;
}
