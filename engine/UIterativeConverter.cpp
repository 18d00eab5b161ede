/*
 * Drives a run from preparation through the record loop to cleanup, and passes its counts and
 * messages to the event handlers of the status object. Subclasses supply the records and the
 * conversion; Run fixes the order of the steps. Cancel may come from another thread: the atomic
 * flag ends the loop between records, while Preparing, guarded by PrepareLock, decides whether a
 * running preparation must be broken off.
 */
#include "engine/UIterativeConverter.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "engine/UEngineLog.h"

double MonotonicTickMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void TConvertStatus::StartRun() {
  Done = 0;
  Errors = 0;
  LastError.clear();
  LastWarning.clear();
  Ending.clear();
  StoppedNote.clear();
  StartTick = MonotonicTickMs();
  Fire(OnStart);
}

void TConvertStatus::EndRun() { Fire(OnFinish); }

void TConvertStatus::SetStopped(int64_t processed) {
  if (Total < 0) {
    Ending = "The run was stopped before its end.";
  } else {
    // With Total 10 and 7 processed, 3 records were not tried; the lower bound of 0 covers a count
    // that was too small.
    const int64_t notTried = std::max<int64_t>(0, Total - processed);
    Ending = fmt::format("The run was stopped: {} {} {} not tried.", notTried, notTried == 1 ? "record" : "records",
                         notTried == 1 ? "was" : "were");
  }
  if (!StoppedNote.empty()) Ending += " " + StoppedNote;
}

void TConvertStatus::CorrectTotal() {
  // Without errors Done replaces an estimated or unknown total. Done leaves failed records out, so
  // after errors Total is kept.
  if (Errors == 0) Total = Done;
}

double TConvertStatus::GetElapsed() const { return MonotonicTickMs() - StartTick; }

TIterativeConverter::TIterativeConverter() : Status(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() { Cancel(); }

void TIterativeConverter::Cancel() {
  // Set before the lock is taken, so a preparation that fails because of CancelPreparation finds
  // the flag already true. CancelPreparation runs under the lock and must not call SetPreparing or
  // Cancel.
  Cancelled = true;
  std::lock_guard<std::mutex> lock(PrepareLock);
  if (Preparing) CancelPreparation();
}

void TIterativeConverter::SetPreparing(bool preparing) {
  std::lock_guard<std::mutex> lock(PrepareLock);
  Preparing = preparing;
}

void TIterativeConverter::Run() {
  Cancelled = false;
  SetPreparing(true);
  try {
    PrepareWithEvents();
    if (!SkipRun()) {
      Start();
      ConvertLoop();
      Finish();
    }
  } catch (const std::exception& e) {
    bool preparing;
    {
      // Read and cleared in one step, so a later Cancel cannot call CancelPreparation during the
      // cleanup.
      std::lock_guard<std::mutex> lock(PrepareLock);
      preparing = Preparing;
      Preparing = false;
    }
    // What a stop of the preparation broke off is no failure of the run.
    if (!preparing || !Cancelled) {
      Cleanup();
      throw;
    }
    EngineLogDebug(std::string("Stopped while preparing: ") + e.what());
    ProcessedCount = 0;
    // The count may be missing or half done; -1 makes SetStopped leave out a number. StartRun then
    // gives listeners a start before the finish.
    Status->Total = -1;
    Status->StartRun();
    try {
      Finish();
    } catch (...) {
      Cleanup();
      throw;
    }
    Cleanup();
    return;
  } catch (...) {
    SetPreparing(false);
    Cleanup();
    throw;
  }
  SetPreparing(false);
  Cleanup();
}

void TIterativeConverter::PrepareWithEvents() {
  Status->FirePrepareBegin();
  try {
    Prepare();
  } catch (...) {
    Status->FirePrepareEnd();
    throw;
  }
  Status->FirePrepareEnd();
}

void TIterativeConverter::Start() {
  LoggedErrorCount = 0;
  ProcessedCount = 0;
  CountTotal();
  // Comes after CountTotal, so a cancel can still break off the counting.
  SetPreparing(false);
  Status->StartRun();
}

void TIterativeConverter::ConvertLoop() {
  ProcessedCount = 0;
  while (HasNext() && !ShouldStop()) {
    Next();
    ConvertOneRecord();
    UpdateProgress();
    DoAfterConvertSome();
  }
  // Also reached after a cancel, but not when an exception leaves the loop.
  AfterLoop();
}

bool TIterativeConverter::ShouldStop() {
  if (Cancelled) return true;
  return !IsTotalUnknown() && ProcessedCount > Status->Total;
}

void TIterativeConverter::UpdateProgress() {
  // ProcessedCount is raised only afterwards, in DoAfterConvertSome, so 1 is added for the current
  // record: 9 processed and 2 errors give 8 done.
  int64_t done = ProcessedCount + 1 - Status->Errors;
  Status->Done = done < 0 ? 0 : done;
  Status->FireProgress();
}

void TIterativeConverter::Finish() {
  if (!Cancelled)
    Status->CorrectTotal();
  else
    Status->SetStopped(ProcessedCount);
  Status->EndRun();
}

void TIterativeConverter::RecordError(const std::string& itemText, const std::string& message) {
  Status->LastError = itemText + "\r\n" + message;
  Status->LastItem = itemText;
  Status->LastMessage = message;
  Status->FireError();
  LogFirstErrors(message);
}

void TIterativeConverter::RecordWarning(const std::string& itemText, const std::string& message) {
  Status->LastWarning = itemText + "\r\n" + message;
  Status->LastItem = itemText;
  Status->LastMessage = message;
  Status->FireWarning();
  EngineLogWarn(EscapeLogText(itemText) + ": " + EscapeLogText(message));
}

void TIterativeConverter::LogFirstErrors(const std::string& message) {
  // Caps only the log at five errors per run; OnError still fires for each one.
  if (LoggedErrorCount < 5) {
    EngineLogError(EscapeLogText(message));
    ++LoggedErrorCount;
  }
}
