#pragma once
// The structure of one table as name/value lists: filled by the metadata dictionaries
// and the create-table dialog, written out as DDL by the table creators.

#include <string>
#include <utility>
#include <vector>

#include "core/UTypes.h"

// Ordered name=value entries keyed by the exact name: "ID" and "id" are two entries,
// because a database that keeps quoted names as written (PostgreSQL, Oracle) may hold
// both in one table.
class TExactNameValueList {
public:
  using TEntry = std::pair<std::string, std::string>;

  // The value of the entry named exactly `name`; empty when there is none.
  std::string Value(const std::string& name) const;
  bool Has(const std::string& name) const;
  // Replaces the value of an existing entry, else appends one.
  void SetValue(const std::string& name, const std::string& value);
  void Remove(const std::string& name);
  // A flag entry: true when its text reads as a true Boolean (see ReadFlag).
  bool Flag(const std::string& name) const;
  // Writes "-1" for true and "0" for false.
  void SetFlag(const std::string& name, bool value);

  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::vector<TEntry>& Items() const { return items_; }
  std::vector<TEntry>::const_iterator begin() const { return items_.begin(); }
  std::vector<TEntry>::const_iterator end() const { return items_.end(); }

private:
  std::vector<TEntry> items_;
};

// A flag text reads as true when it is "True" in any letter case or a number other
// than 0; any other text, the empty one included, is false.
bool ReadFlag(const std::string& text);
inline const char* FlagText(bool value) { return value ? "-1" : "0"; }

class TTableInfo {
public:
  std::string Schema;     // empty where the database has none
  std::string TableName;
  TStringList Columns;    // column names in table order
  TExactNameValueList ColumnTypes;     // name=type as written in SQL ("varchar(255)")
  TExactNameValueList NotNulls;        // name=flag
  TExactNameValueList PrimaryKeys;     // name=flag
  TExactNameValueList AutoIncrements;  // name=flag
  TExactNameValueList Defaults;        // name=bare default value, empty for none
  TExactNameValueList IndexColumns;    // index name=column names joined by "," in key order
  TExactNameValueList IndexTypes;      // index name="UNIQUE" or "NON_UNIQUE"
};

// The bare default expression of a column from the text a catalog reports: balanced
// outer parentheses are removed as long as they enclose the whole text ("((0))" gives
// "0", "(a)+(b)" stays), then a quoted literal ('it''s') gives its text (it's).
std::string UnwrapDefaultValue(const std::string& catalogText);
