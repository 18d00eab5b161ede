#pragma once
// TSqlExecutor on the data-access layer's script component.

#include <string>

#include "database/USqlExecutor.h"
#include "database/dac/UUniDAC.h"

class TUniSqlExecutor : public TSqlExecutor {
public:
  TUniSqlExecutor();
  ~TUniSqlExecutor() override = default;

  // The connection is borrowed; it belongs to a logon object.
  void SetConnection(TUniConnection* connection) { Connection = connection; }
  TUniConnection* GetConnection() const { return Connection; }

  // Logs the script to "Global" at debug level, runs it, and after a successful run
  // reopens a DBF connection (see RefreshDBFConnection).
  bool Execute(const std::string& sql) override;

private:
  static void ScriptError(void* self, const EDatabaseError& error, const TSqlStatement& statement,
                          TUniScript::TErrorAction& action);

  TUniScript Script;
  TUniConnection* Connection = nullptr;
  bool Success = false;
};
