// The console program: runs a task file or an SQL script from name=value parameters,
// unattended, and writes what happened to the file named by `logfile`.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/UConsoleAgent.h"
#include "core/UException.h"
#include "core/ULog.h"
#include "core/USysUtils.h"
#include "core/UUIAgent.h"
#include "engine/UCmdLineUsage.h"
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
  // Nothing to run: say how, on standard error, and touch no file. A real run writes only
  // to its log, so that a scheduler's mail stays empty.
  const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  if (argc < 2 || help) {
    std::fputs(CmdLineUsage().c_str(), stderr);
    return help ? 0 : 2;
  }
  SetCommandLine(argc, argv);
  TLog::GetGlobalLogger();  // the logger registry and its debug memory log
  try {
    return TVendrakolithCmd::GetInstance()->Run();
  } catch (const EAbort&) {
    return 1;  // start-up failed; the reason is in exception.log
  }
}
