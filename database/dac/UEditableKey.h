#pragma once
// Where an editable dataset writes its rows: the table as the catalog spells it, the table
// column each result column shows, and the key that finds a row again: the primary key;
// else a unique key whose columns are all NOT NULL; else SQLite's rowid (of a table: a view
// has none).

#include <string>
#include <vector>

#include "database/dac/UDriverFeatures.h"
#include "database/dac/USelectShape.h"
#include "database/dac/UUniDAC.h"

struct TKeyColumn {
  std::string Name;   // the table's spelling
  TFieldType Type = ftUnknown;
};

struct TEditableTarget {
  // Empty when the rows can be written back; else a sentence for the user saying why not.
  // With a reason, the key and the column names are empty.
  std::string ReadOnlyReason;
  std::string TableSchema;               // as the catalog spells them
  std::string TableName;
  std::vector<TKeyColumn> Key;           // types unknown until the result is open
  bool KeyIsRowid = false;
  std::vector<std::string> ColumnNames;  // table column of each field, the catalog's spelling
};

// Asks the catalog of `connection` about the table `shape` reads. `readOnlyReason`, when
// not empty, is why the rows cannot be written whatever the catalog says; it is kept.
// Catalog errors become the reason; nothing raises.
TEditableTarget FindEditableTarget(TUniConnection& connection, const TSelectShape& shape,
                                   const TDriverFeatures& features, std::string readOnlyReason);
