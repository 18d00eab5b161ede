// The console program: runs a task file or an SQL script from name=value parameters,
// unattended, and writes what happened to the file named by `logfile`.
#include <memory>

#include "core/UConsoleAgent.h"
#include "core/UException.h"
#include "core/ULog.h"
#include "core/USysUtils.h"
#include "core/UUIAgent.h"
#include "engine/UVendrakolithApp.h"

class TVendrakolithCmd : public TVendrakolithApp {
public:
  static TApp* GetInstance() { return CreateInstance<TVendrakolithCmd>(); }

protected:
  friend class TApp;
  TVendrakolithCmd() = default;
  void CreateUIAgent() override { SetUIAgent(std::make_unique<TConsoleAgent>()); }
  bool Logon() override { return false; }  // the console never shows a logon dialog
};

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  TLog::GetGlobalLogger();  // the logger registry and its debug memory log
  try {
    return TVendrakolithCmd::GetInstance()->Run();
  } catch (const EAbort&) {
    return 1;  // start-up failed; the reason is in exception.log
  }
}
