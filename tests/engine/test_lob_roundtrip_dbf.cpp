// A folder of files into a DBF memo column and out again, byte for byte, through task
// files as the console program runs them, in the formats whose memo holds any byte.
#include <gtest/gtest.h>

#include "EngineTestKit.h"

namespace fs = std::filesystem;
using enginetest::TEngineDb;
using enginetest::TTaskRun;
using enginetest::Tree;
using vktest::RandomBytes;
using vktest::TempDir;
using vktest::WriteFile;

TEST(DbfRoundTrip, AFolderGoesIntoAMemoColumnAndBackOutByteForByte) {
  for (const char* format : {"dfdBaseVII", "dfVisualFoxPro", "dfFoxPro2"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    fs::path db = dir / "db", in = dir / "in", out = dir / "out";
    for (const auto& p : {db, in, out}) fs::create_directories(p);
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

    std::string importTask = (dir / "in.ilt").string();
    WriteFile(importTask, "[Import]\nTable=Files\nImportField=DATA\nNameField=NAME\nIncludeNameExt=1\n"
                          "ExtensionField=EXT\nLoadFolder=" + in.string() + "\n");
    TTaskRun imported = e.RunTask(importTask, (dir / "in.log").string());
    EXPECT_TRUE(imported.Ok) << imported.Log;
    EXPECT_EQ(imported.Done, 14) << imported.Log;
    EXPECT_EQ(imported.Errors, 0) << imported.Log;

    std::string exportTask = (dir / "out.elt").string();
    WriteFile(exportTask, "[Export]\nTable=Files\nExportField=DATA\nNameField=NAME\nExtType=1\nExt=\n"
                          "UnloadFolder=" + out.string() + "\n");
    TTaskRun exported = e.RunTask(exportTask, (dir / "out.log").string());
    EXPECT_TRUE(exported.Ok) << exported.Log;
    EXPECT_EQ(exported.Done, 14) << exported.Log;
    EXPECT_TRUE(Tree(in) == Tree(out)) << "the exported folder differs from the imported one";
  }
}
