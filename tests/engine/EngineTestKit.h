#pragma once
// A database, a dictionary and the LOB factories wired the way the console program
// wires them, for the engine's end-to-end tests: write a task file, run it through the
// session object factory, read rows, files and the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "database/dac/UUniDAC.h"
#include "engine/UIterativeConverter.h"
#include "engine/ULobImporter.h"
#include "engine/ULobObjectFactory.h"
#include "engine/UOutputer.h"
#include "engine/USessionExecutor.h"
#include "engine/USessionObjectFactory.h"
#include "engine/UTaskSession.h"
#include "support/TestSupport.h"

namespace enginetest {

using Row = std::vector<std::optional<std::string>>;

struct TTaskRun {
  bool Ok = false;
  std::string Log;                 // the whole log file
  std::vector<std::string> Lines;  // its lines without the time stamp
  int64_t Done = 0, Errors = 0, Total = 0;
};

// Runs an importer or exporter that has its session, with a fresh log at `logFile` (its
// lines kept whole); `onRecord` is called after each record. An exception ends the run,
// not the test.
template <class TConverter>
TTaskRun RunConverter(TConverter& converter, const std::filesystem::path& logFile,
                      std::type_identity_t<std::function<void(TConverter&, int)>> onRecord = {}) {
  std::filesystem::remove(logFile);
  TLogConvertOutputer out;
  out.SetLogFile(logFile.string());
  out.SetStatus(converter.GetStatus());
  out.Attach();
  int seen = 0;
  if (onRecord)
    converter.GetStatus()->OnProgress = [&](TConvertStatus*) { onRecord(converter, ++seen); };
  TTaskRun run;
  try {
    converter.Run();
    run.Ok = true;
  } catch (const std::exception& e) {
    run.Log = std::string("raised: ") + e.what() + "\n";
  }
  run.Done = converter.GetStatus()->Done;
  run.Errors = converter.GetStatus()->Errors;
  if (std::filesystem::exists(logFile)) run.Log += vktest::ReadFile(logFile);
  std::istringstream lines(run.Log);
  for (std::string l; std::getline(lines, l);) run.Lines.push_back(l);
  return run;
}

class TEngineDb {
public:
  // Connects `connection` (already configured) and makes its dictionary.
  void Open(const std::string& dbType) {
    if (Connection.ProviderName == "SQLite")
      Connection.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    Connection.Connect();
    Dictionary = TDBObjectFactory::CreateDictionary(&Connection);
    if (!Dictionary) throw std::runtime_error("no dictionary for " + Connection.ProviderName);
    Lob.SetDBTypeName(dbType);
  }

  void Exec(const std::string& sql) { Connection.ExecSQL(sql); }

  std::vector<Row> Rows(const std::string& sql) {
    TUniQuery q(&Connection);
    q.SetSQL(sql);
    q.Open();
    std::vector<Row> rows;
    for (; !q.Eof(); q.Next()) {
      Row r;
      for (int i = 0; i < q.FieldCount(); ++i)
        r.push_back(q.Fields(i).IsNull() ? std::nullopt
                                         : std::optional<std::string>(q.Fields(i).AsBytes()));
      rows.push_back(std::move(r));
    }
    return rows;
  }

  // Loads the task file, runs it as the command line does, with its own log file.
  TTaskRun RunTask(const std::string& taskFile, const std::string& logFile) {
    TTarrowindSessionObjectFactory factory(&Lob, &Connection, Dictionary.get());
    EXPECT_TRUE(factory.IsSessionFile(taskFile));
    auto session = factory.LoadSession(taskFile);
    auto outputer = factory.CreateOutputer(taskFile, logFile);
    auto executor = factory.CreateExecutor(taskFile);
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    TTaskRun run;
    run.Ok = executor->Execute();
    auto* conv = dynamic_cast<TConvertOutputer*>(outputer.get());
    if (conv && conv->GetStatus()) {
      run.Done = conv->GetStatus()->Done;
      run.Errors = conv->GetStatus()->Errors;
      run.Total = conv->GetStatus()->Total;
    }
    if (std::filesystem::exists(logFile)) run.Log = vktest::ReadFile(logFile);
    std::string line;
    for (char c : run.Log) {
      if (c == '\n') {
        run.Lines.push_back(line.size() > 26 && line[0] == '[' ? line.substr(26) : line);
        line.clear();
      } else {
        line += c;
      }
    }
    return run;
  }

  TUniConnection Connection;
  std::unique_ptr<TDBDictionary> Dictionary;
  TMultipleProxyLobObjectFactory Lob;
};

inline bool HasLine(const TTaskRun& run, const std::string& part) {
  for (const auto& l : run.Lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

using TaskKeys = std::vector<std::pair<std::string, std::string>>;

// One section of a task file: "[name]" and its keys, one a line.
inline std::string TaskSection(const std::string& name, const TaskKeys& keys) {
  std::string text = "[" + name + "]\n";
  for (const auto& [k, v] : keys) text += k + "=" + v + "\n";
  return text;
}

// Every regular file below `root`, as relative path -> content; none when it is missing.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(root)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[std::filesystem::relative(e.path(), root).string()] = vktest::ReadFile(e.path());
  return files;
}

// Pours every file of `in` into `table` (name with extension in `name`, bytes in `data`,
// extension in `ext`), exports the table again to `work`/out, and expects the two folders
// the same byte for byte. Task files and logs go to `work`.
inline void ExpectFolderRoundTrip(TEngineDb& db, const std::filesystem::path& work,
                                  const std::filesystem::path& in, const std::string& table,
                                  const std::string& name, const std::string& data,
                                  const std::string& ext) {
  const auto files = Tree(in);
  const std::filesystem::path out = work / "out";
  std::filesystem::create_directories(out);
  const std::string importTask = (work / "in.ilt").string();
  vktest::WriteFile(importTask, TaskSection("Import", {{"Table", table}, {"ImportField", data},
                                                       {"NameField", name}, {"IncludeNameExt", "1"},
                                                       {"ExtensionField", ext}, {"LoadFolder", in.string()}}));
  TTaskRun imported = db.RunTask(importTask, (work / "in.log").string());
  EXPECT_TRUE(imported.Ok) << imported.Log;
  EXPECT_EQ(imported.Done, static_cast<int64_t>(files.size())) << imported.Log;
  EXPECT_EQ(imported.Errors, 0) << imported.Log;

  const std::string exportTask = (work / "out.elt").string();
  vktest::WriteFile(exportTask, TaskSection("Export", {{"Table", table}, {"ExportField", data},
                                                       {"NameField", name}, {"ExtType", "1"},
                                                       {"Ext", ""}, {"UnloadFolder", out.string()}}));
  TTaskRun exported = db.RunTask(exportTask, (work / "out.log").string());
  EXPECT_TRUE(exported.Ok) << exported.Log;
  EXPECT_EQ(exported.Done, static_cast<int64_t>(files.size())) << exported.Log;
  EXPECT_TRUE(Tree(out) == files) << "the exported folder differs from the imported one";
}

// A fresh SQLite database in a folder of its own, and task files run against it.
class SqliteTaskTest : public ::testing::Test {
protected:
  void SetUp() override {
    db.Connection.ProviderName = "SQLite";
    db.Connection.Database = (dir / "test.db").string();
    db.Open("SQLite");
  }
  // Writes `text` as the task file job<ext> and runs it with a log of its own.
  TTaskRun RunTaskText(const std::string& text, const char* ext) {
    const std::string task = (dir / (std::string("job") + ext)).string();
    vktest::WriteFile(task, text);
    std::filesystem::remove(dir / "run.log");
    return db.RunTask(task, (dir / "run.log").string());
  }

  vktest::TempDir dir;
  TEngineDb db;
};

}  // namespace enginetest
