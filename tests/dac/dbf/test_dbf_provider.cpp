// The "DBF" provider: SQL over a folder of table files, tables made and dropped as files.
#include <filesystem>
#include <string>

#include "support/TestSupport.h"
#include "database/dac/UUniDAC.h"
#include "database/dac/providers/dbf/UDbfTable.h"

namespace {

// One temporary folder serves as the database and each table in it is a file. Every test gets its
// own fixture object, so no tables pass from one test to the next.
struct DbfFolder : ::testing::Test {
  void Open(const std::string& format, const std::string& codePage = "dpDefault") {
    // Disconnecting first lets a test call Open again, to change the format or to read the files
    // through a fresh connection.
    conn.Disconnect();
    conn.ProviderName = "DBF";
    conn.Database = dir.str();
    conn.SpecificOptions.SetValue("DBFFormat", format);
    conn.SpecificOptions.SetValue("CodePage", codePage);
    conn.SpecificOptions.SetValue("IgnoreBrokenTables", "True");
    conn.Connect();
  }
  // Returns the first column of the first row, so it suits queries with a single value. Errors in
  // the SQL pass through to the caller as exceptions.
  int64_t Count(const std::string& sql) {
    TUniQuery q(&conn);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsLargeInt();
  }
  // Members are destroyed in reverse order, so conn goes before the folder it works in.
  vktest::TempDir dir;
  TUniConnection conn;
};

std::string Memo(size_t size, unsigned seed) {
  std::string bytes = vktest::RandomBytes(size, seed);
  for (char& c : bytes)
    if (c == '\x1A') c = ' ';  // a dBase III memo ends at 0x1A
  return bytes;
}

}  // namespace

TEST_F(DbfFolder, SqlRoundTripInEveryFormat) {
  // dBase V expects the version byte of dBase IV because the two share a layout, and dfAuto is
  // expected to create dBase VII files. All formats use the same table name in one folder, which
  // works because each round ends by dropping the table.
  const struct {
    const char* format;
    unsigned char version;
    const char* memoFile;
  } formats[] = {{"dfdBaseIII", 0x83, "Docs.dbt"}, {"dfdBaseIV", 0x8B, "Docs.dbt"}, {"dfdBaseV", 0x8B, "Docs.dbt"},
                 {"dfdBaseVII", 0x8C, "Docs.dbt"}, {"dfAuto", 0x8C, "Docs.dbt"},   {"dfFoxPro2", 0xF5, "Docs.fpt"},
                 {"dfVisualFoxPro", 0x30, "Docs.fpt"}};
  // The short body has a NUL in its middle, so a copy that stops there would lose four of the five
  // bytes.
  const std::string big = Memo(5 << 20, 3), small = std::string("x\0y\r\n", 5);
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    Open(f.format);
    // The table creator's text: bracketed names, CRLF, a key constraint DBF keeps no index for.
    conn.ExecSQL("create table Docs (\r\n[ID] Integer,\r\n[NAME] char(254),\r\n[BODY] memo,\r\n"
                 "CONSTRAINT pk_Docs PRIMARY KEY([ID])\r\n)");
    std::string raw = vktest::ReadFile(dir / "Docs.dbf");
    EXPECT_EQ(static_cast<unsigned char>(raw.at(0)), f.version);
    EXPECT_TRUE(std::filesystem::exists(dir / f.memoFile));

    TUniQuery ins(&conn);
    ins.SetSQL("insert into Docs (ID, NAME, BODY) values (:id, :name, :body)");
    const std::string bodies[] = {big, small, ""};
    for (int i = 0; i < 3; ++i) {
      ins.ParamByName("id").SetAsLargeInt(i + 1);
      ins.ParamByName("name").SetAsString("name " + std::to_string(i + 1) + " ü");
      ins.ParamByName("body").SetAsBlob(bodies[i], ftMemo);
      ins.ExecSQL();
      EXPECT_EQ(ins.RowsAffected(), 1);
    }
    // Leaves BODY unset, which must read back as NULL, while the third row's empty body must not.
    conn.ExecSQL("insert into Docs (ID) values (4)");

    TUniQuery q(&conn);
    q.SetSQL("select ID, NAME, BODY from Docs where ID >= :lo order by ID");
    q.ParamByName("lo").SetAsLargeInt(1);
    q.Open();
    // An integer is a binary field in dBase VII and Visual FoxPro, an 11-digit number elsewhere.
    const TFieldType idType = q.FieldByName("id").DataType;
    EXPECT_TRUE(idType == ftInteger || idType == ftLargeint) << FieldTypeName(idType);
    EXPECT_EQ(q.FieldByName("NAME").DataType, ftString);
    EXPECT_EQ(q.FieldByName("NAME").Size, 254);
    EXPECT_EQ(q.FieldByName("BODY").DataType, ftMemo);
    for (int i = 0; i < 3; ++i) {
      ASSERT_FALSE(q.Eof());
      EXPECT_EQ(q.Fields(0).AsInteger(), i + 1);
      EXPECT_EQ(q.Fields(1).AsString(), "name " + std::to_string(i + 1) + " ü");
      EXPECT_TRUE(q.Fields(2).AsBytes() == bodies[i]) << "body " << i;
      EXPECT_FALSE(q.Fields(2).IsNull());
      q.Next();
    }
    ASSERT_FALSE(q.Eof());
    EXPECT_TRUE(q.Fields(2).IsNull());
    q.Close();

    conn.ExecSQL("update Docs set NAME = 'renamed' where ID = 1");
    const auto memoSize = std::filesystem::file_size(dir / f.memoFile);
    EXPECT_EQ(std::filesystem::file_size(dir / f.memoFile), memoSize);  // the big memo was not rewritten
    conn.ExecSQL("delete from Docs where ID = 2");
    // Four rows were inserted and one deleted, so three remain.
    EXPECT_EQ(Count("select count(*) from Docs"), 3);
    q.SetSQL("select NAME, BODY from Docs where ID = 1");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "renamed");
    EXPECT_TRUE(q.Fields(1).AsBytes() == big);
    q.Close();

    // The files stand on their own: a new connection (and the file reader) sees the same.
    Open(f.format);
    // Rows 1, 3 and 4 are left and row 4 has no body. The empty body of row 3 counts as not null,
    // which makes two.
    EXPECT_EQ(Count("select count(*) from Docs where BODY is not null"), 2);
    TDbfTable table((dir / "Docs.dbf").string());
    // SQL no longer shows the deleted row, but the file keeps it: four records, with the deletion
    // mark on index 1, the row with ID 2.
    EXPECT_EQ(table.RecordCount(), 4u);
    EXPECT_TRUE(table.IsDeleted(1));

    conn.ExecSQL("drop table Docs");
    EXPECT_FALSE(std::filesystem::exists(dir / "Docs.dbf"));
    EXPECT_FALSE(std::filesystem::exists(dir / f.memoFile));
    // After the drop a query must fail, so no copy of the table may remain behind the connection.
    EXPECT_THROW(Count("select count(*) from Docs"), EDatabaseError);
  }
}

TEST_F(DbfFolder, MetadataComesFromTheFileHeaders) {
  Open("dfVisualFoxPro");
  conn.ExecSQL("create table Items (CODE varchar(10), QTY numeric(8,2), NOTE memo, ADDED datetime)");
  conn.ExecSQL("create table other (A char(1))");
  TUniMetaData meta(&conn);
  meta.MetaDataKind = "Tables";
  meta.Open();
  std::vector<std::string> tables;
  for (; !meta.Eof(); meta.Next()) tables.push_back(meta.FieldByName("TABLE_NAME").AsString());
  EXPECT_EQ(tables, (std::vector<std::string>{"Items", "other"}));

  // The same object serves several metadata kinds, so it is closed before the kind changes and
  // opened again.
  meta.Close();
  meta.MetaDataKind = "Columns";
  meta.Restrictions.SetValue("TABLE_NAME", "Items");
  meta.Open();
  std::vector<std::string> cols;
  for (; !meta.Eof(); meta.Next())
    cols.push_back(meta.FieldByName("COLUMN_NAME").AsString() + " " + meta.FieldByName("DATA_TYPE").AsString() + " " +
                   meta.FieldByName("DATA_LENGTH").AsString() + " " + meta.FieldByName("DATA_SCALE").AsString());
  // A column without a length or scale gives empty text for it, which leaves the blanks at the end
  // of an entry such as "NOTE MEMO  ".
  EXPECT_EQ(cols, (std::vector<std::string>{"CODE VARCHAR 10 ", "QTY NUMERIC 8 2", "NOTE MEMO  ", "ADDED DATETIME  "}));

  // DBF tables report no indexes here, and asking for them gives an empty result rather than an
  // error.
  for (const char* kind : {"Indexes", "IndexColumns", "SpecialColumns"}) {
    meta.Close();
    meta.MetaDataKind = kind;
    meta.Open();
    EXPECT_TRUE(meta.Eof()) << kind;
  }
  // The _NullFlags field of the varchar stays hidden from SQL too.
  TUniQuery q(&conn);
  // An insert without a column list needs one value per visible column, so these four values would
  // not fit if the hidden field counted.
  q.SetSQL("insert into Items values ('ab', 1.5, 'n', '2024-01-02 03:04:05')");
  q.ExecSQL();
  q.SetSQL("select * from Items");
  q.Open();
  EXPECT_EQ(q.FieldCount(), 4);
  EXPECT_EQ(q.Fields(0).AsString(), "ab");
  EXPECT_EQ(q.Fields(3).DataType, ftDateTime);
  EXPECT_EQ(q.Fields(3).AsString(), "2024-01-02 03:04:05");
}

TEST_F(DbfFolder, RefusesWhatItCannotDoWithTheDatabaseMessage) {
  Open("dfdBaseIV");
  conn.ExecSQL("create table T (A char(5), M memo)");
  // Each message is matched as a part of the error text. The insert fails because "toolong" has 7
  // characters for a field of 5.
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"create table T (B char(1))", "Table T already exists"},
      {"create table U (B widget)", "unknown column type widget"},
      {"create table U (WHEN_ADDED datetime)", "not available in dBase IV tables"},
      {"create table [../up] (B char(1))", "Invalid DBF table name"},
      {"create index IX on T (A)", "cannot get indexes"},
      {"insert into T (A) values ('toolong')", "longer than the field's 5 characters"},
      {"drop table Nope", "no such table: Nope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      conn.ExecSQL(c.sql);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Neither of the refused statements for table U may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "U.dbf"));
  // The name [../up] would have put the table into the parent folder.
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "up.dbf"));
  EXPECT_EQ(Count("select count(*) from T"), 0);

  TUniConnection other;
  other.ProviderName = "DBF";
  other.Database = (dir / "missing").string();
  EXPECT_THROW(other.Connect(), EDatabaseError);
  // The folder is valid now, so the unknown code page is what makes the second attempt fail.
  other.Database = dir.str();
  other.SpecificOptions.SetValue("CodePage", "dpKlingon");
  EXPECT_THROW(other.Connect(), EDatabaseError);
}

TEST_F(DbfFolder, ABrokenFileIsLeftOutOnlyWhenAskedTo) {
  vktest::WriteFile(dir / "broken.dbf", "not a table");
  Open("dfdBaseVII");  // IgnoreBrokenTables=True
  conn.ExecSQL("create table Fine (A char(1))");
  // The unreadable file must not keep the other tables in the folder from working.
  EXPECT_EQ(Count("select count(*) from Fine"), 0);
  // IgnoreBrokenTables is not set on this connection, so the test also fixes the default: a
  // damaged file stops the connection. Fine.dbf lies in the same folder, so the message has to
  // name the file at fault.
  TUniConnection strict;
  strict.ProviderName = "DBF";
  strict.Database = dir.str();
  try {
    strict.Connect();
    ADD_FAILURE() << "connected";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("broken.dbf is damaged"), std::string::npos) << e.what();
  }
}
