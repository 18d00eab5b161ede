// The dBase/FoxPro table reader and writer: every format round-trips its values, memo
// values byte for byte; python3-dbf reads what we write; damaged files raise.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "database/dac/UUniDAC.h"
#include "database/dac/providers/dbf/UDbfTable.h"

using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

namespace {

struct FormatCase {
  TDbfFormat format;
  const char* memoExt;
  bool pythonReads;  // python3-dbf knows dBase III, FoxPro and Visual FoxPro
};

const FormatCase kFormats[] = {
    {TDbfFormat::dBaseIII, ".dbt", true},  {TDbfFormat::dBaseIV, ".dbt", false},
    {TDbfFormat::dBaseV, ".dbt", false},   {TDbfFormat::dBaseVII, ".dbt", false},
    {TDbfFormat::FoxPro2, ".fpt", true},   {TDbfFormat::VisualFoxPro, ".fpt", true},
};

// The same SQL types map to different field types in each format, so the definitions are made per
// format. Records passed to AppendRecord must list their values in this order.
std::vector<TDbfFieldDef> Columns(TDbfFormat f) {
  return {DbfFieldOfSqlType("NAME", "char(20)", f),   DbfFieldOfSqlType("QTY", "numeric(8,2)", f),
          DbfFieldOfSqlType("BORN", "date", f),        DbfFieldOfSqlType("OK", "logical", f),
          DbfFieldOfSqlType("NOTE", "memo", f),        DbfFieldOfSqlType("N", "integer", f)};
}

// A memo value of `size` bytes holding every byte value but 0x1A (which a dBase III memo
// cannot hold), NULs included.
std::string MemoBytes(size_t size, unsigned seed) {
  std::string bytes = vktest::RandomBytes(size, seed);
  for (char& c : bytes)
    if (c == '\x1A') c = '\0';
  return bytes;
}

// Has python3-dbf read the table as an independent check. The results are expected in files named
// by record index and column, such as 1_NAME. Empty arguments are still passed on, so skip keeps
// its position when no code page is given.
vktest::ProcessResult PythonDump(const std::string& table, const std::string& out,
                                const std::string& codePage = "", const std::string& skip = "") {
  std::filesystem::create_directories(out);
  return vktest::RunProcess(
      {"/usr/bin/python3", std::string(VK_FIXTURES_DIR) + "/dbf/dbf_dump.py", table, out, codePage, skip});
}

}  // namespace

TEST(DbfFile, EveryFormatRoundTripsValuesAndMemosByteForByte) {
  // Empty text and NULL are both in the list because they must stay apart, and the 5 MiB value
  // covers a memo far larger than a block.
  const std::vector<TDbfValue> memos = {std::string(), std::string("a\0b\0\0c", 6), MemoBytes(5 << 20, 7),
                                        std::nullopt, std::string("plain text\r\n")};
  for (const auto& fc : kFormats) {
    SCOPED_TRACE(DbfFormatName(fc.format));
    TempDir dir;
    const std::string path = (dir / "items.dbf").string();
    TDbfTable::Create(path, fc.format, Columns(fc.format));
    ASSERT_TRUE(std::filesystem::exists(dir / (std::string("items") + fc.memoExt)));
    {
      // The inner scope closes the writer before the table is opened again, so the checks below
      // read what reached the files.
      TDbfTable t(path, "dpDefault", true);
      // AppendRecord returns the zero-based index of the new record.
      for (size_t i = 0; i < memos.size(); ++i)
        EXPECT_EQ(i, t.AppendRecord({"row " + std::to_string(i), "12.5", "2024-02-29", i % 2 ? "0" : "1",
                                     memos[i], std::to_string(-7 * static_cast<int>(i))}));
      t.AppendRecord({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0"});
    }
    TDbfTable t(path);
    // dBase V writes the dBase IV layout; only its column types differ.
    EXPECT_EQ(t.Format(), fc.format == TDbfFormat::dBaseV ? TDbfFormat::dBaseIV : fc.format);
    ASSERT_EQ(t.RecordCount(), memos.size() + 1);
    TDbfRecord r;
    for (size_t i = 0; i < memos.size(); ++i) {
      // ReadRecord returns whether the record is marked as deleted, so false is expected for
      // these.
      EXPECT_FALSE(t.ReadRecord(static_cast<uint32_t>(i), r));
      ASSERT_EQ(r.size(), 6u);
      EXPECT_EQ(r[0], "row " + std::to_string(i));
      // "12.5" comes back with the two decimals that numeric(8,2) declares.
      EXPECT_EQ(r[1], "12.50");
      EXPECT_EQ(r[2], "2024-02-29");
      EXPECT_EQ(r[3], i % 2 ? "0" : "1");
      // Comparing the optionals tells NULL from empty text. EXPECT_TRUE keeps a mismatch from
      // printing megabytes of binary data.
      EXPECT_TRUE(r[4] == memos[i]) << "memo " << i << " differs";
      EXPECT_EQ(r[5], std::to_string(-7 * static_cast<int>(i)));
    }
    t.ReadRecord(static_cast<uint32_t>(memos.size()), r);
    EXPECT_EQ(r[0], "");  // a blank character field is empty text, not NULL
    EXPECT_EQ(r[1], std::nullopt);
    EXPECT_EQ(r[2], std::nullopt);
    EXPECT_EQ(r[3], std::nullopt);
    EXPECT_EQ(r[4], std::nullopt);

    if (!fc.pythonReads) continue;
    const std::string out = (dir / "py").string();
    const bool slow = fc.format == TDbfFormat::dBaseIII;
    // For dBase III the index of the 5 MiB memo is passed as the one to skip, and its content is
    // not compared below.
    auto py = PythonDump(path, out, "cp437", slow ? "2" : "");
    ASSERT_EQ(py.exitCode, 0) << py.err;
    // Six records: one for each of the five memos and the one filled with NULLs.
    EXPECT_NE(py.out.find(" 6"), std::string::npos) << py.out;
    EXPECT_EQ(ReadFile(dir / "py" / "1_NAME"), "row 1");
    EXPECT_EQ(ReadFile(dir / "py" / "0_QTY"), "12.5");
    EXPECT_EQ(ReadFile(dir / "py" / "0_BORN"), "2024-02-29");
    EXPECT_EQ(ReadFile(dir / "py" / "4_NOTE"), "plain text\r\n");
    EXPECT_EQ(ReadFile(dir / "py" / "1_NOTE"), std::string("a\0b\0\0c", 6));
    EXPECT_EQ(ReadFile(dir / "py" / "0_NOTE"), "");
    if (!slow) {
      EXPECT_TRUE(ReadFile(dir / "py" / "2_NOTE") == *memos[2]);
    }
  }
}

TEST(DbfFile, FormatSpecificTypesRoundTrip) {
  // The letter in fileType has a meaning only together with the format: 'B' is a double in Visual
  // FoxPro but a binary memo in dBase VII. The values in and out differ where the field fixes the
  // decimals, as the dBase IV float does with ten of them. The varchar rows cover a value shorter
  // than its field and one that fills it, and the varbinary row ends in a NUL that must not be
  // trimmed as padding.
  struct Case {
    TDbfFormat format;
    const char* sqlType;
    char fileType;
    std::string in, out;
  } cases[] = {
      {TDbfFormat::VisualFoxPro, "datetime", 'T', "2023-12-31 23:59:58", "2023-12-31 23:59:58"},
      {TDbfFormat::VisualFoxPro, "double", 'B', "-1.25e-300", "-1.25e-300"},
      {TDbfFormat::VisualFoxPro, "currency", 'Y', "-12.3456", "-12.3456"},
      {TDbfFormat::VisualFoxPro, "varchar(10)", 'V', "short", "short"},
      {TDbfFormat::VisualFoxPro, "varchar(5)", 'V', "fills", "fills"},
      {TDbfFormat::VisualFoxPro, "varbinary(6)", 'Q', std::string("\0 \0", 3), std::string("\0 \0", 3)},
      {TDbfFormat::VisualFoxPro, "blob", 'W', std::string("\x1A\0", 2), std::string("\x1A\0", 2)},
      {TDbfFormat::dBaseVII, "integer", 'I', "-2147483648", "-2147483648"},
      {TDbfFormat::dBaseVII, "double", 'O', "-0.5", "-0.5"},
      {TDbfFormat::dBaseVII, "double", 'O', "1e+100", "1e+100"},
      {TDbfFormat::dBaseVII, "timestamp", '@', "1999-01-02 03:04:05", "1999-01-02 03:04:05"},
      {TDbfFormat::dBaseVII, "blob", 'B', std::string("\x1A\x1A\0", 3), std::string("\x1A\x1A\0", 3)},
      {TDbfFormat::dBaseIV, "float", 'F', "3.5", "3.5000000000"},
      {TDbfFormat::FoxPro2, "general", 'G', std::string("\x1A\0", 2), std::string("\x1A\0", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(DbfFormatName(c.format)) + " " + c.sqlType);
    TempDir dir;
    const std::string path = (dir / "t.dbf").string();
    TDbfFieldDef def = DbfFieldOfSqlType("V", c.sqlType, c.format);
    EXPECT_EQ(def.Type, c.fileType);
    // The column K follows the tested one, so a wrong field width would shift it and spoil the "x"
    // read back at the end.
    TDbfTable::Create(path, c.format, {def, DbfFieldOfSqlType("K", "char(3)", c.format)});
    {
      TDbfTable t(path, "dpDefault", true);
      t.AppendRecord({c.in, "x"});
    }
    TDbfTable t(path);
    TDbfRecord r;
    t.ReadRecord(0, r);
    EXPECT_TRUE(r[0] == c.out) << (r[0] ? *r[0] : "NULL");
    EXPECT_EQ(r[1], "x");
  }
}

TEST(DbfFile, CodePageConvertsCharacterFieldsAndIsNamedInTheHeader) {
  TempDir dir;
  const std::string path = (dir / "ru.dbf").string();
  const std::string text = "Привет";  // UTF-8
  // The text takes 12 bytes in UTF-8 but 6 in CP1251, so it fits the 10-byte field only if its
  // length is checked after the conversion.
  TDbfTable::Create(path, TDbfFormat::FoxPro2, {{"T", 'C', 10, 0}}, "dpCyrillicANSI");
  {
    TDbfTable t(path, "dpCyrillicANSI", true);
    t.AppendRecord({text});
    EXPECT_THROW(t.AppendRecord({std::string("漢字")}), EDatabaseError);  // not in CP1251
  }
  std::string raw = ReadFile(path);
  // Byte 29 of the header is the code page mark. The reader opened below with the default setting
  // depends on it to turn the bytes back into UTF-8.
  EXPECT_EQ(static_cast<unsigned char>(raw[29]), 0xC9);
  EXPECT_NE(raw.find("\xCF\xF0\xE8\xE2\xE5\xF2"), std::string::npos);  // the CP1251 bytes
  TDbfRecord r;
  TDbfTable(path).ReadRecord(0, r);  // the default takes the code page the file names
  EXPECT_EQ(r[0], text);
  auto py = PythonDump(path, (dir / "py").string());
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(ReadFile(dir / "py" / "0_T"), text);
}

TEST(DbfFile, UpdateAndDeleteKeepOtherRecordsAndOldMemoReadable) {
  TempDir dir;
  const std::string path = (dir / "u.dbf").string();
  TDbfTable::Create(path, TDbfFormat::dBaseIV, {{"K", 'C', 5, 0}, {"M", 'M', 10, 0}});
  TDbfTable t(path, "dpDefault", true);
  t.AppendRecord({"a", "first"});
  t.AppendRecord({"b", "second"});
  // The new memo has 3000 bytes where "first" had 5. Written over the old value, it could run into
  // "second", which record 1 still points to.
  t.UpdateRecord(0, {"a2", std::string(3000, 'z')});
  t.DeleteRecord(1);
  TDbfRecord r;
  EXPECT_FALSE(t.ReadRecord(0, r));
  EXPECT_EQ(r[0], "a2");
  EXPECT_EQ(r[1], std::string(3000, 'z'));
  // Deleting just marks the record: it keeps its index and values and still counts in RecordCount.
  EXPECT_TRUE(t.ReadRecord(1, r));
  EXPECT_EQ(r[1], "second");
  // The writer is still open here, so a second reader finds the records only if each change
  // reaches the file at once.
  EXPECT_EQ(TDbfTable(path).RecordCount(), 2u);
}

TEST(DbfFile, BadValuesAreRefusedWithoutWritingAnything) {
  TempDir dir;
  const std::string path = (dir / "b.dbf").string();
  TDbfTable::Create(path, TDbfFormat::dBaseIII,
                    {{"S", 'C', 3, 0}, {"N", 'N', 4, 1}, {"D", 'D', 8, 0}, {"M", 'M', 10, 0}});
  const std::string memoBefore = ReadFile(dir / "b.dbt");
  TDbfTable t(path, "dpDefault", true);
  // Each record breaks one column: 7 characters in a field of 3, text that is no number, "123.4"
  // needing 5 characters in a field of 4, a month 13, and the byte 0x1A that ends a dBase III
  // memo.
  const std::vector<TDbfRecord> bad = {
      {"toolong", "1", "2020-01-01", "m"}, {"a", "abc", "2020-01-01", "m"}, {"a", "123.4", "2020-01-01", "m"},
      {"a", "1", "2020-13-01", "m"},       {"a", "1", "2020-01-01", std::string("x\x1Ay")},
  };
  for (const auto& rec : bad) EXPECT_THROW(t.AppendRecord(rec), EDatabaseError);
  EXPECT_EQ(TDbfTable(path).RecordCount(), 0u);
  // The first four records carry a valid memo, so an unchanged memo file shows that all values are
  // checked before the memo is stored.
  EXPECT_EQ(ReadFile(dir / "b.dbt"), memoBefore);
  EXPECT_THROW(TDbfTable(path).AppendRecord({"a", "1", "2020-01-01", "m"}), EDatabaseError);  // read-only
  // An existing table is not overwritten.
  EXPECT_THROW(TDbfTable::Create(path, TDbfFormat::dBaseIII, {{"S", 'C', 3, 0}}), EDatabaseError);
  EXPECT_THROW(DbfFieldOfSqlType("T", "datetime", TDbfFormat::dBaseIV), EDatabaseError);
  // The name has 11 characters, one more than a dBase IV field name can hold.
  EXPECT_THROW(TDbfTable::Create((dir / "n.dbf").string(), TDbfFormat::dBaseIV, {{"ELEVENCHARS", 'C', 3, 0}}),
               EDatabaseError);
}

TEST(DbfFile, DamagedFilesRaiseAClearError) {
  TempDir dir;
  const std::string good = (dir / "g.dbf").string();
  TDbfTable::Create(good, TDbfFormat::FoxPro2, {{"K", 'C', 5, 0}, {"M", 'M', 10, 0}});
  {
    TDbfTable t(good, "dpDefault", true);
    t.AppendRecord({"a", "memo"});
  }
  const std::string table = ReadFile(good), memo = ReadFile(dir / "g.fpt");
  struct Case {
    const char* name;
    std::string table, memo, message;
  };
  std::string countPast = table;
  // The record count starts at byte 4 with its lowest byte, so the header now claims 9 records
  // where the file holds one.
  countPast[4] = 9;
  std::string memoPast = table;
  // The memo pointer is the last field of the only record: ten characters, followed by the
  // one-byte end mark of the file.
  memoPast.replace(memoPast.size() - 11, 10, "    999999");
  std::string badLength = table;
  // The offset is made up of the 32-byte header, the 32-byte descriptor of field K, and byte 16 of
  // the memo field's descriptor, which holds the length.
  badLength[32 + 32 + 16] = 4;  // the memo field claims 4 bytes
  // The memo file cut at 522 bytes keeps its 512-byte header, the 8-byte block header and 2 of the
  // 4 bytes of "memo", so the stored length reaches past the end.
  const Case cases[] = {
      {"truncated header", table.substr(0, 20), memo, "the header is truncated"},
      {"header cut inside the fields", table.substr(0, 50), memo, "header length"},
      {"record count past the end", countPast, memo, "record count 9 runs past the end"},
      {"memo pointer past the end", memoPast, memo, "block 999999 lies past its end"},
      {"memo value past the end", table, memo.substr(0, 522), "runs past its end"},
      {"field length of the wrong size", badLength, memo, "has length 4"},
      {"unknown version", std::string("\x07") + table.substr(1), memo, "unknown version byte 0x07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are written anew for each case, so no damage carries over. They share a stem
    // because the memo file is found by the table's name.
    WriteFile(dir / "x.dbf", c.table);
    WriteFile(dir / "x.fpt", c.memo);
    try {
      TDbfTable t((dir / "x.dbf").string());
      TDbfRecord r;
      // Damage to the header shows when the table is opened, but a bad memo pointer may show only
      // when its record is read, so the try block covers both.
      for (uint32_t i = 0; i < t.RecordCount(); ++i) t.ReadRecord(i, r);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove(dir / "x.fpt");
  EXPECT_THROW(TDbfTable((dir / "x.dbf").string()), EDatabaseError);  // memo file missing
}

// The table and memo files are written beside the data, often a shared folder: a link
// or file already at the old predictable temporary name is neither followed nor
// truncated, and no temporary file is left behind.
TEST(DbfFile, CreateNeverWritesThroughAPlantedTemporaryName) {
  TempDir dir;
  const std::string path = (dir / "items.dbf").string();
  const std::string memo = (dir / "items.dbt").string();
  WriteFile(dir / "victim", "precious");
  WriteFile(dir / "other", "kept");
  const std::string pid = std::to_string(::getpid());
  // If Create opened this name for writing, the link would lead it to the victim file and truncate
  // that.
  std::filesystem::create_symlink(dir / "victim", path + ".tmp" + pid);
  std::filesystem::copy_file(dir / "other", memo + ".tmp" + pid);

  TDbfTable::Create(path, TDbfFormat::dBaseIII, Columns(TDbfFormat::dBaseIII));

  EXPECT_EQ(ReadFile(dir / "victim"), "precious");
  EXPECT_EQ(ReadFile(memo + ".tmp" + pid), "kept");
  // symlink_status does not follow links, so a table that ended up as a link would fail here.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
  EXPECT_TRUE(std::filesystem::is_regular_file(memo));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  // A directory is listed in no fixed order, so the names are sorted first. The exact list shows
  // that both planted entries remain and that nothing was added but the table and its memo file.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"items.dbf", "items.dbf.tmp" + pid, "items.dbt",
                                             "items.dbt.tmp" + pid, "other", "victim"}));
}
