#pragma once
// What each engine offers that the layers above write differently for.

#include <string>
#include <vector>

class TUniConnection;

// What the layers above write differently for each engine. The engine's driver answers
// (as Qt's QSqlDriver::hasFeature does), so that a new provider is its folder and its
// registry line, and no layer compares provider names.
struct TDriverFeatures {
  // The quotes of a name: "x", `x` or [x]; the closing one is doubled inside.
  char NameOpen = '"', NameClose = '"';
  // How an INSERT hands back the key the database chose for the new row.
  enum class TInsertedKey { None, Returning, OutputInserted };
  TInsertedKey InsertedKey = TInsertedKey::None;
  // Asked in order after an insert for the key the engine generated, until one answers.
  std::vector<std::string> LastInsertIdQueries;
  // Asks the session's own schema (or database); "" when there is nothing to ask.
  std::string CurrentSchemaQuery;
  // An INSERT that gives no column: "INSERT INTO t" and this.
  std::string NoColumnsInsert = " DEFAULT VALUES";
  // A second session starts in the logon's database, not in the one the first moved to
  // with "use": it is moved there too.
  bool SessionsMoveWithUse = false;
  // The driver only reads.
  bool ReadOnly = false;
  // A session serves one result at a time: a long read goes on a session of its own.
  bool OneResultPerSession = false;
  // A second statement can run while a result of the same session is open.
  bool ResultsBesideOpenRead = false;
  // A write on the session of an unfinished read commits only when the read ends.
  bool WritesWaitForReads = false;
  // Every table row has a rowid that can stand in for a missing key, and large values
  // are read by it in pieces.
  bool RowidKey = false;
  // The rowid is the engine's to renumber (SQLite's VACUUM does): a row written by it is
  // also matched on its values as read, so that a renumbered row is refused, never another
  // written. The condition that column "{0}" still holds a value: "{1}" is the value bound
  // as text, "{2}" as bytes, "{3}" as a floating-point number where it reads as one (else
  // NULL); all three are NULL for NULL. For a value held only by its size, the condition
  // that "{0}" is "{1}" bytes long.
  std::string SameValueAsRead;
  std::string SameSizeAsRead;
  // Expressions that the engine answers without reading a large value: the value's size
  // when it is larger than a limit (else NULL), and the value itself when it is not (else
  // NULL); "{0}" stands for the column and "{1}" for the limit. Empty where reading the
  // size costs as much as the value.
  std::string SizeOverLimit;
  std::string ValueUpToLimit;
  // The first "{2}" bytes of a value larger than the limit (else NULL), where an engine
  // that reads the whole value to tell its size gives them with the row at no further
  // cost; empty where a read of them by key costs little.
  std::string HeadOverLimit;
  // SQL text loses the brackets of its names before it is run ([my table] is my table).
  bool NamesWithoutBrackets = false;
  // How a SELECT reads its rows from an offset: the clause appended to it.
  enum class TRowPaging { None, LimitOffset, OffsetFetch };
  TRowPaging Paging = TRowPaging::None;
  // A data source of any kind: which database is behind it is not known, so no table can
  // be created, dropped or described in its SQL.
  bool UnknownEngine = false;
};

// What the connection's engine offers: asked of its driver, or before it connects of a
// new driver of its provider; the defaults for a provider nobody registered.
TDriverFeatures DriverFeatures(TUniConnection& connection);
