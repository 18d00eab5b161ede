/*
 * Builds the SQL text that differs in MySQL and MariaDB: quoting, upserts, row limits, defaults
 * and table changes. The methods are const and return text without running it; the connection
 * parameters of LimitRows and CanCountRecords stay unused. Cases without a MySQL rule go to
 * TDBHelper. AdjustFieldTypes is the exception in style, since it edits the caller's list in
 * place.
 */
#include "database/types/mysql/UMysqlDBHelper.h"

#include <charconv>
#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "database/UNameText.h"

using namespace vkdb;

std::string TMysqlDBHelper::QuoteName(const std::string& name) const {
  return QuotePair(name, '`', '`');
}

std::string TMysqlDBHelper::EscapeString(const std::string& text) const {
  // Backslashes must be doubled first; in the other order the backslash put before each quote
  // would itself be doubled and the quote would end the literal. For example, it's becomes it\'s.
  return ReplaceAll(ReplaceAll(text, "\\", "\\\\"), "'", "\\'");
}

std::string TMysqlDBHelper::GetUpsertSQL(const std::string& schema, const std::string& table,
                                         const std::string& keyColumn, const TStringList& columns,
                                         const TStringList& values) const {
  TUpsertParts p = BuildUpsertParts(schema, table, keyColumn, columns, values, true);
  // The server decides by its own primary key and unique indexes whether a row is a duplicate, so
  // the key condition in the parts is not needed here.
  return "INSERT INTO " + p.Table + " (" + p.Columns + ")\r\n" + "VALUES (" + p.Values + ")\r\n" +
         "ON DUPLICATE KEY UPDATE " + p.Assignments;
}

std::string TMysqlDBHelper::LimitRows(const std::string& query, int rowCount,
                                      TUniConnection*) const {
  // The clause goes at the very end, so the query must not already end in a LIMIT clause or a
  // semicolon.
  return query + " limit " + std::to_string(rowCount);
}

std::string TMysqlDBHelper::GetDefaultClause(const TFieldInfo& field) const {
  const std::string& type = field.FieldType;
  if (type == "timestamp") return " DEFAULT CURRENT_TIMESTAMP ";
  if (type == "date" || type == "datetime") return " DEFAULT NOW() ";
  // The types are compared as exact lower-case text, so "bit" takes this branch while "bit(1)"
  // goes on to the base class.
  if (type == "boolean" || type == "bit") return " DEFAULT " + field.DefaultValue + " ";
  return TDBHelper::GetDefaultClause(field);
}

std::string TMysqlDBHelper::GetAlterColumnSQL(const std::string& table, const TFieldInfo&,
                                              const TFieldInfo& newField) const {
  // MODIFY COLUMN replaces the whole definition, and attributes left out are lost, so the new
  // field is written in full and the old one is not consulted.
  return fmt::format("ALTER TABLE {} MODIFY COLUMN {};", table, GetColumnDefinition(newField));
}

std::string TMysqlDBHelper::GetDropIndexSQL(const std::string& table,
                                            const std::string& indexName) const {
  return fmt::format("ALTER TABLE {} DROP INDEX {};", table, indexName);
}

bool TMysqlDBHelper::CanCountRecords(TUniConnection*, const std::string& query) const {
  // A nested SELECT cannot be wrapped into the counting query.
  std::string lower = LowerCase(query);
  // Counts plain text matches, stepping six characters past each one. "select * from t" gives 1
  // and can be counted; "select * from (select 1) x" gives 2 and cannot.
  int count = 0;
  for (size_t pos = lower.find("select"); pos != std::string::npos; pos = lower.find("select", pos + 6))
    ++count;
  return count < 2;
}

namespace {

// The number between "varchar(" and the next ")"; raises for anything but a whole number.
long long VarcharLength(const std::string& lowerType) {
  std::string text;
  size_t open = lowerType.find("varchar(");
  if (open != std::string::npos) {
    // 8 is the length of "varchar(": for "varchar(255)" the digits start at 8, the bracket is at
    // 11, and the text is "255".
    size_t start = open + 8;
    size_t close = lowerType.find(')', start);
    if (close != std::string::npos) text = lowerType.substr(start, close - start);
  }
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing characters such as "10 x", and ec reports numbers too large for
  // long long. A varchar without a length leaves the text empty and raises too.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw Exception(fmt::format("\"{}\" is an invalid integer", text));
  return value;
}

}  // namespace

void TMysqlDBHelper::AdjustFieldTypes(TStringList& fieldTypes) const {
  // The first pass parses every varchar length before anything is changed, so an invalid length
  // raises with the list still untouched.
  long long sum = 0;
  for (const std::string& type : fieldTypes) {
    std::string lower = LowerCase(type);
    if (Contains(lower, "varchar")) sum += VarcharLength(lower);
  }
  // A sum of exactly 20000 changes nothing. With 100 columns of varchar(255) the sum is 25500 and
  // all of them become "text"; a varchar(250) in such a list would stay.
  if (sum <= 20000) return;
  for (std::string& type : fieldTypes) {
    std::string lower = LowerCase(type);
    if (Contains(lower, "varchar") && VarcharLength(lower) > 250) type = "text";
  }
}
