/*
 * Turns a table as the catalog describes it into editable rows, and turns the edited rows back
 * into a table structure or a list of ALTER statements. LoadTable keeps each catalog name beside
 * the name shown, and the rows made from it carry their position in the loaded lists as Loaded.
 * That position is how Validate and BuildAlterScript tell a kept or changed row from an added one.
 * BuildAlterScript checks neither empty nor duplicate names, so Validate has to pass first.
 * RunTableScript executes the finished text, and ScriptFailureMessage words the error it raises.
 * The functions share no mutable state.
 */
#include "desktop/tables/UTableDesign.h"

#include <fmt/format.h>

#include "core/UException.h"
#include "core/UStrUtils.h"
#include "database/UDBHelper.h"
#include "database/UTableCreator.h"
#include "engine/UFolderScanner.h"

namespace TableDesign {

// The match is exact and case-sensitive, so "true", "Y", "0" and an empty text all leave the box
// unticked. "-1" is the ticked form that FillTableInfo produces.
bool IsTickedFlag(const std::string& text)
{
    return text == "1" || text == "-1" || text == "True";
}

namespace {

bool ContainsNoCase(const TStringList& list, const std::string& name)
{
    for (const std::string& s : list)
        if (SameText(s, name)) return true;
    return false;
}

// The next name that no earlier column of the load took.
std::string UniqueName(std::string name, const TStringList& used, const TTableCreator& creator)
{
    // Loops because the numbered name may itself be taken by an earlier column; each round numbers
    // the last attempt further. The creator's length limit goes along so that the numbered name
    // can be kept within it.
    while (ContainsNoCase(used, name))
        name = GetNextNumberedName(name, creator.GetMaxNameLength(), 4);
    return name;
}

// A name from the catalog: exactly that name.
std::string Quoted(const TDBHelper& dialect, const std::string& name)
{
    return dialect.QuoteExactName(name);
}

// Accepts ASCII letters, digits, the underscore and bytes from 0x80 up, so the bytes of a
// multi-byte UTF-8 letter pass. "order_id" is plain; "order id", "a-b" and the empty name are not.
// Typed picks the way of quoting by this answer.
bool IsPlainIdentifier(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name) {
        // Where char is signed, a byte such as 0xC3 is negative and would fail the comparison with
        // 0x80 without this cast.
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// A name the user typed, written as the table creator writes it, so that a column added
// here is named like one of CREATE TABLE (Firebird folds an unquoted name to upper case
// and finds it so). Anything but a plain identifier is quoted exactly.
std::string Typed(const TDBHelper& dialect, const std::string& name)
{
    return IsPlainIdentifier(name) ? dialect.QuoteName(name) : dialect.QuoteExactName(name);
}

// A schema of nothing but spaces counts as none and leaves the bare name. BuildAlterScript also
// uses this to put a schema before an index name.
std::string QualifiedTable(const TDBHelper& dialect, const std::string& schema, const std::string& table)
{
    if (Trim(schema).empty()) return Quoted(dialect, table);
    return Quoted(dialect, schema) + "." + Quoted(dialect, table);
}

// "a, b" as "quoted a,quoted b": a name that is a column row of the grid is written as
// that column is (its catalog name while unchanged), any other as typed.
std::string QuotedList(const TDBHelper& dialect, const std::string& columns, const TStringList& rowNames,
                       const TStringList& rowIdentifiers, const TTableCreator& creator)
{
    TStringList parts;
    SplitString(columns, ",", parts);
    std::string result;
    for (const std::string& part : parts) {
        const std::string name = Trim(part);
        // Skips empty entries, so "a,,b" or a trailing comma does not put an empty identifier into
        // the statement.
        if (name.empty()) continue;
        if (!result.empty()) result += ",";
        std::string identifier;
        // rowNames and rowIdentifiers run in parallel, one entry per column row. The first match
        // wins and case is ignored: "ID" typed for a row named "id" still gets that row's
        // identifier.
        for (size_t i = 0; i < rowNames.size() && identifier.empty(); ++i)
            if (SameText(rowNames[i], name)) identifier = rowIdentifiers[i];
        result += identifier.empty() ? Typed(dialect, creator.NormalizeNameCase(name)) : identifier;
    }
    return result;
}

// Row and cell stay -1 for a problem that belongs to no single row, such as an empty table name.
TProblem Problem(std::string message, TPage page, int row = -1, int cell = -1)
{
    return TProblem{std::move(message), page, row, cell};
}

}  // namespace

// Lookups into the structure go by the real name, since the shown name may differ from it.
// Positions in the two resulting lists serve as ids for the rows and for the deletion lists, so
// neither list may be reordered or shortened once rows were made from it.
TLoadedTable LoadTable(const TTableInfo& info, const TTableCreator& creator, bool normalizeIndexColumns)
{
    TLoadedTable table;
    table.Schema = info.Schema;
    table.TableName = info.TableName;
    if (info.Columns.empty()) return table;  // nor are its indexes shown
    TStringList used;
    for (const std::string& real : info.Columns) {
        TLoadedColumn column;
        column.RealName = real;
        // Two different catalog names can become the same text once cleaned. The later one is
        // numbered, while RealName keeps the two apart for the statements.
        column.Shown.Name = UniqueName(creator.CleanFieldName(real), used, creator);
        used.push_back(column.Shown.Name);
        column.Shown.FieldType = info.ColumnTypes.Value(real);
        if (column.Shown.FieldType.empty()) column.Shown.FieldType = creator.DefaultFieldType;
        column.Shown.DefaultValue = info.Defaults.Value(real);
        column.Shown.NotNull = IsTickedFlag(info.NotNulls.Value(real));
        column.Shown.PrimaryKey = IsTickedFlag(info.PrimaryKeys.Value(real));
        column.Shown.AutoIncrement = IsTickedFlag(info.AutoIncrements.Value(real));
        // Each key column overwrites the one before: a key over a and b leaves "b". The name has
        // to be copied here, before the column is moved into the list.
        if (column.Shown.PrimaryKey) table.PrimaryKeyColumn = column.Shown.Name;
        table.Columns.push_back(std::move(column));
    }
    for (const auto& [name, columns] : info.IndexColumns) {
        TLoadedIndex index;
        index.RealName = name;
        index.Shown.Name = name;
        index.Shown.Columns = normalizeIndexColumns ? creator.NormalizeNameCase(columns)
                                                    : creator.CleanFieldNameList(columns);
        // Anything but the exact text "UNIQUE", an empty type included, becomes NON_UNIQUE. An
        // untouched row therefore compares equal in BuildAlterScript.
        index.Shown.IndexType = info.IndexTypes.Value(name) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE";
        table.Indexes.push_back(std::move(index));
    }
    return table;
}

// The rows are copies, so the loaded table stays as the baseline that later edits are compared
// with.
std::vector<TColumnRow> ColumnRows(const TLoadedTable& table)
{
    std::vector<TColumnRow> rows;
    for (size_t i = 0; i < table.Columns.size(); ++i) {
        const TFieldInfo& f = table.Columns[i].Shown;
        // The values are matched to TColumnRow by position. The strings and the flags stand in
        // groups of one type, so a swapped pair would still compile.
        rows.push_back({f.Name, f.FieldType, f.DefaultValue, f.NotNull, f.PrimaryKey, f.AutoIncrement,
                        static_cast<int>(i)});
    }
    return rows;
}

// Like ColumnRows, the position goes in last as Loaded and leads back to the index's catalog name.
std::vector<TIndexRow> IndexRows(const TLoadedTable& table)
{
    std::vector<TIndexRow> rows;
    for (size_t i = 0; i < table.Indexes.size(); ++i) {
        const TIndexInfo& x = table.Indexes[i].Shown;
        rows.push_back({x.Name, x.Columns, x.IndexType, static_cast<int>(i)});
    }
    return rows;
}

// Stops at the first problem: table name, then columns from the top, then indexes from the top.
// Within a column row the order is name, type, key and duplicate name. A row's Loaded must be -1
// or a valid position in the loaded table.
TProblem Validate(const std::string& tableName, const std::vector<TColumnRow>& columns,
                  const std::vector<TIndexRow>& indexes, const TTableCreator& creator,
                  const TLoadedTable* loaded)
{
    const std::string table = Trim(tableName);
    if (table.empty()) return Problem("Please input Table Name", TPage::Table);
    if (std::string m = creator.CheckTableName(table); !m.empty()) return Problem(m, TPage::Table);
    if (columns.empty()) return Problem("No Field, Please add", TPage::Columns);

    for (size_t i = 0; i < columns.size(); ++i) {
        const TColumnRow& c = columns[i];
        const int row = static_cast<int>(i);
        // Messages count rows from 1 while TProblem counts from 0: the third row reads "Row: 3"
        // and carries 2.
        const std::string r = std::to_string(i + 1);
        const std::string name = Trim(c.Name);
        const std::string type = Trim(c.FieldType);
        if (name.empty()) return Problem("Please input Field Name, Row: " + r, TPage::Columns, row, ccName);
        if (std::string m = creator.CheckFieldName(name); !m.empty())
            return Problem(m + " Row: " + r, TPage::Columns, row, ccName);
        if (type.empty()) return Problem("Please select Data Type, Row: " + r, TPage::Columns, row, ccType);
        if (c.PrimaryKey) {
            // Null for a new table and for a row the user added; either way there is no earlier
            // state to excuse the flag.
            const TFieldInfo* before = loaded && c.Loaded >= 0 ? &loaded->Columns[c.Loaded].Shown : nullptr;
            const bool keyTicked = !before || !before->PrimaryKey;
            // With a loaded key over a and b, PrimaryKeyColumn is "b". Untouched a and b pass
            // because their flags were there before; ticking c is refused, and an added row named
            // "b" may carry the flag. A table loaded without a key has "" here, so a newly ticked
            // flag is refused.
            if (loaded && keyTicked && name != loaded->PrimaryKeyColumn)
                return Problem("can not set primary key to column " + name, TPage::Columns, row, ccPrimaryKey);
            const bool typeChanged = !before || Trim(before->FieldType) != type;
            // A large-object column that was already in the key is left alone until its flag or
            // its type changes.
            if ((keyTicked || typeChanged) && creator.IsLobType(type))
                return Problem("can not set primary key to data type " + type, TPage::Columns, row, ccPrimaryKey);
        }
        // Looks only at the rows above, so the lower row of a pair is reported: equal names in
        // rows 2 and 5 give "row 2 and row 5" and point at row 5.
        for (size_t j = 0; j < i; ++j)
            if (Trim(columns[j].Name) == name)
                return Problem(fmt::format("Duplicate column name \"{}\" at row {} and row {}", name, j + 1, i + 1),
                               TPage::Columns, row, ccName);
    }

    for (size_t i = 0; i < indexes.size(); ++i) {
        const TIndexRow& x = indexes[i];
        const int row = static_cast<int>(i);
        const std::string r = std::to_string(i + 1);
        const std::string name = Trim(x.Name);
        if (name.empty()) return Problem("Please input Index Name, Row: " + r, TPage::Indexes, row, icName);
        if (std::string m = creator.CheckIndexName(name); !m.empty())
            return Problem(m + " Row: " + r, TPage::Indexes, row, icName);
        if (x.Columns.empty()) return Problem("Please input Columns, Row: " + r, TPage::Indexes, row, icColumns);
        for (size_t j = 0; j < i; ++j)
            if (Trim(indexes[j].Name) == name)
                return Problem(fmt::format("Duplicate index name \"{}\" at row {} and row {}", name, j + 1, i + 1),
                               TPage::Indexes, row, icName);
    }
    // The default TProblem has an empty message and therefore tests as false.
    return {};
}

// The normalized names are the keys under which types, flags and defaults are stored, so two rows
// that normalize to the same name would share their entries.
TTableInfo FillTableInfo(const std::string& schema, const std::string& tableName,
                         const std::vector<TColumnRow>& columns, const std::vector<TIndexRow>& indexes,
                         const TTableCreator& creator)
{
    TTableInfo info;
    info.Schema = schema;
    info.TableName = creator.NormalizeNameCase(Trim(tableName));
    for (const TColumnRow& c : columns) {
        const std::string name = creator.NormalizeNameCase(Trim(c.Name));
        info.Columns.push_back(name);
        info.ColumnTypes.SetValue(name, Trim(c.FieldType));
        info.NotNulls.SetFlag(name, c.NotNull);
        info.PrimaryKeys.SetFlag(name, c.PrimaryKey);
        info.AutoIncrements.SetFlag(name, c.AutoIncrement);
        info.Defaults.SetValue(name, Trim(c.DefaultValue));
    }
    for (const TIndexRow& x : indexes) {
        const std::string name = creator.NormalizeNameCase(Trim(x.Name));
        info.IndexColumns.SetValue(name, creator.NormalizeNameCase(Trim(x.Columns)));
        info.IndexTypes.SetValue(name, Trim(x.IndexType) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
    }
    return info;
}

namespace {

// The name a row gives its column: the catalog's own name while the user left the shown
// name as it was, else what the user typed.
std::string RowColumnName(const TLoadedTable& loaded, const TColumnRow& row, const TTableCreator& creator)
{
    const std::string typed = Trim(row.Name);
    if (row.Loaded >= 0) {
        const TLoadedColumn& column = loaded.Columns[row.Loaded];
        // Compares with the shown name, not the catalog's. A name that was only cleaned or
        // numbered for display would otherwise turn into a rename the user never asked for.
        if (typed == column.Shown.Name) return column.RealName;
    }
    return creator.NormalizeNameCase(typed);
}

// The name must arrive ready for use in SQL; it is copied as it stands, without quoting.
TFieldInfo RowField(const TColumnRow& row, const std::string& name)
{
    TFieldInfo f;
    f.Name = name;
    f.FieldType = Trim(row.FieldType);
    // Not trimmed, unlike the type: the text is compared exactly with the loaded default, and
    // trimming would make a default with outer spaces look changed.
    f.DefaultValue = row.DefaultValue;
    f.NotNull = row.NotNull;
    f.PrimaryKey = row.PrimaryKey;
    f.AutoIncrement = row.AutoIncrement;
    return f;
}

// Ends the whole build. What was pushed before stays in the list, so after this exception the list
// is only part of a script.
[[noreturn]] void NotSupported(const std::string& what)
{
    throw Exception("Operation is not supported: " + what + ".");
}

}  // namespace

// Compares the rows with the loaded table and adds a statement for each difference, so an
// untouched table gives an empty list. Loaded values and deleted ids must be positions in the
// loaded table's lists.
void BuildAlterScript(const TLoadedTable& loaded, const TAlteration& change, const TDBHelper& dialect,
                      const TTableCreator& creator, TStringList& statements)
{
    // The table keeps its catalog name unless the user changed the text of the box.
    const std::string typedTable = Trim(change.TableName);
    // Only changed text is normalized. A catalog name whose case NormalizeNameCase would alter is
    // thus not renamed merely by being loaded.
    const std::string tableName =
        typedTable == loaded.TableName ? loaded.TableName : creator.NormalizeNameCase(typedTable);
    const bool renamed = tableName != loaded.TableName;
    const std::string loadedTable = QualifiedTable(dialect, change.Schema, loaded.TableName);
    std::string table = loadedTable;
    if (renamed) {
        const std::string newName = Typed(dialect, tableName);
        // The rename comes first, so each later statement has to address the table by its new
        // name, which is what the variable table holds from here on.
        statements.push_back(dialect.GetRenameTableSQL(loadedTable, newName));
        // The rename takes the bare new name, later statements the qualified one: with schema s
        // and t renamed to u, the rename goes from s.t to u and the rest works on s.u, each part
        // quoted.
        table = Trim(change.Schema).empty() ? newName : Quoted(dialect, change.Schema) + "." + newName;
    }

    // Indexes go first: a column dropped below takes its indexes with it (PostgreSQL) or
    // is refused while one names it (MariaDB), and a new index may reuse a dropped name.
    // Where the statement names no table (PostgreSQL, Oracle), the index is found by its
    // schema rather than by the search path.
    const bool dropNamesTable = dialect.GetDropIndexSQL("\x01", "i").find('\x01') != std::string::npos;
    // The test above asks the dialect for a sample statement with a marker byte as the table name.
    // If the byte turns up in the text, the statement names the table and the bare index name is
    // enough.
    for (int id : change.DeletedIndexes) {
        const std::string& name = loaded.Indexes[id].RealName;
        statements.push_back(dialect.GetDropIndexSQL(
            table, dropNamesTable ? Quoted(dialect, name) : QualifiedTable(dialect, change.Schema, name)));
    }

    // Added columns. All adds run before any rename, so a loaded column above is named
    // as the database still names it.
    for (size_t i = 0; i < change.Columns.size(); ++i) {
        const TColumnRow& row = change.Columns[i];
        if (row.Loaded >= 0) continue;
        std::string previous;
        // The dialect gets the column above as the place for the new one, or an empty text for the
        // top row. With rows a (loaded), x and y (both new), x follows a and y follows x, which
        // the round before has added.
        if (i > 0) {
            const TColumnRow& above = change.Columns[i - 1];
            previous = above.Loaded >= 0 ? Quoted(dialect, loaded.Columns[above.Loaded].RealName)
                                         : Typed(dialect, creator.NormalizeNameCase(Trim(above.Name)));
        }
        TFieldInfo field = RowField(row, Typed(dialect, creator.NormalizeNameCase(Trim(row.Name))));
        statements.push_back(dialect.GetAddColumnSQL(table, previous, field));
    }

    // Dropping after adding means that a table whose columns are all replaced keeps at least one
    // column throughout.
    for (int id : change.DeletedColumns) {
        const TLoadedColumn& column = loaded.Columns[id];
        if (!dialect.CanDropColumn())
            NotSupported(fmt::format("drop column \"{}\"", creator.NormalizeNameCase(column.Shown.Name)));
        statements.push_back(dialect.GetDropColumnSQL(table, Quoted(dialect, column.RealName)));
    }

    for (const TColumnRow& row : change.Columns) {
        if (row.Loaded < 0) continue;
        const TLoadedColumn& column = loaded.Columns[row.Loaded];
        const std::string newName = RowColumnName(loaded, row, creator);
        const bool renamedColumn = newName != column.RealName;
        // A renamed column is written as typed names are, an unchanged one exactly as in the
        // catalog. The rename is pushed before any alteration of the same column.
        const std::string identifier = renamedColumn ? Typed(dialect, newName) : Quoted(dialect, newName);
        if (renamedColumn) {
            if (!dialect.CanRenameColumn())
                NotSupported(fmt::format("change column name \"{}\" to \"{}\"", column.Shown.Name, newName));
            statements.push_back(dialect.GetRenameColumnSQL(table, Quoted(dialect, column.RealName), identifier));
        }
        const TFieldInfo& old = column.Shown;
        const TFieldInfo now = RowField(row, identifier);
        const bool defaultChanged = now.DefaultValue != old.DefaultValue;
        const bool nullChanged = now.NotNull != old.NotNull;
        const bool keyChanged = now.PrimaryKey != old.PrimaryKey || now.AutoIncrement != old.AutoIncrement;
        // A row that was only renamed, or not touched at all, ends here. The comparison is with
        // the shown values, so a default type filled in by LoadTable does not count as a change.
        if (now.FieldType == Trim(old.FieldType) && !defaultChanged && !nullChanged && !keyChanged) continue;
        // The general ability is asked first, then the one for each kind of change. A new type
        // alone needs only CanAlterColumn.
        if (!dialect.CanAlterColumn()) NotSupported(fmt::format("alter column \"{}\"", newName));
        if (defaultChanged && !dialect.CanAlterColumnDefault())
            NotSupported(fmt::format("change column \"{}\" default value", newName));
        if (nullChanged && !dialect.CanAlterColumnNullable())
            NotSupported(fmt::format("change column \"{}\" nullable", newName));
        if (keyChanged && !dialect.CanAlterColumnKey())
            NotSupported(fmt::format("change column \"{}\" \"Primary Key\"/\"Auto Increament\"", newName));
        TFieldInfo before = old;
        // Shown.Name is meant for display; the dialect needs the quoted catalog name.
        before.Name = Quoted(dialect, column.RealName);
        // A change the database keeps no record of (a key flag in PostgreSQL) has no text.
        const std::string sql = dialect.GetAlterColumnSQL(table, before, now);
        if (!sql.empty()) statements.push_back(sql);
    }

    // Indexes are created last, so their columns must be named as they are after the renames
    // above. For a column renamed from a to b, the row's text "b" leads to the identifier of b.
    TStringList rowNames, rowIdentifiers;
    for (const TColumnRow& row : change.Columns) {
        const std::string name = RowColumnName(loaded, row, creator);
        const bool catalogName = row.Loaded >= 0 && name == loaded.Columns[row.Loaded].RealName;
        rowNames.push_back(Trim(row.Name));
        rowIdentifiers.push_back(catalogName ? Quoted(dialect, name) : Typed(dialect, name));
    }
    for (const TIndexRow& row : change.Indexes) {
        if (row.Loaded >= 0) continue;
        TIndexInfo index;
        index.Name = Typed(dialect, creator.NormalizeNameCase(Trim(row.Name)));
        index.Columns = QuotedList(dialect, row.Columns, rowNames, rowIdentifiers, creator);
        index.IndexType = Trim(row.IndexType);
        statements.push_back(dialect.GetCreateIndexSQL(table, index));
    }

    // No dialect alters an index: a changed one is dropped and added by the user.
    for (const TIndexRow& row : change.Indexes) {
        if (row.Loaded < 0) continue;
        const TIndexInfo& old = loaded.Indexes[row.Loaded].Shown;
        // The column text is compared as it stands, so even a space added after a comma counts as
        // a change.
        const bool changed = Trim(row.Name) != old.Name || Trim(row.IndexType) != old.IndexType ||
                             row.Columns != old.Columns;
        if (changed && !dialect.CanAlterIndex()) NotSupported(fmt::format("alter index \"{}\"", Trim(row.Name)));
    }
}

}  // namespace TableDesign

#include "database/USqlExecutor.h"
#include "database/dac/UUniDAC.h"

namespace TableDesign {

bool RunTableScript(TSqlExecutor& executor, TUniConnection& connection, const TDBHelper& dialect,
                    const std::string& script)
{
    // Without a way to undo table changes, a transaction would promise a rollback that cannot
    // happen, so the script runs directly.
    if (!dialect.CanUndoTableChanges()) {
        executor.Execute(script);
        return false;
    }
    static const std::string Savepoint = "vk_table_script";
    // A transaction that was already open belongs to the caller. It is neither committed nor
    // rolled back here; only the savepoint inside it is used, so the caller's earlier work
    // survives a failed script.
    const bool own = !connection.InTransaction();
    if (own)
        connection.StartTransaction();
    else
        connection.Savepoint(Savepoint);
    try {
        executor.Execute(script);
    } catch (...) {
        // The script's error is the one to show; a failing rollback only adds to it.
        try {
            if (own)
                connection.Rollback();
            else
                connection.RollbackToSavepoint(Savepoint);
        } catch (...) {
        }
        // Rethrows the original object with its own type. ScriptFailureMessage needs that type to
        // find the line.
        throw;
    }
    // Inside the caller's transaction the changes become final only when the caller commits.
    if (own)
        connection.Commit();
    else
        connection.ReleaseSavepoint(Savepoint);
    return true;
}

// RunTableScript returns no value when it throws, so the caller has to know by other means, such
// as the dialect's CanUndoTableChanges, whether the statements were undone.
std::string ScriptFailureMessage(const std::exception& error, bool undone)
{
    // An error that is not a script error carries no line, so its own text is the whole message.
    const auto* script = dynamic_cast<const ESqlScriptError*>(&error);
    if (!script) return error.what();
    std::string text = script->Located();
    if (script->Line <= 1)
        text += "\nNo statement ran before it.";
    else if (undone)
        text += "\nThe statements before line " + std::to_string(script->Line) +
                " were undone: the table is as it was.";
    else
        text += "\nThe statements before line " + std::to_string(script->Line) +
                " ran and stay applied.";
    return text;
}

}  // namespace TableDesign
