#pragma once
#include "database/UTableCreator.h"

class TUniConnection;

// DBF tables follow the format of the connection (option DBFFormat): name limits and
// column types depend on it, and a connection on "dfAuto" is switched to dBase VII for
// the time a script runs.
class TDBFTableCreator final : public TTableCreator {
public:
  TDBFTableCreator() { Initialize(); }

  // Needs a TUniSqlExecutor (its connection gives the format); any other executor
  // raises "Invalid type cast".
  void SetSqlExecutor(TSqlExecutor* executor) override;
  // 32 for dBase VII (also before the format is known), else 10.
  int GetMaxNameLength() const override;
  std::string MapFieldType(const std::string& fieldType) const override;
  // The bare table name: a DBF table is a file of the connection's folder.
  std::string GetQualifiedTableName() const override;
  bool AllowsDefault() const override { return false; }
  bool AllowsNotNull() const override { return false; }
  void BeforeExecuteSQL() override;
  void AfterExecuteSQL() override;

  const std::string& DBFFormat() const { return format_; }
  bool Switched() const { return switched_; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void GetFieldTypes() override;
  void GetLobTypes() override;

private:
  TUniConnection* Connection() const;
  void Reconnect(const std::string& format);

  std::string format_;     // as read by SetSqlExecutor; "dfAuto" and empty read as dBase VII
  bool switched_ = false;  // BeforeExecuteSQL switched the connection from "dfAuto"
};
