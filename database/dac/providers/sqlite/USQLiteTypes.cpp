#include <cstdlib>
#include <string>

#include "database/dac/providers/sqlite/USQLiteDriver.h"

std::string SQLiteQuoteName(const std::string& name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Declared type -> field type. SQLite keeps the declared type of a table column even in
// a result without rows, so a "where 1=0" probe types its columns the same way. The
// first matching row wins; names are compared in upper case, "(n)" gives the size.
//
//   declared type                                   field type     size
//   BOOLEAN, BOOL, BIT                              ftBoolean
//   TINYINT, SMALLINT, INT2                         ftSmallint
//   BIGINT, INT8, UNSIGNED BIG INT                  ftLargeint
//   other names containing "INT"                    ftInteger
//   NCHAR(n), NVARCHAR(n), NATIVE CHARACTER(n), ... ftWideString   n
//   CHAR(n), VARCHAR(n), CHARACTER(n), ...          ftString       n
//   NTEXT, NCLOB, N...CHAR without (n)              ftWideMemo
//   TEXT, CLOB, MEMO, JSON, XML, *TEXT, ...CHAR     ftMemo
//     without (n)
//   BINARY(n)                                       ftBytes        n
//   VARBINARY(n)                                    ftVarBytes     n
//   BLOB, *BLOB, IMAGE, BYTEA, BINARY, VARBINARY,   ftBlob
//     no declared type at all
//   MONEY, CURRENCY                                 ftCurrency
//   REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL, NUMBER   ftFloat
//   DATETIME, TIMESTAMP                             ftDateTime
//   DATE                                            ftDate
//   TIME                                            ftTime
//   anything else (numeric affinity)                ftFloat
// Result columns that are expressions have no declared type: they take the type of
// their first value (integer ftLargeint, real ftFloat, text ftMemo, blob ftBlob), ftMemo
// when there is no row.
TFieldType SQLiteFieldType(const std::string& declaredType, int& size) {
  size = 0;
  std::string t = UpperCase(declaredType);
  int length = 0;
  size_t paren = t.find('(');
  if (paren != std::string::npos) {
    length = std::atoi(t.c_str() + paren + 1);
    t.resize(paren);
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  auto has = [&](const char* part) { return t.find(part) != std::string::npos; };
  auto sized = [&](TFieldType type) {
    size = length;
    return type;
  };

  if (t == "BOOLEAN" || t == "BOOL" || t == "BIT") return ftBoolean;
  if (has("INT")) {
    if (t == "TINYINT" || t == "SMALLINT" || t == "INT2") return ftSmallint;
    if (t == "BIGINT" || t == "INT8" || t == "UNSIGNED BIG INT") return ftLargeint;
    return ftInteger;
  }
  bool wide = !t.empty() && t[0] == 'N' && (has("CHAR") || has("TEXT") || has("CLOB"));
  wide = wide || has("NATIVE CHARACTER");
  if (has("CHAR") && length > 0) return sized(wide ? ftWideString : ftString);
  if (has("CHAR") || has("TEXT") || has("CLOB") || t == "MEMO" || t == "JSON" || t == "XML")
    return wide ? ftWideMemo : ftMemo;
  if (t == "BINARY" && length > 0) return sized(ftBytes);
  if (t == "VARBINARY" && length > 0) return sized(ftVarBytes);
  if (t.empty() || has("BLOB") || t == "IMAGE" || t == "BYTEA" || t == "BINARY" || t == "VARBINARY")
    return ftBlob;
  if (t == "MONEY" || t == "CURRENCY") return ftCurrency;
  if (t == "DATETIME" || t == "TIMESTAMP") return ftDateTime;
  if (t == "DATE") return ftDate;
  if (t == "TIME") return ftTime;
  return ftFloat;
}
