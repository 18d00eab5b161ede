// What the query window decides about its SQL text without a window: whether a text runs
// as a query or a script, how a query's text is cleaned, the Access bracket rule, the
// caption and status texts, and the numbers' display formats.
#pragma once
#include <string>

namespace SqlText {

// Runs as a query: the text, trimmed and lower-cased, begins with "select".
bool IsQueryText(const std::string& sql);
// The text of a query: trimmed, one trailing ";" removed.
std::string QueryText(const std::string& sql);
// The text with the brackets around its names taken off ([my table] becomes my table), for
// a driver that takes names without them; brackets inside strings stay.
std::string WithoutNameBrackets(const std::string& sql);
// The first line of the editor's text, for the caption "Query - <line>".
std::string FirstLine(const std::string& text);
// "%d records, %.3f seconds."; a count that could not be had (-1) is said so, not shown.
std::string RecordsText(long long records, double seconds);
// Seconds in the general floating-point form + " seconds. ".
std::string SecondsText(double seconds);
// Whether a statement of a script returns rows, from its first word.
bool ReturnsRows(const std::string& statement);
// Whether a statement writes rows and has a count of them to tell (INSERT, UPDATE, DELETE,
// MERGE, REPLACE), from its first word.
bool ChangesRows(const std::string& statement);
// "1 row affected." / "%d rows affected."
std::string RowsAffectedText(long long rows);
// Where the statement that starts on `line` (from 1) with `statementText` begins in
// `script`; script.size() when it cannot be found.
size_t StatementOffset(const std::string& script, size_t line, const std::string& statementText);
// A number shown with a display format of the database types ("#0", "#0.###..."), with "."
// as decimal separator; text that is no number comes back unchanged.
std::string FormatNumber(const std::string& value, const std::string& format);

}  // namespace SqlText
