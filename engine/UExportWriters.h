#pragma once
// Writing the export's files: one file so that no partial file ever carries its final
// name, and a few writer threads that take small files off the reading thread while
// every record's log lines still come out in record order, on the reading thread.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A folder files are written into, open until the last file queued for it is written.
struct TExportFolder {
  TExportFolder(int fd, bool unnamedFiles);
  ~TExportFolder();
  TExportFolder(const TExportFolder&) = delete;
  TExportFolder& operator=(const TExportFolder&) = delete;

  const int Fd;
  dev_t Dev = 0;
  ino_t Ino = 0;
  // The folder takes unnamed files (O_TMPFILE); found out at its first file.
  std::atomic<bool> UnnamedFiles;
};

// Writes `bytes` as `fileName` in `folder` (`path` names it in messages) and raises when
// it cannot. `tempName` is the caller's own temporary name: no two threads share one.
// `linkByProc` remembers, for the whole run, how an unnamed file is given its name.
void WriteExportFile(TExportFolder& folder, const std::string& fileName, const std::string& path,
                     std::string_view bytes, const std::string& tempName,
                     std::atomic<bool>& linkByProc);

// One record on its way to the log: what it has to say (warnings, then at most one
// error) and, when it went to a writer, its file.
struct TExportRecord {
  struct TLine {
    bool Error;
    std::string Message;
  };
  int64_t Serial = 0;
  std::vector<TLine> Lines;
  std::shared_ptr<TExportFolder> Folder;
  std::string FileName, Path, Bytes;
  const char* ErrorSuffix = "";  // added to a failed write's message
  // Written: nothing of it is left to do; read without the lock by the reading thread.
  enum class TState { Reading, Queued, Written };
  std::atomic<TState> State = TState::Reading;
};

class TExportWriters {
public:
  // Lines of a record are handed to `report` on the reading thread, in record order.
  using TReport = std::function<void(const TExportRecord&)>;
  TExportWriters(int threads, size_t maxBytes, size_t maxFiles, const std::string& tempName,
                 std::atomic<bool>& linkByProc, TReport report);
  // Starts no more files and reports nothing: whoever reports must have called Drain or
  // Abandon before.
  ~TExportWriters();

  // The record now being read, fresh.
  TExportRecord& Begin(int64_t serial);
  TExportRecord& Current() { return *Cur; }
  // The current record goes into the queue: to a writer when its file is set (Folder),
  // else it waits only for the records before it. Waits while the queue is full.
  void End();
  // Waits until every record ended is written and reported.
  void Drain();
  // Starts no more files and joins the threads. The records done (file written, or none
  // to write) are reported in order; the files never started are not written and their
  // records not reported. Returns how many of those there were.
  int64_t Abandon();

private:
  void Work(size_t index);
  // Reports the written records at the head and waits until the queue is within its
  // bounds again, or with `all` until it is empty.
  void ReportWritten(bool all);
  void Stop();

  const size_t MaxBytes, MaxFiles;
  std::atomic<bool>& LinkByProc;
  TReport Report;
  std::vector<std::string> TempNames;
  std::vector<std::thread> Threads;

  std::mutex M;
  std::condition_variable WorkReady, FileDone;
  std::deque<TExportRecord*> Waiting;  // queued for a writer, in order
  bool Stopping = false;
  const TExportRecord* WaitFor = nullptr;  // the record the reader waits for
  int Idle = 0;  // writers asleep

  // Reading thread only.
  std::deque<std::unique_ptr<TExportRecord>> Pending;  // ended, not yet reported
  std::vector<std::unique_ptr<TExportRecord>> Spare;   // kept for their memory
  std::unique_ptr<TExportRecord> Cur;
  size_t PendingBytes = 0;
};
