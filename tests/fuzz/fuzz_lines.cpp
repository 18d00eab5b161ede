// fuzz-link: vk_engine
// The line counter and the block reader on any file: with a tiny block size the lines
// and their ends, joined, give back the file's UTF-8 bytes, and nothing is lost at a
// block edge.
#include <cstdlib>
#include <string>

#include "core/UException.h"
#include "engine/UBlockTextReader.h"
#include "engine/UTxtFileLineCounter.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchFile("lines");
  FuzzWriteFile(path, data, size);
  try {
    TTxtFileLineCounter counter(path);
    counter.EstimateLimit = 0;
    (void)counter.CountLines();

    TBlockTextReader reader(7, 0);
    reader.SetFileName(path);
    reader.SetEncoding("utf8");
    std::string joined;
    while (reader.HasMoreLines()) {
      reader.NextLine();
      joined += reader.CurrentLine();
      joined += reader.CurrentLineEnd();
      if (joined.size() > size) abort();
    }
    // The reader drops a UTF-8 byte-order mark at the start of the file.
    std::string expected(reinterpret_cast<const char*>(data), size);
    if (expected.rfind("\xEF\xBB\xBF", 0) == 0) expected.erase(0, 3);
    if (joined != expected) abort();
  } catch (const Exception&) {
  }
  return 0;
}
