#pragma once
// Base of the importer, exporter and merger: one query on the current connection, the
// dictionary that quotes names for it, and the run's session.

#include <memory>
#include <string>
#include <vector>

#include "database/dac/UUniDAC.h"
#include "engine/UIterativeConverter.h"

class TDBDictionary;
class TTaskSession;

class TLobConverter : public TIterativeConverter {
public:
  // connection and dictionary are borrowed and must outlive the converter.
  TLobConverter(TUniConnection* connection, TDBDictionary* dictionary);
  ~TLobConverter() override;

  TUniConnection* GetConnection() const { return Connection; }
  TDBDictionary* GetDictionary() const { return Dictionary; }

protected:
  // Stops the statement the preparation runs on the connection (the count, the query).
  void CancelPreparation() override;

  // With windows only: keeps a copy of the running task as "recent.<ext>" in the
  // application data folder and traces it on the logger "Global".
  void RecordRunningSession();

  // The exact column name of `name` in `table` (exact match first, then without regard
  // to case), raising a clear error when the table has no such column. Task files name
  // columns as text; nothing reaches SQL before it is found here.
  std::string ResolveColumn(const std::string& schema, const std::string& table,
                            const std::string& name, const char* role);
  // The table's name as the catalog lists it among the tables and views of the schema
  // (exact match first, then without regard to case); raises when there is none. No
  // table name from a task reaches SQL without passing here.
  std::string ResolveTable(const std::string& schema, const std::string& table);
  // Resolves the table into TableName and reads its column names and types once per
  // run (select * ... where 1=0).
  void LoadTableColumns(const std::string& schema, const std::string& table);

  std::string MemoryStream;  // the LOB value of the current record
  std::unique_ptr<TUniQuery> Query;
  int RecordIndex = 0;
  const TTaskSession* Session = nullptr;  // borrowed; a run never changes its task
  TUniConnection* Connection = nullptr;  // borrowed
  TDBDictionary* Dictionary = nullptr;   // borrowed
  std::string TableName;  // resolved by LoadTableColumns
  std::vector<std::string> TableColumns;
  std::vector<TFieldType> TableColumnTypes;
};

// Row count for a run's total: the query's own count, else, once its rows have all been
// read, the dictionary's count of the statement; any count that cannot be had is unknown
// (-1), never 0. No count runs while rows are unread: a server provider would read the
// rest of the result into memory to run it.
int64_t CountRunTotal(TUniQuery& query, TDBDictionary* dictionary);
