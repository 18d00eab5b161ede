#include "database/types/sqlite/USqliteDBDictionary.h"

#include "core/UStrUtils.h"
#include "database/types/sqlite/USqliteDBHelper.h"

namespace {

// Doubles each single quote and encloses the result, so O'Neil becomes 'O''Neil' and an empty text
// becomes ''.
std::string SqlStringLiteral(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

}  // namespace

TSqliteDBDictionary::TSqliteDBDictionary() : TUniDBDictionary(std::make_unique<TSqliteDBHelper>()) {}

// An empty name stays empty; quoting it would give "[]", which names something.
std::string TSqliteDBDictionary::MetaDataName(const std::string& name) {
  return name.empty() ? name : QuoteName(name);
}

TStringList TSqliteDBDictionary::GetSchemas() { return {}; }

std::string TSqliteDBDictionary::GetDefaultSchema() { return ""; }

TStringList TSqliteDBDictionary::GetTables(const std::string& schema) {
  TStringList names = TUniDBDictionary::GetTables(schema);
  for (auto it = names.begin(); it != names.end(); ++it)
    if (LowerCase(*it) == "sqlite_sequence") {
      // Erasing invalidates the iterator, so the loop must end here.
      names.erase(it);
      break;
    }
  return names;
}

std::unique_ptr<TUniQuery> TSqliteDBDictionary::OpenTableInfoPragma(const std::string& table) {
  return OpenQuery("PRAGMA table_info(" + SqlStringLiteral(table) + ")");
}

void TSqliteDBDictionary::GetConstraints(const std::string& schema, const std::string& table,
                                         TTableInfo& info) {
  DictionaryLog("TSqliteDBDictionary.GetConstraints: " + schema + "." + table);
  std::string lastKey;
  {
    // The enclosing block destroys this query before the next one is opened.
    auto q = OpenTableInfoPragma(table);
    for (; !q->Eof(); q->Next()) {
      // pk is 0 for an ordinary column, otherwise the column's position in the key, counted from
      // 1.
      if (q->FieldByName("pk").AsString() == "0") continue;
      // With a key of several columns the last one read wins. That does no harm below, because
      // SQLite allows AUTOINCREMENT only on a single-column key.
      lastKey = q->FieldByName("name").AsString();
      info.PrimaryKeys.SetValue(lastKey, "-1");
    }
  }
  if (lastKey.empty()) return;
  try {
    // A table has a row in sqlite_sequence only when its key is AUTOINCREMENT (and a
    // row was ever inserted); the catalog table itself exists only once one such table does.
    auto q = OpenQuery("select count(*) as c from sqlite_sequence where name = :name",
                       {{"name", table}});
    // A failure here, such as a missing catalog table, is only logged: the primary keys found
    // above stay in info.
    if (!q->Eof() && q->FieldByName("c").AsLargeInt() > 0) info.AutoIncrements.SetValue(lastKey, "-1");
  } catch (const std::exception& e) {
    DictionaryLog(std::string("TSqliteDBDictionary.GetConstraints: ") + e.what());
  }
}

TStringList TSqliteDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                      const std::string& table) {
  DictionaryLog("TSqliteDBDictionary.GetUniqueIndexFields: " + schema + "." + table);
  TStringList names;
  auto q = OpenTableInfoPragma(table);
  for (; !q->Eof(); q->Next())
    if (q->FieldByName("pk").AsString() != "0") names.push_back(q->FieldByName("name").AsString());
  return names;
}
