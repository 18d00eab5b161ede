/*
 * Resolves the table and column names of a task against the database's own catalog, so that
 * derived runs build SQL only from spellings the database reported. LoadTableColumns comes first:
 * it finds the table through ResolveTable, then fills the column lists that ResolveColumn
 * searches. Query is shared with the derived run, so it is closed again after the columns are
 * read. CountRunTotal stands apart and works on whatever query it is handed.
 */
#include "engine/ULobConverter.h"

#include <fmt/format.h>

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "engine/UEngineLog.h"
#include "engine/UTaskSession.h"
#include "engine/UTextEncoding.h"

TLobConverter::TLobConverter(TUniConnection* connection, TDBDictionary* dictionary)
    : Query(std::make_unique<TUniQuery>(connection)), Connection(connection),
      Dictionary(dictionary) {}

TLobConverter::~TLobConverter() = default;

void TLobConverter::RecordRunningSession() {
  if (!EngineGUIMode() || !Session) return;
  EngineLogDebug("Session Desc: " + Session->GetDescription());
  try {
    std::string copy = EngineAppDataFolder() + "recent." + Session->GetDefaultExt();
    // The trace reads the file back, so it shows what reached the disk.
    Session->WriteToIni(copy);
    EngineLogDebug(ReadFileBytes(copy));
  } catch (const std::exception& e) {
    // The copy is a convenience for the desktop; a folder that cannot take it must
    // not stop the run.
    EngineLogError(std::string("Cannot keep a copy of the running task: ") + e.what());
  }
}

std::string TLobConverter::ResolveTable(const std::string& schema, const std::string& table) {
  if (table.empty()) throw Exception("No table is given.");
  // Two full passes, not one: with "ORDERS" listed before "orders", a request for "orders" must
  // still return "orders". Since `table` is not empty here, an empty result can only mean no
  // match.
  auto find = [&](const TStringList& names) -> std::string {
    for (const std::string& n : names)
      if (n == table) return n;
    for (const std::string& n : names)
      if (SameText(n, table)) return n;
    return {};
  };
  std::string found;
  try {
    TStringList names = Dictionary->GetTables(schema);
    TStringList views = Dictionary->GetViews(schema);
    names.insert(names.end(), views.begin(), views.end());
    found = find(names);
    // No schema means the connection's own; some catalogs list nothing for "".
    if (found.empty() && schema.empty()) {
      std::string own = Dictionary->GetDefaultSchema();
      if (!own.empty()) {
        // This schema serves the lookup only; LoadTableColumns still passes the empty one on when
        // it has the name quoted.
        names = Dictionary->GetTables(own);
        views = Dictionary->GetViews(own);
        names.insert(names.end(), views.begin(), views.end());
        found = find(names);
      }
    }
  } catch (const std::exception& e) {
    // The data-access layer's own catalog answers when the dictionary cannot.
    EngineLogDebug(std::string("Tables listed through the metadata request: ") + e.what());
    TStringList names;
    TUniMetaData meta(Connection);
    meta.MetaDataKind = "Tables";
    if (!schema.empty()) meta.Restrictions.SetValue("TABLE_SCHEMA", schema);
    meta.Restrictions.SetValue("TABLE_TYPE", "TABLE,VIEW");
    meta.Open();
    for (; !meta.Eof(); meta.Next()) names.push_back(meta.FieldByName("TABLE_NAME").AsString());
    meta.Close();
    found = find(names);
  }
  // Decided outside the try, so a table that is merely absent raises at once and does not set off
  // the metadata request.
  if (!found.empty()) return found;
  std::string where = schema.empty() ? table : schema + "." + table;
  throw Exception(fmt::format("The table \"{}\" does not exist.", where));
}

void TLobConverter::CancelPreparation() {
  if (Connection && Connection->Connected()) Connection->Cancel();
}

void TLobConverter::LoadTableColumns(const std::string& schema, const std::string& table) {
  TableName = ResolveTable(schema, table);
  TableColumns.clear();
  TableColumnTypes.clear();
  Query->Close();
  Query->SetSQL("select * from " + Dictionary->GetCatalogTableName(schema, TableName) +
                " where 1=0");
  Query->Open();
  for (int i = 0; i < Query->FieldCount(); ++i) {
    // Both lists grow together: index i is the same column in each.
    TableColumns.push_back(Query->Fields(i).FieldName);
    TableColumnTypes.push_back(Query->Fields(i).DataType);
  }
  Query->Close();
}

// Searches only the columns loaded last; `schema` and `table` merely word the error. Called before
// LoadTableColumns, it would reject every name.
std::string TLobConverter::ResolveColumn(const std::string& schema, const std::string& table,
                                         const std::string& name, const char* role) {
  if (name.empty()) throw Exception(fmt::format("No {} is given.", role));
  for (const std::string& c : TableColumns)
    if (c == name) return c;
  for (const std::string& c : TableColumns)
    if (SameText(c, name)) return c;
  std::string where = schema.empty() ? table : schema + "." + table;
  throw Exception(fmt::format("The {} \"{}\" is not a column of the table \"{}\".", role, name,
                              where));
}

int64_t CountRunTotal(TUniQuery& query, TDBDictionary* dictionary) {
  int64_t count = -1;
  try {
    count = query.RecordCount();
  } catch (const std::exception&) {
    count = -1;
  }
  if (count >= 0) return count;
  // Eof is asked only of an active query. With an open query still on its first row and no count
  // of its own, the result is -1. An error raised by CountRecords passes to the caller, unlike one
  // from RecordCount.
  if (dictionary && (!query.Active() || query.Eof())) {
    int64_t counted = dictionary->CountRecords(query.SQL());
    // A dictionary answers 0 when it cannot count; 0 rows would end the loop at once
    // anyway, so such a count stays unknown.
    if (counted > 0) return counted;
  }
  return -1;
}
