// What the create-table and edit-table dialogs decide without a window: the rows of a
// table as loaded for editing, the checks of the user's rows, the table structure handed
// to the table creator, and the ALTER script of the changes. SQL text comes from the
// table creator and the dialect alone.
#pragma once
#include <string>
#include <vector>

#include "core/UTypes.h"
#include "database/UFieldInfo.h"
#include "database/UIndexInfo.h"
#include "database/UTableInfo.h"

class TDBHelper;
class TTableCreator;

namespace TableDesign {

// Columns of the column grid and of the index grid (after the numbering column).
enum TColumnCell { ccName = 0, ccType, ccDefault, ccNotNull, ccPrimaryKey, ccAutoIncrement, ccColumnID };
enum TIndexCell { icName = 0, icColumns, icType, icIndexID };

// One row of the column grid as the user left it. Loaded: the position of the column in
// TLoadedTable::Columns, -1 for a row the user added.
struct TColumnRow {
    std::string Name, FieldType, DefaultValue;
    bool NotNull = false, PrimaryKey = false, AutoIncrement = false;
    int Loaded = -1;
};

struct TIndexRow {
    std::string Name, Columns, IndexType;
    int Loaded = -1;
};

// A column as it came from the database: the name the catalog gives it (used in every
// statement) and the row shown for it (the name cleaned and made unique).
struct TLoadedColumn {
    std::string RealName;
    TFieldInfo Shown;
};

struct TLoadedIndex {
    std::string RealName;
    TIndexInfo Shown;
};

struct TLoadedTable {
    std::string Schema;     // as the catalog names it
    std::string TableName;  // as the catalog names it
    std::vector<TLoadedColumn> Columns;
    std::vector<TLoadedIndex> Indexes;
    // The last column flagged as primary key ("" when none).
    std::string PrimaryKeyColumn;
};

// A flag text of a table structure shown as a check box: "1", "-1" and "True" tick it.
bool IsTickedFlag(const std::string& text);

// The rows of a structure: names cleaned by the creator and numbered where two collide
// (without regard to case), empty types replaced by the creator's default type.
// `normalizeIndexColumns`: the index column text passed through NormalizeNameCase (the
// edit dialog) rather than CleanFieldNameList (the view of the create dialog).
TLoadedTable LoadTable(const TTableInfo& info, const TTableCreator& creator, bool normalizeIndexColumns);
std::vector<TColumnRow> ColumnRows(const TLoadedTable& table);
std::vector<TIndexRow> IndexRows(const TLoadedTable& table);

// The first problem of the user's input, with where to show it.
enum class TPage { None, Table, Columns, Indexes };
struct TProblem {
    std::string Message;  // empty: no problem
    TPage Page = TPage::None;
    int Row = -1;         // data row from 0
    int Cell = -1;        // TColumnCell or TIndexCell
    explicit operator bool() const { return !Message.empty(); }
};

// The checks of both dialogs. `loaded` is the table being edited (the edit dialog), or
// null for a new table: then only a large-object type refuses a primary key. When
// editing, a key flag is checked only on rows where it was ticked by the user: a key of
// several columns that was there already stays valid.
TProblem Validate(const std::string& tableName, const std::vector<TColumnRow>& columns,
                  const std::vector<TIndexRow>& indexes, const TTableCreator& creator,
                  const TLoadedTable* loaded);

// The structure of a new table from the rows: names trimmed and passed through
// NormalizeNameCase, flags "-1"/"0", index type "UNIQUE" or "NON_UNIQUE".
TTableInfo FillTableInfo(const std::string& schema, const std::string& tableName,
                         const std::vector<TColumnRow>& columns, const std::vector<TIndexRow>& indexes,
                         const TTableCreator& creator);

// What the user did to a loaded table.
struct TAlteration {
    std::string Schema;      // empty where the database has no schemas
    std::string TableName;   // the text of the table-name box
    std::vector<TColumnRow> Columns;
    std::vector<TIndexRow> Indexes;
    std::vector<int> DeletedColumns;  // positions in TLoadedTable::Columns, in order of deletion
    std::vector<int> DeletedIndexes;  // positions in TLoadedTable::Indexes
};

// The statements of the change, one per entry, in the order rename table, drop indexes,
// add columns, drop columns, rename and alter columns, create indexes. A change the
// dialect does not allow raises an Exception "Operation is not supported: ..."; the
// statements built before it are left in `statements`.
void BuildAlterScript(const TLoadedTable& loaded, const TAlteration& change, const TDBHelper& dialect,
                      const TTableCreator& creator, TStringList& statements);

}  // namespace TableDesign

class TSqlExecutor;
class TUniConnection;

namespace TableDesign {
// Runs a table's change script. Where the database undoes table changes, the script runs
// in one transaction (a savepoint inside one already open), rolled back when a statement
// fails, and the answer is true; elsewhere the statements before a failure stay applied.
// Raises the script's error.
bool RunTableScript(TSqlExecutor& executor, TUniConnection& connection, const TDBHelper& dialect,
                    const std::string& script);
// The message of a script the database stopped part-way: the statement's message and
// line, and whether statements before it ran and stay applied or were undone.
std::string ScriptFailureMessage(const std::exception& error, bool undone = false);
}  // namespace TableDesign
