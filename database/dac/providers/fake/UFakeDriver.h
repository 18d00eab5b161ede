#pragma once
// The "Fake" provider, for tests: it runs nothing, records every statement with its
// parameters, and answers with canned rows or errors. Through it, the SQL text of
// engines that cannot run here is checked.
//
//   TFakeDatabase& fake = TFakeDatabase::Instance();
//   fake.Reset();
//   fake.OnStatement("count(", {{FakeColumn("c", ftLargeint)}, {{"3"}}});
//   fake.FailStatement("drop table", "table is in use");
//   ... connect a TUniConnection with ProviderName "Fake", run the code under test ...
//   EXPECT_EQ(fake.Executed[0].Sql, "select ...");

#include <optional>
#include <string>
#include <vector>

#include "database/dac/UAccessDriver.h"

struct TFakeParam {
  std::string Name;
  TParam::Kind Kind = TParam::Kind::Null;
  // Text and bytes as given; integers and floats as decimal text; date-times as
  // FormatDateTimeText; nullopt for NULL.
  std::optional<std::string> Value;
  TFieldType LobType = ftBlob;  // for Kind::Bytes
};

struct TFakeStatement {
  // The SQL as the provider got it: queries with their ":name" parameters replaced by
  // placeholders ("?" or "$n", see PlaceholderStyle); script statements and transaction
  // commands ("START TRANSACTION", "COMMIT", "ROLLBACK", "SAVEPOINT x", ...) as run.
  std::string Sql;
  std::vector<TFakeParam> Params;
};

inline TColumnInfo FakeColumn(std::string name, TFieldType type, int size = 0) {
  return TColumnInfo{std::move(name), type, size, FieldTypeName(type)};
}

struct TFakeResult {
  std::vector<TColumnInfo> Columns;
  std::vector<std::vector<std::optional<std::string>>> Rows;
  int64_t RowsAffected = 0;
};

// The logon a Fake connection was opened with.
struct TFakeLogon {
  std::string Server, Database, Username, Password;
  int Port = 0;
  TNameValueList SpecificOptions;
};

class TFakeDatabase {
public:
  static TFakeDatabase& Instance();  // the one every "Fake" connection uses
  void Reset();                      // forgets rules, log and settings

  // Canned answers: the most recently added rule whose text occurs in the statement's SQL
  // (case-insensitively) decides. A statement no rule matches succeeds without a result.
  void OnStatement(const std::string& sqlPart, TFakeResult result);
  void FailStatement(const std::string& sqlPart, const std::string& message, int nativeCode = 0,
                     const std::string& sqlState = {});
  void FailConnect(const std::string& message);  // empty: connecting succeeds again
  // Connections of this provider name ("SQL Server", "Oracle", ...) use the fake until
  // Reset, so code that decides by provider name (dialects, script splitting) is tested
  // on the fake with the real name.
  void Impersonate(const std::string& providerName);
  void SetMetaData(const std::string& kind, std::vector<std::string> columns,
                   std::vector<std::vector<std::optional<std::string>>> rows);

  std::string Version = "Fake 1.0";
  IConnectionDriver::Placeholder PlaceholderStyle = IConnectionDriver::Placeholder::Question;
  std::vector<TFakeStatement> Executed;
  // Statements run while another statement's result still had rows to read: a server
  // provider must then read the rest of that result into memory first.
  std::vector<std::string> RanWhileRowsUnread;
  int ResultsWithRowsUnread = 0;
  std::vector<TFakeLogon> Logons;  // one per successful connect
  int OpenConnections = 0;

  // For the provider.
  struct TRule {
    std::string Part;
    bool Fails = false;
    TFakeResult Result;
    std::string Message, SqlState;
    int NativeCode = 0;
  };
  const TRule* Match(const std::string& sql) const;
  std::string ConnectError;
  struct TMeta {
    std::string Kind;
    std::vector<std::string> Columns;
    std::vector<std::vector<std::optional<std::string>>> Rows;
  };
  std::vector<TMeta> Meta;

private:
  std::vector<TRule> FRules;
  std::vector<std::pair<std::string, TDriverFactory>> FImpersonated;  // name, factory to restore
};
