#pragma once
// Turns the structure of one table into CREATE TABLE and CREATE INDEX text for one
// database type, runs such a script, and answers what the table dialogs ask of the
// database type: column types, large-object types, name limits and name checks.
//
// Each database type has one final subclass (database/<type>/U<Type>TableCreator.h)
// whose constructor completes the object through Initialize(). The creator owns its
// dialect; the table structure and the executor are borrowed.

#include <memory>
#include <string>

#include "core/UTypes.h"
#include "database/UDBHelper.h"
#include "database/UFieldInfo.h"
#include "database/UTableInfo.h"

class TSqlExecutor;

class TTableCreator {
public:
  virtual ~TTableCreator();
  TTableCreator(const TTableCreator&) = delete;
  TTableCreator& operator=(const TTableCreator&) = delete;

  std::string SQL;                // CREATE TABLE text of the last GenerateSQL
  TStringList IndexSQLs;          // one CREATE INDEX statement per entry
  TStringList QuoteChars;         // removed by the cleaners, refused by the checks
  TStringList InvalidChars;       // removed by the cleaners, refused by the checks
  TStringList SeparatorChars;     // replaced by "_" by the cleaners, refused by the checks
  TStringList WideBracketChars;   // replaced by "_" by the cleaners
  TTableInfo* TableInfo = nullptr;        // borrowed; GenerateSQL writes its NotNulls
  TFieldInfo FieldInfo;                   // the column being written
  TSqlExecutor* SqlExecutor = nullptr;    // borrowed
  std::unique_ptr<TDBHelper> DBHelper;
  TStringList FieldNames;         // column names of the statement being built
  std::string DefaultFieldType;   // the type of a column that has none
  TStringList FieldTypes;         // column types offered, in the database's order
  TStringList FieldTypeModes;     // whole-table type choices of the create-table dialog
  TStringList LobTypes;           // large-object column types (see IsLobType)

  virtual void BeforeExecuteSQL() {}
  virtual void AfterExecuteSQL() {}
  virtual std::string GetQualifiedTableName() const;
  virtual std::string MapFieldType(const std::string& fieldType) const { return fieldType; }
  // The column text with the dialect's auto-increment clause appended.
  virtual std::string AddAutoIncrement(const std::string& columnText) const;
  // Written directly after the closing parenthesis of CREATE TABLE.
  virtual std::string GetTableOptions() const { return {}; }
  // True: index names need only be unique within their table.
  virtual bool IndexNamesPerTable() const { return true; }
  virtual void SetSqlExecutor(TSqlExecutor* executor) { SqlExecutor = executor; }
  virtual int GetMaxTableNameLength() const { return 255; }
  // Columns, indexes and the primary-key constraint.
  virtual int GetMaxNameLength() const { return 255; }
  virtual std::string NormalizeNameCase(const std::string& name) const { return name; }
  virtual bool AllowsAutoIncrement() const { return false; }
  virtual bool AllowsDefault() const { return true; }
  virtual bool AllowsNotNull() const { return true; }
  virtual bool AllowsIndexes() const { return true; }
  // True where two quoted column names that differ only in case are two columns.
  virtual bool ColumnNamesCaseSensitive() const { return false; }

  void SetTableInfo(TTableInfo* tableInfo) { TableInfo = tableInfo; }
  // Fills SQL and IndexSQLs from TableInfo; marks key and single-column unique-index
  // columns NOT NULL in TableInfo.
  void GenerateSQL();
  // SQL and the index statements, each ended by ";", joined by CR LF.
  std::string GetScript() const;
  // Runs the script through SqlExecutor between BeforeExecuteSQL and AfterExecuteSQL;
  // AfterExecuteSQL runs also when the script fails, and the executor's exception
  // reaches the caller.
  bool ExecuteSQL(const std::string& script);

  // "" when the name is acceptable, else the message to show.
  std::string CheckTableName(const std::string& name) const;
  std::string CheckFieldName(const std::string& name) const;
  std::string CheckIndexName(const std::string& name) const;
  // Names taken from elsewhere made acceptable.
  std::string CleanTableName(const std::string& name) const;
  std::string CleanFieldName(const std::string& name) const;
  std::string CleanFieldNameList(const std::string& list) const;

  bool IsLobType(const std::string& fieldType) const;  // without regard to case

protected:
  TTableCreator();
  // Completes construction; each final subclass calls it from its constructor.
  void Initialize();

  virtual std::unique_ptr<TDBHelper> CreateDBHelper() const = 0;
  // Fills FieldTypes and sets DefaultFieldType to the database's own default.
  virtual void GetFieldTypes() = 0;
  virtual void GetLobTypes() = 0;

  std::string QuotedFieldName() const { return DBHelper->QuoteName(FieldInfo.Name); }

private:
  void ForceNotNullKeys();
  void MakeUniqueFieldNames();
  void LoadFieldInfo(size_t index);
  void BuildCreateTableSQL();
  void BuildIndexSQLs();
  bool IndexUsesPrimaryKey(const std::string& columns) const;
  std::string MakeIndexName(const std::string& name) const;
  std::string QuoteNameList(const std::string& columns) const;
  std::string CheckName(const std::string& name, const char* what, int maxLength) const;
  std::string CleanName(const std::string& name, bool simplifyDots, int maxLength) const;

  // The source column name of each entry of FieldNames (by position).
  TStringList SourceNames;
};

// Dotted names taken from documents ("orders.items.item") reduced to their meaningful
// part ("item"); a name without "." is unchanged.
std::string SimplifyDottedName(const std::string& name);
