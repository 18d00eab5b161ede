/*
 * Keeps the process-wide agent and connects an agent's error log to the global logger.
 */
#include "core/UUIAgent.h"

#include "core/UAppDataFolder.h"

namespace {
// Never freed: its error log must outlive everything that may still log.
TUIAgent* gUIAgent = nullptr;
}  // namespace

TUIAgent::~TUIAgent() { FreeErrorLog(); }

void TUIAgent::InitErrorLog() {
  FreeErrorLog();
  FErrorLog = std::make_unique<TFileLogAppender>(GetErrorLogPath());
  FErrorLog->CreateFolder = true;
  FErrorLog->SetThresholdError();
  TLog::GetGlobalLogger()->AddAppender(FErrorLog.get());
}

void TUIAgent::FreeErrorLog() {
  if (!FErrorLog) return;
  // The logger holds a plain pointer to the appender, so it must let go of it before reset
  // destroys the object.
  TLog::GetGlobalLogger()->RemoveAppender(FErrorLog.get());
  FErrorLog.reset();
}

TUIAgent* GetUIAgent() { return gUIAgent; }

void SetUIAgent(std::unique_ptr<TUIAgent> agent) {
  TUIAgent* old = gUIAgent;
  gUIAgent = agent.release();
  delete old;
}
