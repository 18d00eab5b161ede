/*
 * Keeps the process's one application object in a variable and drives its life from construction
 * through a run to teardown. Construct registers the object as its last step here, so a failure
 * before that leaves the variable as it was. Run folds the result of a command-line run into
 * ExitCode.
 */
#include "core/UApp.h"

#include "core/ULog.h"
#include "core/USysUtils.h"
#include "core/UUIAgent.h"

namespace {
TApp* gApplication = nullptr;
}

TApp::~TApp() { ClearInstance(); }

TApp* TApp::Instance() { return gApplication; }
void TApp::SetAsInstance() {
  gApplication = this;
  FRegistered = true;
}
void TApp::ClearInstance() {
  // The check lets a refused second object be torn down without unregistering the first.
  if (gApplication == this) gApplication = nullptr;
}

TApp* TApp::GetInstance() {
  if (!gApplication) throw Exception("TApp not create.");
  return gApplication;
}

void TApp::FreeInstance(TApp* app) {
  if (!app) return;
  app->Teardown();
  delete app;
}

bool TApp::IsCommandLineMode() { return ParamCount() > 0; }

void TApp::Construct() {
  if (gApplication) Abort();  // a second application object is refused silently
  CreateUIAgent();
  Name = "Vendrakolith";
  if (TUIAgent* agent = GetUIAgent()) agent->Init();
  SetAsInstance();
}

void TApp::Teardown() { ClearInstance(); }

int TApp::Run() {
  TLogger* global = TLog::GetGlobalLogger();
  global->Debug("Start " + Name);
  Initialize();
  if (IsCommandLineMode()) {
    try {
      // A code the run set itself, such as 2, is kept; a plain false gives 1.
      if (!RunCommandLine() && ExitCode == 0) ExitCode = 1;
    } catch (const EAbort&) {
      if (ExitCode == 0) ExitCode = 1;
    } catch (const std::exception& e) {
      // Not lost: at error level it also reaches "exception.log".
      global->Error(e.what());
      if (ExitCode == 0) ExitCode = 1;
    }
    return ExitCode;
  }
  GUIMode = true;
  if (TUIAgent* agent = GetUIAgent()) agent->RunGUI();
  return ExitCode;
}

std::string TApp::GetSystemInfo() {
  return "App Arch Version: " + GetPlatformName() + "\r\n" + "OS Version: " + GetOSVersion();
}
