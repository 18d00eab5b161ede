// The DBF table creator follows the connection's DBFFormat and switches a "dfAuto"
// connection to dBase VII around each script, through the Fake provider.

#include <gtest/gtest.h>

#include "database/UDBImportSettings.h"
#include "database/UUniSqlExecutor.h"
#include "database/dac/providers/fake/UFakeDriver.h"
#include "database/types/dbf/UDBFTableCreator.h"
#include "support/TestSupport.h"

namespace {

// Drives the DBF creator through a connection whose DBFFormat decides name limits, types and
// reconnects. The fixture resets the one shared fake database, connects, then links connection to
// executor to creator, so one logon is already recorded before a test runs its script. The tests
// then compare the recorded logons and statements with what the creator should have caused.
// Building another fixture wipes those records, so they belong to the newest one.
struct DbfFixture {
  TUniConnection connection;
  TUniSqlExecutor executor;
  TDBFTableCreator creator;

  explicit DbfFixture(const std::string& format) {
    TFakeDatabase::Instance().Reset();
    connection.ProviderName = "Fake";
    connection.Database = "/data/dbf";
    // An empty format leaves the option unset instead of storing an empty text, so the default can
    // be tested.
    if (!format.empty()) connection.SpecificOptions.SetValue("DBFFormat", format);
    connection.Connect();
    executor.SetConnection(&connection);
    creator.SetSqlExecutor(&executor);
  }

  std::vector<std::string> FormatsOfLogons() const {
    std::vector<std::string> formats;
    for (const auto& logon : TFakeDatabase::Instance().Logons)
      formats.push_back(logon.SpecificOptions.Value("DBFFormat"));
    return formats;
  }
};

}  // namespace

TEST(DBFTableCreator, FormatDecidesNameLimitDefaultTypeAndTypeMapping) {
  struct Row { std::string format; int maxName; std::string defaultType, varchar255, Varchar254; };
  // An unset format and dfAuto give the dBase VII values. Only Visual FoxPro keeps Varchar as the
  // default type, and Varchar(254) passes unchanged in each row, even where varchar(255) becomes
  // char(254).
  const std::vector<Row> rows = {
      {"", 32, "char(254)", "char(254)", "Varchar(254)"},
      {"dfAuto", 32, "char(254)", "char(254)", "Varchar(254)"},
      {"dfdBaseVII", 32, "char(254)", "char(254)", "Varchar(254)"},
      {"dfdBaseIV", 10, "char(254)", "char(254)", "Varchar(254)"},
      {"dfVisualFoxPro", 10, "Varchar(254)", "varchar(254)", "Varchar(254)"},
  };
  for (const auto& r : rows) {
    DbfFixture f(r.format);
    EXPECT_EQ(f.creator.GetMaxNameLength(), r.maxName) << r.format;
    EXPECT_EQ(f.creator.DefaultFieldType, r.defaultType) << r.format;
    EXPECT_EQ(f.creator.MapFieldType("varchar(255)"), r.varchar255) << r.format;
    EXPECT_EQ(f.creator.MapFieldType("Varchar(254)"), r.Varchar254) << r.format;
  }
  DbfFixture iv("dfdBaseIV");
  EXPECT_EQ(iv.creator.CheckFieldName("abcdefghijk"), "Field Name length can not > 10.");
  EXPECT_EQ(iv.creator.MapFieldType("nvarchar(20)"), "nchar(20)");
}

TEST(DBFTableCreator, SetsCharDefaultOverConfigIniUnlessVisualFoxPro) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "config.ini", "[DBImport]\nDefaultFieldType=Memo\n");
  TDBImportSettings::Load((dir / "config.ini").string());
  // No executor is attached, so this shows the default before a format has overridden it.
  TDBFTableCreator fresh;
  EXPECT_EQ(fresh.DefaultFieldType, "Memo");
  DbfFixture iv("dfdBaseIV");
  EXPECT_EQ(iv.creator.DefaultFieldType, "char(254)");
  DbfFixture fox("dfVisualFoxPro");
  EXPECT_EQ(fox.creator.DefaultFieldType, "Memo");
  // The settings are shared by the whole process; loading a file that does not exist puts the
  // built-in defaults back for later tests.
  TDBImportSettings::Load((dir / "missing.ini").string());
}

TEST(DBFTableCreator, AutoFormatIsSwitchedToDBaseVIIAroundTheScriptAndBack) {
  DbfFixture f("dfAuto");
  EXPECT_TRUE(f.creator.ExecuteSQL("create table t ([a] char(254))"));
  // The first entry is the fixture's own Connect, the second the switch and the third the return.
  EXPECT_EQ(f.FormatsOfLogons(), (std::vector<std::string>{"dfAuto", "dfdBaseVII", "dfAuto"}));
  EXPECT_EQ(f.connection.SpecificOptions.Value("DBFFormat"), "dfAuto");
  EXPECT_TRUE(f.connection.Connected());
  const auto& executed = TFakeDatabase::Instance().Executed;
  ASSERT_FALSE(executed.empty());
  EXPECT_EQ(executed.back().Sql, "create table t ([a] char(254))");
  // A second script switches again: the switch belongs to each run.
  EXPECT_TRUE(f.creator.ExecuteSQL("create table u ([a] char(254))"));
  // Three logons from before plus two for this run make five.
  EXPECT_EQ(f.FormatsOfLogons().size(), 5u);
}

TEST(DBFTableCreator, AutoFormatIsRestoredWhenTheScriptFails) {
  DbfFixture f("dfAuto");
  TFakeDatabase::Instance().FailStatement("create table", "Table already exists");
  try {
    f.creator.ExecuteSQL("create table t ([a] char(254))");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Table already exists");
  }
  // The third logon shows that the way back is taken although the statement threw.
  EXPECT_EQ(f.FormatsOfLogons(), (std::vector<std::string>{"dfAuto", "dfdBaseVII", "dfAuto"}));
  EXPECT_EQ(f.connection.SpecificOptions.Value("DBFFormat"), "dfAuto");
  EXPECT_TRUE(f.connection.Connected());
}

TEST(DBFTableCreator, OtherFormatsRunWithoutReconnecting) {
  DbfFixture f("dfdBaseIV");
  EXPECT_TRUE(f.creator.ExecuteSQL("create table t ([a] char(10))"));
  EXPECT_EQ(f.FormatsOfLogons(), (std::vector<std::string>{"dfdBaseIV"}));
  EXPECT_FALSE(f.creator.Switched());
}

TEST(DBFTableCreator, NeedsAnExecutorWithAConnection) {
  // Is a TSqlExecutor without a connection, so SetSqlExecutor must refuse it when it is attached,
  // not when a script runs.
  class TOtherExecutor : public TSqlExecutor {
  public:
    bool Execute(const std::string&) override { return true; }
  } other;
  TDBFTableCreator creator;
  try {
    creator.SetSqlExecutor(&other);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid type cast");
  }
  TDBFTableCreator unset;
  EXPECT_THROW(unset.ExecuteSQL("create table t (a int)"), Exception);
}
