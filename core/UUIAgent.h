#pragma once
// The one door through which the core and the engine reach the user, whether or not a
// window exists. Exactly one agent per process, made while the application object is
// constructed; it is never freed, so its error log stays attached until the end.

#include <memory>
#include <string>

#include "core/ULog.h"

class TUIAgent {
public:
  virtual ~TUIAgent();
  virtual void Init() = 0;
  // Runs the user interface; returns when it ends.
  virtual void RunGUI() = 0;
  virtual void ShowError(const std::string& text) = 0;
  // Offers an error report under the title when errors were logged since the last one.
  virtual void HandleError(const std::string& title) = 0;
  virtual void ProcessMessages() = 0;
  // True when the user agreed.
  virtual bool Confirm(const std::string& text) = 0;

  // Attaches an appender for "exception.log" in the application data folder (error
  // level and up) to the logger "Global"; the folder is created (0700) on the first line.
  void InitErrorLog();
  // Takes the error log out of "Global" and frees it.
  void FreeErrorLog();
  TFileLogAppender* ErrorLog() const { return FErrorLog.get(); }

private:
  std::unique_ptr<TFileLogAppender> FErrorLog;
};

// The process-wide agent; nullptr until set.
TUIAgent* GetUIAgent();
// Installs the agent. Meant to be called once per process (by the application object's
// CreateUIAgent); a replaced agent is freed.
void SetUIAgent(std::unique_ptr<TUIAgent> agent);
