// Error mapping of the MySQL provider: the server's or client library's own message,
// its error number and SQLSTATE; a lost connection is marked unusable.
#include <errmsg.h>

#include "database/dac/providers/mysql/UMySQLDriver.h"

namespace vkmy {

const char* const kProvider = "MySQL";

namespace {
bool Usable(unsigned code) {
  return code != CR_SERVER_GONE_ERROR && code != CR_SERVER_LOST && code != CR_CONN_HOST_ERROR &&
         code != CR_CONNECTION_ERROR;
}
// ER_LOCK_WAIT_TIMEOUT: another job's lock; ER_LOCK_DEADLOCK: InnoDB undid the transaction.
EDatabaseError Marked(EDatabaseError e) {
  e.Locked = e.NativeCode == 1205;
  e.TransactionUndone = e.NativeCode == 1213;
  return e;
}
}  // namespace

void RaiseConnectionError(MYSQL* db) {
  const unsigned code = mysql_errno(db);
  std::string message = mysql_error(db);
  if (message.empty()) message = "Unknown MySQL error";
  throw Marked(EDatabaseError(message, kProvider, static_cast<int>(code), mysql_sqlstate(db), Usable(code)));
}

void RaiseStatementError(MYSQL_STMT* stmt) {
  const unsigned code = mysql_stmt_errno(stmt);
  std::string message = mysql_stmt_error(stmt);
  if (message.empty()) message = "Unknown MySQL error";
  throw Marked(EDatabaseError(message, kProvider, static_cast<int>(code), mysql_stmt_sqlstate(stmt), Usable(code)));
}

void RaiseMessage(const std::string& message) { throw EDatabaseError(message, kProvider); }

MYSQL* TMySession::Get() {
  if (!Db) throw EDatabaseError("Not connected", kProvider, 0, {}, false);
  return Db.get();
}

}  // namespace vkmy
