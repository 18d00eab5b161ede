/*
 * Binds the application object to the factories that can switch between database types, and runs
 * the command line with them. The Create methods supply the proxies, SetCurrentDBType points them
 * at a type, and the other methods reach the logon, connection and processor through them.
 */
#include "engine/UVendrakolithApp.h"

#include "database/UDBLogon.h"
#include "database/ULogonOption.h"
#include "database/UDBObjectFactory.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "database/dac/UUniDAC.h"
#include "engine/UCmdLineProcessor.h"
#include "engine/ULobObjectFactory.h"
#include "engine/USessionObjectFactory.h"

void SetCurrentDBType(TDBObjectFactory* dbFactory, TLobObjectFactory* lobFactory, const std::string& typeName) {
  // A null factory or one of another class fails the cast and is left unchanged.
  if (auto* proxy = dynamic_cast<TMultipleProxyDBObjectFactory*>(dbFactory)) proxy->SetDBTypeName(typeName);
  if (auto* proxy = dynamic_cast<TMultipleProxyLobObjectFactory*>(lobFactory)) proxy->SetDBTypeName(typeName);
}

std::shared_ptr<TDBObjectFactory> TVendrakolithApp::CreateDBObjectFactory() {
  return std::make_shared<TMultipleProxyDBObjectFactory>();
}

std::shared_ptr<TLobObjectFactory> TVendrakolithApp::CreateLobObjectFactory() {
  return std::make_shared<TMultipleProxyLobObjectFactory>();
}

TLogonOption* TVendrakolithApp::GetSourceLogonOption() {
  if (!DBObjectFactory()) return nullptr;
  TDBLogon* logon = DBObjectFactory()->GetLogon();
  return logon ? logon->GetLogonOption() : nullptr;
}

std::string TVendrakolithApp::GetDBVersionInfo() {
  if (!DBObjectFactory()) return "";
  try {
    TUniConnection* connection = DBObjectFactory()->GetConnection();
    // Only a connection that is already open is asked for its version; otherwise, or on an
    // exception, the result is empty.
    if (!connection || !connection->Connected()) return "";
    return connection->ProviderName + " " + connection->ServerVersion();
  } catch (const std::exception&) {
    return "";
  }
}

bool TVendrakolithApp::RunCommandLine() {
  TVendrakolithCmdLineProcessor processor;
  processor.SetDBObjectFactory(DBObjectFactory());
  processor.SetLobObjectFactory(LobObjectFactory());
  // The processor gets this local by address, so it has to live until Run returns.
  TTarrowindSessionObjectFactory sessionFactory(LobObjectFactory(), DBObjectFactory());
  processor.SetSessionObjectFactory(&sessionFactory);
  bool result = processor.Run();
  ExitCode = processor.ExitCode();
  return result;
}
