/*
 * Builds the SQL text in which Firebird and InterBase differ from the generic dialect of
 * TDBHelper: row limits, Boolean defaults, column definitions and table changes. The methods only
 * return text and run nothing. Table and column names enter the ALTER TABLE statements exactly as
 * passed in, so a name that needs quotes must arrive quoted.
 */
#include "database/types/interbase/UInterbaseDBHelper.h"

#include <fmt/format.h>

#include "core/UStrUtils.h"

std::string TInterbaseDBHelper::LimitRows(const std::string& query, int rowCount,
                                          TUniConnection*) const {
  // The limit follows the whole query: "select * from t" with 10 becomes "select * from t rows
  // 10". The query must come without a closing semicolon.
  return query + " rows " + std::to_string(rowCount);
}

std::string TInterbaseDBHelper::GetDefaultClause(const TFieldInfo& field) const {
  if (!SameText(field.FieldType, "boolean")) return TDBHelper::GetDefaultClause(field);
  TFieldInfo flag = field;
  // SameText ignores case, so the copy gives the base class one spelling of the type.
  flag.FieldType = "boolean";
  const std::string clause = TDBHelper::GetDefaultClause(flag);
  // Both comparisons are exact, blanks included; any other clause counts as no default.
  if (clause == " DEFAULT '1' ") return " DEFAULT TRUE ";
  if (clause == " DEFAULT '0' ") return " DEFAULT FALSE ";
  return {};
}

std::string TInterbaseDBHelper::GetColumnDefinition(const TFieldInfo& field) const {
  // The dialect has no auto-increment clause, so an auto-increment column keeps its
  // ordinary definition instead of being reduced to a bare name without a type.
  std::string clause = GetAutoIncrementClause();
  if (field.AutoIncrement && !clause.empty()) return QuoteName(field.Name) + " " + clause;
  return TDBHelper::GetColumnDefinition(field);
}

std::string TInterbaseDBHelper::GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                                  const TFieldInfo& newField) const {
  std::string result;
  const std::string& name = newField.Name;
  if (newField.FieldType != oldField.FieldType)
    result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} TYPE {};", table, name, newField.FieldType);
  if (newField.DefaultValue != oldField.DefaultValue) {
    // A Boolean text that reads as neither value sets nothing, as in CREATE TABLE.
    const std::string clause = Trim(GetDefaultClause(newField));
    if (newField.DefaultValue.empty())
      result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} DROP DEFAULT;", table, name);
    else if (!clause.empty())
      result += fmt::format("\r\nALTER TABLE {} ALTER COLUMN {} SET {};", table, name, clause);
  }
  // Removes the line break before the first statement; with type and default unchanged the result
  // is empty.
  return Trim(result);
}

std::string TInterbaseDBHelper::GetDropColumnSQL(const std::string& table, const std::string& column) const {
  return fmt::format("ALTER TABLE {} DROP {};", table, column);
}
