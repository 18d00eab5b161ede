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
  // Opens a fresh UTF-16 database as `wide`, beside the test's own connection.
  void OpenUtf16(TUniConnection& wide) {
    wide.ProviderName = "SQLite";
    wide.Database = (dir / "u16.db").string();
    wide.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    wide.Connect();
    wide.ExecSQL("pragma encoding = 'UTF-16le'");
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

// Savepoint statements are kept prepared for the next record: an engine error still comes
// through, and a disconnect still closes the file.
TEST_F(SQLiteFile, KeptSavepointStatementsFailAsTheEngineSaysAndLetTheFileGo) {
  std::string path = (dir / "sp.db").string();
  Open(path, {{"ForceCreateDatabase", "True"}});
  conn.ExecSQL("create table t (a int)");
  conn.StartTransaction();
  conn.Savepoint("vk_sp");
  conn.ExecSQL("insert into t values (1)");
  conn.ReleaseSavepoint("vk_sp");
  try {
    conn.ReleaseSavepoint("vk_sp");
    ADD_FAILURE() << "released a savepoint twice";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "no such savepoint: vk_sp");
  }
  conn.Savepoint("vk_sp");  // set again by the statement kept from the first time
  conn.ExecSQL("insert into t values (2)");
  conn.RollbackToSavepoint("vk_sp");
  conn.Commit();
  TUniQuery q(&conn);
  q.SetSQL("select group_concat(a) from t");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "1");
  q.Close();
  conn.Disconnect();
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    EXPECT_NE(std::filesystem::read_symlink(fd.path(), ec).string(), path);
  }
}

// A connection that asked for write-back and went away must leave the locks of the
// others alone: another process is still kept from writing under a running read.
TEST_F(SQLiteFile, WriteBackLeavesTheLocksOfOtherConnectionsAlone) {
  std::string path = (dir / "wb.db").string();
  Open(path, {{"ForceCreateDatabase", "True"}});
  conn.ExecSQL("create table t (a int)");
  conn.ExecSQL("insert into t values (1)");
  conn.StartTransaction();
  TUniQuery q(&conn);
  q.SetSQL("select count(*) from t");
  q.Open();  // the read holds the file's shared lock until the transaction ends
  for (int i = 0; i < 2; ++i) {  // the second time on the descriptor kept from the first
    TUniConnection other;
    other.ProviderName = "SQLite";
    other.Database = path;
    other.Connect();
    other.StartWriteBack();
    other.Disconnect();
  }
  // Another process: a forked copy would share this one's view of the locks.
  vktest::ProcessResult r = vktest::RunProcess({"/usr/bin/sqlite3", "-bail", path, "insert into t values (2)"});
  EXPECT_NE(r.exitCode, 0) << "another process wrote under the read";
  EXPECT_NE(r.err.find("locked"), std::string::npos) << r.err;
  q.Close();
  conn.Commit();
}

// Once the last connection to a file has closed (the desktop's Log Off), no descriptor of
// the file is left open, the write-back one included: a stick can be ejected, a tmpfs
// unmounted. While another connection is open it stays, for that one's locks.
TEST_F(SQLiteFile, TheLastConnectionToAFileClosingLeavesNoDescriptorOfIt) {
  const std::string path = (dir / "eject.db").string();
  auto descriptors = [&] {
    int n = 0;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
      if (std::filesystem::read_symlink(fd.path(), ec).string() == path) ++n;
    return n;
  };
  Open(path, {{"ForceCreateDatabase", "True"}});
  conn.ExecSQL("create table t (a int)");
  TUniConnection other;
  other.ProviderName = "SQLite";
  other.Database = path;
  other.Connect();
  for (int round = 0; round < 2; ++round) {  // a second log on and off of the same file
    conn.StartWriteBack();
    other.StartWriteBack();
    conn.Disconnect();
    EXPECT_GT(descriptors(), 0) << "the other connection's file went with the first";
    other.Disconnect();
    EXPECT_EQ(descriptors(), 0) << "round " << round;
    conn.Connect();
    other.Connect();
  }
}

TEST_F(SQLiteFile, ReadsARowsValueInPiecesOnlyWhereItsStoredBytesAreTheValue) {
  Open((dir / "p.db").string(), {{"ForceCreateDatabase", "True"}});
  conn.ExecSQL("create table t (id integer primary key, b)");
  conn.ExecSQL("insert into t values (1, randomblob(2500000)), (2, 42), (3, 'h\xc3\xa9llo')");
  conn.ExecSQL("create table w (k text primary key, b) without rowid");
  conn.ExecSQL("insert into w values ('a', x'0102')");
  conn.ExecSQL("create view v as select * from t");
  TUniQuery q(&conn);
  q.SetSQL("select b from t where id = 1");
  q.Open();
  const std::string big = q.Fields(0).AsBytes();
  q.Close();

  struct Case {
    const char* Table;
    int64_t Rowid, WholeSize, Count;
    std::string Expected;  // empty: the engine cannot, the caller reads by query
  };
  const Case cases[] = {
      {"t", 1, 2500000, 2500000, big},            // more than one piece
      {"t", 1, 2500000, 1048577, big.substr(0, 1048577)},
      {"t", 3, 6, 6, "h\xc3\xa9llo"},
      {"t", 1, 2499999, 10, ""},                  // changed since its size was known
      {"t", 2, 2, 2, ""},                         // a number, not text or bytes
      {"t", 9, 10, 10, ""},                       // no such row
      {"w", 1, 2, 2, ""},                         // WITHOUT ROWID
      {"v", 1, 2500000, 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Table) + " " + std::to_string(c.Rowid) + " " + std::to_string(c.Count));
    std::string out(static_cast<size_t>(c.Count), '\0');
    const bool read = conn.Driver().ReadRowValue("main", c.Table, "b", c.Rowid, c.WholeSize, out.data(), c.Count);
    EXPECT_EQ(read, !c.Expected.empty());
    if (read) {
      EXPECT_TRUE(out == c.Expected);
    }
  }

  // The stored bytes of a UTF-16 database are not the UTF-8 text a query gives.
  TUniConnection wide;
  OpenUtf16(wide);
  wide.ExecSQL("create table t (id integer primary key, s text)");
  wide.ExecSQL("insert into t values (1, '\xd0\xb6\xd0\xb6')");  // 4 bytes in either encoding
  std::string out(4, '\0');
  EXPECT_FALSE(wide.Driver().ReadRowValue("main", "t", "s", 1, 4, out.data(), 4));
}

// A value read in ranges stays open between them, so a range at its end is found without
// walking its pages from the start again; a write of the value is read as written, and
// after EndValueReads another connection can write the file.
TEST_F(SQLiteFile, AValueReadInRangesIsWalkedOnceAndLetGoForWrites) {
  const std::string path = (dir / "r.db").string();
  Open(path, {{"ForceCreateDatabase", "True"}});
  conn.ExecSQL("create table t (id integer primary key, b)");
  conn.ExecSQL("insert into t values (1, randomblob(8000000)), (2, x'01')");
  conn.ExecSQL("pragma cache_size = 50");  // far fewer pages than the value's
  TUniQuery q(&conn);
  q.SetSQL("select b from t where id = 1");
  q.Open();
  const std::string big = q.Fields(0).AsBytes();
  q.Close();
  sqlite3* db = dynamic_cast<TSQLiteConnection&>(conn.Driver()).Handle();
  auto pagesRead = [db] {
    int now = 0, high = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &now, &high, 1);
    return now;
  };
  auto readAt = [&](int64_t offset) {
    std::string out(65536, '\0');
    EXPECT_TRUE(conn.Driver().ReadRowValue("main", "t", "b", 1, 8000000, out.data(), 65536, offset));
    return out;
  };
  EXPECT_TRUE(readAt(8000000 - 65536) == big.substr(8000000 - 65536));
  pagesRead();
  EXPECT_TRUE(readAt(8000000 - 2 * 65536) == big.substr(8000000 - 2 * 65536, 65536));
  EXPECT_TRUE(readAt(4000000) == big.substr(4000000, 65536));
  EXPECT_LT(pagesRead(), 100) << "the value's pages were walked again";

  TUniQuery write(&conn);  // a statement, as a posted row is written
  write.SetSQL("update t set b = zeroblob(8000000) where id = 1");
  write.Execute();
  EXPECT_TRUE(readAt(8000000 - 65536) == std::string(65536, '\0'));

  TUniConnection other;
  other.ProviderName = "SQLite";
  other.Database = path;
  other.SpecificOptions.SetValue("BusyTimeout", "0");
  other.Connect();
  conn.EndValueReads();
  EXPECT_NO_THROW(other.ExecSQL("update t set b = x'03' where id = 2"));
}

// A value taken in pieces is written into every row its insert or update stored. A piece
// that cannot be had leaves no zeros behind and the rows as they were, also without a
// savepoint around the statement; a statement whose rows are not known refuses the stream
// before it changes anything.
TEST_F(SQLiteFile, AStreamedValueIsStoredWholeOrNotAtAll) {
  Open((dir / "s.db").string(), {{"ForceCreateDatabase", "True"}});
  conn.ExecSQL("create table t (id integer primary key, b blob)");
  const std::string value = vktest::RandomBytes((2 << 20) + 3, 7);
  const std::string other = vktest::RandomBytes((1 << 20) + 9, 8);
  auto stream = [&](const std::string& source, size_t failAt) {
    TParam::TStream s;
    s.Size = static_cast<int64_t>(source.size());
    s.Table = "t";
    s.Column = "b";
    s.Fill = [&source, failAt, at = size_t{0}](char* out, size_t count) mutable {
      if (at + count > failAt) throw Exception("the source failed");
      source.copy(out, count, at);
      at += count;
    };
    return s;
  };
  TUniQuery q(&conn);
  auto values = [&] {
    TUniQuery read(&conn);
    read.SetSQL("select id, b from t order by id");
    read.Open();
    std::vector<std::pair<int64_t, std::string>> rows;
    for (; !read.Eof(); read.Next())
      rows.emplace_back(read.Fields(0).AsLargeInt(),
                        read.Fields(1).AsBytes() == value ? "value" : read.Fields(1).AsBytes() == other ? "other" : "?");
    return rows;
  };
  using TRows = std::vector<std::pair<int64_t, std::string>>;

  q.SetSQL("insert into t (id, b) values (:id, :b)");
  conn.StartTransaction();
  for (int id : {1, 2, 3}) {
    q.ParamByName("id").SetAsLargeInt(id);
    q.ParamByName("b").SetAsStream(stream(value, id == 2 ? (1 << 20) + 1 : value.size()));
    if (id == 2)
      EXPECT_THROW(q.ExecSQL(), Exception);
    else
      q.ExecSQL();
  }
  conn.Commit();
  EXPECT_EQ(values(), (TRows{{1, "value"}, {3, "value"}}));

  q.SetSQL("update t set b = :b where id in (1, 3)");
  q.ParamByName("b").SetAsStream(stream(other, 1 << 20));
  EXPECT_THROW(q.ExecSQL(), Exception);
  EXPECT_EQ(values(), (TRows{{1, "value"}, {3, "value"}}));
  q.ParamByName("b").SetAsStream(stream(other, other.size()));
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  EXPECT_EQ(values(), (TRows{{1, "other"}, {3, "other"}}));

  for (const char* sql : {"insert into t (id, b) values (4, :b) returning id", "delete from t where b = :b"}) {
    SCOPED_TRACE(sql);
    q.SetSQL(sql);
    q.ParamByName("b").SetAsStream(stream(other, other.size()));
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    EXPECT_EQ(values(), (TRows{{1, "other"}, {3, "other"}}));
  }
}

// Only a plain table where nothing reads the new row's value takes a stream; text only
// where the column stores it as text, in UTF-8.
TEST_F(SQLiteFile, TellsWhichColumnsTakeAStream) {
  Open((dir / "c.db").string(), {{"ForceCreateDatabase", "True"}});
  for (const char* sql : {
           "create table plain (id integer primary key, checksum text, b blob, c)",
           "create table texts (id integer, b text, c clob, d varchar(10), m memo, j json)",
           "create table checked (id integer, b blob, check (length(b) > 0))",
           "create table indexed (id integer, b blob, c blob, e blob)",
           "create index on_b on indexed (b)",
           "create index on_c on indexed (length(c))",
           "create table partial (id integer, b blob)",
           "create index some on partial (id) where b is not null",
           "create table generated (id integer, b blob, g as (length(b)))",
           "create table triggered (id integer, b blob)",
           "create temp trigger t after insert on main.triggered begin select 1; end",
           "create table parent (b blob primary key)",
           "create table child (id integer, b blob references parent (b))",
           "create table keyed (b blob primary key, c blob) without rowid",
           "create table named (rowid text, b blob)",
           "create view seen as select * from plain",
       })
    conn.ExecSQL(sql);
  struct Case {
    const char* Table;
    const char* Column;
    bool Insert, Expected;
  };
  for (const Case& c : std::initializer_list<Case>{{"plain", "b", true, true},
                                                   {"plain", "C", true, true},
                                                   {"plain", "b", false, true},
                                                   {"plain", "missing", true, false},
                                                   {"texts", "b", true, true},
                                                   {"texts", "c", false, true},
                                                   {"texts", "m", true, false},  // numeric affinity
                                                   {"texts", "j", true, false},
                                                   {"checked", "b", true, false},
                                                   {"indexed", "b", true, false},
                                                   {"indexed", "c", true, false},
                                                   {"indexed", "e", true, false},
                                                   {"partial", "b", true, false},
                                                   {"generated", "b", true, false},
                                                   {"triggered", "b", true, false},
                                                   {"child", "b", true, false},
                                                   {"parent", "b", true, false},
                                                   {"keyed", "c", true, false},
                                                   {"named", "b", true, false},
                                                   {"seen", "b", true, false},
                                                   {"absent", "b", true, false}})
    EXPECT_EQ(conn.CanStreamValue("", c.Table, c.Column, c.Insert), c.Expected) << c.Table << "." << c.Column;

  // A UTF-16 database keeps text in other bytes than the file's; bytes go in as ever.
  TUniConnection wide;
  OpenUtf16(wide);
  wide.ExecSQL("create table t (id integer primary key, s text, b blob)");
  EXPECT_FALSE(wide.CanStreamValue("", "t", "s", true));
  EXPECT_TRUE(wide.CanStreamValue("", "t", "b", true));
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
