/*
 * Closes and queries the database connection through a borrowed factory, which must be set first:
 * without one, both calls raise an Exception.
 */
#include "database/UDBFacade.h"

#include "core/UException.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"

namespace {

TDBObjectFactory& Require(TDBObjectFactory* factory) {
  if (!factory) throw Exception("No database object factory is set.");
  return *factory;
}

}  // namespace

bool TDBFacade::Logoff() {
  TDBObjectFactory& factory = Require(DBObjectFactory);
  TDBLogon* logon = factory.GetLogon();
  if (logon) logon->Disconnect();
  // Read after Disconnect, so the result tells the state actually reached; a factory without a
  // connection counts as logged off.
  TUniConnection* connection = factory.GetConnection();
  return !connection || !connection->Connected();
}

bool TDBFacade::IsConnected() {
  TUniConnection* connection = Require(DBObjectFactory).GetConnection();
  return connection && connection->Connected();
}
