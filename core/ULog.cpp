/*
 * Turns log calls into prefixed lines and delivers them to files or to a bounded text in memory.
 * TLog::GetLogger finds or makes a logger in the process-wide registry; its Log builds the line
 * and passes it, under the logger's lock, to the appenders whose threshold the level reaches. The
 * file appender opens its file afresh for a line, while the memory one gathers text that GetText
 * copies out and ClearUpTo later discards. The registry, each logger and the memory appender have
 * their own locks.
 */
#include "core/ULog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "core/UFileUtils.h"
#include "core/USysUtils.h"
#include "core/UTimeUtils.h"

std::string LogLevelPrefix(int32_t level) {
  switch (level) {
    case llInfo: return "[info]\t";
    case llWarn: return "[warn]\t";
    case llError: return "[error]\t";
    case llFatal: return "[fatal]\t";
    default: return "[debug]\t";
  }
}

bool AppendLogLine(const std::string& fileName, const std::string& text, int& error) {
  error = 0;
  if (fileName.empty()) {
    error = ENOENT;
    return false;
  }
  std::string line = "[" + FormatDateTime("yyyy-mm-dd hh.nn.ss.zzz", Now()) + "] " + text + "\n";
  // O_NOFOLLOW: a link planted where a log is kept (a shared folder) must not turn the
  // line into a write to the file it points at. O_NONBLOCK: a FIFO put there must not
  // hold the run waiting for a reader.
  int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  // A FIFO without a reader ends here with ENXIO and a symbolic link with ELOOP, reported through
  // error like other failed opens.
  if (fd < 0) {
    error = errno;
    return false;
  }
  error = WriteAllBytes(fd, line);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0;
}

bool AppendLogLine(const std::string& fileName, const std::string& text) {
  int error = 0;
  return AppendLogLine(fileName, text, error);
}

void TFileLogAppender::Append(const std::string& line) {
  if (FFileName.empty()) return;
  if (CreateFolder) {
    std::string folder = ExtractFilePath(FFileName);
    if (!folder.empty() && !DirectoryExists(folder)) {
      try {
        ForceDirectories(folder, 0700);
      } catch (...) {
        return;  // the line is dropped; logging must not fail its caller
      }
    }
  }
  int error = 0;
  if (!AppendLogLine(FFileName, line, error) && Loss) Loss->Count(error);
}

void TMemoryLogAppender::Append(const std::string& line) {
  std::string entry = FormatDateTime("yyyy-mm-dd hh:mm:ss:zzz", Now()) + "\t" + line + "\n";
  std::lock_guard<std::mutex> g(FLock);
  FText += entry;
  if (Capacity <= 0) return;
  // The first 1000 calls only count; the next one resets the counter and compares the size with
  // Capacity, so the copying a trim needs is not done for each line.
  if (FAppendCount < 1000) {
    ++FAppendCount;
    return;
  }
  FAppendCount = 0;
  if (FText.size() > static_cast<size_t>(Capacity)) {
    // The six dots count towards Capacity: with 100, the newest 94 characters stay and the result
    // is 100 long. The cut ignores line ends, so the first kept line may be partial.
    size_t keep = Capacity > 6 ? static_cast<size_t>(Capacity) - 6 : 0;
    FText = "......" + FText.substr(FText.size() - keep);
  }
}

std::string TMemoryLogAppender::GetText() const {
  std::lock_guard<std::mutex> g(FLock);
  return FText;
}

void TMemoryLogAppender::Clear() {
  std::lock_guard<std::mutex> g(FLock);
  FText.clear();
}

void TMemoryLogAppender::ClearUpTo(const std::string& sent) {
  std::lock_guard<std::mutex> g(FLock);
  if (sent.empty()) return;
  // While nothing has been trimmed, the kept text begins with all of sent, and only lines added
  // later remain. After a trim the comparison fails and the last line of sent is searched for
  // instead.
  if (FText.compare(0, sent.size(), sent) == 0) {
    FText.erase(0, sent.size());
    return;
  }
  // Trimmed since: the last line sent (its time stamp makes it unique) marks the end.
  size_t end = sent.size() - (sent.back() == '\n' ? 1 : 0);
  // Starting before the closing line feed finds the one that ends the previous line: for "a\nb\n"
  // end is 3, the search from 2 finds 1, start becomes 2 and last is "b\n".
  size_t start = sent.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  const std::string last = sent.substr(start, sent.size() - start);
  if (last.empty()) return;
  size_t at = FText.find(last);
  if (at != std::string::npos) FText.erase(0, at + last.size());
}

void TLogger::AddAppender(TLogAppender* appender) {
  if (!appender) return;
  std::lock_guard<std::recursive_mutex> g(FLock);
  FAppenders.push_back(appender);
}

// Waits for a Log call running in another thread, so once this returns the logger no longer uses
// the appender and its owner may free it.
void TLogger::RemoveAppender(TLogAppender* appender) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  FAppenders.erase(std::remove(FAppenders.begin(), FAppenders.end(), appender), FAppenders.end());
}

void TLogger::Log(int32_t level, const std::string& text) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::string line;
  for (TLogAppender* a : FAppenders) {
    if (level < a->Threshold) continue;
    // Built for the first appender that accepts the level, then reused; the prefix makes it
    // non-empty even when text is empty.
    if (line.empty()) line = LogLevelPrefix(level) + text;
    try {
      a->Append(line);
    } catch (...) {
      // A sink that fails drops the line; the caller's work goes on.
    }
  }
}

namespace {
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      auto lx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
      auto ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
      return lx < ly;
    });
  }
};

struct TRegistry {
  std::mutex Lock;
  std::map<std::string, std::unique_ptr<TLogger>, CaseLess> Loggers;
  TMemoryLogAppender DebugLog;
};

// Never destroyed: code that runs during static destruction may still log.
TRegistry& Registry() {
  static TRegistry* r = [] {
    auto* reg = new TRegistry;
    reg->DebugLog.Capacity = 524288;
    reg->DebugLog.SetThresholdDebug();
    auto global = std::make_unique<TLogger>();
    global->AddAppender(&reg->DebugLog);
    reg->Loggers.emplace("Global", std::move(global));
    return reg;
  }();
  return *r;
}
}  // namespace

TLogger* TLog::GetLogger(const std::string& name) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Loggers.find(name);
  // Nothing erases from the map, and it holds the loggers by pointer, so the returned address
  // stays valid while other names are added.
  if (it == r.Loggers.end()) it = r.Loggers.emplace(name, std::make_unique<TLogger>()).first;
  return it->second.get();
}

std::string TDebugHelper::GetLogText() { return Registry().DebugLog.GetText(); }
void TDebugHelper::ClearLog() { Registry().DebugLog.Clear(); }
TMemoryLogAppender* TDebugHelper::GetMemoryLog() { return &Registry().DebugLog; }
