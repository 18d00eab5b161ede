#include "engine/UExportWriters.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/UException.h"
#include "core/UFileUtils.h"

TExportFolder::TExportFolder(int fd, bool unnamedFiles) : Fd(fd), UnnamedFiles(unnamedFiles) {
  struct stat st;
  if (::fstat(Fd, &st) == 0) Dev = st.st_dev, Ino = st.st_ino;
}

TExportFolder::~TExportFolder() { ::close(Fd); }

namespace {

// Gives the unnamed file `fd` the name `name` in `folder`; 0 or the errno. Linking the
// descriptor itself is the cheap way; kernels before 6.10 allow it only with a
// capability, and then the link through /proc, open to any user, serves. `byProc`
// remembers which of the two works.
int LinkUnnamed(int fd, int folder, const char* name, std::atomic<bool>& byProc) {
  if (!byProc.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, folder, name, AT_SYMLINK_FOLLOW) != 0) return errno;
  byProc.store(true, std::memory_order_relaxed);
  return 0;
}

int RenameIn(int folder, const std::string& from, const std::string& to) {
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// No partial file ever carries the final name. Where the file system has unnamed files
// (O_TMPFILE), the bytes go to one and it is linked under its name once complete: one
// directory change per file, and a killed run leaves nothing behind. Else, and when the
// name is already taken, the file is written under a temporary name in the same folder
// and renamed over it, so a link already there is replaced, not followed. No sync: the
// file is as safe as any other written by a program, and a sync per file would cost
// more than the write.
void WriteExportFile(TExportFolder& folder, const std::string& fileName, const std::string& path,
                     std::string_view bytes, const std::string& tempName,
                     std::atomic<bool>& linkByProc) {
  if (folder.UnnamedFiles.load(std::memory_order_relaxed)) {
    int fd = ::openat(folder.Fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      int err = WriteAllBytes(fd, bytes);
      if (err != 0) {
        ::close(fd);
        throw Exception(fmt::format("Cannot write file \"{}\": {}", path, std::strerror(err)));
      }
      err = LinkUnnamed(fd, folder.Fd, fileName.c_str(), linkByProc);
      if (err == EEXIST) {
        ::unlinkat(folder.Fd, tempName.c_str(), 0);
        err = LinkUnnamed(fd, folder.Fd, tempName.c_str(), linkByProc);
        if (err == 0 && (err = RenameIn(folder.Fd, tempName, fileName)) != 0)
          ::unlinkat(folder.Fd, tempName.c_str(), 0);
      }
      ::close(fd);
      if (err == 0) return;
      if (err != ENOENT && err != EPERM && err != EOPNOTSUPP)
        throw Exception(fmt::format("Cannot write file \"{}\": {}", path, std::strerror(err)));
      // No way to name an unnamed file here (no /proc): write it again the other way.
      folder.UnnamedFiles = false;
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      folder.UnnamedFiles = false;  // a file system or kernel without unnamed files
    } else {
      throw Exception(fmt::format("Cannot create file \"{}\": {}", path, std::strerror(errno)));
    }
  }
  int fd = ::openat(folder.Fd, tempName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw Exception(fmt::format("Cannot create file \"{}\": {}", path, std::strerror(errno)));
  int err = WriteAllBytes(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) err = RenameIn(folder.Fd, tempName, fileName);
  if (err != 0) {
    ::unlinkat(folder.Fd, tempName.c_str(), 0);
    throw Exception(fmt::format("Cannot write file \"{}\": {}", path, std::strerror(err)));
  }
}

TExportWriters::TExportWriters(int threads, size_t maxBytes, size_t maxFiles,
                               const std::string& tempName, std::atomic<bool>& linkByProc,
                               TReport report)
    : MaxBytes(maxBytes), MaxFiles(maxFiles), LinkByProc(linkByProc), Report(std::move(report)) {
  for (int i = 0; i < threads; ++i) TempNames.push_back(fmt::format("{}.{}", tempName, i + 1));
  try {
    for (size_t i = 0; i < TempNames.size(); ++i) Threads.emplace_back([this, i] { Work(i); });
  } catch (...) {
    Stop();
    throw;
  }
}

// A sleeping writer is woken when a few files wait, not for each: a wake costs about
// what a small file's write does.
constexpr size_t kWakeBatch = 4;

TExportWriters::~TExportWriters() { Stop(); }

void TExportWriters::Work(size_t index) {
  const std::string& tempName = TempNames[index];
  TExportRecord* done = nullptr;
  std::unique_lock<std::mutex> lock(M);
  for (;;) {
    if (done) {
      done->State = TExportRecord::TState::Written;
      if (done == WaitFor) {
        WaitFor = nullptr;
        lock.unlock();  // woken under the lock, the reader would only wait for it again
        FileDone.notify_one();
        lock.lock();
      }
      done = nullptr;
    }
    if (!Stopping && Waiting.empty()) {
      ++Idle;
      WorkReady.wait(lock, [this] { return Stopping || !Waiting.empty(); });
      --Idle;
    }
    if (Stopping) return;  // what still waits is not started
    TExportRecord* r = Waiting.front();
    Waiting.pop_front();
    bool more = Idle > 0 && Waiting.size() >= kWakeBatch;
    lock.unlock();
    if (more) WorkReady.notify_one();
    try {
      WriteExportFile(*r->Folder, r->FileName, r->Path, r->Bytes, tempName, LinkByProc);
    } catch (const std::exception& e) {
      r->Lines.push_back({true, e.what() + std::string(r->ErrorSuffix)});
    }
    done = r;
    lock.lock();
  }
}

TExportRecord& TExportWriters::Begin(int64_t serial) {
  if (!Cur) {
    if (Spare.empty()) {
      Cur = std::make_unique<TExportRecord>();
    } else {
      Cur = std::move(Spare.back());
      Spare.pop_back();
    }
  }
  Cur->Serial = serial;
  Cur->Lines.clear();
  Cur->Folder.reset();
  Cur->Bytes.clear();
  Cur->ErrorSuffix = "";
  Cur->State = TExportRecord::TState::Reading;
  return *Cur;
}

void TExportWriters::End() {
  TExportRecord* r = Cur.get();
  bool toWriter = r->Folder != nullptr;
  if (toWriter) PendingBytes += r->Bytes.size();
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(M);
    r->State = toWriter ? TExportRecord::TState::Queued : TExportRecord::TState::Written;
    if (toWriter) Waiting.push_back(r);
    wake = Idle > 0 && Waiting.size() >= kWakeBatch;
  }
  if (wake) WorkReady.notify_one();
  Pending.push_back(std::move(Cur));
  ReportWritten(false);
}

void TExportWriters::Drain() { ReportWritten(true); }

void TExportWriters::ReportWritten(bool all) {
  auto written = [](const std::unique_ptr<TExportRecord>& r) {
    return r->State == TExportRecord::TState::Written;
  };
  while (!Pending.empty()) {
    if (!written(Pending.front())) {
      bool full = Pending.size() > MaxFiles || PendingBytes > MaxBytes;
      if (!all && !full) return;
      // Woken once for a batch, not for each file: when full, for the record a quarter
      // into the queue; for all, for the last one; the head when that one is written.
      TExportRecord* target = (all ? Pending.back() : Pending[Pending.size() / 4]).get();
      if (target->State == TExportRecord::TState::Written) target = Pending.front().get();
      std::unique_lock<std::mutex> lock(M);
      // Files held back for a batch must not wait for a reader that waits for them.
      for (size_t i = std::min<size_t>(Idle, Waiting.size()); i > 0; --i) WorkReady.notify_one();
      WaitFor = target;
      FileDone.wait(lock, [target] { return target->State == TExportRecord::TState::Written; });
      WaitFor = nullptr;
      continue;  // the head may still be on its way
    }
    // Taken off before it is reported: a report that raises must not report it twice.
    std::unique_ptr<TExportRecord> r = std::move(Pending.front());
    Pending.pop_front();
    PendingBytes -= r->Folder ? r->Bytes.size() : 0;
    r->Folder.reset();
    TExportRecord& done = *r;
    Spare.push_back(std::move(r));
    if (!done.Lines.empty()) Report(done);
  }
}

void TExportWriters::Stop() {
  {
    std::lock_guard<std::mutex> lock(M);
    Stopping = true;
  }
  WorkReady.notify_all();
  for (std::thread& t : Threads) t.join();
  Threads.clear();
}

int64_t TExportWriters::Abandon() {
  Stop();
  // Every thread is joined: a record is either written or was never started.
  int64_t unwritten = 0;
  while (!Pending.empty()) {
    std::unique_ptr<TExportRecord> r = std::move(Pending.front());
    Pending.pop_front();
    PendingBytes -= r->Folder ? r->Bytes.size() : 0;
    r->Folder.reset();
    bool written = r->State == TExportRecord::TState::Written;
    TExportRecord& done = *r;
    Spare.push_back(std::move(r));
    if (!written)
      ++unwritten;
    else if (!done.Lines.empty())
      Report(done);
  }
  Waiting.clear();
  return unwritten;
}
