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

void TUniSqlExecutor::ScriptError(void* self, const EDatabaseError& error, const std::string&,
                                  TUniScript::TErrorAction& action) {
  static_cast<TUniSqlExecutor*>(self)->Success = false;
  action = TUniScript::TErrorAction::eaAbort;
  throw EDatabaseError(error.Message(), error.Provider, error.NativeCode, error.SqlState,
                       error.ConnectionUsable);
}
