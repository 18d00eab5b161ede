#pragma once
// What an editable dataset needs to know of a SELECT text before it may write rows back:
// the one table it reads, and which table column each result column shows. Only the top
// level of the text is read; a subquery inside WHERE does not change which rows come back.

#include <string>
#include <vector>

#include "database/dac/USqlLexer.h"

// One entry of the select list.
struct TSelectItem {
  bool Star = false;            // "*" or "q.*"
  std::string Qualifier;        // the part before the column or star, unquoted; "" when none
  std::string Column;           // unquoted
  bool ColumnQuoted = false;    // a quoted name is matched with its case
  std::string Alias;            // "" when none
  size_t Begin = 0, End = 0;    // byte range of the item in the text
};

struct TSelectShape {
  // Empty when the text reads plain columns of one table; else a sentence for the user
  // saying why its rows cannot be written back.
  std::string ReadOnlyReason;
  std::string Schema;           // unquoted; "" when not written
  std::string Table;            // unquoted
  bool TableQuoted = false;
  std::string Alias;            // the table's alias, unquoted; "" when none
  std::string TableText;        // the table's name as written, with its schema
  std::string TableRefText;     // the table reference as written, with its alias
  std::string QualifierText;    // what qualifies a column of this table: alias or name, as written
  std::vector<TSelectItem> Items;
  size_t ListEnd = 0;           // byte offset just after the select list
  size_t TextEnd = 0;           // byte offset after the statement, without a trailing ";"
  // One SELECT with no row limit, lock or INTO of its own at its top level: a LIMIT or
  // OFFSET clause put at TextEnd reads its rows from an offset. Known also when read-only.
  bool Pageable = false;
  // Has an ORDER BY at its top level (the last clause of a Pageable text).
  bool Ordered = false;
};

// Reads `sql` with the quotes and comments of the dialect.
TSelectShape ParseSelectShape(const std::string& sql, TScriptDialect dialect);
