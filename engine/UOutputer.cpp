/*
 * Turns the events of a conversion run into log lines. Attach puts handlers on the status that
 * forward to virtual methods; the log outputer writes lines for errors, warnings and the end of
 * the run and ignores the other events. Its lines go through Output, which drops them when no log
 * file is set.
 */
#include "engine/UOutputer.h"

#include <fmt/format.h>

#include "engine/UEngineLog.h"
#include "engine/UIterativeConverter.h"

void TOutputer::Output(const std::string& text) {
  if (LogFile.empty()) return;
  EngineAppendLogLine(LogFile, text, LogLoss);
}

void TConvertOutputer::Attach() {
  if (UnitName.empty()) UnitName = "records";
  if (!Status) return;
  // The handlers capture this, so the outputer must stay alive as long as the status may raise
  // events.
  Status->OnError = [this](TConvertStatus* s) { DoError(s); };
  Status->OnStart = [this](TConvertStatus* s) { DoStart(s); };
  Status->OnFinish = [this](TConvertStatus* s) { DoFinish(s); };
  Status->OnProgress = [this](TConvertStatus* s) { DoProgress(s); };
  Status->OnPrepareBegin = [this](TConvertStatus* s) { DoPrepareBegin(s); };
  Status->OnPrepareEnd = [this](TConvertStatus* s) { DoPrepareEnd(s); };
  Status->OnWarning = [this](TConvertStatus* s) { DoWarning(s); };
}

std::string TLogConvertOutputer::FormatSummary(int64_t done, int64_t errors,
                                               const std::string& unitName, double elapsedMs,
                                               const std::string& ending) {
  std::string line = fmt::format("{} {},    Elapsed: {}", done, unitName,
                                 EngineFormatElapsed(elapsedMs));
  if (errors > 0) line += ".    " + fmt::format("{} {} can not convert.", errors, unitName);
  // The elapsed time has no full stop of its own, while the error part ends with one. With 10
  // done, 2 errors and the ending "Stopped", the tail after the time is ".    2 records can not
  // convert.    Stopped"; without errors it is ".    Stopped".
  if (!ending.empty()) line += (errors > 0 ? "    " : ".    ") + ending;
  return line;
}

namespace {
// "item: message" on one line, so that every line of a record carries its level and a
// search for the level finds the whole of it.
std::string RecordLine(const TConvertStatus& status) {
  return EscapeLogText(status.LastItem) + ": " + EscapeLogText(status.LastMessage);
}
}  // namespace

void TLogConvertOutputer::DoError(TConvertStatus* sender) {
  Output(LogLevelPrefix(llError) + RecordLine(*sender));
}

void TLogConvertOutputer::DoWarning(TConvertStatus* sender) {
  Output(LogLevelPrefix(llWarn) + "Warning: " + RecordLine(*sender));
}

void TLogConvertOutputer::DoFinish(TConvertStatus* sender) {
  Output(FormatSummary(sender->Done, sender->Errors, UnitName, sender->GetElapsed(), sender->Ending));
}
