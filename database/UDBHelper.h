#pragma once
// The SQL dialect of one database type: identifier quoting and qualification, literal
// escaping, column-definition clauses, which table changes the database allows, and
// the statement texts the table dialogs generate. Stateless: every answer depends only
// on the class and the arguments. Whoever creates a dialect object owns it.
//
// Statement texts end with ";" and carry no line break unless a dialect joins several
// statements with CR LF; row-limited queries and upsert texts carry no ";". Table and
// column names are placed as the caller passes them, except where QuoteName is named.

#include <string>

#include "core/UException.h"
#include "core/UTypes.h"
#include "database/UFieldInfo.h"
#include "database/UIndexInfo.h"
#include "database/dac/UUniDAC.h"

// Raised by an operation a dialect does not provide (the upsert of Access, DBF, ...).
class EAbstractError : public Exception {
public:
  EAbstractError() : Exception("Abstract method called") {}
};

// The SQL text of a column default the user typed or the catalog reported: a number, a
// quoted string, a keyword such as NULL or CURRENT_TIMESTAMP, a function call or a
// parenthesised expression stays as it is (a number is quoted for a text column); any
// other text is a string and is quoted, its quotes doubled.
std::string DefaultValueSQL(const std::string& value, const std::string& fieldType);

class TDBHelper {
public:
  virtual ~TDBHelper() = default;

  // The class name ("TOracleDBHelper"), used in messages.
  virtual const char* ClassName() const { return "TDBHelper"; }

  // The name as an identifier of this database. A dialect with quote characters
  // encloses the name, doubling its closing character inside; a name that is already
  // wholly enclosed passes unchanged. The base returns the name unchanged.
  virtual std::string QuoteName(const std::string& name) const;
  // A name read from the catalog as an identifier that denotes exactly it: the dialect's
  // quoting, also where QuoteName would pass a name through that only looks enclosed
  // ("[t]", "\"t\"") or where the dialect quotes nothing (double quotes then). Blanks stay.
  std::string QuoteExactName(const std::string& name) const;
  // QuoteName(trimmed name), preceded by QuoteName(trimmed schema) + "." when the
  // trimmed schema is not empty.
  virtual std::string QualifyName(const std::string& schema, const std::string& name) const;
  // The body of a text literal: every "'" doubled.
  virtual std::string EscapeString(const std::string& text) const;
  // Insert-or-update of one row; raises EAbstractError where the database has none.
  // `columns` and `values` are parallel; `keyColumn` must be one of the columns, else
  // an Exception "List index (-1) out of bounds" is raised.
  virtual std::string GetUpsertSQL(const std::string& schema, const std::string& table,
                                   const std::string& keyColumn, const TStringList& columns,
                                   const TStringList& values) const;
  virtual std::string GetParamExpression(const std::string& name, const std::string& typeName) const;
  virtual std::string GetNowFunction() const;
  virtual bool NeedsStringToDateFunction() const = 0;
  // Raises when NeedsStringToDateFunction answers true and the dialect names none.
  virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
  virtual std::string GetServerTimeSQL() const;
  // The query limited to `rowCount` rows; `connection` may be null where the dialect
  // does not need it.
  virtual std::string LimitRows(const std::string& query, int rowCount,
                                TUniConnection* connection) const;
  // The select list of every column of a table, with the row id where the database
  // reads one only when named (SQLite: "*,rowid").
  virtual std::string GetAllColumnsSelectList() const { return "*"; }
  virtual std::string GetColumnSelectExpression(const std::string& column,
                                                const std::string& format) const;
  virtual std::string GetTrimmedColumnSelectExpression(const std::string& column,
                                                       const std::string& format) const;
  virtual std::string GetBlobTypeNames() const;
  virtual std::string GetClobTypeNames() const;
  virtual std::string GetWideClobTypeNames() const;
  virtual std::string GetAutoIncrementClause() const;
  // The DEFAULT clause of a column whose DefaultValue is not empty, with a blank at both
  // ends (or empty where the database takes none).
  virtual std::string GetDefaultClause(const TFieldInfo& field) const;
  virtual bool CanEditTableStruct() const;
  virtual bool CanRenameTable() const;
  virtual std::string GetRenameTableSQL(const std::string& oldName, const std::string& newName) const;
  virtual std::string GetColumnDefinition(const TFieldInfo& field) const;
  virtual bool CanPositionColumn() const;
  virtual bool CanDropColumn() const;
  virtual bool CanRenameColumn() const;
  virtual std::string GetRenameColumnSQL(const std::string& table, const std::string& oldName,
                                         const std::string& newName) const;
  virtual bool CanAlterColumn() const;
  virtual std::string GetAlterColumnSQL(const std::string& table, const TFieldInfo& oldField,
                                        const TFieldInfo& newField) const;
  virtual bool CanAlterColumnDefault() const;
  virtual bool CanAlterColumnNullable() const;
  virtual bool CanAlterColumnKey() const;
  virtual std::string GetDropIndexSQL(const std::string& table, const std::string& indexName) const;
  virtual bool CanAlterIndex() const;
  // Whether the database undoes table changes (ALTER, CREATE/DROP INDEX) with the
  // transaction they ran in, so a script of them can be all or nothing.
  virtual bool CanUndoTableChanges() const { return false; }
  virtual bool CanCountRecords(TUniConnection* connection, const std::string& query) const;
  // Rewrites a list of column type texts in place.
  virtual void AdjustFieldTypes(TStringList& fieldTypes) const;

  // "ALTER TABLE t ADD <definition>[ AFTER prev| FIRST];"
  std::string GetAddColumnSQL(const std::string& table, const std::string& previousColumn,
                              const TFieldInfo& field) const;
  // "ALTER TABLE t DROP COLUMN c;" (Firebird: without COLUMN).
  virtual std::string GetDropColumnSQL(const std::string& table, const std::string& column) const;
  // "CREATE UNIQUE INDEX ..." or, for any other type, "CREATE  INDEX ..." (two blanks).
  std::string GetCreateIndexSQL(const std::string& table, const TIndexInfo& index) const;

protected:
  // The three lists of an upsert text, walked once over `columns`/`values`.
  struct TUpsertParts {
    std::string Table;        // QualifyName(schema, table)
    std::string Key;          // QuoteName(keyColumn)
    std::string KeyCondition; // Key + "=" + the key's value
    std::string Columns;      // quoted names joined by ","
    std::string Values;       // values joined by ","
    std::string Assignments;  // quoted name + "=" + value joined by ","
  };
  // `skipKeyInAssignments`: leave the key column (compared exactly) out of Assignments.
  // `requireKey`: raise when the key column is not among the columns.
  TUpsertParts BuildUpsertParts(const std::string& schema, const std::string& table,
                                const std::string& keyColumn, const TStringList& columns,
                                const TStringList& values, bool skipKeyInAssignments,
                                bool requireKey = true) const;
  // Quoting shared by the dialects with a pair of quote characters.
  static std::string QuotePair(const std::string& name, char open, char close);
  // "select top n" + the query after its leading SELECT (and DISTINCT or ALL).
  static std::string LimitWithTop(const std::string& query, int rowCount);
};
