#pragma once
// The UI agent of the console program: no windows, nothing on the terminal. Errors
// become lines of "exception.log"; every confirmation is answered with no.

#include "core/UUIAgent.h"

class TConsoleAgent : public TUIAgent {
public:
  void Init() override;  // attaches "exception.log" to "Global"
  void RunGUI() override {}
  void ShowError(const std::string& text) override;  // an error line on "Global"
  void HandleError(const std::string&) override {}
  void ProcessMessages() override {}
  // No one can answer: a new SSH host key, for one, is refused.
  bool Confirm(const std::string&) override { return false; }
};
