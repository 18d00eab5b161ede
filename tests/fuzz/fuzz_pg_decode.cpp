// fuzz-link: vk_dac_postgresql
// A result cell as a PostgreSQL server (or anything that answers in its place) may send it,
// in binary and text form, for each type the provider decodes: a value or the database
// error, never a read past the cell. Input: 1 byte picks the type, then the cell's bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "database/dac/providers/postgresql/UPostgreSQLDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Oid types[] = {16, 17, 18, 19, 20, 21, 23, 25, 26, 114, 142, 700, 701, 705, 790, 1042,
                              1043, 1082, 1083, 1114, 1184, 1186, 1266, 1700, 2950, 3802, 99999};
  if (size < 1 || size > 1 << 20) return 0;
  const Oid type = types[data[0] % (sizeof types / sizeof types[0])];
  // The cell in a block of its own size, so that the sanitizer sees a read past its end.
  const size_t n = size - 1;
  std::unique_ptr<char[]> cell(new char[n ? n : 1]);
  if (n) std::memcpy(cell.get(), data + 1, n);
  for (bool binary : {true, false}) {
    std::string out;
    try {
      vkpg::DecodeValue(type, binary, cell.get(), static_cast<int>(n), out);
    } catch (const EDatabaseError&) {
    }
  }
  return 0;
}
