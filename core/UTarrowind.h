#pragma once
// The application level that owns the database and LOB object factories. The factory
// classes belong to the database layer and the command-line processor to the engine:
// the product level (TVendrakolithApp) fills the hooks, so this level never includes them.

#include <memory>
#include <string>

#include "core/UDataApp.h"

class TDBObjectFactory;   // database layer
class TLobObjectFactory;  // database layer

class TTarrowind : public TDataApp {
public:
  // The object as TTarrowind; raises "TTarrowind not create." when there is none.
  static TTarrowind* GetTarrowind();

  TDBObjectFactory* DBObjectFactory() const { return FDBObjectFactory.get(); }
  TLobObjectFactory* LobObjectFactory() const { return FLobObjectFactory.get(); }

  // The TApp run, then the object frees itself (no guard: when the run raises, it is not
  // freed). Do not touch the object after Run returns.
  int Run() override;
  // Adds "\r\nDB Version: " + GetDBVersionInfo() when that is not empty.
  std::string GetSystemInfo() override;
  // The target is the same borrowed object as the source.
  TLogonOption* GetTargetLogonOption() override { return GetSourceLogonOption(); }
  // Shows the logon dialog; true when the current connection is connected afterwards.
  virtual bool Logon() = 0;

protected:
  TTarrowind() = default;
  // Made during construction, freed at teardown; the shared_ptr carries the deleter
  // from where the complete type is known. Owned by the application object only.
  virtual std::shared_ptr<TDBObjectFactory> CreateDBObjectFactory() = 0;
  virtual std::shared_ptr<TLobObjectFactory> CreateLobObjectFactory() = 0;
  virtual void CreateSessionManager() {}
  virtual void FreeSessionManager() {}
  // Provider name + " " + server version when the current connection is connected,
  // else "" (the product level knows the connection).
  virtual std::string GetDBVersionInfo() { return ""; }

  // The TApp step, then the factories and the session manager; a failure there is
  // shown through the UI agent and ends in a silent abort.
  void Construct() override;
  // Frees the database factory, the LOB factory, then the session manager.
  void Teardown() override;

private:
  std::shared_ptr<TDBObjectFactory> FDBObjectFactory;
  std::shared_ptr<TLobObjectFactory> FLobObjectFactory;
};
