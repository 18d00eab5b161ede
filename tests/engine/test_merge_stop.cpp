// A Stop while a merge still prepares, waiting on the server (here for a lock another
// session holds), ends the server's statement at once and the run as stopped, not failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "EngineTestKit.h"
#include "database/ServerTestKit.h"
#include "engine/ULobMerger.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(MergeStop, AStopWhileTheServerWaitsEndsTheWaitAndTheRunAsStopped) {
  VK_REQUIRE_SERVICE("PG_HOST");
  vktest::TempDir dir;
  enginetest::TEngineDb db, locker;
  vktest::ConfigurePostgres(db.Connection);
  db.Open("PostgreSQL");
  vktest::ConfigurePostgres(locker.Connection);
  locker.Open("PostgreSQL");
  const std::string table = "vk_stop_" + std::to_string(getpid());
  try { db.Exec("drop table " + table); } catch (const std::exception&) {}
  db.Exec("create table " + table + " (id integer primary key, data bytea)");
  db.Exec("insert into " + table + " values (1, 'x')");
  locker.Connection.StartTransaction();
  locker.Exec("lock table " + table + " in access exclusive mode");

  const fs::path target = dir / "merged.bin";
  TLobMerger merger(&db.Connection, db.Dictionary.get());
  merger.SetTable(table);
  merger.SetLobField("data");
  merger.SetFileName(target.string());
  std::exception_ptr failure;
  std::atomic<bool> ended = false;
  std::thread run([&] {
    try {
      merger.Run();
    } catch (...) {
      failure = std::current_exception();
    }
    ended = true;
  });
  bool waiting = false;
  for (int i = 0; i < 2000 && !waiting && !ended; ++i) {
    waiting = locker.Rows("select count(*) from pg_locks where not granted and relation = '" + table +
                          "'::regclass")[0][0] != "0";
    if (!waiting) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(waiting) << "the merge never waited for the lock";
  merger.Cancel();
  // The lock stays until the run has ended, or 30 s at most, so that a stop that did not
  // reach the server shows as a run that ended only once the lock went.
  for (int i = 0; i < 3000 && !ended; ++i) std::this_thread::sleep_for(10ms);
  const bool endedByTheStop = ended;
  locker.Connection.Rollback();
  run.join();
  EXPECT_TRUE(endedByTheStop);
  EXPECT_FALSE(failure) << "a stopped preparation failed the run";
  EXPECT_NE(merger.GetStatus()->Ending.find("The run was stopped"), std::string::npos) << merger.GetStatus()->Ending;
  EXPECT_FALSE(fs::exists(target));
  db.Exec("drop table " + table);
}
