/*
 * Builds the database and LOB factories on top of the base construction, releases them before the
 * base teardown, and lets a finished run free its own object.
 */
#include "core/UTarrowind.h"

#include "core/UUIAgent.h"

TTarrowind* TTarrowind::GetTarrowind() {
  auto* app = dynamic_cast<TTarrowind*>(Instance());
  if (!app) throw Exception("TTarrowind not create.");
  return app;
}

void TTarrowind::Construct() {
  TDataApp::Construct();
  try {
    FDBObjectFactory = CreateDBObjectFactory();
    FLobObjectFactory = CreateLobObjectFactory();
    CreateSessionManager();
  } catch (const EAbort&) {
    // An abort passes through unshown; other standard exceptions are shown if an agent exists and
    // then become an abort.
    throw;
  } catch (const std::exception& e) {
    if (TUIAgent* agent = GetUIAgent()) agent->ShowError(e.what());
    Abort();
  }
}

void TTarrowind::Teardown() {
  FDBObjectFactory.reset();
  FLobObjectFactory.reset();
  if (IsRegistered()) FreeSessionManager();
  TDataApp::Teardown();
}

int TTarrowind::Run() {
  int code = TDataApp::Run();
  FreeInstance(this);
  return code;
}

std::string TTarrowind::GetSystemInfo() {
  std::string info = TDataApp::GetSystemInfo();
  std::string db = DBObjectFactory() ? GetDBVersionInfo() : std::string();
  if (!db.empty()) info += "\r\nDB Version: " + db;
  return info;
}
