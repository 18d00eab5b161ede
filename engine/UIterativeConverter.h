#pragma once
// The record-by-record run loop shared by the importer, exporter and merger, and the
// status object through which outputers follow a run.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TConvertStatus;
using TStatusEvent = std::function<void(TConvertStatus* sender)>;

class TConvertStatus {
public:
  TStatusEvent OnStart;
  TStatusEvent OnFinish;
  TStatusEvent OnError;
  TStatusEvent OnProgress;
  TStatusEvent OnPrepareBegin;
  TStatusEvent OnPrepareEnd;
  // A record that was converted but deserves a remark (an update that matched no row).
  TStatusEvent OnWarning;

  int64_t Total = 0;   // -1: unknown
  int64_t Done = 0;
  int64_t Errors = 0;
  double StartTick = 0;  // monotonic milliseconds
  std::string LastError;
  std::string LastWarning;
  // The two parts of LastError or LastWarning, as given: the item and the message.
  std::string LastItem;
  std::string LastMessage;
  // A run that did not reach its end says so after its summary: how it ended and how many
  // records were not tried. Empty for a run that went through.
  std::string Ending;
  // Said after Ending when the run is stopped (what the stop left undone); set by the
  // converter before its Finish.
  std::string StoppedNote;

  void StartRun();
  void EndRun();
  void CorrectTotal();
  // Milliseconds since StartRun.
  double GetElapsed() const;

  // The Ending of a run stopped after `processed` records (Total -1: unknown).
  void SetStopped(int64_t processed);

  void FireError() { Fire(OnError); }
  void FireProgress() { Fire(OnProgress); }
  void FirePrepareBegin() { Fire(OnPrepareBegin); }
  void FirePrepareEnd() { Fire(OnPrepareEnd); }
  void FireWarning() { Fire(OnWarning); }

private:
  void Fire(const TStatusEvent& event) {
    if (event) event(this);
  }
};

// Monotonic milliseconds.
double MonotonicTickMs();

class TIterativeConverter {
public:
  TIterativeConverter();
  virtual ~TIterativeConverter();
  TIterativeConverter(const TIterativeConverter&) = delete;
  TIterativeConverter& operator=(const TIterativeConverter&) = delete;

  // One complete run: prepare, start, loop, finish, cleanup. Cleanup runs on every
  // path; an exception outside a record leaves Run after Cleanup.
  // A Cancel before Run is forgotten; one during the prepare phase stops the run before
  // its first record. Cancel may be called from another thread than the run's.
  void Run();
  // During the preparation (and the count of the records) it also ends what that waits
  // for, such as a query on the server; the run then ends as stopped, before its first
  // record.
  void Cancel();
  bool IsCancelled() const { return Cancelled; }

  TConvertStatus* GetStatus() { return Status.get(); }

  // For a failed record, after the subclass added 1 to Status->Errors.
  void RecordError(const std::string& itemText, const std::string& message);
  // For a converted record that deserves a remark; it stays counted as done.
  void RecordWarning(const std::string& itemText, const std::string& message);

protected:
  virtual void Prepare() {}
  virtual void Start();
  virtual void AfterLoop() {}
  virtual void Finish();
  virtual void Cleanup() {}
  virtual bool SkipRun() { return false; }
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual void DoAfterConvertSome() { ++ProcessedCount; }
  virtual bool IsTotalUnknown() { return Status->Total == -1; }
  virtual void CountTotal() = 0;
  // Called by Cancel on the caller's thread while the run prepares or counts: ends what
  // the preparation waits for.
  virtual void CancelPreparation() {}

  void PrepareWithEvents();
  void ConvertLoop();
  bool ShouldStop();
  void UpdateProgress();
  void LogFirstErrors(const std::string& message);

  std::atomic<bool> Cancelled = false;
  // Whether the run is preparing or counting; under PrepareLock, so that a cancel of the
  // preparation never reaches what comes after it.
  void SetPreparing(bool preparing);
  std::mutex PrepareLock;
  bool Preparing = false;
  std::unique_ptr<TConvertStatus> Status;
  int64_t LoggedErrorCount = 0;
  int64_t ProcessedCount = 0;
};
