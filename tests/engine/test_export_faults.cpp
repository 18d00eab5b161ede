// Exports that must not write where they must not: over the run's own database, task or
// log file, through links already in the target, half-written files under their final
// name, or one record's file over another's in silence.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "EngineTestKit.h"
#include "engine/ULobExporter.h"

namespace fs = std::filesystem;
using enginetest::HasLine;
using enginetest::Tree;
using enginetest::TTaskRun;
using vktest::ReadFile;
using vktest::WriteFile;

namespace {

class ExportFaults : public enginetest::SqliteTaskTest {
protected:
  void SetUp() override {
    SqliteTaskTest::SetUp();
    db.Exec("create table docs (id integer, name text, ext text, data blob)");
  }
  void Insert(int id, const std::string& name, const std::string& ext, const std::string& data) {
    TUniQuery q(&db.Connection);
    q.SetSQL("insert into docs values (:id, :name, :ext, :data)");
    q.ParamByName("id").SetAsLargeInt(id);
    q.ParamByName("name").SetAsString(name);
    q.ParamByName("ext").SetAsString(ext);
    q.ParamByName("data").SetAsBlob(data);
    q.ExecSQL();
  }
  TTaskRun Run(const fs::path& folder, enginetest::TaskKeys more = {}) {
    enginetest::TaskKeys keys = {{"Table", "docs"}, {"ExportField", "data"}, {"NameField", "name"},
                                 {"ExtField", "ext"}, {"UnloadFolder", folder.string()}};
    keys.insert(keys.end(), more.begin(), more.end());
    return RunTaskText(enginetest::TaskSection("Export", keys), ".elt");
  }
};

}  // namespace

// Names from the table can fall on the run's own files: none of them is written over.
TEST_F(ExportFaults, NeverWritesOverItsDatabaseTaskOrLogFile) {
  Insert(1, "test", "db", "not a database");
  Insert(2, "job", "elt", "not a task");
  Insert(3, "run", "log", "not a log");
  Insert(4, "test", "db-journal", "not a journal");
  Insert(5, "fine", "bin", "ok");
  TTaskRun run = Run(dir.path());
  EXPECT_EQ(run.Errors, 4) << run.Log;
  EXPECT_EQ(run.Done, 1);
  EXPECT_EQ(ReadFile(dir / "fine.bin"), "ok");
  EXPECT_TRUE(HasLine(run, "[error]\tSerial: 1: \"" + (dir / "test.db").string() +
                               "\" is the database file of this run; it is not written over."))
      << run.Log;
  EXPECT_TRUE(HasLine(run, "is the task file of this run")) << run.Log;
  EXPECT_TRUE(HasLine(run, "is the log file of this run")) << run.Log;
  EXPECT_FALSE(fs::exists(dir / "test.db-journal"));
  EXPECT_EQ(db.Rows("select count(*) from docs"), (std::vector<enginetest::Row>{{"5"}}));
  EXPECT_NE(ReadFile(dir / "job.elt").find("[Export]"), std::string::npos);
}

// A link already in the target folder is replaced, never followed: for a file, the file
// it points to keeps its bytes; for a sub-folder, nothing is written through it.
TEST_F(ExportFaults, NeverFollowsALinkInTheTarget) {
  fs::path out = dir / "out", elsewhere = dir / "elsewhere";
  fs::create_directories(out);
  fs::create_directories(elsewhere);
  WriteFile(elsewhere / "victim", "keep me");
  fs::create_symlink(elsewhere / "victim", out / "a.bin");
  Insert(1, "a", "bin", "new a");
  TTaskRun run = Run(out);
  EXPECT_EQ(run.Errors, 0) << run.Log;
  EXPECT_EQ(ReadFile(elsewhere / "victim"), "keep me");
  EXPECT_FALSE(fs::is_symlink(out / "a.bin"));
  EXPECT_EQ(ReadFile(out / "a.bin"), "new a");

  fs::create_directory_symlink(elsewhere, out / "1-10");
  run = Run(out, {{"SubFolderCreateType", "1"}, {"SubCount", "10"}});
  EXPECT_EQ(run.Errors, 1) << run.Log;
  EXPECT_TRUE(HasLine(run, "\"" + (out / "1-10").string() + "\" is a link or no folder; it is not followed."))
      << run.Log;
  EXPECT_EQ(Tree(elsewhere), (std::map<std::string, std::string>{{"victim", "keep me"}}));
}

// Two rows whose cleaned names fall on one file: the second is named with both serials.
TEST_F(ExportFaults, ANameWrittenTwiceIsWarned) {
  fs::path out = dir / "out";
  fs::create_directories(out);
  Insert(1, "a?", "bin", "first");
  Insert(2, "a:", "bin", "second");
  Insert(3, "b", "bin", "third");
  TTaskRun run = Run(out);
  EXPECT_EQ(run.Done, 3);
  EXPECT_EQ(ReadFile(out / "a_.bin"), "second");
  EXPECT_TRUE(HasLine(run, "[warn]\tWarning: Serial: 2: \"" + (out / "a_.bin").string() +
                               "\" was written by serial 1 of this run; it now holds serial 2."))
      << run.Log;
}

// A full disk: the file that does not fit leaves nothing under its name, and no temporary
// file behind.
TEST_F(ExportFaults, AFailedWriteLeavesNoPartialFile) {
  fs::path out = dir / "small";
  fs::create_directories(out);
  if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  std::string big = vktest::RandomBytes(700 * 1024, 3);
  Insert(1, "first", "bin", big);
  Insert(2, "second", "bin", big);
  WriteFile(out / "second.bin", "older");
  TTaskRun run = Run(out);
  auto files = Tree(out);
  ::umount2(out.c_str(), MNT_DETACH);
  EXPECT_EQ(run.Errors, 1) << run.Log;
  EXPECT_TRUE(HasLine(run, "No space left on device")) << run.Log;
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"first.bin", big}, {"second.bin", "older"}}));
}

// Both ways of writing a file, unnamed until complete or under a temporary name until
// renamed, keep the same promises: a taken name is replaced, a link in it is replaced and
// not followed, a file that does not fit leaves the older one as it was, and no temporary
// file stays behind.
TEST_F(ExportFaults, BothWaysOfWritingAFileKeepThePromises) {
  fs::path out = dir / "small";
  fs::create_directories(out);
  if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  std::unique_ptr<const char, void (*)(const char*)> mounted(out.c_str(), [](const char* p) {
    ::umount2(p, MNT_DETACH);
  });
  std::string big = vktest::RandomBytes(700 * 1024, 3);
  Insert(1, "new", "bin", "fresh");
  Insert(2, "taken", "bin", "replaced");
  Insert(3, "link", "bin", "not through the link");
  Insert(4, "first", "bin", big);
  Insert(5, "second", "bin", big);
  Insert(6, "third", "bin", big);  // a new name that does not fit either
  TLobExportSession task;
  task.Table = "docs";
  task.ExportField = "data";
  task.NameField = "name";
  task.ExtField = "ext";
  task.UnloadFolder = out.string();
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed files" : "temporary names");
    for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
    WriteFile(out / "taken.bin", "older");
    WriteFile(out / "second.bin", "older");
    WriteFile(dir / "victim", "keep me");
    fs::create_symlink(dir / "victim", out / "link.bin");
    TLobExporter exporter(&db.Connection, db.Dictionary.get());
    exporter.SetExportSession(&task);
    exporter.SetUnnamedFiles(unnamed);
    exporter.Run();
    EXPECT_EQ(exporter.GetStatus()->Errors, 2);
    auto files = Tree(out);
    std::string first = files["first.bin"];
    files["first.bin"] = first == big ? "the large value" : "not the large value";
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"new.bin", "fresh"},
                                                        {"taken.bin", "replaced"},
                                                        {"link.bin", "not through the link"},
                                                        {"first.bin", "the large value"},
                                                        {"second.bin", "older"}}));
    EXPECT_FALSE(fs::is_symlink(out / "link.bin"));
    EXPECT_EQ(ReadFile(dir / "victim"), "keep me");
  }
}

namespace {

// Two thousand small rows, f0001.bin .. f2000.bin holding "value 1" .. "value 2000", so
// that the run hands its files to writer threads.
class ExportWriters : public ExportFaults {
protected:
  void SetUp() override {
    ExportFaults::SetUp();
    db.Exec("begin");
    db.Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
            "insert into docs select i, printf('f%04d', i), 'bin', cast(printf('value %d', i) as blob) from n");
    db.Exec("commit");
    task.Table = "docs";
    task.ExportField = "data";
    task.NameField = "name";
    task.ExtField = "ext";
    task.UnloadFolder = out.string();
    fs::create_directories(out);
  }
  TTaskRun Export(int threads, std::function<void(TLobExporter&, int)> onRecord = {}) {
    TLobExporter exporter(&db.Connection, db.Dictionary.get());
    exporter.SetExportSession(&task);
    exporter.SetWriterThreads(threads);
    exporter.SetUnnamedFiles(unnamedFiles);
    return enginetest::RunConverter(exporter, dir / "run.log", onRecord);
  }
  // The log's lines without their time stamps, and the summary without its time.
  static std::vector<std::string> Lines(const TTaskRun& run) {
    std::vector<std::string> lines;
    for (const std::string& l : run.Lines)
      lines.push_back(l.substr(l.find(']') + 2, l.find("Elapsed") - l.find(']') - 2));
    return lines;
  }
  // Whole files only, each holding the value of the row it is named for; no temporary file.
  void ExpectOnlyWholeFiles() {
    for (const auto& [name, bytes] : Tree(out)) {
      ASSERT_EQ(name.size(), 9u) << name;
      EXPECT_EQ(bytes, "value " + std::to_string(std::stoi(name.substr(1, 4)))) << name;
    }
  }
  // The threads of this process once no more than `want` are left, or after a second: a
  // joined thread can stay listed for a moment while the kernel lets it go.
  static size_t Threads(size_t want = SIZE_MAX) {
    size_t n = 0;
    for (int i = 0; i < 100; ++i) {
      n = static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
      if (n <= want) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return n;
  }

  fs::path out = dir / "out";
  TLobExportSession task;
  bool unnamedFiles = true;
};

}  // namespace

// Failed writes among many, warnings, a value too large for the queue and a new
// sub-folder every hundred files: the threads log, count and write exactly what a run
// that writes each file itself does, in record order.
TEST_F(ExportWriters, ARunLogsCountsAndWritesAsOneWriterDoes) {
  db.Exec("update docs set name = 'q?' || name where id in (300, 1500)");
  db.Exec("update docs set name = 'f0699' where id = 700");
  db.Exec("update docs set data = zeroblob(9000000) where id = 1000");
  task.SubFolderCreateType = TSubFolderCreateType::PerSubCount;
  task.SubCount = 100;
  // One writer; three with unnamed files; three with temporary names, one for each.
  std::vector<TTaskRun> runs;
  std::vector<std::map<std::string, std::string>> trees;
  for (auto [threads, unnamed] : {std::pair{0, true}, {3, true}, {3, false}}) {
    fs::remove_all(out);
    // A folder where a file should go: its write fails on whichever thread writes it.
    for (const char* blocked : {"401-500/f0499.bin", "401-500/f0500.bin", "1201-1300/f1203.bin"})
      fs::create_directories(out / blocked);
    unnamedFiles = unnamed;
    runs.push_back(Export(threads));
    trees.push_back(Tree(out));
  }
  for (size_t i : {1, 2}) {
    SCOPED_TRACE(i == 1 ? "unnamed files" : "temporary names");
    EXPECT_EQ(Lines(runs[i]), Lines(runs[0])) << runs[i].Log;
    EXPECT_EQ(trees[i], trees[0]);
  }
  const TTaskRun& run = runs[1];
  EXPECT_TRUE(run.Ok) << run.Log;
  EXPECT_EQ(run.Errors, 3);
  EXPECT_EQ(run.Done, 1997);
  std::vector<std::string> serials;
  for (const std::string& l : run.Lines)
    if (auto at = l.find("Serial: "); at != std::string::npos)
      serials.push_back(l.substr(at + 8, l.find(':', at + 8) - at - 8));
  EXPECT_EQ(serials, (std::vector<std::string>{"300", "499", "500", "700", "1203", "1500"})) << run.Log;
  EXPECT_TRUE(HasLine(run, "Serial: 500: Cannot write file \"" + (out / "401-500/f0500.bin").string()))
      << run.Log;
  EXPECT_EQ(trees[1]["601-700/f0699.bin"], "value 700");
  EXPECT_EQ(trees[1]["901-1000/f1000.bin"], std::string(9000000, '\0'));
  EXPECT_EQ(trees[1]["1901-2000/f2000.bin"], "value 2000");
}

// Each name twice in a row: the later record's file is the one that stays.
TEST_F(ExportWriters, TheLaterOfTwoRecordsOfOneNameStays) {
  db.Exec("update docs set name = printf('f%04d', (id + 1) / 2 * 2)");
  TTaskRun run = Export(3);
  EXPECT_EQ(run.Errors, 0) << run.Log;
  auto files = Tree(out);
  EXPECT_EQ(files.size(), 1000u);
  ExpectOnlyWholeFiles();
}

// A text column's values go to the writers without a copy: each file is its value and a
// line end.
TEST_F(ExportWriters, TextFilesToo) {
  task.ExportFieldType = "String";
  task.ExportField = "name";
  task.ExtType = TExportExtType::Fixed;
  task.Ext = "txt";
  TTaskRun run = Export(3);
  EXPECT_EQ(run.Done, 2000) << run.Log;
  auto files = Tree(out);
  ASSERT_EQ(files.size(), 2000u);
  for (const auto& [name, text] : files) EXPECT_EQ(text, name.substr(0, 5) + "\n");
}

// A stopped run and one whose reading fails halfway: every file the run counts is there
// and whole, nothing stays under a temporary name, and no writer outlives the run.
TEST_F(ExportWriters, AnEndedRunLeavesWholeFilesAndNoThread) {
  std::string list;
  for (int i = 1; i <= 2000; ++i) list += i == 1200 ? "id = )\n" : "id = " + std::to_string(i) + "\n";
  WriteFile(dir / "where.txt", list);
  for (bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "failed reading");
    fs::remove_all(out);
    fs::create_directories(out);
    task.WhereType = stop ? TWhereType::Clause : TWhereType::ListFile;
    task.WhereListFile = stop ? "" : (dir / "where.txt").string();
    size_t before = Threads();
    TTaskRun run = Export(3, [stop](TLobExporter& e, int record) {
      if (stop && record == 1000) e.Cancel();
    });
    EXPECT_EQ(Threads(before), before);
    EXPECT_EQ(run.Ok, stop) << run.Log;
    auto files = Tree(out);
    EXPECT_EQ(run.Done, static_cast<int64_t>(files.size()));
    EXPECT_GE(files.size(), stop ? 1000u : 1u);
    EXPECT_LT(files.size(), stop ? 2000u : 1200u);
    ExpectOnlyWholeFiles();
  }
}
