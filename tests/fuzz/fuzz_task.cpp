// fuzz-link: vk_engine
// Task files come from other people: any bytes load as an import or export task, and a
// loaded task saved again reads back equal to itself. The command-line words of the
// same bytes go through the parameter reader and the logon-parameter test.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "core/UException.h"
#include "core/UStrUtils.h"
#include "database/UDBLogon.h"
#include "engine/UCmdLineProcessor.h"
#include "engine/UTaskSession.h"

namespace {

template <class TSession>
void RoundTrip(const std::string& path, const std::string& copy) {
  TSession loaded;
  loaded.LoadFromFile(path);
  loaded.SaveToFile(copy);
  TSession again;
  again.LoadFromFile(copy);
  if (!again.Equals(loaded)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = FuzzScratchFile("task");
  const std::string path = base + ".ilt", copy = base + "-copy.ilt";
  FuzzWriteFile(path, data, size);
  try {
    RoundTrip<TLobImportSession>(path, copy);
    RoundTrip<TLobExportSession>(path, copy);
  } catch (const Exception&) {
    // an unreadable file or a value the ini format cannot hold is refused, never mangled
  }
  (void)ReadTaskDBType(path);

  TStringList words;
  std::string text(reinterpret_cast<const char*>(data), size), word;
  for (char c : text) {
    if (c == '\n' || c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  (void)HasLogonParams(words);
  return 0;
}
