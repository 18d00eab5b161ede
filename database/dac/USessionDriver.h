#pragma once
// The connection of a server provider whose statements share one session with it
// (PostgreSQL, MySQL, InterBase). Statements hold the session too, so one that outlives
// Disconnect finds it closed instead of freed. Only providers include this header.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/dac/UAccessDriver.h"

// TSession has IsOpen() and Close() (ends the connection; the session stays for the
// statements that still hold it); TStatement is made from the session.
template <class TSession, class TStatement>
class TSessionDriver : public TCatalogDriver {
public:
  explicit TSessionDriver(std::string provider) : TCatalogDriver(std::move(provider)) {}
  ~TSessionDriver() override { Disconnect(); }

  void Disconnect() final {
    if (!FSession) return;
    FSession->Close();
    FSession.reset();
  }

  bool Connected() const override { return FSession && FSession->IsOpen(); }
  std::unique_ptr<IStatementDriver> CreateStatement() override {
    Session();
    return std::make_unique<TStatement>(FSession);
  }

protected:
  // The open session; raises "Not connected" without one.
  TSession& Session() {
    if (!FSession || !FSession->IsOpen()) throw EDatabaseError("Not connected", Provider(), 0, {}, false);
    return *FSession;
  }
  // Runs a catalog query with text parameters; NULL cells become nullopt.
  virtual void CatalogQuery(const std::string& sql, const std::vector<std::string>& params, TMetaRows& rows) {
    Session();
    TStatement statement(FSession);
    FetchTextRows(statement, sql, params, rows);
  }

  std::shared_ptr<TSession> FSession;
};
