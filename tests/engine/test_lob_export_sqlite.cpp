// Exports and merges on SQLite through task files and setters: names, extensions,
// sub-folders, where lists, queries, NULL and empty values, names that need cleaning,
// and tables larger than any fetch block.
#include <gtest/gtest.h>

#include "EngineTestKit.h"
#include "engine/ULobExporter.h"
#include "engine/ULobMerger.h"

namespace fs = std::filesystem;
using enginetest::HasLine;
using enginetest::Row;
using enginetest::TEngineDb;
using enginetest::Tree;
using enginetest::TTaskRun;
using vktest::RandomBytes;
using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

namespace {

// Gives each test a fresh pics table and an empty out folder. A test adds rows with Insert,
// exports them with Run and compares the folder through Tree, which maps each relative path to the
// file's bytes.
class SqliteExport : public enginetest::SqliteTaskTest {
protected:
  void SetUp() override {
    SqliteTaskTest::SetUp();
    fs::create_directories(out);
    db.Exec("create table pics (id integer, name varchar(80), ext varchar(10), grp varchar(20),"
            " img blob, note text)");
  }
  // A std::nullopt name or img is stored as NULL, which the tests tell apart from an empty value.
  // Values are bound as parameters, so NUL bytes and quotes in them need no escaping.
  void Insert(int id, const std::optional<std::string>& name, const std::string& ext,
              const std::string& grp, const std::optional<std::string>& img,
              const std::string& note = "") {
    TUniQuery q(&db.Connection);
    q.SetSQL("insert into pics values (:id, :name, :ext, :grp, :img, :note)");
    q.ParamByName("id").SetAsLargeInt(id);
    if (name) q.ParamByName("name").SetAsString(*name); else q.ParamByName("name").Clear();
    q.ParamByName("ext").SetAsString(ext);
    q.ParamByName("grp").SetAsString(grp);
    if (img) q.ParamByName("img").SetAsBlob(*img); else q.ParamByName("img").Clear();
    q.ParamByName("note").SetAsString(note);
    q.ExecSQL();
  }
  // Turns the keys into an Export section and runs it as a task file; ext is the file's extension,
  // .elt unless a test asks for another.
  TTaskRun Run(const enginetest::TaskKeys& keys, const char* ext = ".elt") {
    return RunTaskText(enginetest::TaskSection("Export", keys), ext);
  }
  // Uses dir, which the base class has already initialised when this member is. The folder itself
  // is made in SetUp.
  fs::path out = dir / "out";
};

}  // namespace

TEST_F(SqliteExport, BySerialWithFixedExtensionByteForByte) {
  std::string a = RandomBytes(100000, 7), b = RandomBytes(300000, 8), c = RandomBytes(70000, 9);
  Insert(1, "x", "", "", a);
  Insert(2, "y", "", "", std::string("\0", 1));
  Insert(3, "z", "", "", std::nullopt);
  Insert(4, "w", "", "", b);
  Insert(5, "v", "", "", c);  // large values one after the other, and last
  // WhereClause may carry an order by. It fixes the order of the rows and with it the serials that
  // NameType 1 uses as names.
  TTaskRun run = Run({{"Table", "pics"}, {"ExportField", "img"}, {"NameType", "1"},
                      {"ExtType", "1"}, {"Ext", ".dat"}, {"UnloadFolder", out.string()},
                      {"WhereClause", "id > 0 order by id"}});
  ASSERT_TRUE(run.Ok) << run.Log;
  // The NULL in row 3 gives an empty file and keeps its serial, so rows 4 and 5 are still 4.dat
  // and 5.dat.
  EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{{"1.dat", a},
                                                          {"2.dat", std::string("\0", 1)},
                                                          {"3.dat", ""},
                                                          {"4.dat", b},
                                                          {"5.dat", c}}));
  EXPECT_TRUE(HasLine(run, "5 records,    Elapsed: ")) << run.Log;
}

TEST_F(SqliteExport, NamesAndExtensionsFromFieldsAreCleanedAndLogged) {
  Insert(1, "a/b:c?", "txt", "", "1");
  Insert(2, "..", "bin", "", "2");
  Insert(3, std::nullopt, "bin", "", "3");
  Insert(4, "   ", "/x\\y", "", "4");
  Insert(5, "dup", ".dat", "", "5");
  Insert(6, "dup", "dat", "", "6");
  Insert(7, "ok\x01name", "", "", "7");
  TTaskRun run = Run({{"Table", "pics"}, {"ExportField", "img"}, {"NameField", "name"},
                      {"ExtField", "ext"}, {"UnloadFolder", out.string()},
                      {"WhereClause", "1=1 order by id"}});
  ASSERT_TRUE(run.Ok) << run.Log;
  // Unusable characters become _ in a name, control characters are dropped, and a NULL or blank
  // name falls back to the serial. In row 4's extension /x\y the slash becomes a dot and the
  // backslash goes, giving .xy after the separating dot. Row 6 overwrites the dup.dat of row 5.
  EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{{"a_b_c_.txt", "1"},
                                                          {"_.bin", "2"},
                                                          {"3.bin", "3"},
                                                          {"4..xy", "4"},
                                                          {"dup.dat", "6"},
                                                          {"okname", "7"}}));
  EXPECT_TRUE(HasLine(run, "written as \"" + (out / "a_b_c_.txt").string())) << run.Log;
  // A name that needed no cleaning is not logged; a leading dot in the extension does not count as
  // cleaning.
  EXPECT_FALSE(HasLine(run, "Serial: 5")) << run.Log;
}

TEST_F(SqliteExport, SubFoldersBySerialRangeAndByField) {
  for (int i = 1; i <= 5; ++i) Insert(i, "n" + std::to_string(i), "", i < 3 ? "g/1" : "..", "v");
  TTaskRun run = Run({{"Table", "pics"}, {"ExportField", "img"}, {"NameType", "1"},
                      {"ExtType", "1"}, {"Ext", "b"}, {"UnloadFolder", out.string()},
                      {"SubFolderCreateType", "1"}, {"SubCount", "2"},
                      {"WhereClause", "1=1 order by id"}});
  ASSERT_TRUE(run.Ok) << run.Log;
  // The folder name covers the full range even if the rows run out: serial 5 with SubCount 2 goes
  // to 5-6.
  EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{{"1-2/1.b", "v"},
                                                          {"1-2/2.b", "v"},
                                                          {"3-4/3.b", "v"},
                                                          {"3-4/4.b", "v"},
                                                          {"5-6/5.b", "v"}}));
  fs::remove_all(out);
  // out is gone at this point. The run must make it together with the sub-folders, whereas a task
  // without sub-folders is refused when the folder is missing.
  run = Run({{"Table", "pics"}, {"ExportField", "img"}, {"NameField", "name"}, {"ExtType", "1"},
             {"UnloadFolder", out.string()}, {"SubFolderCreateType", "2"}, {"SubField", "grp"}});
  ASSERT_TRUE(run.Ok) << run.Log;
  EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{{"g_1/n1", "v"},
                                                          {"g_1/n2", "v"},
                                                          {"_/n3", "v"},
                                                          {"_/n4", "v"},
                                                          {"_/n5", "v"}}));
  EXPECT_TRUE(fs::is_directory(out / "_"));
  // Taken literally, the group .. would put n3 in dir, the parent of out.
  EXPECT_FALSE(fs::exists(dir / "n3"));
}

TEST_F(SqliteExport, WhereListExportsTheFirstRowOfEachItem) {
  // Values large enough to be read in place, so each item's query must keep its row.
  auto value = [](int i) { return "v" + std::to_string(i) + std::string(70000, char('a' + i)); };
  for (int i = 1; i <= 6; ++i) Insert(i, "n", "", "", value(i));
  // The blank line takes no serial, and an item may start with the word where. The items are thus
  // id >= 5 as 1, id = 2 as 2, id = 99 as 3 and id in (3, 4) as 4.
  WriteFile(dir / "where.txt", "id >= 5\n\nid = 2\r\nwhere id = 99\nid in (3, 4)\n");
  TTaskRun run = Run({{"Table", "pics"}, {"ExportField", "img"}, {"NameType", "1"},
                      {"ExtType", "1"}, {"Ext", "v"}, {"UnloadFolder", out.string()},
                      {"WhereType", "1"}, {"WhereListFile", (dir / "where.txt").string()}});
  ASSERT_TRUE(run.Ok) << run.Log;
  // Item 3 finds nothing but uses up its serial, so there is no 3.v and the last item is 4.v.
  // Items 1 and 4 match two rows each and export the first, 5 and 3.
  EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{
                           {"1.v", value(5)}, {"2.v", value(2)}, {"4.v", value(3)}}));
  EXPECT_EQ(run.Errors, 1);
  EXPECT_TRUE(HasLine(run, "Serial: 3")) << run.Log;
  EXPECT_TRUE(HasLine(run, "No record matches the where-list item: where id = 99")) << run.Log;
}

TEST_F(SqliteExport, TheRunLeavesItsTaskAsItWasGiven) {
  Insert(1, "a", "", "", "x");
  Insert(2, "b", "", "", "y");
  WriteFile(dir / "where.txt", "id = 1\nid = 2\n");
  TLobExportSession table;
  table.Table = "pics";
  table.ExportField = "img";
  table.NameField = "name";
  table.ExtType = TExportExtType::Fixed;
  table.UnloadFolder = out.string();
  table.WhereType = TWhereType::ListFile;
  table.WhereListFile = (dir / "where.txt").string();
  // The copy keeps the list file and the names, so both tasks go through the same two items, one
  // from a table and one from a query.
  TLobExportSession query = table;
  query.FromType = TExportFromType::Query;
  query.Query = "select img, name from pics;";
  for (const TLobExportSession* task : {&table, &query}) {
    const TLobExportSession before = *task;
    TLobExporter exporter(&db.Connection, db.Dictionary.get());
    exporter.SetExportSession(task);
    exporter.Run();
    EXPECT_EQ(exporter.GetStatus()->Done, 2);
    EXPECT_TRUE(task->Equals(before));
    // Query ends in a semicolon, which has to be there still after the where items have been
    // applied to it.
    EXPECT_EQ(task->Query, before.Query);
  }
}

TEST_F(SqliteExport, QueryAndStringExports) {
  Insert(1, "first", "", "", "x", "abc");
  Insert(2, "second", "", "", "y", "");
  // FromType 1 reads from Query instead of Table, and a closing semicolon is accepted.
  TTaskRun run = Run({{"FromType", "1"}, {"Query", "select name, note from pics order by id;"},
                      {"ExportFieldType", "String"}, {"ExportField", "note"},
                      {"NameField", "name"}, {"ExtType", "1"}, {"Ext", "txt"},
                      {"UnloadFolder", out.string()}},
                     ".est");
  ASSERT_TRUE(run.Ok) << run.Log;
  // A string export ends the text with LF, even when it is empty; a LOB export adds nothing.
  EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{{"first.txt", "abc\n"},
                                                          {"second.txt", "\n"}}));
  // A LOB export of a text column is refused before any file is written.
  fs::remove_all(out);
  // Needed here since the next task has no sub-folders and would otherwise be refused for the
  // missing folder, not for its column.
  fs::create_directories(out);
  run = Run({{"Table", "pics"}, {"ExportField", "name"}, {"NameType", "1"}, {"ExtType", "1"},
             {"UnloadFolder", out.string()}});
  EXPECT_FALSE(run.Ok);
  EXPECT_TRUE(HasLine(run, "The export column \"name\" is not a LOB column")) << run.Log;
  EXPECT_TRUE(Tree(out).empty());
}

TEST_F(SqliteExport, TasksThatCannotRunAreRefused) {
  Insert(1, "a", "", "", "v");
  // message is a part of the expected log line, so a case cannot pass by failing for another
  // reason.
  struct Case {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string message;
  };
  std::vector<Case> cases = {
      {{{"Table", "pics"}, {"ExportField", "img"}, {"NameType", "1"}, {"UnloadFolder", ""}},
       "The unload folder is empty"},
      {{{"Table", "pics"}, {"ExportField", "img"}, {"NameType", "1"},
        {"UnloadFolder", out.string()}, {"SubFolderCreateType", "1"}, {"SubCount", "0"}},
       "SubCount must be 1 or more"},
      {{{"Table", "pics"}, {"ExportField", "img"}, {"NameField", "name\" from pics; --"},
        {"UnloadFolder", out.string()}},
       "is not a column of the table \"pics\""},
      {{{"Table", "pics"}, {"ExportField", "img"}, {"NameType", "1"},
        {"UnloadFolder", (dir / "missing").string()}},
       "The unload folder does not exist"},
  };
  for (const Case& c : cases) {
    TTaskRun run = Run(c.keys);
    EXPECT_FALSE(run.Ok) << c.message;
    EXPECT_TRUE(HasLine(run, c.message)) << run.Log;
  }
  EXPECT_TRUE(Tree(out).empty());
}

TEST_F(SqliteExport, LargeTablesAreExportedAndMergedWhole) {
  db.Exec("create table many (id integer primary key, v blob)");
  // One transaction for all inserts; SQLite would otherwise commit each of the 2500 separately.
  db.Connection.StartTransaction();
  for (int i = 1; i <= 2500; ++i)
    db.Exec("insert into many values (" + std::to_string(i) + ", x'" +
            (i % 2 ? std::string("41") : std::string("4242")) + "')");
  db.Connection.Commit();
  TTaskRun run = Run({{"Table", "many"}, {"ExportField", "v"}, {"NameField", "id"},
                      {"ExtType", "1"}, {"UnloadFolder", out.string()},
                      {"SubFolderCreateType", "1"}, {"SubCount", "1000"}});
  ASSERT_TRUE(run.Ok) << run.Log;
  EXPECT_EQ(Tree(out).size(), 2500u);
  // id is SQLite's rowid here, so the rows come in id order without an order by, and the 2500th
  // lands in the third folder.
  EXPECT_EQ(ReadFile(out / "2001-3000" / "2500"), "BB");

  TLobMerger merger(&db.Connection, db.Dictionary.get());
  merger.SetTable("many");
  merger.SetLobField("v");
  merger.SetFileName((dir / "merged.bin").string());
  merger.Run();
  std::string merged = ReadFile(dir / "merged.bin");
  // Each value is followed by CR LF: 1250 values take 1 + 2 bytes and 1250 take 2 + 2, 8750 in
  // all.
  EXPECT_EQ(merged.size(), 1250u * 3 + 1250u * 4);
  EXPECT_EQ(merger.GetStatus()->Done, 2500);
}

TEST(SqliteMerge, NullsAndWhereClause) {
  TempDir dir;
  TEngineDb db;
  db.Connection.ProviderName = "SQLite";
  db.Connection.Database = (dir / "m.db").string();
  db.Open("SQLite");
  db.Exec("create table t (id integer, v blob)");
  db.Exec("insert into t values (1, 'A'), (2, null), (3, 'C'), (4, 'D')");
  struct Case {
    std::string where, expected;
  };
  // A NULL adds not even a line end, and a clause may itself start with WHERE after blanks. The
  // cases share out.txt, so each run must replace what the one before wrote, down to an empty
  // file.
  for (const Case& c : {Case{"", "A\r\nC\r\nD\r\n"}, Case{"id < 4", "A\r\nC\r\n"},
                        Case{"  WHERE id < 4", "A\r\nC\r\n"}, Case{"id > 10", ""}}) {
    TLobMerger merger(&db.Connection, db.Dictionary.get());
    merger.SetTable("t");
    merger.SetLobField("V");
    merger.SetWhere(c.where);
    merger.SetFileName((dir / "out.txt").string());
    merger.Run();
    EXPECT_EQ(ReadFile(dir / "out.txt"), c.expected) << c.where;
  }
  // BuildStatement takes names already quoted and puts where before the text without checking that
  // a condition follows.
  EXPECT_EQ(TLobMerger::BuildStatement("\"v\"", "\"t\"", "limit 2"),
            "select \"v\" from \"t\" where limit 2");

  // The database file itself is never a merge target.
  TLobMerger merger(&db.Connection, db.Dictionary.get());
  merger.SetTable("t");
  merger.SetLobField("v");
  merger.SetFileName(db.Connection.Database);
  EXPECT_THROW(merger.Run(), Exception);
  // All four rows, the NULL one included, can still be read, so the refused merge left the
  // database file as it was.
  EXPECT_EQ(db.Rows("select count(*) from t"), (std::vector<Row>{{"4"}}));
}

TEST(ExportName, CleaningAndFolders) {
  // Each row gives the input and the path it must become; nameType and subType hold the enum
  // values as numbers. cleaned tells that a value was changed or replaced: an empty field name
  // that falls back to serial 9 gives true, while naming by serial as asked gives false.
  struct Case {
    int nameType;
    std::string name, ext;
    int subType, subCount;
    std::string sub;
    int64_t serial;
    std::string path;
    bool cleaned;
  };
  // Sub-folder ranges start at 1: with SubCount 100, serial 100 is still in 1-100 and 101 opens
  // 101-200. In a name a backslash turns into _, and a sub-folder value that is empty or just ..
  // becomes _ as a whole.
  std::vector<Case> cases = {
      {1, "", "dat", 0, 0, "", 3, "/o/3.dat", false},
      {0, "report", ".pdf", 0, 0, "", 1, "/o/report.pdf", false},
      {0, "a/b:c?", "txt", 0, 0, "", 1, "/o/a_b_c_.txt", true},
      {0, "x\\..\\y", "", 0, 0, "", 1, "/o/x_.._y", true},
      {0, "..", "", 0, 0, "", 4, "/o/_", true},
      {0, "", "bin", 0, 0, "", 9, "/o/9.bin", true},
      {0, " \"q\" \r\n", "a/../b", 0, 0, "", 1, "/o/q.a....b", true},
      {0, std::string("n\0ul", 4), "", 0, 0, "", 1, "/o/nul", true},
      {1, "", "", 1, 100, "", 100, "/o/1-100/100", false},
      {1, "", "", 1, 100, "", 101, "/o/101-200/101", false},
      {1, "", "", 2, 0, "../../etc", 1, "/o/.._.._etc/1", true},
      {1, "", "", 2, 0, "..", 1, "/o/_/1", true},
      {1, "", "", 2, 0, "", 1, "/o/_/1", true},
      {0, "last", "", 0, 0, "", 2, "/o/last", false},  // no sub-folder after one
  };
  // One name reused for every case, as a run does per record, must come out as a fresh one.
  TExportName reused;
  for (const Case& c : cases) {
    TExportNameInput in;
    in.Serial = c.serial;
    in.NameType = static_cast<TNameType>(c.nameType);
    in.NameValue = c.name;
    in.ExtType = TExportExtType::Fixed;
    in.Ext = c.ext;
    in.UnloadFolder = "/o/";
    in.SubFolderCreateType = static_cast<TSubFolderCreateType>(c.subType);
    in.SubCount = c.subCount;
    in.SubValue = c.sub;
    TExportName n = BuildExportName(in);
    EXPECT_EQ(n.Path, c.path) << c.name << "|" << c.sub;
    EXPECT_EQ(n.Cleaned, c.cleaned) << c.name << "|" << c.sub;
    BuildExportName(in, reused);
    // Each member is listed on both sides; a member added to TExportName needs adding here too, or
    // leftovers in it go unseen.
    EXPECT_EQ(std::tie(reused.Folder, reused.Base, reused.Sub, reused.Name, reused.Ext, reused.FileName, reused.Path,
                       reused.Cleaned),
              std::tie(n.Folder, n.Base, n.Sub, n.Name, n.Ext, n.FileName, n.Path, n.Cleaned))
        << c.name << "|" << c.sub;
  }
  TExportNameInput bad;
  bad.SubFolderCreateType = TSubFolderCreateType::PerSubCount;
  EXPECT_THROW(BuildExportName(bad), Exception);
}

// Names that the plain quoting would change (blanks trimmed, quotes taken as quoting):
// each table exports and merges its own rows, not those of the changed name.
TEST(SqliteExportNames, TablesNamedWithBlanksOrQuotesExportTheirOwnRows) {
  TempDir dir;
  TEngineDb db;
  db.Connection.ProviderName = "SQLite";
  db.Connection.Database = (dir / "n.db").string();
  db.Open("SQLite");
  // Inside a quoted SQL name two quotes stand for one, so the last table is named "victim" with
  // the quotes as part of the name.
  for (const char* sql : {"create table padded (id integer, v blob)", "insert into padded values (1, 'plain padded')",
                          "create table \"  padded\" (id integer, v blob)",
                          "insert into \"  padded\" values (1, 'blank padded')",
                          "create table victim (id integer, v blob)", "insert into victim values (1, 'plain victim')",
                          "create table \"\"\"victim\"\"\" (id integer, v blob)",
                          "insert into \"\"\"victim\"\"\" values (1, 'quoted victim')"})
    db.Exec(sql);
  const std::pair<std::string, std::string> cases[] = {
      {"  padded", "blank padded"}, {"\"victim\"", "quoted victim"}, {"padded", "plain padded"}};
  int n = 0;
  for (const auto& [table, value] : cases) {
    const fs::path out = dir / ("out" + std::to_string(++n));
    fs::create_directories(out);
    TLobExportSession task;
    task.Table = table;
    task.ExportField = "v";
    task.NameType = TNameType::FromField;
    task.NameField = "id";
    task.ExtType = TExportExtType::Fixed;
    task.Ext = "";
    task.UnloadFolder = out.string();
    TLobExporter exporter(&db.Connection, db.Dictionary.get());
    exporter.SetExportSession(&task);
    exporter.Run();
    // The stored value names the table it came from, so rows of the neighbour with the changed
    // name would show.
    EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{{"1", value}})) << table;

    TLobMerger merger(&db.Connection, db.Dictionary.get());
    merger.SetTable(table);
    merger.SetLobField("v");
    merger.SetFileName((dir / "merged.txt").string());
    merger.Run();
    EXPECT_EQ(ReadFile(dir / "merged.txt"), value + "\r\n") << table;
  }
}
