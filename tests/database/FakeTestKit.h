#pragma once
// Tests on the "Fake" provider: a connection to the emptied fake database, the results
// to hand it, and the statements it recorded. Header only: the database and engine test
// programs both use it, and the shared support library does not link the database layer.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/dac/UUniDAC.h"
#include "database/dac/providers/fake/UFakeDriver.h"

namespace vktest {

using FakeRow = std::vector<std::optional<std::string>>;

// A result with the given columns (name and type) and rows.
inline TFakeResult FakeResult(const std::vector<std::pair<std::string, TFieldType>>& columns,
                              std::vector<FakeRow> rows = {}) {
  TFakeResult result;
  for (const auto& [name, type] : columns) result.Columns.push_back(FakeColumn(name, type));
  result.Rows = std::move(rows);
  return result;
}

// A result of text columns only.
inline TFakeResult FakeTextResult(const std::vector<std::string>& columns, std::vector<FakeRow> rows) {
  std::vector<std::pair<std::string, TFieldType>> typed;
  for (const auto& name : columns) typed.emplace_back(name, ftString);
  return FakeResult(typed, std::move(rows));
}

// `connection` is open on the Fake provider; the fake database is emptied before and
// after each test, so that no canned answer or recorded statement leaks into the next.
class FakeConnectionTest : public ::testing::Test {
protected:
  explicit FakeConnectionTest(std::string database = "sales") : database_(std::move(database)) {}
  void SetUp() override {
    fake().Reset();
    connection.ProviderName = "Fake";
    connection.Database = database_;
    connection.Connect();
  }
  void TearDown() override { fake().Reset(); }
  static TFakeDatabase& fake() { return TFakeDatabase::Instance(); }

  // Every recorded statement that mentions `part`.
  static std::vector<TFakeStatement> Sent(const std::string& part) {
    std::vector<TFakeStatement> found;
    for (const auto& s : fake().Executed)
      if (s.Sql.find(part) != std::string::npos) found.push_back(s);
    return found;
  }

  TUniConnection connection;

private:
  std::string database_;
};

}  // namespace vktest
