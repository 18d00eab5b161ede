#pragma once
// Named loggers and their appenders. A logger prefixes each text with its level
// ("[error]\t" ...) and hands the line to every appender whose threshold the level
// reaches. Loggers never own appenders: whoever frees an appender first removes it
// from its logger. Logging never throws; a line that cannot be written is dropped.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum TLogLevel : int32_t { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// "[debug]\t", "[info]\t", "[warn]\t", "[error]\t", "[fatal]\t"; other values get the debug prefix.
std::string LogLevelPrefix(int32_t level);

class TLogAppender {
public:
  virtual ~TLogAppender() = default;
  int32_t Threshold = llDebug;
  virtual void Append(const std::string& line) = 0;
  void SetThresholdDebug() { Threshold = llDebug; }
  void SetThresholdInfo() { Threshold = llInfo; }
  void SetThresholdError() { Threshold = llError; }
};

// Appends "[yyyy-mm-dd hh.nn.ss.zzz] " + text + LF to the file, opening and closing it
// for this one line (one write, so concurrent appenders do not interleave within a line).
// The folder is not created, and a symbolic link in the file's place is not followed.
// Returns false when that fails (a full disk may leave part of the line written); `error`
// then holds the reason's errno.
bool AppendLogLine(const std::string& fileName, const std::string& text);
bool AppendLogLine(const std::string& fileName, const std::string& text, int& error);

// The lines a log file lost, counted by whoever writes to it: a run that must not end as
// if its log were whole asks afterwards. Safe to count from several threads.
class TLogLoss {
public:
  void Count(int error) {
    FLastError.store(error, std::memory_order_relaxed);
    FLines.fetch_add(1, std::memory_order_relaxed);
  }
  int64_t Lines() const { return FLines.load(std::memory_order_relaxed); }
  // The errno of the last line lost.
  int LastError() const { return FLastError.load(std::memory_order_relaxed); }

private:
  std::atomic<int64_t> FLines{0};
  std::atomic<int> FLastError{0};
};

class TFileLogAppender : public TLogAppender {
public:
  // An empty file name writes nothing.
  explicit TFileLogAppender(std::string fileName) : FFileName(std::move(fileName)) {}
  const std::string& FileName() const { return FFileName; }
  // When set, a missing folder of the file is created (mode 0700) before a write.
  bool CreateFolder = false;
  // Counts each line that could not be written (borrowed; none: not counted).
  TLogLoss* Loss = nullptr;
  void Append(const std::string& line) override;

private:
  std::string FFileName;
};

class TMemoryLogAppender : public TLogAppender {
public:
  // Characters kept; 0 means unlimited. Checked once in 1001 appends, so the text may
  // grow past it in between.
  int32_t Capacity = 0;
  void Append(const std::string& line) override;
  // Every kept line followed by LF.
  std::string GetText() const;
  void Clear();
  // Drops the kept text up to the end of `sent` (an earlier GetText), so that lines
  // appended since stay; nothing when none of it is kept any more.
  void ClearUpTo(const std::string& sent);

private:
  mutable std::mutex FLock;
  int32_t FAppendCount = 0;
  std::string FText;
};

class TLogger {
public:
  void AddAppender(TLogAppender* appender);
  // Takes every occurrence of the appender out of the list.
  void RemoveAppender(TLogAppender* appender);
  void Log(int32_t level, const std::string& text);
  void Debug(const std::string& text) { Log(llDebug, text); }
  void Info(const std::string& text) { Log(llInfo, text); }
  void Warn(const std::string& text) { Log(llWarn, text); }
  void Error(const std::string& text) { Log(llError, text); }

private:
  std::recursive_mutex FLock;
  std::vector<TLogAppender*> FAppenders;
};

// The registry of named loggers; names are compared without regard to case. The
// registry, with the debug memory log attached to "Global", lives until program end.
class TLog {
public:
  static TLogger* GetLogger(const std::string& name);
  static TLogger* GetGlobalLogger() { return GetLogger("Global"); }
};

// The process-wide debug memory log (threshold debug, 524288 characters) on "Global".
class TDebugHelper {
public:
  static std::string GetLogText();
  static void ClearLog();
  static TMemoryLogAppender* GetMemoryLog();
};
