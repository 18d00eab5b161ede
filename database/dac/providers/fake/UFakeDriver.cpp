/*
 * Stands in for a database engine by logging statements and answering them from rules held in one
 * shared TFakeDatabase. A connection hands out statement drivers; executing one logs the SQL,
 * looks up the newest matching rule, and either throws or copies its result for Fetch to hand out
 * row by row. The shared object also counts open connections and results with rows left, so
 * drivers must lower on closing what they raised. Impersonation swaps the registered driver
 * factory of another provider, and Reset puts it back.
 */
#include "database/dac/providers/fake/UFakeDriver.h"
#include "database/dac/providers/fake/UFakeProvider.h"

#include <algorithm>

namespace {

// An empty part is found in every text, so a rule with empty text matches every statement.
bool ContainsText(const std::string& text, const std::string& part) {
  return LowerCase(text).find(LowerCase(part)) != std::string::npos;
}

[[noreturn]] void Fail(const TFakeDatabase::TRule& rule) {
  throw EDatabaseError(rule.Message, "Fake", rule.NativeCode, rule.SqlState);
}

class TFakeStatementDriver : public IStatementDriver {
public:
  // A statement destroyed halfway through its rows must still lower the shared counter.
  ~TFakeStatementDriver() override { EndRows(); }
  void Prepare(const std::string& nativeSql, size_t) override { FSql = nativeSql; }

  bool Execute(const std::vector<const TParam*>& params) override {
    TFakeDatabase& fake = TFakeDatabase::Instance();
    TFakeStatement logged{FSql, {}};
    for (const TParam* p : params) {
      TFakeParam fp{p->Name, p->GetKind(), std::nullopt, p->LobType()};
      switch (p->GetKind()) {
        case TParam::Kind::Null: break;
        case TParam::Kind::Text: case TParam::Kind::Bytes: fp.Value = p->Data(); break;
        case TParam::Kind::Integer: fp.Value = std::to_string(p->AsLargeInt()); break;
        case TParam::Kind::Float: fp.Value = FormatFloatText(p->AsFloat()); break;
        case TParam::Kind::DateTime: fp.Value = FormatDateTimeText(p->AsFloat()); break;
      }
      logged.Params.push_back(std::move(fp));
    }
    // Logged before the rules are consulted, so a statement that is made to fail appears in the
    // log too.
    fake.Executed.push_back(std::move(logged));
    // The statement's own previous result ends first; the check below then sees only rows left
    // unread by other statements.
    EndRows();
    if (fake.ResultsWithRowsUnread > 0) fake.RanWhileRowsUnread.push_back(FSql);
    // Cleared before matching, so that a failing or unmatched statement does not expose the result
    // of the run before.
    FResult = {};
    FNext = 0;
    const TFakeDatabase::TRule* rule = fake.Match(FSql);
    if (rule && rule->Fails) Fail(*rule);
    // A copy, because the rule lives in a vector that later rules may reallocate and Reset
    // empties.
    if (rule) FResult = rule->Result;
    if (!FResult.Rows.empty()) {
      FRowsUnread = true;
      ++fake.ResultsWithRowsUnread;
    }
    // Columns decide, not rows: an empty result set still returns true, while a rule with only
    // RowsAffected returns false.
    return !FResult.Columns.empty();
  }

  std::vector<TColumnInfo> Columns() override { return FResult.Columns; }

  bool Fetch(std::vector<TField>& row) override {
    // Rows count as unread until a call finds none left: with two rows, that is the third call.
    if (FNext >= FResult.Rows.size()) {
      EndRows();
      return false;
    }
    const auto& values = FResult.Rows[FNext++];
    // The caller's row sets the width. A stored row {"3"} read into three fields gives 3, NULL,
    // NULL; surplus values are ignored.
    for (size_t i = 0; i < row.size(); ++i) {
      if (i < values.size() && values[i])
        row[i].SetValue(*values[i]);
      else
        row[i].SetNull();
    }
    return true;
  }

  int64_t RowsAffected() override { return FResult.RowsAffected; }
  void CloseResult() override {
    // Skips to the end so that a later Fetch returns false instead of continuing.
    FNext = FResult.Rows.size();
    EndRows();
  }

private:
  // Several paths lead here for one result; the flag makes sure the counter falls only once.
  void EndRows() {
    if (FRowsUnread) --TFakeDatabase::Instance().ResultsWithRowsUnread;
    FRowsUnread = false;
  }
  bool FRowsUnread = false;
  std::string FSql;
  TFakeResult FResult;
  size_t FNext = 0;
};

class TFakeConnection : public IConnectionDriver {
public:
  TFakeConnection() = default;
  // Answers what the engine of the provider it stands in for would (its dialect); the
  // model never connects.
  explicit TFakeConnection(std::unique_ptr<IConnectionDriver> model) : FModel(std::move(model)) {}
  ~TFakeConnection() override { Disconnect(); }
  TScriptDialect Dialect() const override { return FModel ? FModel->Dialect() : TScriptDialect::Generic; }
  TDriverFeatures Features() const override { return FModel ? FModel->Features() : TDriverFeatures{}; }

  void Connect(TUniConnection& connection) override {
    TFakeDatabase& fake = TFakeDatabase::Instance();
    // Thrown before anything is recorded, so a refused logon is neither logged nor counted as
    // open.
    if (!fake.ConnectError.empty()) throw EDatabaseError(fake.ConnectError, "Fake", 0, {}, false);
    fake.Logons.push_back({connection.Server, connection.Database, connection.Username, connection.Password,
                           connection.Port, connection.SpecificOptions});
    ++fake.OpenConnections;
    FConnected = true;
  }
  void Disconnect() override {
    if (FConnected) --TFakeDatabase::Instance().OpenConnections;
    FConnected = false;
  }
  bool Connected() const override { return FConnected; }
  std::string ServerVersion() override { return TFakeDatabase::Instance().Version; }
  Placeholder PlaceholderStyle() const override { return TFakeDatabase::Instance().PlaceholderStyle; }
  std::unique_ptr<IStatementDriver> CreateStatement() override { return std::make_unique<TFakeStatementDriver>(); }

  void StartTransaction() override {
    // Runs first, so when a rule makes it throw the flag keeps its value; likewise a failing
    // COMMIT or ROLLBACK leaves the transaction active.
    ExecDirect("START TRANSACTION");
    FInTransaction = true;
  }
  void Commit() override {
    ExecDirect("COMMIT");
    FInTransaction = false;
  }
  void Rollback() override {
    ExecDirect("ROLLBACK");
    FInTransaction = false;
  }
  bool InTransaction() const override { return FInTransaction; }
  // Only failing rules have an effect here; a matching rule's result is dropped.
  void ExecDirect(const std::string& sql) override {
    TFakeDatabase& fake = TFakeDatabase::Instance();
    fake.Executed.push_back({sql, {}});
    if (fake.ResultsWithRowsUnread > 0) fake.RanWhileRowsUnread.push_back(sql);
    const TFakeDatabase::TRule* rule = fake.Match(sql);
    if (rule && rule->Fails) Fail(*rule);
  }

  // The restrictions are ignored: the rows come back as set, and a kind that was never set raises
  // an error.
  void MetaData(const std::string& kind, const TNameValueList&, std::vector<std::string>& columns,
                std::vector<std::vector<std::optional<std::string>>>& rows) override {
    for (const auto& m : TFakeDatabase::Instance().Meta)
      if (SameText(m.Kind, kind)) {
        columns = m.Columns;
        rows = m.Rows;
        return;
      }
    throw EDatabaseError("Unsupported metadata kind: " + kind, "Fake");
  }

private:
  bool FConnected = false;
  std::unique_ptr<IConnectionDriver> FModel;
  bool FInTransaction = false;
};

}  // namespace

std::unique_ptr<IConnectionDriver> CreateFakeDriver() { return std::make_unique<TFakeConnection>(); }

TFakeDatabase& TFakeDatabase::Instance() {
  static TFakeDatabase instance;
  return instance;
}

void TFakeDatabase::Reset() {
  // Undone newest first. If a name was impersonated twice, the second entry holds the first fake's
  // factory, and only the first entry holds the real one, which must be registered last. This has
  // to precede the assignment below, which empties the list.
  for (auto it = FImpersonated.rbegin(); it != FImpersonated.rend(); ++it) RegisterAccessDriver(it->first, it->second);
  // Drivers still alive will lower these counters later; starting again from 0 would take them to
  // -1.
  int open = OpenConnections, unread = ResultsWithRowsUnread;
  *this = TFakeDatabase();
  OpenConnections = open;  // connections and results still open keep counting
  ResultsWithRowsUnread = unread;
}

void TFakeDatabase::Impersonate(const std::string& providerName) {
  // This first registration serves to obtain the factory it replaces; the second installs the one
  // that needs it. Each connection then builds its own model by calling the real factory, with
  // whatever that does, such as loading a client library. Without a real factory the dialect is
  // Generic.
  TDriverFactory real = RegisterAccessDriver(providerName, CreateFakeDriver);
  RegisterAccessDriver(providerName, [real]() -> std::unique_ptr<IConnectionDriver> {
    return std::make_unique<TFakeConnection>(real ? real() : nullptr);
  });
  FImpersonated.emplace_back(providerName, real);
}

void TFakeDatabase::OnStatement(const std::string& sqlPart, TFakeResult result) {
  TRule rule;
  rule.Part = sqlPart;
  rule.Result = std::move(result);
  FRules.push_back(std::move(rule));
}

void TFakeDatabase::FailStatement(const std::string& sqlPart, const std::string& message, int nativeCode,
                                  const std::string& sqlState) {
  TRule rule;
  rule.Part = sqlPart;
  rule.Fails = true;
  rule.Message = message;
  rule.NativeCode = nativeCode;
  rule.SqlState = sqlState;
  FRules.push_back(std::move(rule));
}

void TFakeDatabase::FailConnect(const std::string& message) { ConnectError = message; }

void TFakeDatabase::SetMetaData(const std::string& kind, std::vector<std::string> columns,
                                std::vector<std::vector<std::optional<std::string>>> rows) {
  // MetaData() takes the first entry of a kind, so an older one must go for the new one to count.
  std::erase_if(Meta, [&](const TMeta& m) { return SameText(m.Kind, kind); });
  Meta.push_back({kind, std::move(columns), std::move(rows)});
}

// The pointer is valid only until the rules change.
const TFakeDatabase::TRule* TFakeDatabase::Match(const std::string& sql) const {
  for (auto it = FRules.rbegin(); it != FRules.rend(); ++it)
    if (ContainsText(sql, it->Part)) return &*it;
  return nullptr;
}
