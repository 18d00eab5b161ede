// Exports that must not write where they must not: over the run's own database, task or
// log file, through links already in the target, half-written files under their final
// name, or one record's file over another's in silence.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
