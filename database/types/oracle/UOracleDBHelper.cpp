/*
 * Builds the SQL text that differs in Oracle: MERGE for upserts, ROWNUM for row limits, to_char
 * for formatted columns, and the forms of renaming and altering. The methods only compose strings
 * and keep no state. Several decide by searching the lower-cased query text, not by parsing it.
 * Types and defaults without an Oracle rule go to TDBHelper.
 */
#include "database/types/oracle/UOracleDBHelper.h"

#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "database/UNameText.h"

using namespace vkdb;

std::string TOracleDBHelper::QuoteName(const std::string& name) const {
  return QuotePair(name, '"', '"');
}

std::string TOracleDBHelper::GetUpsertSQL(const std::string& schema, const std::string& table,
                                          const std::string& keyColumn, const TStringList& columns,
                                          const TStringList& values) const {
  TUpsertParts p = BuildUpsertParts(schema, table, keyColumn, columns, values, true);
  // DUAL has exactly one row, so the statement handles one record: it updates when the key
  // condition finds a match and inserts otherwise.
  return "MERGE INTO " + p.Table + " USING dual ON (" + p.KeyCondition + ")\r\n" +
         "WHEN MATCHED THEN UPDATE SET " + p.Assignments + "\r\n" +
         "WHEN NOT MATCHED THEN INSERT (" + p.Columns + ")\r\n" + "VALUES (" + p.Values + ")";
}

std::string TOracleDBHelper::GetStringToDateFunction(TFieldType fieldType) const {
  switch (fieldType) {
    case ftDate:
    case ftTime:
    case ftDateTime:
      return "to_date";
    // to_date cannot read fractional seconds, so timestamps need a function of their own.
    case ftTimeStamp:
      return "to_timestamp";
    default:
      // Empty text means that the type has no conversion function.
      return {};
  }
}

std::string TOracleDBHelper::LimitRows(const std::string& query, int rowCount,
                                       TUniConnection*) const {
  std::string lower = LowerCase(query);
  std::string n = std::to_string(rowCount);
  // "select * from emp" with 10 becomes "select * from emp where ROWNUM <= 10". A match inside a
  // literal or a name merely causes wrapping, which limits the rows just as well.
  if (Contains(lower, "where") || Contains(lower, "order by"))
    return "select * from (" + query + ") where ROWNUM <= " + n;
  return query + " where ROWNUM <= " + n;
}

std::string TOracleDBHelper::GetColumnSelectExpression(const std::string& column,
                                                       const std::string& format) const {
  std::string quoted = QuoteName(column);
  if (format.empty() || LowerCase(format) == "default") return quoted;
  // The alias repeats the column name; without it the result column would be named after the
  // to_char expression.
  return fmt::format("to_char({},'{}') {}", quoted, format, quoted);
}

std::string TOracleDBHelper::GetTrimmedColumnSelectExpression(const std::string& column,
                                                              const std::string& format) const {
  std::string quoted = QuoteName(column);
  if (format.empty()) return quoted;
  // to_char keeps a leading blank for the sign and pads numbers: 5 with the format 999 gives three
  // blanks and "5", which ltrim reduces to "5".
  return fmt::format("ltrim(to_char({},'{}')) {}", quoted, format, quoted);
}

std::string TOracleDBHelper::GetDefaultClause(const TFieldInfo& field) const {
  const std::string& type = field.FieldType;
  if (type == "date") return " DEFAULT sysdate ";
  // A substring test, so that forms with a precision such as "timestamp(6)" match as well.
  if (Contains(type, "timestamp")) return " DEFAULT CURRENT_TIMESTAMP ";
  // number(1) serves as the boolean type, so the words true and false, in any case, become 1 and
  // 0; other values are inserted as given.
  if (type == "number(1)") {
    std::string lower = LowerCase(field.DefaultValue);
    if (lower == "false") return " DEFAULT 0 ";
    if (lower == "true") return " DEFAULT 1 ";
    return " DEFAULT " + field.DefaultValue + " ";
  }
  return TDBHelper::GetDefaultClause(field);
}

std::string TOracleDBHelper::GetRenameTableSQL(const std::string& oldName,
                                               const std::string& newName) const {
  // RENAME knows only the user's own schema; a qualified table is renamed through
  // ALTER TABLE, whose new name is never qualified.
  bool inQuotes = false;
  for (char c : oldName) {
    // A doubled quote inside a quoted name flips the flag twice and leaves it as it was. Thus
    // HR.EMP counts as qualified, while "A.B" in quotes is one plain name.
    if (c == '"') inQuotes = !inQuotes;
    else if (c == '.' && !inQuotes) return fmt::format("ALTER TABLE {} RENAME TO {};", oldName, newName);
  }
  return fmt::format("RENAME {} TO {};", oldName, newName);
}

std::string TOracleDBHelper::GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                               const TFieldInfo& newField) const {
  std::string column = newField.FieldType;
  // The default must precede the null constraint in Oracle's syntax, so the order of these two
  // steps matters.
  if (newField.DefaultValue != oldField.DefaultValue)
    column += " DEFAULT " + DefaultValueSQL(newField.DefaultValue, newField.FieldType);
  // Written only on a change, because Oracle raises an error when a column that is already NOT
  // NULL is set to NOT NULL again, and likewise for NULL.
  if (newField.NotNull != oldField.NotNull) column += newField.NotNull ? " NOT NULL" : " NULL";
  return fmt::format("ALTER TABLE {} MODIFY ({} {});", table, newField.Name, column);
}

bool TOracleDBHelper::CanCountRecords(TUniConnection*, const std::string& query) const {
  std::string lower = LowerCase(query);
  // Both tests are needed: with its leading blank " pivot" is not found inside " unpivot".
  return !Contains(lower, " pivot") && !Contains(lower, " unpivot");
}
