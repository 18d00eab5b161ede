#pragma once
// Receivers of a conversion run's status events: the log-file outputer of command-line
// runs, and the interface of the desktop progress display.

#include <cstdint>
#include <string>

class TConvertStatus;
class TLogLoss;

class TOutputer {
public:
  virtual ~TOutputer() = default;
  virtual void Attach() = 0;
  virtual void Reset() {}
  // Appends one time-stamped line to LogFile (nothing when it is empty). A file that
  // cannot be written loses the line and never stops the run; the loss is counted.
  virtual void Output(const std::string& text);

  void SetLogFile(const std::string& fileName) { LogFile = fileName; }
  const std::string& GetLogFile() const { return LogFile; }
  // Where the lines LogFile lost are counted (borrowed; none: not counted).
  void SetLogLoss(TLogLoss* loss) { LogLoss = loss; }

protected:
  std::string LogFile;
  TLogLoss* LogLoss = nullptr;
};

class TConvertOutputer : public TOutputer {
public:
  // Hooks the outputer to the status set by SetStatus, replacing earlier handlers.
  void Attach() override;
  void SetStatus(TConvertStatus* status) { Status = status; }
  TConvertStatus* GetStatus() const { return Status; }

protected:
  virtual void DoError(TConvertStatus* sender) = 0;
  virtual void DoStart(TConvertStatus* sender) = 0;
  virtual void DoFinish(TConvertStatus* sender) = 0;
  virtual void DoProgress(TConvertStatus* sender) = 0;
  virtual void DoPrepareBegin(TConvertStatus* sender) = 0;
  virtual void DoPrepareEnd(TConvertStatus* sender) = 0;
  virtual void DoWarning(TConvertStatus* /*sender*/) {}

  std::string UnitName;
  TConvertStatus* Status = nullptr;  // borrowed from the converter
};

class TLogConvertOutputer : public TConvertOutputer {
public:
  // The summary line written at the end of a run.
  static std::string FormatSummary(int64_t done, int64_t errors, const std::string& unitName,
                                   double elapsedMs, const std::string& ending = "");

protected:
  void DoError(TConvertStatus* sender) override;
  void DoStart(TConvertStatus*) override {}
  void DoFinish(TConvertStatus* sender) override;
  void DoProgress(TConvertStatus*) override {}
  void DoPrepareBegin(TConvertStatus*) override {}
  void DoPrepareEnd(TConvertStatus*) override {}
  void DoWarning(TConvertStatus* sender) override;
};

// The progress display interface; the desktop program implements it.
class TProgressMonitor {
public:
  virtual ~TProgressMonitor() = default;
  virtual void SetTotal(int64_t total) = 0;   // -1 or 0: unknown
  virtual void Progress(int64_t done) = 0;
  virtual void Finish(int64_t finalCount) = 0;
  virtual void Reset() = 0;
  virtual void SetMessage(const std::string& text) = 0;
  virtual void SetStatus(const std::string& text) = 0;

  int64_t StartTick = 0;
  std::string UnitName;
};
