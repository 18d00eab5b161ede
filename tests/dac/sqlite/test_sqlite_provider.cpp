// What only the "SQLite" provider does: opening files, keyed files, its type table.

#include "support/TestSupport.h"
#include "database/dac/UUniDAC.h"
#include "database/dac/providers/sqlite/USQLiteDriver.h"

namespace {

struct SQLiteFile : ::testing::Test {
  void Open(const std::string& path, std::initializer_list<std::pair<const char*, const char*>> options = {}) {
    conn.ProviderName = "SQLite";
    conn.Database = path;
    for (auto& [name, value] : options) conn.SpecificOptions.SetValue(name, value);
    conn.Connect();
  }
  std::string ConnectError(const std::string& path, std::initializer_list<std::pair<const char*, const char*>> options = {}) {
    try {
      Open(path, options);
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(conn.Connected());
      return e.what();
    }
    return "connected";
  }
  vktest::TempDir dir;
  TUniConnection conn;
};

TEST_F(SQLiteFile, RefusesMissingNonDatabaseAndKeyedFilesWithClearMessages) {
  std::string missing = (dir / "missing.db").string();
  EXPECT_EQ(ConnectError(missing), "unable to open database file (" + missing + ")");
  EXPECT_FALSE(std::filesystem::exists(missing));  // a mistyped path makes no empty database

  std::string text = (dir / "notes.txt").string();
  vktest::WriteFile(text, std::string(4096, 'z'));
  EXPECT_EQ(ConnectError(text), "file is not a database, or it is encrypted (" + text + ")");

  EXPECT_NE(ConnectError((dir / "k.db").string(), {{"ForceCreateDatabase", "True"}, {"EncryptionKey", "secret"}})
                .find("Cannot open an encrypted SQLite database"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "k.db"));
}

TEST_F(SQLiteFile, AQueryRunsOneStatementOnly) {
  Open(":memory:");
  TUniQuery q(&conn);
  q.SetSQL("create table t (a int); drop table t");
  EXPECT_THROW(q.ExecSQL(), EDatabaseError);
  q.SetSQL("create table t (a int); -- a trailing comment");
  q.ExecSQL();
  q.SetSQL("select a, 1.5 as r, x'00ff' as b, 'x' as s, 7 as i from t");  // expressions: typed by value
  q.Open();
  EXPECT_TRUE(q.Eof());
  conn.ExecSQL("insert into t values (1)");
  q.Open();
  EXPECT_EQ(q.Fields(1).DataType, ftFloat);
  EXPECT_EQ(q.Fields(1).AsString(), "1.5");
  EXPECT_EQ(q.Fields(2).DataType, ftBlob);
  EXPECT_EQ(q.Fields(2).AsBytes(), std::string("\0\xff", 2));
  EXPECT_EQ(q.Fields(3).DataType, ftMemo);
  EXPECT_EQ(q.Fields(4).DataType, ftLargeint);
}

TEST(SQLiteTypes, DeclaredTypesMapToFieldTypes) {
  struct Case {
    const char* declared;
    TFieldType type;
    int size;
  } cases[] = {
      {"INTEGER", ftInteger, 0},        {"bigint", ftLargeint, 0},       {"SMALLINT", ftSmallint, 0},
      {"BOOLEAN", ftBoolean, 0},        {"VARCHAR(40)", ftString, 40},   {"nvarchar(10)", ftWideString, 10},
      {"CHARACTER(5)", ftString, 5},    {"TEXT", ftMemo, 0},             {"varchar", ftMemo, 0},
      {"NTEXT", ftWideMemo, 0},         {"CLOB", ftMemo, 0},             {"BLOB", ftBlob, 0},
      {"", ftBlob, 0},                  {"LONGBLOB", ftBlob, 0},         {"VARBINARY(16)", ftVarBytes, 16},
      {"REAL", ftFloat, 0},             {"NUMERIC(10,2)", ftFloat, 0},   {"DATETIME", ftDateTime, 0},
      {"DATE", ftDate, 0},              {"TIME", ftTime, 0},             {"MONEY", ftCurrency, 0},
  };
  for (const auto& c : cases) {
    int size = -1;
    EXPECT_EQ(FieldTypeName(SQLiteFieldType(c.declared, size)), std::string(FieldTypeName(c.type))) << c.declared;
    EXPECT_EQ(size, c.size) << c.declared;
  }
}

}  // namespace
