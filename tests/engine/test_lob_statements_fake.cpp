// The statements the importer sends, checked through the "Fake" provider: the insert
// and update texts with quoted names and our own parameter names, and SQL Server's
// identity insert, which is switched off again also when the run fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "database/UDBHelper.h"
#include "database/UDBObjectFactory.h"
#include "database/FakeTestKit.h"
#include "database/types/mssql/UMsSqlDBDictionary.h"
#include "engine/ULobExporter.h"
#include "engine/ULobMerger.h"
#include "engine/ULobObjectFactory.h"
#include "engine/UMsSqlLobImporter.h"
#include "engine/UTaskSession.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using vktest::FakeResult;

// An empty ext or folder drops both the column and its parameter. The parameter names are fixed
// and not built from the column names, so a column whose name needs quoting cannot spoil them.
TEST(ImportStatement, InsertAndUpdateTexts) {
  struct Case {
    TImportType type;
    const char *ext, *folder, *sql;
  };
  for (Case c : {
           Case{TImportType::Insert, "", "", "insert into T (N,D) values (:p_name,:p_data)"},
           Case{TImportType::Insert, "E", "F", "insert into T (N,D,E,F) values (:p_name,:p_data,:p_ext,:p_folder)"},
           Case{TImportType::Insert, "", "F", "insert into T (N,D,F) values (:p_name,:p_data,:p_folder)"},
           Case{TImportType::Update, "", "", "update T set D = :p_data where N = :p_name"},
           Case{TImportType::Update, "E", "F", "update T set D = :p_data,E = :p_ext,F = :p_folder where N = :p_name"},
       })
    EXPECT_EQ(BuildImportStatement(c.type, "T", "N", "D", c.ext, c.folder), c.sql);
}

// Without the extension the name is cut at its first dot, so report.final.pdf gives report and
// .hidden gives an empty key. A numeric key drops the extension even when includeExt is set:
// 12.pdf gives 12.
TEST(ImportStatement, KeyOfFileName) {
  struct Case {
    const char* name;
    bool includeExt, numeric;
    const char* key;
  };
  for (Case c : {Case{"report.final.pdf", false, false, "report"},
                 Case{"report.final.pdf", true, false, "report.final.pdf"},
                 Case{"12.pdf", true, true, "12"}, Case{"README", true, false, "README"},
                 Case{".hidden", false, false, ""}})
    EXPECT_EQ(ImportKeyOfFileName(c.name, c.includeExt, c.numeric), c.key) << c.name;
}

namespace {

// Sets up an import of one file, 7.bin, into a SQL Server table that exists only as canned
// answers. The names in the session differ in case from those the answers give, so the tests also
// show which spelling reaches the statements.
class MsSqlImportFake : public vktest::FakeConnectionTest {
protected:
  void SetUp() override {
    // Must come first: the connection and the fake provider used below belong to the base fixture.
    FakeConnectionTest::SetUp();
    dictionary.SetConnection(&connection);
    // A Fake connection has no dialect of its own: speak SQL Server's.
    dictionary.Dialect = TDBObjectFactory::CreateDBHelper("SQL Server");
    // The closing bracket in the table name makes the quoting visible, since inside [ ] it has to
    // be doubled.
    fake().SetMetaData("Tables", {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"},
                       {{"sales", "dbo", "Odd]Name", "TABLE"}});
    // Answers the query that fetches no rows and just tells the columns. Its Id and Body are the
    // spellings expected in the insert, not the session's ID and body.
    fake().OnStatement("where 1=0", FakeResult({{"Id", ftInteger}, {"Body", ftBlob}}));
    // The identity column comes back as id, a third spelling, and must still be matched with the
    // name field.
    fake().OnStatement("INFORMATION_SCHEMA.COLUMNS", FakeResult({{"COLUMN_NAME", ftString}}, {{"id"}}));
    fs::create_directories(in);
    vktest::WriteFile(in / "7.bin", "seven");
    session.Schema = "dbo";
    session.Table = "odd]name";  // the catalog's spelling is used
    session.ImportField = "body";
    session.NameField = "ID";
    session.LoadFolder = in.string();
  }
  // Must be declared before in, whose initializer uses it; members are initialized in order of
  // declaration.
  vktest::TempDir dir;
  fs::path in = dir / "in";
  TMsSqlDBDictionary dictionary;
  TLobImportSession session;
};

}  // namespace

// Runs the importer that the factory picks, then reads the provider's record of executed
// statements for their order, their quoting and their parameters.
TEST_F(MsSqlImportFake, IdentityInsertIsOnDuringTheRunAndOffAfterIt) {
  TMultipleProxyLobObjectFactory lob;
  lob.SetDBTypeName("azure sql");
  auto importer = lob.CreateImporter(&connection, &dictionary);
  ASSERT_NE(dynamic_cast<TMsSqlLobImporter*>(importer.get()), nullptr);
  importer->SetImportSession(&session);
  importer->Run();
  EXPECT_EQ(importer->GetStatus()->Done, 1);

  // Keeps the switch statements and inserts in the order they were sent and leaves out the
  // metadata queries, so that the insert can be shown to lie between ON and OFF.
  std::vector<std::string> order;
  for (const auto& s : fake().Executed)
    if (s.Sql.find("IDENTITY_INSERT") != std::string::npos ||
        s.Sql.find("insert into") != std::string::npos)
      order.push_back(s.Sql);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], "SET IDENTITY_INSERT [dbo].[Odd]]Name] ON");
  // The named parameters have become question marks by the time the provider sees the text, so the
  // values are matched by position: the key first, then the data.
  EXPECT_EQ(order[1], "insert into [dbo].[Odd]]Name] ([Id],[Body]) values (?,?)");
  EXPECT_EQ(order[2], "SET IDENTITY_INSERT [dbo].[Odd]]Name] OFF");

  // The schema and table reach the identity query as parameters, never as text.
  auto it = std::find_if(fake().Executed.begin(), fake().Executed.end(), [](const auto& s) {
    return s.Sql.find("INFORMATION_SCHEMA.COLUMNS") != std::string::npos;
  });
  ASSERT_NE(it, fake().Executed.end());
  EXPECT_EQ(it->Sql.find("Odd"), std::string::npos);
  ASSERT_EQ(it->Params.size(), 2u);
  // A parameter value is not an identifier, so the name arrives with its single bracket, though
  // still in the catalog's spelling.
  EXPECT_EQ(it->Params[1].Value, "Odd]Name");
  // The file's bytes and the key arrive as parameters.
  auto ins = std::find_if(fake().Executed.begin(), fake().Executed.end(), [](const auto& s) {
    return s.Sql.starts_with("insert into");
  });
  ASSERT_EQ(ins->Params.size(), 2u);
  // The name field is an integer, so 7.bin yields the key 7 without its extension.
  EXPECT_EQ(ins->Params[0].Value, "7");
  EXPECT_EQ(ins->Params[1].Value, "seven");
}

TEST_F(MsSqlImportFake, IdentityInsertIsSwitchedOffWhenTheRunFails) {
  // The list file does not exist, so the run throws after identity insert was switched on and
  // before a record is imported.
  session.LoadFromType = TLoadFromType::ListFile;
  session.LoadListFile = (dir / "missing-list.txt").string();
  TMsSqlLobImporter importer(&connection, &dictionary);
  importer.SetImportSession(&session);
  EXPECT_THROW(importer.Run(), std::exception);
  // Two statements, the ON and the OFF. This check lets the test continue when it fails, so the
  // next one stops it before back() is called on an empty list.
  EXPECT_EQ(Sent("IDENTITY_INSERT").size(), 2u);
  ASSERT_FALSE(Sent("IDENTITY_INSERT").empty());
  EXPECT_EQ(Sent("IDENTITY_INSERT").back().Sql, "SET IDENTITY_INSERT [dbo].[Odd]]Name] OFF");
}

TEST_F(MsSqlImportFake, NoIdentityColumnSendsNoIdentityStatement) {
  // Replaces the answer given in SetUp for the same text. The result has its column but no rows,
  // which means that the table has no identity column.
  fake().OnStatement("INFORMATION_SCHEMA.COLUMNS", FakeResult({{"COLUMN_NAME", ftString}}, {}));
  TMsSqlLobImporter importer(&connection, &dictionary);
  importer.SetImportSession(&session);
  importer.Run();
  EXPECT_TRUE(Sent("IDENTITY_INSERT").empty());
  EXPECT_EQ(Sent("insert into").size(), 1u);
}

// Message and native error number are the same in both cases, so the SQLSTATE alone decides: 22001
// adds the hint, 23000 does not. The plain TLobImporter is used, so the hint does not depend on
// the SQL Server class.
TEST_F(MsSqlImportFake, AValueTooLongForItsColumnIsNamedSoWhateverTheDatabaseSays) {
  struct Case {
    const char* sqlState;
    bool hinted;
  };
  for (Case c : {Case{"22001", true}, Case{"23000", false}}) {
    fake().FailStatement("insert into", "String or binary data would be truncated.", 8152, c.sqlState);
    // A new importer for each case starts its error count afresh, so Errors is 1 both times.
    TLobImporter importer(&connection, &dictionary);
    importer.SetImportSession(&session);
    importer.Run();
    EXPECT_EQ(importer.GetStatus()->Errors, 1);
    const std::string& last = importer.GetStatus()->LastError;
    EXPECT_EQ(last.find("The LOB file size is big then LOB Max Column Size.") != std::string::npos, c.hinted)
        << c.sqlState << ": " << last;
    // The hint is added to the database's own message and does not replace it.
    EXPECT_NE(last.find("String or binary data would be truncated."), std::string::npos);
  }
}

TEST(LobObjectFactory, ImporterKindFollowsTheCurrentType) {
  TMultipleProxyLobObjectFactory lob;
  EXPECT_EQ(lob.GetDBTypeName(), "Access");
  struct Case {
    const char* type;
    bool msSql;
  };
  for (Case c : {Case{"DBF", false}, Case{"SQL Server", true}, Case{"azure sql", true},
                 Case{"PostgreSQL", false}, Case{"ODBC", false}}) {
    lob.SetDBTypeName(c.type);
    // Null arguments are enough because the importer is only checked for its class and is never
    // run.
    auto importer = lob.CreateImporter(nullptr, nullptr);
    EXPECT_EQ(dynamic_cast<TMsSqlLobImporter*>(importer.get()) != nullptr, c.msSql) << c.type;
  }
  // An unknown name is accepted and reported back as it is; the error comes only when an importer
  // is asked for. The -1 in its text is the index of a name that was not found.
  lob.SetDBTypeName("Nope");
  EXPECT_EQ(lob.GetDBTypeName(), "Nope");
  try {
    lob.CreateImporter(nullptr, nullptr);
    ADD_FAILURE() << "no error for an unknown type";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List index (-1) out of bounds");
  }
  // The type is still the unknown one here: creating an exporter does not depend on it.
  EXPECT_NE(lob.CreateExporter(nullptr, nullptr), nullptr);
}

namespace {

// A merge and an export count their records before their rows stream: a statement run on
// the connection while rows are unread makes PostgreSQL and MariaDB read the whole rest of
// the result into memory first.
class StreamingRunFake : public vktest::FakeConnectionTest {
protected:
  void SetUp() override {
    FakeConnectionTest::SetUp();
    dictionary.SetConnection(&connection);
    dictionary.Dialect = TDBObjectFactory::CreateDBHelper("SQL Server");
    fake().SetMetaData("Tables", {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"},
                       {{"sales", "dbo", "docs", "TABLE"}});
    fake().OnStatement("[body] from", FakeResult({{"id", ftInteger}, {"body", ftBlob}},
                                                 {{"1", "one"}, {"2", "two"}, {"3", "three"}}));
    // A statement with this text also contains the shorter fragment registered above, whose rows
    // begin with an id. The order of these entries therefore matters.
    fake().OnStatement("select [body] from", FakeResult({{"body", ftBlob}}, {{"one"}, {"two"}, {"three"}}));
    fake().OnStatement("where 1=0", FakeResult({{"id", ftInteger}, {"body", ftBlob}}));
    // Agrees with the three rows above, so Total and Done can both be expected to be 3.
    fake().OnStatement("count(", FakeResult({{"c", ftLargeint}}, {{"3"}}));
  }
  vktest::TempDir dir;
  TMsSqlDBDictionary dictionary;
};

}  // namespace

TEST_F(StreamingRunFake, MergeAndExportRunNoStatementWhileTheirRowsStream) {
  for (const bool merge : {true, false}) {
    SCOPED_TRACE(merge ? "merge" : "export");
    // Both records are emptied so that the export is not judged by what the merge sent.
    fake().Executed.clear();
    fake().RanWhileRowsUnread.clear();
    std::unique_ptr<TLobConverter> run;
    // Declared outside the branch because the exporter is given its address and runs after the
    // branch has ended.
    TLobExportSession session;
    if (merge) {
      auto merger = std::make_unique<TLobMerger>(&connection, &dictionary);
      merger->SetSchema("dbo");
      merger->SetTable("docs");
      merger->SetLobField("body");
      merger->SetFileName((dir / "merged.bin").string());
      run = std::move(merger);
    } else {
      session.Schema = "dbo";
      session.Table = "docs";
      session.ExportField = "body";
      // Serial names with a fixed extension that is left empty give files called 1, 2 and 3.
      session.NameType = TNameType::Serial;
      session.ExtType = TExportExtType::Fixed;
      session.UnloadFolder = (dir / "out").string();
      fs::create_directories(dir / "out");
      auto exporter = std::make_unique<TLobExporter>(&connection, &dictionary);
      exporter->SetExportSession(&session);
      run = std::move(exporter);
    }
    run->Run();
    EXPECT_EQ(run->GetStatus()->Total, 3);
    EXPECT_EQ(run->GetStatus()->Done, 3);
    EXPECT_EQ(fake().RanWhileRowsUnread, std::vector<std::string>{});
    // Without a count statement the check above would prove nothing about when the counting is
    // done.
    ASSERT_FALSE(Sent("count(").empty());
  }
  // The merge puts a line break after every value, the last one included.
  EXPECT_EQ(vktest::ReadFile(dir / "merged.bin"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(vktest::ReadFile(dir / "out" / "2"), "two");
}
