// Error mapping of the PostgreSQL provider: the server's own message (with its detail
// line when there is one), SQLSTATE, and whether the connection survived.
#include "database/dac/providers/postgresql/UPostgreSQLDriver.h"

namespace vkpg {

namespace {

// Turns failed libpq calls into EDatabaseError exceptions that carry the provider name, the
// SQLSTATE where one is known, and whether the connection still works. CheckResult hands a missing
// or unexpected result to RaiseError, while RaiseMessage reports failures found on the client,
// which have no SQLSTATE.
std::string Trimmed(const char* text) { return Trim(text ? text : ""); }

bool Usable(TPgSession& session) {
  return session.Conn && PQstatus(session.Conn.get()) == CONNECTION_OK;
}

}  // namespace

void RaiseError(TPgSession& session, const PGresult* result) {
  std::string message, state;
  if (result) {
    message = Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    const std::string detail = Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
    if (!detail.empty()) message += "\n" + detail;
    state = Trimmed(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    // A result that libpq built itself may lack the separate fields, so its whole message is the
    // next choice, then the connection's.
    if (message.empty()) message = Trimmed(PQresultErrorMessage(result));
  }
  if (message.empty() && session.Conn) message = Trimmed(PQerrorMessage(session.Conn.get()));
  if (message.empty()) message = "Unknown PostgreSQL error";
  EDatabaseError e(message, session.Provider, 0, state, Usable(session));
  e.Locked = state == "55P03";  // lock_not_available
  throw e;
}

void RaiseMessage(TPgSession& session, const std::string& message) {
  throw EDatabaseError(message, session.Provider, 0, {}, Usable(session));
}

void CheckResult(TPgSession& session, const TPgResult& result, ExecStatusType good,
                 ExecStatusType alsoGood) {
  // No result means libpq could not send the command or allocate the answer; the reason is then on
  // the connection.
  if (!result) RaiseError(session, nullptr);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != good && status != alsoGood) RaiseError(session, result.get());
}

PGconn* TPgSession::Get() {
  if (!Conn) throw EDatabaseError("Not connected", Provider, 0, {}, false);
  return Conn.get();
}

}  // namespace vkpg
