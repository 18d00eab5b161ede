// Imports on SQLite through task files: keys from file names, the optional columns,
// string columns, update mode, failing files and the checks made before a run.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestKit.h"
#include "core/UApp.h"
#include "core/UAppDataFolder.h"
#include "engine/ULobImporter.h"

namespace fs = std::filesystem;
using enginetest::HasLine;
using enginetest::Row;
using enginetest::TTaskRun;
using vktest::RandomBytes;
using vktest::WriteFile;

namespace {

// Gives each test an empty in folder for the files to load; the tests make the tables themselves,
// as the columns differ. Run executes a task file, and the tests then compare rows, counters and
// log lines.
class SqliteImport : public enginetest::SqliteTaskTest {
protected:
  void SetUp() override {
    SqliteTaskTest::SetUp();
    fs::create_directories(in);
  }
  // Puts a SourceDB section with the database type in front of the Import section; the extension
  // is .ilt by default, and the string column test passes .ist.
  TTaskRun Run(const enginetest::TaskKeys& keys, const char* ext = ".ilt") {
    return RunTaskText("[SourceDB]\nDBType=SQLite\n\n" + enginetest::TaskSection("Import", keys), ext);
  }
  fs::path in = dir / "in";
};

}  // namespace

TEST_F(SqliteImport, NumericKeysInNumericOrderWithBadNamesFailingAlone) {
  db.Exec("create table docs (id integer, data blob)");
  std::string a = RandomBytes(70000, 1), b = RandomBytes(3, 2), c = std::string("\0\1\2", 3);
  WriteFile(in / "10.bin", a);
  WriteFile(in / "9.bin", b);
  WriteFile(in / "1.bin", c);
  TTaskRun run = Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"},
                      {"LoadFolder", in.string()}});
  ASSERT_TRUE(run.Ok) << run.Log;
  // rowid gives the order of the inserts. It is 1, 9, 10, as the names sort by number; sorted as
  // text, 10 would come before 9.
  EXPECT_EQ(db.Rows("select id, data from docs order by rowid"),
            (std::vector<Row>{{"1", c}, {"9", b}, {"10", a}}));
  EXPECT_TRUE(HasLine(run, "3 records,    Elapsed: ")) << run.Log;

  db.Exec("delete from docs");
  // 1_000 is read as the number 1000. The three files of the first run are still there, so this
  // run has five files, of which abc alone fails.
  WriteFile(in / "1_000.bin", "k");
  WriteFile(in / "abc.bin", "x");
  run = Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"},
             {"LoadFolder", in.string()}});
  // Ok means that the run went to its end; failed files are counted in Errors.
  EXPECT_TRUE(run.Ok);
  EXPECT_EQ(db.Rows("select count(*) from docs where id in (1, 9, 10, 1000)"),
            (std::vector<Row>{{"4"}}));
  EXPECT_EQ(run.Errors, 1);
  EXPECT_TRUE(HasLine(run, (in / "abc.bin").string())) << run.Log;
  EXPECT_TRUE(HasLine(run, "\"abc\" can not insert to field \"id\"")) << run.Log;
  EXPECT_TRUE(HasLine(run, "4 records,    Elapsed: ")) << run.Log;
  EXPECT_TRUE(HasLine(run, ".    1 records can not convert.")) << run.Log;
}

TEST_F(SqliteImport, TextKeysExtensionAndFolderColumns) {
  db.Exec("create table docs (name varchar(100), data blob, ext varchar(10), dir varchar(200))");
  fs::create_directories(in / "sub");
  WriteFile(in / "sub" / "report.final.pdf", "pdf");
  WriteFile(in / "README", "plain");
  // The first case has both options off, the second both on. Without IncludeNameExt the name ends
  // at the first dot, so report.final.pdf gives report, while the extension is the part after the
  // last dot, pdf. AfterLoadFolder stores in and sub instead of full paths.
  struct Case {
    bool includeNameExt, afterLoadFolder;
    std::vector<Row> rows;
  };
  std::string sub = (in / "sub").string();
  for (const Case& k : {
           Case{false, false, {{"README", "", in.string()}, {"report", "pdf", sub}}},
           Case{true, true, {{"README", "", "in"}, {"report.final.pdf", "pdf", "sub"}}}}) {
    db.Exec("delete from docs");
    TTaskRun run = Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "name"},
                        {"LoadFolder", in.string()}, {"IncludeSubFolder", "1"},
                        {"IncludeNameExt", k.includeNameExt ? "1" : "0"},
                        {"ExtensionField", "ext"}, {"FolderField", "dir"},
                        {"AfterLoadFolder", k.afterLoadFolder ? "1" : "0"}});
    ASSERT_TRUE(run.Ok) << run.Log;
    EXPECT_EQ(db.Rows("select name, ext, dir from docs order by name"), k.rows);
  }
  // Without the more options, the extension and folder columns stay empty.
  db.Exec("delete from docs");
  // UseMoreOptions 0 leaves the .pdf filter and the sub-folder search working: README is left out
  // and report.final.pdf is still found below sub.
  Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "name"},
       {"LoadFolder", in.string()}, {"UseMoreOptions", "0"}, {"ExtensionField", "ext"},
       {"FolderField", "dir"}, {"ExtType", "1"}, {"Ext", ".pdf"}, {"IncludeSubFolder", "1"}});
  EXPECT_EQ(db.Rows("select name, ext, dir from docs"),
            (std::vector<Row>{{"report", std::nullopt, std::nullopt}}));
}

TEST_F(SqliteImport, DateKeysUseTheFirstFilesLayoutAndMismatchesFailAlone) {
  db.Exec("create table days (day datetime, data blob)");
  WriteFile(in / "2021-03-15.txt", "a");
  WriteFile(in / "2021-03-16.txt", "b");
  WriteFile(in / "15.03.2021.txt", "c");
  // The list file names the files in this order, so the first key decides the layout.
  WriteFile(dir / "list.txt", (in / "2021-03-15.txt").string() + "\n" +
                                  (in / "15.03.2021.txt").string() + "\r\n" +
                                  (in / "2021-03-16.txt").string() + "\n");
  TTaskRun run = Run({{"Table", "days"}, {"ImportField", "data"}, {"NameField", "day"},
             {"LoadFromType", "1"}, {"LoadListFile", (dir / "list.txt").string()}});
  ASSERT_TRUE(run.Ok) << run.Log;
  TUniQuery q(&db.Connection);
  q.SetSQL("select day, data from days order by day");
  q.Open();
  std::vector<std::pair<TDateTime, std::string>> got;
  for (; !q.Eof(); q.Next()) got.push_back({q.Fields(0).AsDateTime(), q.Fields(1).AsBytes()});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].second, "a");
  // A TDateTime counts in days, so 15 and 16 March are 1.0 apart.
  EXPECT_DOUBLE_EQ(got[1].first - got[0].first, 1.0);
  EXPECT_EQ(run.Errors, 1);
  EXPECT_TRUE(HasLine(run, (in / "15.03.2021.txt").string())) << run.Log;
  // The first letter is left out, so the match does not depend on its case.
  EXPECT_TRUE(HasLine(run, "annot convert")) << run.Log;
}

TEST_F(SqliteImport, UpdateModeWarnsForKeysWithoutRow) {
  db.Exec("create table docs (id integer, data blob, ext text)");
  db.Exec("insert into docs (id, data) values (1, 'old'), (2, 'old')");
  WriteFile(in / "1.png", "new1");
  WriteFile(in / "3.png", "new3");
  TTaskRun run = Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"},
                      {"LoadFolder", in.string()}, {"ImportType", "1"},
                      {"ExtensionField", "ext"}});
  ASSERT_TRUE(run.Ok) << run.Log;
  // ImportType 1 updates: row 1 gets its file, row 2 has no file and stays as it was, and no row 3
  // is inserted.
  EXPECT_EQ(db.Rows("select id, data, ext from docs order by id"),
            (std::vector<Row>{{"1", "new1", "png"}, {"2", "old", std::nullopt}}));
  EXPECT_EQ(run.Errors, 0);
  // The file without a row counts as done, with a warning in place of an error.
  EXPECT_EQ(run.Done, 2);
  EXPECT_TRUE(HasLine(run, "Warning: " + (in / "3.png").string())) << run.Log;
  EXPECT_TRUE(HasLine(run, "No row has the key \"3\"")) << run.Log;
}

TEST_F(SqliteImport, StringColumnGetsTextWithLineEndsNormalised) {
  db.Exec("create table notes (name varchar(50), body varchar(500))");
  WriteFile(in / "a.txt", "one\r\ntwo\rthree");
  WriteFile(in / "b.txt", "");
  TTaskRun run = Run({{"Table", "notes"}, {"ImportFieldType", "String"}, {"ImportField", "body"},
                      {"NameField", "name"}, {"LoadFolder", in.string()}},
                     ".ist");
  ASSERT_TRUE(run.Ok) << run.Log;
  // CR LF and a lone CR both become LF, and a last line without an end gets one. An empty file
  // stays empty instead of turning into a single LF.
  EXPECT_EQ(db.Rows("select name, body from notes order by name"),
            (std::vector<Row>{{"a", "one\ntwo\nthree\n"}, {"b", ""}}));
}

TEST_F(SqliteImport, FailingFilesAreUndoneAloneAndListedWithTheSummary) {
  db.Exec("create table docs (id integer primary key, data blob not null)");
  WriteFile(in / "1.bin", "one");
  WriteFile(in / "01.bin", "dup");  // the same key: the second insert is refused
  WriteFile(in / "2.bin", "two");
  // gone.bin is listed but never written, so it fails at reading, while 01.bin fails at the
  // insert. 1.bin must come first to be the one that is kept.
  WriteFile(dir / "list.txt", (in / "1.bin").string() + "\n" + (in / "01.bin").string() + "\n" +
                                  (in / "gone.bin").string() + "\n" + (in / "2.bin").string() + "\n");
  TTaskRun run = Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"},
                      {"LoadFromType", "1"}, {"LoadListFile", (dir / "list.txt").string()}});
  ASSERT_TRUE(run.Ok) << run.Log;
  EXPECT_EQ(db.Rows("select id, data from docs order by id"),
            (std::vector<Row>{{"1", "one"}, {"2", "two"}}));
  // Total counts the listed files, 4; the summary gives the 2 stored ones apart from the 2 that
  // failed.
  EXPECT_EQ(run.Errors, 2);
  EXPECT_EQ(run.Total, 4);
  EXPECT_TRUE(HasLine(run, (in / "01.bin").string())) << run.Log;
  EXPECT_TRUE(HasLine(run, (in / "gone.bin").string())) << run.Log;
  EXPECT_TRUE(HasLine(run, "2 records,    Elapsed: ")) << run.Log;
  EXPECT_TRUE(HasLine(run, ".    2 records can not convert.")) << run.Log;
}

// A refused file leaves nothing behind, also where the engine alone would keep part of the
// statement: a trigger that wrote before it raised FAIL.
TEST_F(SqliteImport, ARefusedFileLeavesNothingWhateverTheTableDoes) {
  // log holds the rows expected in the log table, which only the trigger writes to; the plain
  // table case has none.
  struct Case {
    const char* what;
    std::vector<std::string> schema;
    std::string refusedName, refusedBytes;  // imported after 1.bin and 3.bin
    std::vector<Row> log;
  };
  // A failed check makes SQLite undo the statement by itself, but RAISE(FAIL) keeps what the
  // statement did before it, here row 5 in docs and in log. The run has to take that back too.
  const std::vector<Case> cases = {
      {"plain table", {"create table docs (id integer primary key, data blob check (cast(data as text) <> 'bad'))"}, "5.bin", "bad", {}},
      {"trigger that raises FAIL",
       {"create table docs (id integer primary key, data blob)",
        "create trigger docs_log after insert on docs begin insert into log values (new.id); "
        "select raise(fail, 'refused') where cast(new.data as text) = 'bad'; end"},
       "5.bin", "bad", {{"1"}, {"3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db.Exec("drop table if exists docs");
    db.Exec("drop table if exists log");
    db.Exec("create table log (id integer)");
    // The trigger with its inner semicolons is one string, since each string is executed by
    // itself.
    for (const std::string& sql : c.schema) db.Exec(sql);
    WriteFile(in / "1.bin", "one");
    WriteFile(in / "3.bin", "three");
    WriteFile(in / c.refusedName, c.refusedBytes);
    // The refused file is last, so rows 1 and 3 have had their turn when it fails and must survive
    // it.
    WriteFile(dir / "list.txt", (in / "1.bin").string() + "\n" + (in / "3.bin").string() + "\n" +
                                    (in / c.refusedName).string() + "\n");
    TTaskRun run = Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"},
                        {"LoadFromType", "1"}, {"LoadListFile", (dir / "list.txt").string()}});
    ASSERT_TRUE(run.Ok) << run.Log;
    EXPECT_EQ(run.Errors, 1) << run.Log;
    EXPECT_EQ(db.Rows("select id, data from docs order by id"), (std::vector<Row>{{"1", "one"}, {"3", "three"}}));
    EXPECT_EQ(db.Rows("select id from log order by id"), c.log);
  }
}

TEST_F(SqliteImport, TasksThatCannotRunAreRefusedBeforeAnyRow) {
  db.Exec("create table docs (id integer, data blob)");
  WriteFile(in / "1.bin", "x");
  struct Case {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string message;
  };
  // Table and column names have to match what the database holds, so a name with SQL in it is
  // refused as unknown, just like nodocs.
  std::vector<Case> cases = {
      {{{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"}, {"LoadFolder", ""}},
       "The load folder is empty"},
      {{{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "data"},
        {"LoadFolder", in.string()}},
       "The name column \"data\" is also the import column"},
      {{{"Table", "docs"}, {"ImportField", "data\" blob); drop table docs; --"},
        {"NameField", "id"}, {"LoadFolder", in.string()}},
       "is not a column of the table \"docs\""},
      {{{"Table", "nodocs"}, {"ImportField", "data"}, {"NameField", "id"},
        {"LoadFolder", in.string()}},
       "The table \"nodocs\" does not exist."},
      {{{"Table", "\"docs\" where 0; drop table docs; --\""}, {"ImportField", "data"},
        {"NameField", "id"}, {"LoadFolder", in.string()}},
       "does not exist."},
  };
  for (const Case& c : cases) {
    TTaskRun run = Run(c.keys);
    EXPECT_FALSE(run.Ok) << c.message;
    EXPECT_TRUE(HasLine(run, c.message)) << run.Log;
  }
  // The count also needs docs to exist, so it shows that no drop table was carried out.
  EXPECT_EQ(db.Rows("select count(*) from docs"), (std::vector<Row>{{"0"}}));
}

TEST_F(SqliteImport, InteractiveRunsKeepACopyOfTheRunningTask) {
  db.Exec("create table docs (id integer, data blob)");
  WriteFile(in / "1.bin", "x");
  // Kept to be put back below; the variable is changed so that the copy lands in the test's folder
  // and not in the user's own settings.
  std::string oldConfig = vktest::Env("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", (dir / "config").string().c_str(), 1);
  GUIMode = true;
  TTaskRun run = Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"},
                      {"LoadFolder", in.string()}});
  GUIMode = false;
  // The path has to be asked for while XDG_CONFIG_HOME still points into dir.
  std::string copy = GetAppDataFolder() + "recent.ilt";
  if (oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
  else setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
  // The asserts come after the restore because a failing ASSERT returns at once and would leave
  // the changed environment to later tests.
  ASSERT_TRUE(run.Ok) << run.Log;
  ASSERT_TRUE(fs::exists(copy)) << copy;
  EXPECT_NE(vktest::ReadFile(copy).find("LoadFolder=" + in.string()), std::string::npos);
}

TEST_F(SqliteImport, CancelledRunKeepsWhatItWrote) {
  db.Exec("create table docs (id integer, data blob)");
  for (int i = 1; i <= 5; ++i) WriteFile(in / (std::to_string(i) + ".bin"), "v");
  // Built by hand and not from a task file, because the test needs the importer itself to set
  // OnProgress and call Cancel.
  TLobImportSession session;
  session.Table = "docs";
  session.ImportField = "data";
  session.NameField = "id";
  session.LoadFolder = in.string();
  TLobImporter importer(&db.Connection, db.Dictionary.get());
  importer.SetImportSession(&session);
  int seen = 0;
  // Cancel is called from inside the second progress report, while Run is still working; two rows
  // are expected, and files 3 to 5 are not imported.
  importer.GetStatus()->OnProgress = [&](TConvertStatus*) {
    if (++seen == 2) importer.Cancel();
  };
  importer.Run();
  EXPECT_EQ(db.Rows("select id from docs order by id"), (std::vector<Row>{{"1"}, {"2"}}));
  // No transaction is left open, so the two rows are committed and not lost on closing.
  EXPECT_FALSE(db.Connection.InTransaction());
  EXPECT_EQ(importer.GetStatus()->Total, 5);
  EXPECT_EQ(importer.GetStatus()->Done, 2);
}

// Files are read ahead of the one being stored: a file that cannot be read, among many,
// still fails in its turn, and every other file is stored with its own bytes.
TEST_F(SqliteImport, FilesThatCannotBeReadAmongManyFailInTheirTurn) {
  db.Exec("create table docs (id integer primary key, data blob)");
  std::string list;
  std::vector<Row> stored;
  // 40 and 41 are never written and follow each other; 150 exists but is a folder.
  const std::vector<int> failing = {40, 41, 150};
  fs::create_directories(in / "150.bin");  // a folder named as a file
  for (int i = 1; i <= 200; ++i) {
    const fs::path file = in / (std::to_string(i) + ".bin");
    list += file.string() + "\n";
    if (std::find(failing.begin(), failing.end(), i) != failing.end()) continue;
    // Sizes vary with i, for example 97 bytes for 1 and 21 for 93, and the seed is i, so bytes
    // stored under a wrong key would differ.
    std::string bytes = RandomBytes(static_cast<size_t>(i * 97 % 9000), static_cast<unsigned>(i));
    WriteFile(file, bytes);
    stored.push_back({std::to_string(i), bytes});
  }
  WriteFile(dir / "list.txt", list);
  TTaskRun run = Run({{"Table", "docs"}, {"ImportField", "data"}, {"NameField", "id"},
                      {"LoadFromType", "1"}, {"LoadListFile", (dir / "list.txt").string()}});
  ASSERT_TRUE(run.Ok) << run.Log;
  // EXPECT_TRUE keeps a failure from printing the rows of random bytes, as EXPECT_EQ would.
  EXPECT_TRUE(db.Rows("select id, data from docs order by id") == stored) << "stored rows differ from the files";
  EXPECT_EQ(run.Errors, 3);
  std::vector<size_t> at;
  for (int i : failing) {
    const std::string name = (in / (std::to_string(i) + ".bin")).string();
    // Finds the first log line with the full path; the folder in front keeps 40.bin from matching
    // 140.bin.
    auto line = std::find_if(run.Lines.begin(), run.Lines.end(),
                             [&](const std::string& l) { return l.find(name) != std::string::npos; });
    ASSERT_NE(line, run.Lines.end()) << name << "\n" << run.Log;
    at.push_back(static_cast<size_t>(line - run.Lines.begin()));
  }
  // Rising positions mean that the failures were logged in list order, whatever the order in which
  // the files were read.
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << run.Log;
}

// Names that the plain quoting would change (blanks trimmed, quotes taken as quoting): the
// files go into the table the task names, not into the table of the changed name.
TEST_F(SqliteImport, TablesNamedWithBlanksOrQuotesGetTheirOwnRows) {
  // Inside a quoted SQL name two quotes stand for one, so the last table's name itself contains
  // quotes.
  for (const char* sql : {"create table padded (id integer, data blob)",
                          "create table \"  padded\" (id integer, data blob)",
                          "create table victim (id integer, data blob)",
                          "create table \"\"\"victim\"\"\" (id integer, data blob)"})
    db.Exec(sql);
  WriteFile(in / "7.bin", "seven");
  for (const char* table : {"  padded", "\"victim\""}) {
    TTaskRun run = Run({{"Table", table}, {"ImportField", "data"}, {"NameField", "id"},
                        {"LoadFolder", in.string()}});
    ASSERT_TRUE(run.Ok) << table << "\n" << run.Log;
  }
  EXPECT_EQ(db.Rows("select id, data from \"  padded\""), (std::vector<Row>{{"7", "seven"}}));
  EXPECT_EQ(db.Rows("select id, data from \"\"\"victim\"\"\""), (std::vector<Row>{{"7", "seven"}}));
  // A sum of 0 means that neither table with the changed name got a row.
  EXPECT_EQ(db.Rows("select (select count(*) from padded) + (select count(*) from victim)"),
            (std::vector<Row>{{"0"}}));
}
