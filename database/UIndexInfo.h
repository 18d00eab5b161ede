#pragma once
// One index as the edit-table dialog and the SQL dialects handle it.

#include <string>

class TIndexInfo {
public:
  std::string Name;
  std::string IndexType;  // "UNIQUE" or "NON_UNIQUE"
  std::string Columns;    // column names joined by ",", in key order
};
