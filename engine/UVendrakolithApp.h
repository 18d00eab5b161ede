#pragma once
// The product level of the application object: the multiple-database factories and the
// product's command-line processor. Each deliverable derives its leaf from it.

#include <memory>
#include <string>

#include "core/UTarrowind.h"

class TVendrakolithApp : public TTarrowind {
public:
  TLogonOption* GetSourceLogonOption() override;
  // Runs the command-line processor on the process's arguments; its exit status
  // becomes the program's.
  bool RunCommandLine() override;

protected:
  TVendrakolithApp() = default;
  std::shared_ptr<TDBObjectFactory> CreateDBObjectFactory() override;
  std::shared_ptr<TLobObjectFactory> CreateLobObjectFactory() override;
  std::string GetDBVersionInfo() override;
};

// Sets the current database type on both proxies, so logon, dictionary, executor and
// importer all belong to that type.
void SetCurrentDBType(TDBObjectFactory* dbFactory, TLobObjectFactory* lobFactory, const std::string& typeName);
