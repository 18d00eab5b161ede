// A folder of files into a DBF memo column and out again, byte for byte, through task
// files as the console program runs them, in the formats whose memo holds any byte.
#include <gtest/gtest.h>

#include "EngineTestKit.h"

namespace fs = std::filesystem;
using enginetest::TEngineDb;
using vktest::RandomBytes;
using vktest::TempDir;
using vktest::WriteFile;

TEST(DbfRoundTrip, AFolderGoesIntoAMemoColumnAndBackOutByteForByte) {
  for (const char* format : {"dfdBaseVII", "dfVisualFoxPro", "dfFoxPro2"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    fs::path db = dir / "db", in = dir / "in";
    fs::create_directories(db);
    TEngineDb e;
    e.Connection.ProviderName = "DBF";
    e.Connection.Database = db.string();
    e.Connection.SpecificOptions.SetValue("DBFFormat", format);
    e.Open("DBF");
    e.Exec("create table Files (NAME char(200), DATA memo, EXT char(20))");

    WriteFile(in / "big.bin", RandomBytes(3 * 1024 * 1024 + 17, 11));
    WriteFile(in / "zeros", std::string(4096, '\0'));
    WriteFile(in / "eof.dat", std::string("\x1A\x1A\0", 3));
    WriteFile(in / "text.txt", "line one\r\nline two\n\xc3\xa9");
    for (int i = 0; i < 10; ++i) WriteFile(in / ("f" + std::to_string(i) + ".b"), RandomBytes(i * 997, i));

    enginetest::ExpectFolderRoundTrip(e, dir.path(), in, "Files", "NAME", "DATA", "EXT");
  }
}
