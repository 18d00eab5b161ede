#pragma once
// One column as the table creator and the SQL dialects handle it.

#include <string>

class TFieldInfo {
public:
  std::string Name;
  std::string FieldType;     // the column type as written in SQL ("varchar(255)")
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;  // empty means no default
};
