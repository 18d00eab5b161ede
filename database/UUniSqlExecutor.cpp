#include "database/UUniSqlExecutor.h"

#include "core/ULog.h"
#include "database/UDBTypes.h"

TUniSqlExecutor::TUniSqlExecutor() {
  Script.OnError = &TUniSqlExecutor::ScriptError;
  Script.OnErrorContext = this;
}

bool TUniSqlExecutor::Execute(const std::string& sql) {
  TLog::GetLogger("Global")->Debug(sql);
  Success = true;
  Script.Connection = Connection;
  Script.SQL = sql;
  Script.Execute();
  // Only reached when every statement ran: a rejected one has raised from ScriptError.
  const bool result = Success;
  if (Script.Connection) RefreshDBFConnection(*Script.Connection);
  return result;
}

void TUniSqlExecutor::ScriptError(void* self, const EDatabaseError& error, const TSqlStatement& statement,
                                  TUniScript::TErrorAction& action) {
  static_cast<TUniSqlExecutor*>(self)->Success = false;
  action = TUniScript::TErrorAction::eaAbort;
  // The database's message unchanged; where the statement starts travels beside it.
  throw ESqlScriptError(error, statement.Line, statement.Text);
}
