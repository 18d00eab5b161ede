// The table dialogs' rules without a window (checks and ALTER scripts per database type,
// with the dialogs' messages), and the dialogs themselves on SQLite, PostgreSQL and
// MariaDB: a table created with a key, a LOB and two indexes, its structure and script
// viewed, and columns and indexes added, changed, renamed and dropped, each read back
// through the dictionary.
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>

#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "database/UTableCreator.h"
#include "database/dac/UUniDAC.h"
#include "desktop/app/UQtText.h"
#include "desktop/tables/UCreateTableDlg.h"
#include "desktop/tables/UEditTableDlg.h"
#include "desktop/tables/UTableDesign.h"

using namespace TableDesign;

namespace {

QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// "id:integer:PNA;b:text" as rows: P primary key, N not null, A auto-increment.
std::vector<TColumnRow> Columns(const QString& spec)
{
    std::vector<TColumnRow> rows;
    for (const QString& c : spec.split(';', Qt::SkipEmptyParts)) {
        // Parts that are missing read as empty through value(), so "c:" is a column without a type
        // and "a:int" is one without flags. A blank is kept as it is: "b: " gives the type " ",
        // which the validation cases use.
        const QStringList p = c.split(':');
        TColumnRow row;
        row.Name = StdStr(p.value(0));
        row.FieldType = StdStr(p.value(1));
        const QString flags = p.value(2);
        row.PrimaryKey = flags.contains('P');
        row.NotNull = flags.contains('N');
        row.AutoIncrement = flags.contains('A');
        rows.push_back(row);
    }
    return rows;
}

// "ix:a,b:UNIQUE;..." as index rows.
std::vector<TIndexRow> Indexes(const QString& spec)
{
    std::vector<TIndexRow> rows;
    for (const QString& c : spec.split(';', Qt::SkipEmptyParts)) {
        const QStringList p = c.split(':');
        // A missing type becomes NON_UNIQUE. The closing -1 is the value the script tests also
        // give to an index row that stands for no loaded index.
        rows.push_back({StdStr(p.value(0)), StdStr(p.value(1)), StdStr(p.value(2, "NON_UNIQUE")), -1});
    }
    return rows;
}

// A loaded table of the spec's columns and indexes.
TTableInfo Info(const std::string& schema, const std::string& table, const QString& columns, const QString& indexes)
{
    // The order of the columns is held in info.Columns alone, while types and flags are filed
    // under the column's name. Defaults are not part of the spec and stay unset.
    TTableInfo info;
    info.Schema = schema;
    info.TableName = table;
    for (const TColumnRow& c : Columns(columns)) {
        info.Columns.push_back(c.Name);
        info.ColumnTypes.SetValue(c.Name, c.FieldType);
        info.PrimaryKeys.SetFlag(c.Name, c.PrimaryKey);
        info.NotNulls.SetFlag(c.Name, c.NotNull);
        info.AutoIncrements.SetFlag(c.Name, c.AutoIncrement);
    }
    for (const TIndexRow& x : Indexes(indexes)) {
        info.IndexColumns.SetValue(x.Name, x.Columns);
        info.IndexTypes.SetValue(x.Name, x.IndexType);
    }
    return info;
}

// What BuildAlterScript needs for one table: the design as loaded, the design wanted, and the two
// objects for the database type. A test edits Change and leaves Loaded alone, since the script is
// the difference between the two.
struct TAlterCase {
    std::unique_ptr<TTableCreator> Creator;
    std::unique_ptr<TDBHelper> Dialect;
    TLoadedTable Loaded;
    TAlteration Change;
};

// Change starts with the rows of the loaded table itself, so a test that edits one cell gets
// statements for that cell only. The schema is passed by itself as well as inside info, because
// the alteration carries its own copy.
TAlterCase Loaded(const char* type, const std::string& schema, const TTableInfo& info)
{
    TAlterCase c;
    c.Creator = TDBObjectFactory::CreateTableCreator(type);
    c.Dialect = TDBObjectFactory::CreateDBHelper(type);
    c.Loaded = LoadTable(info, *c.Creator, true);
    c.Change.Schema = schema;
    c.Change.TableName = info.TableName;
    c.Change.Columns = ColumnRows(c.Loaded);
    c.Change.Indexes = IndexRows(c.Loaded);
    return c;
}

// Without an error pointer a refusal is thrown on into the test and fails it; with one, its text
// is stored and the statements gathered so far are returned. The list is new on each call, so one
// case can be built again after a further change.
QStringList Build(TAlterCase& c, QString* error = nullptr)
{
    TStringList statements;
    try {
        BuildAlterScript(c.Loaded, c.Change, *c.Dialect, *c.Creator, statements);
    } catch (const std::exception& e) {
        if (!error) throw;
        *error = QString::fromUtf8(e.what());
    }
    QStringList list;
    for (const std::string& s : statements) list << QStr(s);
    return list;
}

// The cell must have an item already, because item() returns null for a cell that was never
// filled. Insert the row through the dialog before calling this.
void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    grid->item(row, column)->setText(text);
}

// Sets the state on the item itself, so it works whether or not a user could tick the box. Tests
// about what the user can do have to check the flags or send a click instead.
void Tick(QTableWidget* grid, int row, int column, bool on = true)
{
    grid->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The first row whose name begins with `name` (the creator may add the table's name to
// an index name where index names are per schema).
int RowOf(QTableWidget* grid, const QString& name)
{
    // The match is by prefix and the first hit wins, so the name given must not also begin an
    // earlier row's name. The result -1 is no row to pass on to SetCell.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->text().startsWith(name)) return r;
    return -1;
}

// Returns the index's full name as the dictionary gives it, which is the key needed to look up its
// columns and type. An empty result means no such index, and the round trip uses that to check
// that an index is gone. Searching with rfind from position 0 tests the beginning of the name
// only.
std::string IndexNamed(const TTableInfo& info, const std::string& prefix)
{
    for (const auto& [name, columns] : info.IndexColumns)
        if (name.rfind(prefix, 0) == 0) return name;
    return {};
}

}  // namespace

// Qt Test runs each private slot as a test, and runs a slot once per row when a slot of the same
// name ending in _data has filled a table for it. The script tests work on tables made up by Info
// and need no connection; roundTrip and defaultsAndTypesStayAsTyped work on a real database; the
// last ones drive the dialogs' widgets directly.
class TstTableDesign : public QObject {
    Q_OBJECT
private slots:
    // The messages count rows from 1 and the row column counts from 0, so "Row: 2" goes with 1. A
    // row of -1 means that no single row is to blame, or, with an empty message, that there is no
    // problem at all.
    void validation_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("indexes");
        QTest::addColumn<QString>("loaded");  // the edited table's columns; "-" for a new table
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        // A table name of one blank counts as no name.
        QTest::newRow("no table name") << "SQLite" << " " << "a:int" << "" << "-" << "Please input Table Name" << -1;
        QTest::newRow("no column") << "PostgreSQL" << "t" << "" << "" << "-" << "No Field, Please add" << -1;
        QTest::newRow("no field name") << "MySQL" << "t" << "a:int; :int" << "" << "-"
                                       << "Please input Field Name, Row: 2" << 1;
        QTest::newRow("no type") << "InterBase" << "t" << "a:int;b: " << "" << "-"
                                 << "Please select Data Type, Row: 2" << 1;
        QTest::newRow("lob key") << "SQLite" << "t" << "a:BLOB:P" << "" << "-"
                                 << "can not set primary key to data type BLOB" << 0;
        // The same LOB column that is refused as a key one case above is accepted as NOT NULL, so
        // the type is held against the key only.
        QTest::newRow("lob not null") << "SQLite" << "t" << "a:BLOB:N" << "" << "-" << "" << -1;
        // The second name differs from the first by its trailing blank alone and still counts as
        // the same. For duplicates the later row is the one reported, here 1 and in the next case
        // 4.
        QTest::newRow("trailing blank duplicate") << "SQLite" << "t" << "id:int;id :int" << "" << "-"
                                                  << "Duplicate column name \"id\" at row 1 and row 2" << 1;
        QTest::newRow("duplicate rows 2 and 5") << "MySQL" << "t" << "a:int;x:int;b:int;c:int;x:int" << "" << "-"
                                                << "Duplicate column name \"x\" at row 2 and row 5" << 4;
        QTest::newRow("no index name") << "PostgreSQL" << "t" << "a:int" << " :a" << "-"
                                       << "Please input Index Name, Row: 1" << 0;
        QTest::newRow("no index columns") << "PostgreSQL" << "t" << "a:int" << "ix:" << "-"
                                          << "Please input Columns, Row: 1" << 0;
        QTest::newRow("duplicate index") << "MySQL" << "t" << "a:int" << "ix:a;ix:a" << "-"
                                         << "Duplicate index name \"ix\" at row 1 and row 2" << 1;
        QTest::newRow("key on a table without one") << "PostgreSQL" << "t" << "a:int;b:int:P" << "" << "a:int;b:int"
                                                    << "can not set primary key to column b" << 1;
        // Here b is not in the loaded key, and the message names the column. In the next case a is
        // in the loaded key already and only its type has changed, so the message names the type
        // instead.
        QTest::newRow("key on a lob, case ignored") << "MySQL" << "t" << "a:int:P;b:LongBlob:P" << "" << "a:int:P;b:int"
                                                    << "can not set primary key to column b" << 1;
        QTest::newRow("new lob key column of the key") << "MySQL" << "t" << "a:LongBlob:P" << "" << "a:int:P"
                                                       << "can not set primary key to data type LongBlob" << 0;
        // Two key columns that were both loaded as key columns are no change, so a composite key
        // must not stand in the way of other edits.
        QTest::newRow("composite key left as it was") << "PostgreSQL" << "t" << "a:int:P;b:int:P;c:text" << ""
                                                      << "a:int:P;b:int:P;c:text" << "" << -1;
    }
    void validation()
    {
        QFETCH(QString, type);
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(QString, indexes);
        QFETCH(QString, loaded);
        QFETCH(QString, message);
        QFETCH(int, row);
        auto creator = TDBObjectFactory::CreateTableCreator(StdStr(type));
        QVERIFY(creator);
        std::vector<TColumnRow> rows = Columns(columns);
        TLoadedTable edited;
        // Only "-" stands for a new table; an edited table needs its columns listed here. The
        // edited table is always called "t", with no schema and no indexes, as the cases vary only
        // its columns.
        if (loaded != "-") {
            edited = LoadTable(Info("", "t", loaded, ""), *creator, true);
            // Ties each row to the loaded column at the same position, as the edit dialog's rows
            // would be. Without this the rows would count as added columns, and the cases on keys
            // would test something else. Rows beyond the loaded columns remain new ones.
            for (size_t i = 0; i < rows.size() && i < edited.Columns.size(); ++i) rows[i].Loaded = int(i);
        }
        // A null pointer in the last place selects the rules for a new table.
        const TProblem p = Validate(StdStr(table), rows, Indexes(indexes), *creator, loaded == "-" ? nullptr : &edited);
        QCOMPARE(QStr(p.Message), message);
        QCOMPARE(p.Row, row);
    }

    void nameCheckMessageNamesTheRow()
    {
        auto creator = TDBObjectFactory::CreateTableCreator("SQLite");
        // The expected text is taken from the creator rather than written out, so the test fixes
        // only that the row number is added to it and where the problem is placed.
        const std::string check = creator->CheckFieldName("first name");
        QVERIFY(!check.empty());
        const TProblem p = Validate("t", Columns("id:int;first name:text"), {}, *creator, nullptr);
        QCOMPARE(p.Message, check + " Row: 2");
        QCOMPARE(p.Cell, int(ccName));
        QVERIFY(p.Page == TPage::Columns);
    }

    void cleanedNamesThatCollideAreNumbered()
    {
        auto creator = TDBObjectFactory::CreateTableCreator("SQLite");
        const TLoadedTable t = LoadTable(Info("", "t", "a b:int;a_b:int;c:", ""), *creator, true);
        // "a b" is cleaned to a_b, the name the second column really has. The second is therefore
        // shown as a_b_001, while its RealName stays a_b, the name that statements for the
        // database must use.
        QCOMPARE(QStr(t.Columns[0].Shown.Name), QStringLiteral("a_b"));
        QCOMPARE(QStr(t.Columns[1].Shown.Name), QStringLiteral("a_b_001"));
        QCOMPARE(QStr(t.Columns[1].RealName), QStringLiteral("a_b"));
        // The third column was given no type, so its row shows the creator's default.
        QCOMPARE(t.Columns[2].Shown.FieldType, creator->DefaultFieldType);
    }

    // Statements per database: the table with its schema, every name quoted, the names
    // the catalog gives, and the order add, drop, rename/alter, create index, drop index.
    void postgresScriptQualifiesAndKeepsRealNames()
    {
        // The loaded columns are at 0 to 3: id, a b, Mixed and old. The capital letters and the
        // blanks in the schema, table and column names are there to show that loaded names are
        // quoted exactly as they are.
        TAlterCase c = Loaded("PostgreSQL", "S 1", Info("S 1", "Orders", "id:int:P;a b:text;Mixed:text;old:int", "ix:id"));
        c.Change.TableName = "Orders ";           // unchanged apart from the blank: no rename
        c.Change.Columns[1].FieldType = "varchar(80)";  // a b, shown as a_b
        c.Change.Columns[2].Name = "Title";       // renamed, so named as typed in the database's case
        c.Change.Columns[2].FieldType = "varchar(9)";
        // The 3 is a position among the loaded columns, not among the edited rows. The row of old
        // is still in Change.Columns here, and the script must have nothing but the drop for it.
        c.Change.DeletedColumns = {3};
        TColumnRow added;
        added.Name = "note";
        added.FieldType = "text";
        c.Change.Columns.push_back(added);
        // The blank after the comma is not part of the column name: the script must give
        // ("note","id").
        c.Change.Indexes.push_back({"ix2", "note, id", "UNIQUE", -1});
        c.Change.DeletedIndexes = {0};
        // The loaded ix is still the first row, since the new index was added at the end. An index
        // to be dropped is taken out of the rows and also listed by its loaded position in
        // DeletedIndexes.
        c.Change.Indexes.erase(c.Change.Indexes.begin());
        const QString t = QStringLiteral("ALTER TABLE \"S 1\".\"Orders\"");
        // The dropped index comes first and the new index last, because ix2 is on note, which must
        // have been added by then. Mixed is renamed before its type is changed, so the type
        // statement has to use the new name "title".
        QCOMPARE(Build(c), (QStringList{
                               "DROP INDEX \"S 1\".\"ix\";",
                               t + " ADD \"note\" text;",
                               t + " DROP COLUMN \"old\";",
                               t + " ALTER COLUMN \"a b\" TYPE varchar(80);",
                               t + " RENAME COLUMN \"Mixed\" TO \"title\";",
                               t + " ALTER COLUMN \"title\" TYPE varchar(9);",
                               "CREATE UNIQUE INDEX \"ix2\" ON \"S 1\".\"Orders\" (\"note\",\"id\");",
                           }));
        // A real rename of the table goes to the front. Position 1 is then the index drop and
        // position 2 the first added column, which must already name the table "renamed".
        c.Change.TableName = "Renamed";
        QCOMPARE(Build(c).first(), QStringLiteral("ALTER TABLE \"S 1\".\"Orders\" RENAME TO \"renamed\";"));
        QVERIFY(Build(c).at(2).startsWith("ALTER TABLE \"S 1\".\"renamed\" ADD"));
    }

    void mysqlPlacesAddedColumns()
    {
        TAlterCase c = Loaded("MySQL", "db", Info("db", "t", "a:int;b:int", "ix:a"));
        TColumnRow added;
        added.Name = "c";
        added.FieldType = "int";
        // The rows go from a, b to a, c, b here, and to d, a, c, b after the next insert. So d has
        // nothing before it and is placed FIRST, c is placed AFTER a, and Columns[1] below is
        // still the loaded a.
        c.Change.Columns.insert(c.Change.Columns.begin() + 1, added);
        added.Name = "d";
        c.Change.Columns.insert(c.Change.Columns.begin(), added);
        c.Change.Columns[1].Name = "a2";  // renamed after the adds: the add names it as it is
        c.Change.DeletedIndexes = {0};
        c.Change.Indexes.clear();
        QCOMPARE(Build(c), (QStringList{"ALTER TABLE `db`.`t` DROP INDEX `ix`;",
                                         "ALTER TABLE `db`.`t` ADD `d` int FIRST;",
                                         "ALTER TABLE `db`.`t` ADD `c` int AFTER `a`;",
                                         "ALTER TABLE `db`.`t` RENAME COLUMN `a` TO `a2`;"}));
    }

    // Firebird: catalog names quoted exactly, typed names left to fold to upper case as in
    // CREATE TABLE (quoted, "note" would be a second, lower-case spelling), and its own
    // DROP INDEX, DROP and ALTER COLUMN ... TYPE forms.
    void interbaseScriptFoldsTypedNames()
    {
        TAlterCase c = Loaded("InterBase", "", Info("", "T1", "ID:integer:P;NAME:varchar(10);Mixed Case:integer;OLD:integer",
                                                    "IX_NAME:NAME"));
        // Changing only the type keeps the row tied to the loaded NAME, so the statement uses the
        // catalog's quoted spelling.
        c.Change.Columns[1].FieldType = "varchar(80)";
        c.Change.Columns.pop_back();
        // OLD was the last row and has just been taken out; 3 is its place among the loaded
        // columns.
        c.Change.DeletedColumns = {3};
        TColumnRow added;
        added.Name = "note";
        added.FieldType = "varchar(20)";
        c.Change.Columns.push_back(added);
        // "Mixed Case" is shown as mixed_case; an index on it names the catalog's column.
        c.Change.Indexes = {{"ix_note", "note, name", "UNIQUE", -1}, {"odd ix", "MIXED_case,other", "NON_UNIQUE", -1}};
        // IX_NAME has no row any more, as the whole list was replaced above, so this entry alone
        // asks for the drop.
        c.Change.DeletedIndexes = {0};
        // In the index on "note, name" the second column is matched to the loaded NAME without
        // regard to case and is quoted, while note is new and stays bare. The name "odd ix" has a
        // blank and cannot go without quotes. The two blanks in "CREATE  INDEX" surround the place
        // where UNIQUE would stand.
        QCOMPARE(Build(c), (QStringList{"DROP INDEX \"IX_NAME\";",
                                         "ALTER TABLE \"T1\" ADD note varchar(20);",
                                         "ALTER TABLE \"T1\" DROP \"OLD\";",
                                         "ALTER TABLE \"T1\" ALTER COLUMN \"NAME\" TYPE varchar(80);",
                                         "CREATE UNIQUE INDEX ix_note ON \"T1\" (note,\"NAME\");",
                                         "CREATE  INDEX \"odd ix\" ON \"T1\" (\"Mixed Case\",other);"}));
    }

    void addBeforeDropOfTheSameName()
    {
        TAlterCase c = Loaded("PostgreSQL", "", Info("", "t", "a:int;b:int", ""));
        // The loaded b is taken out and a new row of the same name is put at the end. The new row
        // has no tie to the loaded column, so the result is an add and a drop, not a change of
        // type.
        c.Change.Columns.erase(c.Change.Columns.begin() + 1);
        c.Change.DeletedColumns = {1};
        TColumnRow again;
        again.Name = "b";
        again.FieldType = "text";
        c.Change.Columns.push_back(again);
        QCOMPARE(Build(c), (QStringList{"ALTER TABLE \"t\" ADD \"b\" text;", "ALTER TABLE \"t\" DROP COLUMN \"b\";"}));
    }

    // The change column selects the branch in refusedChanges that makes the edit. Each case makes
    // a single edit to column b or to the index ix, so the message can come from that edit only.
    void refusedChanges_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("SQLite drop") << "SQLite" << "drop" << "Operation is not supported: drop column \"b\".";
        QTest::newRow("SQLite type") << "SQLite" << "type" << "Operation is not supported: alter column \"b\".";
        QTest::newRow("SQL Server default") << "SQL Server" << "default"
                                            << "Operation is not supported: change column \"b\" default value.";
        QTest::newRow("Access not null") << "Access" << "notnull"
                                         << "Operation is not supported: change column \"b\" nullable.";
        QTest::newRow("InterBase not null") << "InterBase" << "notnull"
                                            << "Operation is not supported: change column \"b\" nullable.";
        QTest::newRow("InterBase rename") << "InterBase" << "rename"
                                          << "Operation is not supported: change column name \"b\" to \"c\".";
        QTest::newRow("SQL Server key") << "SQL Server" << "key"
                                        << "Operation is not supported: change column \"b\" \"Primary Key\"/\"Auto Increament\".";
        // Makes four cases, such as "SQLite index", in which an existing index gets other columns.
        // Altering an index in place is refused for each of these types; the script tests above
        // replace one by a drop and a new index.
        for (const char* type : {"SQLite", "PostgreSQL", "MySQL", "Oracle"})
            QTest::newRow(qPrintable(QStringLiteral("%1 index").arg(type)))
                << type << "index" << "Operation is not supported: alter index \"ix\".";
    }
    void refusedChanges()
    {
        QFETCH(QString, type);
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto creator = TDBObjectFactory::CreateTableCreator(StdStr(type));
        // The column is spelled in the case the creator gives to names, so that the loaded table
        // fits the database type under test.
        const std::string b = creator->NormalizeNameCase("b");
        const std::string ix = type == "InterBase" || type == "Oracle" ? "IX" : "ix";
        TAlterCase c = Loaded(StdStr(type).c_str(), "", Info("", "t", QStr("a:int;" + b + ":int"), QStr("ix:a")));
        c.Change.Indexes[0].Name = c.Loaded.Indexes[0].Shown.Name;
        // This reference is into the vector, so the branch that removes the last row must not use
        // it afterwards. The other branches change the row in place and leave its tie to the
        // loaded column.
        TColumnRow& row = c.Change.Columns[1];
        if (change == "drop") {
            c.Change.Columns.pop_back();
            c.Change.DeletedColumns = {1};
        } else if (change == "type") {
            row.FieldType = "text";
        } else if (change == "default") {
            row.DefaultValue = "1";
        } else if (change == "notnull") {
            row.NotNull = true;
        } else if (change == "rename") {
            row.Name = "c";
        } else if (change == "key") {
            row.PrimaryKey = true;
        } else {
            // The index is loaded on a alone, so "a,b" is a change to an existing index and not a
            // new one.
            c.Change.Indexes[0].Columns = "a,b";
        }
        QString error;
        // With the error pointer the refusal comes back as text. If nothing is refused the text
        // stays empty and the comparison below fails, so a change that is silently accepted is
        // caught too.
        Build(c, &error);
        QCOMPARE(error, message);
        Q_UNUSED(ix);
    }

    void failedScriptSaysWhatRanBefore()
    {
        const ESqlScriptError late("no such column: x", 3, "ALTER TABLE t DROP x;");
        QCOMPARE(QStr(ScriptFailureMessage(late)),
                 QStringLiteral("no such column: x (line 3: ALTER TABLE t DROP x;)\n"
                                "The statements before line 3 ran and stay applied."));
        const ESqlScriptError first("syntax error", 1, "ALTER");
        QVERIFY(QStr(ScriptFailureMessage(first)).endsWith("No statement ran before it."));
    }

    // --- the dialogs on a database ---------------------------------------------------------

    void roundTrip_data()
    {
        // The type column holds the program's own name for the database type, which is not always
        // the name of the case: MariaDB runs as "MySQL" and Firebird as "InterBase". The branches
        // in roundTrip compare against the type.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("intType");
        QTest::addColumn<QString>("textType");
        QTest::addColumn<QString>("lobType");
        QTest::newRow("SQLite") << "SQLite" << "integer" << "varchar(40)" << "blob";
        QTest::newRow("PostgreSQL") << "PostgreSQL" << "integer" << "varchar(40)" << "bytea";
        QTest::newRow("MariaDB") << "MySQL" << "int" << "varchar(40)" << "longblob";
        QTest::newRow("Firebird") << "InterBase" << "integer" << "varchar(40)" << "blob";
    }
    // Runs create, view, edit and a failing edit on one table, in this order. Each stage starts
    // from what the one before left in the database, so a changed column or index in an early
    // stage also changes the counts and names expected later.
    void roundTrip()
    {
        QFETCH(QString, type);
        QFETCH(QString, intType);
        QFETCH(QString, textType);
        QFETCH(QString, lobType);
        TStringList params;
        QTemporaryDir dir;
        if (type == "SQLite") {
            // The database file lies in the temporary directory and is removed with it when the
            // test returns.
            CreateSqliteDb(dir.path() + "/t.db", {});
            params = {"sqlite_database=" + StdStr(dir.path() + "/t.db")};
        } else if (type == "PostgreSQL") {
            REQUIRE_SERVICE("PG_PORT");
            params = {"postgres_server=" + StdStr(Env("PG_HOST")), "postgres_port=" + StdStr(Env("PG_PORT")),
                      "postgres_username=" + StdStr(Env("PG_USER")), "postgres_password=" + StdStr(Env("PG_PASSWORD")),
                      "postgres_database=" + StdStr(Env("PG_DB"))};
        } else if (type == "InterBase") {
            REQUIRE_SERVICE("FB_DATABASE");
            // Only the part after the first colon is used as the database: "host:/data/t.fdb"
            // gives "/data/t.fdb". Without a colon indexOf returns -1 and mid(0) keeps the whole
            // text.
            const QString db = Env("FB_DATABASE");
            params = {"interbase_server=" + StdStr(Env("FB_HOST")), "interbase_port=" + StdStr(Env("FB_PORT")),
                      "interbase_database=" + StdStr(db.mid(db.indexOf(':') + 1)),
                      "interbase_username=" + StdStr(Env("FB_USER")),
                      "interbase_password=" + StdStr(Env("FB_PASSWORD"))};
        } else {
            REQUIRE_SERVICE("MARIA_PORT");
            params = {"mysql_server=" + StdStr(Env("MARIA_HOST")), "mysql_port=" + StdStr(Env("MARIA_PORT")),
                      "mysql_username=" + StdStr(Env("MARIA_USER")), "mysql_password=" + StdStr(Env("MARIA_PASSWORD")),
                      "mysql_database=" + StdStr(Env("MARIA_DB"))};
        }
        TMultipleProxyDBObjectFactory factory;
        factory.SetDBTypeName(StdStr(type));
        factory.GetLogon()->LogonByParams(params);
        TDBDictionary* dict = factory.GetDictionary();
        const std::string schema = dict->HasSchemas() ? dict->GetDefaultSchema() : std::string();
        // The process id keeps runs that share a server at the same time from using each other's
        // table.
        const std::string table = "vk_td_" + std::to_string(QCoreApplication::applicationPid());
        // Firebird keeps an unquoted name in upper case.
        const bool firebird = type == "InterBase";
        const std::string catalogTable = firebird ? UpperCase(table) : table;
        // Turns a name as typed into the name the dictionary is expected to return, such as
        // "ix_name" into "IX_NAME" on Firebird. The other databases keep the lower-case name.
        const auto catalog = [&](const char* name) { return firebird ? UpperCase(name) : std::string(name); };
        const std::string qualified = dict->GetQualifiedTableName(schema, catalogTable);
        // Clears a table left by an earlier run that had the same process id. Usually there is
        // none and the statement fails, which is expected, so the exception is dropped.
        try {
            factory.GetConnection()->ExecSQL("drop table " + qualified);
        } catch (const std::exception&) {  // not there
        }
        dict->CurrentSchema = schema;
        // These two flags decide which steps are taken and what is expected afterwards, so a
        // database without the ability is tested on the rest instead of failing.
        const bool autoInc = TDBObjectFactory::CreateTableCreator(StdStr(type))->AllowsAutoIncrement();
        const bool renames = TDBObjectFactory::CreateDBHelper(StdStr(type))->CanRenameColumn();

        // Create: key (auto-increment where the database has it), text, LOB, a column to
        // drop later, and two indexes.
        TScriptedAnswers answers;
        // Both are set while DriveModal runs and are read after it. The answers object serves all
        // the dialogs of this test, so its last message is the newest and its first one comes from
        // the create dialog.
        std::string created;
        bool ok = false;
        DriveModal([&] { ok = TableDialogs::CreateTable(nullptr, &factory, &created); },
                   [&](QDialog* d) {
                        auto* dlg = qobject_cast<TCreateTableDlg*>(d);
                        // Inside this function a failed check returns from the lambda alone. The
                        // test is marked as failed, but the code after DriveModal still runs.
                        QVERIFY(dlg);
                        dlg->edtTableName->setText(QStr(table));
                        PressButton(dlg, "OKBtn");  // no columns yet
                        QCOMPARE(answers.Messages().value(0), QStringLiteral("No Field, Please add"));
                        const QStringList spec = {"id:" + intType, "name:" + textType, "data:" + lobType,
                                                  "extra:" + intType};
                        for (const QString& c : spec) {
                            PressButton(dlg, "btnInsertColumn");
                            // A pressed insert button makes the new row the current one, so the
                            // cells to fill are found through it. Each new row comes after the one
                            // before, and the checks below the loop confirm it with "extra" at row
                            // 3.
                            const int r = dlg->grdColumns->currentRow();
                            SetCell(dlg->grdColumns, r, ccName, c.section(':', 0, 0));
                            SetCell(dlg->grdColumns, r, ccType, c.section(':', 1));
                        }
                        QCOMPARE(dlg->grdColumns->rowCount(), 4);
                        QCOMPARE(dlg->grdColumns->item(3, ccName)->text(), QStringLiteral("extra"));
                        Tick(dlg->grdColumns, 0, ccPrimaryKey);
                        if (autoInc) Tick(dlg->grdColumns, 0, ccAutoIncrement);
                        dlg->pcTable->setCurrentWidget(dlg->tsIndexes);
                        // The row numbers given are 0 and then 1, so ix_both ends up below
                        // ix_name. A type is set for ix_both only, which leaves ix_name with the
                        // type the dialog gives a new row.
                        dlg->InsertIndexRow(0);
                        SetCell(dlg->grdIndexes, 0, icName, "ix_name");
                        SetCell(dlg->grdIndexes, 0, icColumns, "name");
                        dlg->InsertIndexRow(1);
                        SetCell(dlg->grdIndexes, 1, icName, "ix_both");
                        SetCell(dlg->grdIndexes, 1, icColumns, "extra,name");
                        SetCell(dlg->grdIndexes, 1, icType, "UNIQUE");
                        // Entry 1 is the script view, and the script shown there must already
                        // contain what was typed into the grids.
                        dlg->cbbChangeView->setCurrentIndex(1);
                        QVERIFY(dlg->pnlSql->isVisibleTo(dlg));
                        QVERIFY(dlg->synSql->text().contains(QStr(table)));
                        // The execute form opens from OK, inside this dialog's loop.
                        DriveModal([&] { PressButton(dlg, "OKBtn"); }, [&](QDialog* execute) {
                            auto* form = qobject_cast<TTableCreateExecuteForm*>(execute);
                            QVERIFY(form);
                            QVERIFY(form->edtSql->text().contains("ix_both"));
                            PressButton(form, "btnExecute");
                        });
                    });
        // On failure the messages collected so far are printed, since they usually hold the reason
        // the database gave.
        QVERIFY2(ok, qPrintable(answers.Messages().join(" | ")));
        QCOMPARE(created, table);
        QCOMPARE(answers.Messages().last(), QStr("Table " + table + " created."));
        // SQLite tells an AUTOINCREMENT key only once a row took a number.
        factory.GetConnection()->ExecSQL("insert into " + qualified + " (id, name) values (1, 'x')");
        // The row (1, 'x') inserted above also stays for the edit stage, which checks that it
        // survives the changes.
        std::unique_ptr<TTableInfo> info = dict->GetTableInfo(schema, catalogTable);
        QCOMPARE(info->Columns, (TStringList{catalog("id"), catalog("name"), catalog("data"), catalog("extra")}));
        QVERIFY(info->PrimaryKeys.Flag(catalog("id")));
        if (autoInc) QVERIFY(info->AutoIncrements.Flag("id"));
        // The index may carry the table's name as a suffix, so its full name is looked up by
        // prefix first and then used as the key.
        QCOMPARE(info->IndexColumns.Value(IndexNamed(*info, catalog("ix_name"))), catalog("name"));
        QCOMPARE(info->IndexTypes.Value(IndexNamed(*info, catalog("ix_both"))), std::string("UNIQUE"));

        // View: the structure and its CREATE script, read-only.
        DriveModal([&] { TableDialogs::ViewTableStruct(nullptr, &factory, schema, catalogTable); }, [&](QDialog* d) {
            auto* dlg = qobject_cast<TCreateTableDlg*>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->grdColumns->rowCount(), 4);
            QCOMPARE(dlg->grdIndexes->rowCount(), firebird ? 3 : 2);  // Firebird lists the key's own index
            QVERIFY(!dlg->CancelBtn->isVisibleTo(dlg) && !dlg->edtTableName->isEnabled());
            // The key's box shows its tick but lacks the flag that lets a user change it, so the
            // view tells the state without offering an edit.
            QCOMPARE(dlg->grdColumns->item(0, ccPrimaryKey)->checkState(), Qt::Checked);
            QVERIFY(!(dlg->grdColumns->item(0, ccPrimaryKey)->flags() & Qt::ItemIsUserCheckable));
            dlg->cbbChangeView->setCurrentIndex(1);
            QVERIFY(dlg->synSql->text().contains("CREATE TABLE", Qt::CaseInsensitive));
            PressButton(dlg, "OKBtn");
            QVERIFY(!dlg->isVisible());
        });

        // Edit: add a column and an index, rename and change one, drop one of each.
        const bool sqlite = type == "SQLite";
        // The beginning "ixn_" is not a match for the prefixes "ix_name" and "ix_both", so the
        // lookups by prefix cannot find this index by mistake.
        const std::string noteIndex = "ixn_" + table;
        bool applied = false;
        DriveModal([&] { applied = TableDialogs::EditTable(nullptr, &factory, schema, catalogTable); }, [&](QDialog* d) {
            auto* dlg = qobject_cast<TEditTableDlg*>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->edtTableName->isReadOnly(), firebird);  // Firebird cannot rename a table
            QTableWidget* g = dlg->grdColumns;
            // A row added and removed again leaves nothing behind.
            g->setCurrentCell(3, 0);
            PressButton(dlg, "btnInsertColumn");
            PressButton(dlg, "btnDeleteColumn");
            // The current row is set again so that the new row lands at 4, after extra, whichever
            // row the deletion left current.
            g->setCurrentCell(3, 0);
            PressButton(dlg, "btnInsertColumn");
            SetCell(g, 4, ccName, "note");
            SetCell(g, 4, ccType, textType);
            // The grid shows names in the creator's case.
            const QString textColumn = renames ? "title" : "name";
            // Once the cell is renamed, the row can be found only by its new name, so the lookups
            // below use textColumn. Where the column cannot be renamed it keeps "name".
            if (renames) SetCell(g, RowOf(g, "name"), ccName, textColumn);
            // On SQLite dropping a column and changing its type are refused, as the refusedChanges
            // cases show, so that run makes do with the added column, the rename and the indexes.
            if (!sqlite) {
                SetCell(g, RowOf(g, textColumn), ccType, "varchar(80)");
                SetCell(g, RowOf(g, textColumn), ccDefault, "n/a");
                g->setCurrentCell(RowOf(g, "extra"), 0);
                PressButton(dlg, "btnDeleteColumn");
            }
            QTableWidget* x = dlg->grdIndexes;
            // The index grid shows the catalog's spelling, unlike the column grid, so the name
            // goes through catalog() here.
            x->setCurrentCell(RowOf(x, QStr(catalog("ix_name"))), 0);
            PressButton(dlg, "btnDeleteIndex");
            // Passing the row count appends the row, which is then the last one, rowCount() - 1.
            dlg->InsertIndexRow(x->rowCount());
            SetCell(x, x->rowCount() - 1, icName, QStr(noteIndex));  // index names are per schema on PostgreSQL
            SetCell(x, x->rowCount() - 1, icColumns, "note");
            if (!sqlite) {  // ix_both goes with its column
                x->setCurrentCell(RowOf(x, QStr(catalog("ix_both"))), 0);
                PressButton(dlg, "btnDeleteIndex");
            }
            // The answer has to be set before OK is pressed, because the question is asked inside
            // that call.
            answers.Button(QMessageBox::Ok);  // "Modify Table?"
            PressButton(dlg, "OKBtn");
            QVERIFY2(dlg->Applied, qPrintable(answers.Messages().join(" | ")));
            QVERIFY(answers.Messages().contains("Modify Successful."));
            // Four columns were loaded and one was added. SQLite therefore shows 5, and the
            // others, which also dropped extra, show 4.
            QCOMPARE(dlg->grdColumns->rowCount(), sqlite ? 5 : 4);  // reloaded
            PressButton(dlg, "CloseBtn");
        });
        QVERIFY(applied);
        info = dict->GetTableInfo(schema, catalogTable);
        // Without a rename the column still has its first name, which is "NAME" in Firebird's
        // catalog.
        const std::string title = renames ? "title" : catalog("name");
        if (sqlite)
            QCOMPARE(info->Columns, (TStringList{"id", title, "data", "extra", "note"}));
        else
            QCOMPARE(info->Columns, (TStringList{catalog("id"), title, catalog("data"), catalog("note")}));
        if (!sqlite) {
            const QString changed = QStr(info->ColumnTypes.Value(title));  // PostgreSQL: character varying(80)
            // The type comes back in the database's own words, so only what "varchar(80)" and
            // "character varying(80)" share is checked.
            QVERIFY2(changed.contains("var") && changed.endsWith("(80)"), qPrintable(changed));
            QVERIFY2(QStr(info->Defaults.Value(title)).contains("n/a"), info->Defaults.Value(title).c_str());
        }
        // The dropped index must be gone and the new one must be found under its full name. On
        // SQLite ix_both was left in place together with its column, so there the lookup must
        // still find it.
        QCOMPARE(IndexNamed(*info, catalog("ix_name")), std::string());
        QCOMPARE(info->IndexColumns.Value(catalog(noteIndex.c_str())), catalog("note"));
        QCOMPARE(IndexNamed(*info, catalog("ix_both")).empty(), !sqlite);
        // The rows stay, under the column's new name.
        {
            // The query lives in a block of its own, so it is destroyed before the next dialog
            // changes the table.
            TUniQuery q(factory.GetConnection());
            q.SetSQL("select id, " + title + " from " + qualified);
            q.Open();
            QVERIFY(!q.Eof());
            QCOMPARE(QStr(q.Fields(0).AsString()), QStringLiteral("1"));
            QCOMPARE(QStr(q.Fields(1).AsString()), QStringLiteral("x"));
        }

        // A change the database refuses keeps the dialog; a script the database stops
        // part-way says which statement failed. Where table changes can be undone, none of
        // it stays and the user's edits remain to be corrected; elsewhere the statements
        // before it stay applied and the dialog shows the table as it now stands.
        const bool undone = type != "MySQL";
        DriveModal([&] { TableDialogs::EditTable(nullptr, &factory, schema, catalogTable); }, [&](QDialog* d) {
            auto* dlg = qobject_cast<TEditTableDlg*>(d);
            QVERIFY(dlg);
            QTableWidget* g = dlg->grdColumns;
            if (sqlite) {
                // Row 1 is the renamed text column. Marking it for deletion is allowed; the
                // refusal comes when the script is built for the other view, and the dialog then
                // has to stay on the design.
                g->setCurrentCell(1, 0);
                PressButton(dlg, "btnDeleteColumn");
                dlg->cbbChangeView->setCurrentIndex(1);
                QCOMPARE(answers.Messages().last(), QStringLiteral("Operation is not supported: drop column \"title\"."));
                QVERIFY(dlg->pnlDesign->isVisibleTo(dlg));
                PressButton(dlg, "CancelBtn");  // reloads
                QCOMPARE(g->rowCount(), 5);
            }
            // This is 5 on SQLite and 4 elsewhere. The column added below gets exactly this row
            // number, and the checks after the failure use it again.
            const int rows = g->rowCount();
            g->setCurrentCell(rows - 1, 0);
            PressButton(dlg, "btnInsertColumn");
            SetCell(g, rows, ccName, "later");
            SetCell(g, rows, ccType, intType);
            QTableWidget* x = dlg->grdIndexes;
            const int bad = dlg->InsertIndexRow(x->rowCount());
            SetCell(x, bad, icName, "ix_bad");
            SetCell(x, bad, icColumns, "nowhere");
            answers.Button(QMessageBox::Ok);
            PressButton(dlg, "OKBtn");
            // Applied stays false in both cases, even where the first statement remained in the
            // database.
            QVERIFY(!dlg->Applied);
            QVERIFY(dlg->synSql->text().contains("later", Qt::CaseInsensitive) && dlg->synSql->text().contains("ix_bad"));
            const QString failure = answers.Messages().last();
            QVERIFY2(failure.contains("(line 2: ") && failure.contains("nowhere") &&
                         failure.endsWith(undone ? "The statements before line 2 were undone: the table is as it was."
                                                 : "The statements before line 2 ran and stay applied.\n"
                                                   "The table has been loaded again as it now is."),
                     qPrintable(failure));
            // The count is the same either way, for different reasons: after an undo the user's
            // new row is still there, and after a partial run the reloaded table really has the
            // column.
            QCOMPARE(g->rowCount(), rows + 1);
            // Undone: the user's rows stay to be corrected. Applied in part: the added column
            // is now one of the table's, and the index row that failed is gone.
            QCOMPARE(g->item(rows, ccColumnID)->text().isEmpty(), undone);
            QCOMPARE(RowOf(x, "ix_bad") >= 0, undone);
            // After an undo the dialog stays on the script that failed; after a reload it is back
            // on the design.
            QCOMPARE(dlg->pnlSql->isVisibleTo(dlg), undone);
            PressButton(dlg, "CloseBtn");
        });
        info = dict->GetTableInfo(schema, catalogTable);
        // Read from the database rather than the dialog: after an undo the last column is still
        // note, and on MariaDB it is later.
        QCOMPARE(QStr(info->Columns.back()), QStr(catalog(undone ? "note" : "later")));
        QCOMPARE(IndexNamed(*info, catalog("ix_bad")), std::string());
        factory.GetConnection()->ExecSQL("drop table " + qualified);
        factory.GetLogon()->Disconnect();
    }

    // Defaults are written as SQL where they are SQL (0, 'anon') and as strings where they
    // are plain text, and opening a Data Type cell and leaving it changes nothing, so
    // Apply has nothing to do.
    void defaultsAndTypesStayAsTyped()
    {
        QTemporaryDir dir;
        CreateSqliteDb(dir.path() + "/d.db", {});
        TMultipleProxyDBObjectFactory factory;
        factory.SetDBTypeName("SQLite");
        factory.GetLogon()->LogonByParams({"sqlite_database=" + StdStr(dir.path() + "/d.db")});
        TScriptedAnswers answers;
        // These are the four kinds of default: a number, a quoted string, plain text and an SQL
        // keyword. The plain hello has to get quotes in the script, 'anon' must not get a second
        // pair, and the other two must get none.
        const QStringList spec = {"n:integer:0", "who:text:'anon'", "note:text:hello", "at:text:CURRENT_TIMESTAMP"};
        DriveModal([&] { TableDialogs::CreateTable(nullptr, &factory, nullptr); }, [&](QDialog* d) {
            auto* dlg = qobject_cast<TCreateTableDlg*>(d);
            QVERIFY(dlg);
            dlg->edtTableName->setText("defaults_t");
            for (const QString& c : spec) {
                PressButton(dlg, "btnInsertColumn");
                const int r = dlg->grdColumns->currentRow();
                SetCell(dlg->grdColumns, r, ccName, c.section(':', 0, 0));
                SetCell(dlg->grdColumns, r, ccType, c.section(':', 1, 1));
                // The default is everything after the second colon, so it may itself contain one.
                SetCell(dlg->grdColumns, r, ccDefault, c.section(':', 2));
            }
            DriveModal([&] { PressButton(dlg, "OKBtn"); },
                       [&](QDialog* execute) { PressButton(execute, "btnExecute"); });
        });
        QCOMPARE(answers.Messages().value(0), QStringLiteral("Table defaults_t created."));
        // Only rowid is given a value, so each declared column takes its default.
        factory.GetConnection()->ExecSQL("insert into defaults_t (rowid) values (1)");
        {
            TUniQuery q(factory.GetConnection());
            // The column "at" is left out because its value depends on the clock. That the table
            // could be created and filled shows that its default was accepted.
            q.SetSQL("select n, typeof(n), who, note from defaults_t");
            q.Open();
            QCOMPARE(QStr(q.Fields(0).AsString()), QStringLiteral("0"));
            QCOMPARE(QStr(q.Fields(1).AsString()), QStringLiteral("integer"));
            QCOMPARE(QStr(q.Fields(2).AsString()), QStringLiteral("anon"));
            QCOMPARE(QStr(q.Fields(3).AsString()), QStringLiteral("hello"));
        }
        DriveModal([&] { TableDialogs::EditTable(nullptr, &factory, "", "defaults_t"); }, [&](QDialog* d) {
            auto* dlg = qobject_cast<TEditTableDlg*>(d);
            QVERIFY(dlg);
            QTableWidget* g = dlg->grdColumns;
            QCOMPARE(g->item(0, ccDefault)->text(), QStringLiteral("0"));
            QCOMPARE(g->item(1, ccDefault)->text(), QStringLiteral("anon"));  // the literal's value
            // Open the type cell's pick list editor and press Enter in its box.
            g->setCurrentCell(0, ccType);
            g->editItem(g->item(0, ccType));
            // The editor is a child of the viewport for as long as the cell is open, so it is
            // looked up there and not through the item.
            auto* box = g->viewport()->findChild<QComboBox*>();
            QVERIFY(box && box->lineEdit());
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            PressButton(dlg, "OKBtn");  // takes the open editor's text first
            QCOMPARE(g->item(0, ccType)->text(), QStringLiteral("integer"));
            PressButton(dlg, "CloseBtn");
        });
        // The first message is the one from creating the table. Exactly one more may follow, so a
        // question about modifying the table would fail the test as well.
        QCOMPARE(answers.Messages().mid(1), QStringList{"Nothing to change."});
        factory.GetLogon()->Disconnect();
    }

    // "Field Type " sets every row's type; "Auto Detect" gives loaded rows their own type
    // back and typed rows none. A script cancelled in the execute form leaves the design
    // open, silently.
    void fieldTypeModeAndCancelledScript()
    {
        // The dialog is given the bare pointer, so the creator is declared first and is destroyed
        // after the dialog.
        auto creator = TDBObjectFactory::CreateTableCreator("SQL Server");
        TScriptedAnswers answers;
        TCreateTableDlg dlg;
        dlg.SetTableCreator(creator.get());
        dlg.LoadFromTableInfo(Info("", "t", "id:int:P;body:ntext", ""));
        // The table has rows 0 and 1, so this adds row 2, which has no loaded type to return to.
        const int typed = dlg.InsertColumnRow(2);
        dlg.grdColumns->item(typed, ccName)->setText("note");
        dlg.grdColumns->item(typed, ccType)->setText("int");
        // Entry 0 is the automatic mode, so a real type must be found above it.
        const int wide = dlg.cbbFieldTypeMode->findText("nvarchar(max)");
        QVERIFY2(wide > 0, qPrintable(dlg.cbbFieldTypeMode->currentText()));
        const auto types = [&] {
            QStringList list;
            for (int r = 0; r < dlg.grdColumns->rowCount(); ++r) list << dlg.grdColumns->item(r, ccType)->text();
            return list;
        };
        dlg.cbbFieldTypeMode->setCurrentIndex(wide);
        // Setting the index from code does not emit activated, which Qt sends only for a user's
        // choice, so the test emits it itself.
        emit dlg.cbbFieldTypeMode->activated(wide);
        QCOMPARE(types(), QStringList(3, "nvarchar(max)"));
        dlg.cbbFieldTypeMode->setCurrentIndex(0);
        emit dlg.cbbFieldTypeMode->activated(0);
        QCOMPARE(types(), (QStringList{"int", "ntext", ""}));

        dlg.edtTableName->setText("t2");
        // The automatic mode has emptied this type, and a row without a type would be refused
        // before the execute form opens.
        dlg.grdColumns->item(typed, ccType)->setText("int");
        DriveModal([&] { PressButton(&dlg, "OKBtn"); }, [&](QDialog* d) {
            auto* form = qobject_cast<TTableCreateExecuteForm*>(d);
            QVERIFY(form);
            QVERIFY(form->edtSql->text().contains("nvarchar", Qt::CaseInsensitive) ||
                    form->edtSql->text().contains("ntext", Qt::CaseInsensitive));
            PressButton(form, "btnCancel");
        });
        QVERIFY(!dlg.Created);
        // Cancelling must be silent, so not even an empty list of problems or a notice of success
        // may appear.
        QCOMPARE(answers.Messages(), QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));  // never closed
    }

    // A table designed with the keyboard alone: Tab walks the dialog top to bottom, each
    // grid followed by its row buttons, and the buttons' keys work while a cell is still
    // being typed in (its text counts).
    void keyboardAlone()
    {
        auto creator = TDBObjectFactory::CreateTableCreator("SQLite");
        TCreateTableDlg dlg;
        dlg.SetTableCreator(creator.get());
        dlg.SetDictionary(nullptr);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        // Key presses go to whichever widget has the focus, and focusWidget() has none to give
        // until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.edtTableName->setFocus();
        QStringList walk;
        // Eleven steps, one for each name in the expected list. The name is noted before Tab is
        // sent, so the list begins with the widget focused above.
        for (int i = 0; i < 11; ++i) {
            QWidget* w = QApplication::focusWidget();
            walk << (w->parent() == dlg.pcTable ? QStringLiteral("pcTable") : w->objectName());  // its tab bar
            QTest::keyClick(w, Qt::Key_Tab);
        }
        QCOMPARE(walk, (QStringList{"edtTableName", "cbbFieldTypeMode", "pcTable", "grdColumns", "btnInsertColumn",
                                    "btnDeleteColumn", "btnColumnUp", "btnColumnDown", "cbbChangeView", "OKBtn",
                                    "CancelBtn"}));
        for (QToolButton* b : {dlg.btnInsertColumn, dlg.btnDeleteColumn, dlg.btnColumnUp, dlg.btnColumnDown})
            QVERIFY2(!b->shortcut().isEmpty() && b->toolTip().contains(b->shortcut().toString(QKeySequence::NativeText)),
                     qPrintable(b->toolTip()));

        // The focused widget is asked for again at each letter, because the first one opens the
        // cell's editor and the focus moves there from the grid.
        const auto type = [](const QString& text) {
            for (QChar ch : text) QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        };
        QTableWidget* g = dlg.grdColumns;
        // A button's key clicks it as a person would see it: pressed, then released.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::AltModifier);
        // The button's click ends on a later turn of the event loop, so the result is waited for
        // and not checked at once.
        QTRY_COMPARE(g->rowCount(), 1);
        QCOMPARE(QApplication::focusWidget(), g);
        type("id");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // on to the type, editing
        type("integer");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor closes on its next turn; the pick list completes to its own spelling.
        QTRY_COMPARE(g->item(0, ccType)->text().toLower(), QStringLiteral("integer"));
        // The arrows walk the cells (arriving opens no editor); Space ticks a box.
        for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // The key column is three steps to the right of the type column, where the editor was
        // closed.
        QCOMPARE(g->currentColumn(), int(ccPrimaryKey));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(g->item(0, ccPrimaryKey)->checkState(), Qt::Checked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::AltModifier);
        QTRY_COMPARE(g->rowCount(), 2);
        // The second row is inserted below the current one and becomes current itself, so the next
        // letters go into its name.
        QCOMPARE(g->currentRow(), 1);
        type("name");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier);  // still typing
        // The name being typed has to be stored before the rows change places, or it would be lost
        // or end up in the other row. The next lines check that id moved down with its type.
        QTRY_COMPARE(g->item(0, ccName)->text(), QStringLiteral("name"));
        QCOMPARE(g->item(1, ccName)->text(), QStringLiteral("id"));
        QCOMPARE(g->item(1, ccType)->text().toLower(), QStringLiteral("integer"));
        // The current row follows the row that moved, so pressing the key again would go on moving
        // the same one.
        QCOMPARE(g->currentRow(), 0);
        QCOMPARE(QApplication::focusWidget(), g);  // back from the button, for the next key
        QTest::keyClick(g, Qt::Key_Up, Qt::AltModifier);  // at the top: stays
        // Nothing is supposed to change here, so there is no result to wait for; the pause gives a
        // wrong move the time to show.
        QTest::qWait(300);
        QCOMPARE(g->item(0, ccName)->text(), QStringLiteral("name"));
        // The row of name is still current and goes back down to 1, and the delete key after that
        // removes it and leaves id.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        QTRY_COMPARE(g->item(1, ccName)->text(), QStringLiteral("name"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::AltModifier);
        QTRY_COMPARE(g->rowCount(), 1);
        QCOMPARE(g->item(0, ccName)->text(), QStringLiteral("id"));
        // The keys belong to the shown page: on Indexes they insert an index.
        dlg.pcTable->setCurrentWidget(dlg.tsIndexes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::AltModifier);
        QTRY_COMPARE(dlg.grdIndexes->rowCount(), 1);
        // The column grid keeps its one row, which shows that the key did not act on the hidden
        // page as well.
        QCOMPARE(g->rowCount(), 1);
    }

    // The boxes stand in the middle of their cells: a click there ticks and unticks one; a
    // click at the cell's left edge, where a left-aligned box would be, only selects.
    void checkBoxesAreCentredInTheirCells()
    {
        TCreateTableDlg dlg;
        // The size gives the cells room enough for the two click positions below to be clearly
        // apart.
        dlg.resize(900, 500);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTableWidget* g = dlg.grdColumns;
        const int row = dlg.InsertColumnRow(0);
        for (int column : {int(ccNotNull), int(ccPrimaryKey), int(ccAutoIncrement)}) {
            // The rectangle is in the viewport's coordinates, so the clicks are sent to the
            // viewport and not to the grid.
            const QRect cell = g->visualRect(g->model()->index(row, column));
            // With more than 40 pixels the centre lies at least 20 from the left edge, well clear
            // of the first click at 8.
            QVERIFY(cell.width() > 40);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
            QCOMPARE(g->item(row, column)->checkState(), Qt::Unchecked);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(g->item(row, column)->checkState(), Qt::Checked);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(g->item(row, column)->checkState(), Qt::Unchecked);
        }
    }

    // Both dialogs are checked straight after construction, without a table or creator and without
    // being shown. A control that is made only later would need its own check.
    void everyControlHasAnAccessibleName()
    {
        TCreateTableDlg create;
        TEditTableDlg edit;
        QCOMPARE(ControlsWithoutAccessibleName(&create).join(','), QString());
        QCOMPARE(ControlsWithoutAccessibleName(&edit), QStringList());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included below it, or the program does not link.
VK_QTEST_MAIN(TstTableDesign)
#include "tst_table_design.moc"
