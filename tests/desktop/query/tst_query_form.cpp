// The query window on SQLite: queries and scripts, their texts, errors in the info panel,
// grid edits posted on leaving a row, and the field editor opened from a cell.
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/data/UDataSource.h"
#include "desktop/data/UDataSetModel.h"
#include "desktop/query/UGridCellPainter.h"
#include "desktop/query/USqlEditor.h"
#include "desktop/query/USqlForm.h"
#include "desktop/query/UScriptPlan.h"
#include "desktop/query/USqlText.h"
#include "desktop/data/UDatabaseCall.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"

#include <QAction>
#include <QColor>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPainter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "core/UTarrowind.h"
#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "database/dac/UEditableQuery.h"
#include "database/dac/providers/sqlite/USQLiteDriver.h"
#include "engine/UVendrakolithApp.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

// Sees every event of the application, for as long as it lives.
class TEventSpy : public QObject
{
public:
    explicit TEventSpy(std::function<void(QObject*, QEvent*)> seen) : FSeen(std::move(seen))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        FSeen(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> FSeen;
};

// A table view's own options for its cells, and a delegate's for one cell.
class TOptionView : public QTableView
{
public:
    QStyleOptionViewItem Option() const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return option;
    }
};
class TOptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::initStyleOption;
};

// A header that paints its sections as Qt does, or from the grid's kept pictures.
class TProbeHeader : public QHeaderView
{
public:
    TProbeHeader() : QHeaderView(Qt::Vertical) {}
    bool Kept = false;
    QStyleOptionHeaderV2 Option(int logicalIndex) const
    {
        QStyleOptionHeaderV2 section;
        initStyleOption(&section);
        initStyleOptionForIndex(&section, logicalIndex);
        section.rect = QRect(2, 2, width(), sectionSize(logicalIndex));
        return section;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!Kept) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        QStyleOptionHeaderV2 section;
        initStyleOption(&section);
        initStyleOptionForIndex(&section, logicalIndex);
        section.rect = rect;
        GridCellPainter::PaintHeaderSection(painter, section, this);
    }
};

class TstQueryForm : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;
    TUniConnection FConn;

    std::string Stored(const std::string& sql)
    {
        TUniQuery q(&FConn);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() || q.Fields(0).IsNull() ? std::string("<null>") : q.Fields(0).AsString();
    }

    // A shown window with the rows of a new table "many": id 1.. and name "row 1"...
    void RunOnManyRows(TSqlForm& form, int count)
    {
        FConn.ExecSQL("create table many as with recursive s(i) as (select 1 union all select i + 1 from s "
                      "where i < " + std::to_string(count) + ") select i as id, 'row ' || i as name from s");
        form.resize(700, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetSql("select * from many");
        form.Run();
        QApplication::processEvents();
    }

    static bool IsRed(const QPlainTextEdit* memo) { return memo->palette().color(QPalette::Text) == Qt::red; }

    // Shown and active, as a window the user works in: keys reach its focus widget.
    static void ShowActive(QWidget& form)
    {
        form.resize(600, 400);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FConn.ProviderName = "SQLite";
        FConn.Database = StdStr(FDir.filePath("q.db"));
        FConn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        FConn.Connect();
        FConn.ExecSQL("create table t (id integer primary key, name text, n real, b blob)");
        FConn.ExecSQL("insert into t (name, n, b) values ('one', 1.5, x'0102'), ('two', 2.25, null), ('three', 3, null)");
        FConn.ExecSQL("create table k (id integer primary key, code varchar(10), raw varbinary(16), b blob)");
        FConn.ExecSQL("insert into k values (1, 'a', x'01', x'02'), (2, 'b', x'0304', x'0506')");
        // Valid as a whole row only: lo and hi changed together.
        FConn.ExecSQL("create table c (id integer primary key, lo integer, hi integer, check (lo < hi))");
        FConn.ExecSQL("insert into c values (1, 1, 2), (2, 1, 2)");
    }

    void init() { FConn.ExecSQL("update t set name = case id when 1 then 'one' when 2 then 'two' else 'three' end"); }

    void texts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("want");
        using namespace SqlText;
        QTest::newRow("query text trimmed, one ; off") << QStr(QueryText("  select 1;; \n")) << "select 1;";
        QTest::newRow("name brackets off") << QStr(WithoutNameBrackets("select * from [my table]")) << "select * from my table";
        // A bracket inside a string is the user's value, not a name's quote.
        QTest::newRow("string brackets kept") << QStr(WithoutNameBrackets("select [a]]b] from t where x = '[1]'"))
                                              << "select a]b from t where x = '[1]'";
        QTest::newRow("records") << QStr(RecordsText(3, 0.0125)) << "3 records, 0.013 seconds.";
        QTest::newRow("records not counted") << QStr(RecordsText(-1, 0.0125)) << "Records not counted, 0.013 seconds.";
        QTest::newRow("seconds") << QStr(SecondsText(0.25)) << "0.25 seconds. ";
        QTest::newRow("float format") << QStr(FormatNumber("2.5000000001", "#0.##############")) << "2.5000000001";
        QTest::newRow("float trailing zeros") << QStr(FormatNumber("3.0", "#0.##############")) << "3";
        QTest::newRow("bcd digits") << QStr(FormatNumber("1.23456", "#0.##")) << "1.23";
        QTest::newRow("integer kept") << QStr(FormatNumber("9007199254740993", "#0")) << "9007199254740993";
        QTest::newRow("not a number") << QStr(FormatNumber("abc", "#0")) << "abc";
        QTest::newRow("offset after statement on same line")
            << QString::number(StatementOffset("update t set n=1; select 2", 1, "select 2")) << "18";
    }
    void texts()
    {
        QFETCH(QString, got);
        QFETCH(QString, want);
        QCOMPARE(got, want);
        QVERIFY(SqlText::IsQueryText("  SELECT 1"));
        QVERIFY(!SqlText::IsQueryText("with x as (select 1) select * from x"));
    }

    void selectShowsStatusAndCaption()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("  select id, name, n from t order by id;\n");
        form.Run();
        QVERIFY(form.pnlGrid->isVisibleTo(&form));
        QVERIFY(!form.pnlInfo->isVisibleTo(&form));
        QCOMPARE(form.grdData->model()->rowCount(), 3);
        QVERIFY2(form.lblStatus->text().startsWith("3 records, "), qPrintable(form.lblStatus->text()));
        QVERIFY(form.lblStatus->text().endsWith(" seconds."));
        QCOMPARE(form.windowTitle(), QStringLiteral("Query -   select id, name, n from t order by id;"));
        QCOMPARE(ControlsWithoutAccessibleName(&form), QStringList());
        form.SetSql("update t set n = n where id = 1");
        form.Run();
        QCOMPARE(ControlsWithoutAccessibleName(&form), QStringList());
    }

    // View/Edit Data's text, as the dictionary writes it, gives rows that can be edited.
    void tableDataIsEditable()
    {
        const auto dictionary = TDBObjectFactory::CreateDictionary(&FConn);
        QVERIFY(dictionary);
        TSqlForm form(nullptr, &FConn);
        form.SetSql(dictionary->GetSelectAllSQL("", "t"));
        form.Run();
        QVERIFY2(form.DataSet()->CanModify(), form.DataSet()->ReadOnlyReason().c_str());
    }

    void scriptWhoseLastStatementReturnsRows()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("update t set name = 'uno' where id = 1;\nselect id, name from t where id = 1");
        form.Run();
        QVERIFY(form.pnlGrid->isVisibleTo(&form));
        QCOMPARE(form.grdData->model()->rowCount(), 1);
        QCOMPARE(form.grdData->model()->index(0, 1).data().toString(), QStringLiteral("uno"));
        QVERIFY(form.lblElapsed->text().endsWith(" seconds. "));
        QCOMPARE(form.windowTitle(), QStringLiteral("Query - update t set name = 'uno' where id = 1;"));
    }

    void withQueryRunsAsScript()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("with x as (select id from t where id > 1) select * from x order by id");
        form.Run();
        QVERIFY(form.pnlGrid->isVisibleTo(&form));
        QCOMPARE(form.grdData->model()->rowCount(), 2);
        QVERIFY(!form.lblElapsed->text().isEmpty());  // only the script path fills it
    }

    void scriptWithoutRowsShowsElapsedLine_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update") << "update t set n = n where id = 3";
        QTest::newRow("empty editor") << "";
    }
    void scriptWithoutRowsShowsElapsedLine()
    {
        QFETCH(QString, sql);
        TSqlForm form(nullptr, &FConn);
        form.SetSql("select id from t");
        form.Run();
        const QString status = form.lblStatus->text();
        form.SetSql(StdStr(sql));
        form.Run();
        QCOMPARE(form.lblStatus->text(), status);  // kept from the run before
        QVERIFY(form.pnlInfo->isVisibleTo(&form));
        QVERIFY(form.memInfo->toPlainText().endsWith(" seconds. "));
        QVERIFY(!IsRed(form.memInfo));
    }

    // A script whose last statement writes rows tells how many, before the elapsed line.
    void writesTellHowManyRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("rowsLine");
        QTest::newRow("one") << "update t set n = n where id = 3" << "1 row affected.";
        QTest::newRow("all") << "update t set n = n" << "3 rows affected.";
        QTest::newRow("none") << "delete from t where id = 99" << "0 rows affected.";
        QTest::newRow("last of several") << "update t set n = n;\nupdate t set n = n where id < 3" << "2 rows affected.";
        QTest::newRow("not a write") << "create table if not exists t (x integer)" << "";
    }
    void writesTellHowManyRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, rowsLine);
        TSqlForm form(nullptr, &FConn);
        form.SetSql(StdStr(sql));
        form.Run();
        const QStringList lines = form.memInfo->toPlainText().split('\n');
        QVERIFY2(!IsRed(form.memInfo), qPrintable(form.memInfo->toPlainText()));
        QCOMPARE(lines.size(), rowsLine.isEmpty() ? 1 : 2);
        QCOMPARE(rowsLine.isEmpty() ? QString() : lines.first(), rowsLine);
        QVERIFY(lines.last().endsWith(" seconds. "));
    }

    // A result that cannot be written back (grouped rows) offers no Insert, Delete, Post or
    // Cancel, so no "Delete record?" is asked for a delete that must fail; a table's rows
    // offer them.
    void navigatorWritesOnlyWhereTheRowsCanBeWritten()
    {
        TSqlForm form(nullptr, &FConn);
        const QStringList writes = {"nbInsert", "nbDelete", "nbPost", "nbCancel"};
        const auto enabled = [&] {
            QStringList out;
            for (const QString& name : writes)
                if (form.findChild<QAction*>(name)->isEnabled())
                    out << name;
            return out;
        };
        QCOMPARE(enabled(), QStringList());
        form.SetSql("select name, count(*) from t group by name");
        form.Run();
        QVERIFY(!form.DataSet()->CanModify());
        QCOMPARE(enabled(), QStringList());
        TScriptedAnswers answers;
        form.findChild<QAction*>(QStringLiteral("nbDelete"))->trigger();
        QCOMPARE(answers.Prompts.size(), 0);
        form.SetSql("select id, name from t where id > 2");
        form.Run();
        QCOMPARE(enabled(), writes);
        form.SetSql("select id, name from t where id > 99");
        form.Run();
        QCOMPARE(enabled(), (QStringList{"nbInsert", "nbPost", "nbCancel"}));  // nothing to delete
    }

    // The record count follows a delete, an insert and a refresh.
    void recordCountFollowsDeleteInsertAndRefresh()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("select id, name from t order by id");
        form.Run();
        QVERIFY2(form.lblStatus->text().startsWith("3 records, "), qPrintable(form.lblStatus->text()));
        FConn.ExecSQL("insert into t (id, name) values (10, 'ten')");
        form.findChild<QAction*>(QStringLiteral("nbRefresh"))->trigger();
        QVERIFY2(form.lblStatus->text().startsWith("4 records, "), qPrintable(form.lblStatus->text()));
        QCOMPARE(form.grdData->model()->rowCount(), 4);
        form.grdData->setCurrentIndex(form.grdData->model()->index(3, 1));
        TScriptedAnswers answers;
        answers.Button(QMessageBox::Ok);
        form.findChild<QAction*>(QStringLiteral("nbDelete"))->trigger();
        QCOMPARE(answers.Messages(), QStringList{"Delete record?"});
        QCOMPARE(Stored("select count(*) from t"), std::string("3"));
        QVERIFY2(form.lblStatus->text().startsWith("3 records, "), qPrintable(form.lblStatus->text()));
        form.findChild<QAction*>(QStringLiteral("nbInsert"))->trigger();
        QVERIFY(form.grdData->model()->setData(form.grdData->model()->index(form.DataSet()->CurrentRow(), 1),
                                               QStringLiteral("new")));
        form.findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
        QVERIFY2(form.lblStatus->text().startsWith("4 records, "), qPrintable(form.lblStatus->text()));
        FConn.ExecSQL("delete from t where id > 3");
    }

    void failingStatementInRedNothingElseChanged()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("update t set name = 'changed' where id = 2;\ninsert into nowhere values (1);\nupdate t set name = 'late' where id = 3;");
        form.Run();
        QVERIFY(form.pnlInfo->isVisibleTo(&form));
        QVERIFY(IsRed(form.memInfo));
        QVERIFY2(form.memInfo->toPlainText().contains("(line 2: insert into nowhere"), qPrintable(form.memInfo->toPlainText()));
        QCOMPARE(Stored("select name from t where id = 2"), std::string("changed"));
        QCOMPARE(Stored("select name from t where id = 3"), std::string("three"));
        // A failing query too, and the window goes on working.
        form.SetSql("select * from nowhere");
        form.Run();
        QVERIFY(form.pnlInfo->isVisibleTo(&form));
        QVERIFY(IsRed(form.memInfo));
        QVERIFY(form.memInfo->toPlainText().contains("nowhere"));
        form.SetSql("select * from t");
        form.Run();
        QVERIFY(form.pnlGrid->isVisibleTo(&form));
        QVERIFY(!IsRed(form.memInfo));
    }

    void runsOnlyTheSelection()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("update t set name = 'no' where id = 1;\nselect name from t where id = 2;");
        form.edtSql->setSelection(1, 0, 1, 32);
        form.Run();
        QCOMPARE(form.grdData->model()->rowCount(), 1);
        QCOMPARE(form.grdData->model()->index(0, 0).data().toString(), QStringLiteral("two"));
        QCOMPARE(Stored("select name from t where id = 1"), std::string("one"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Query - update t set name = 'no' where id = 1;"));
    }

    void editTextCellPostsOnRowChange()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("select id, name from t order by id");
        form.Run();
        QTableView* grid = form.grdData;
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QVERIFY(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("edited")));
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QCOMPARE(Stored("select name from t where id = 1"), std::string("edited"));
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("edited"));
    }

    // Typing into another cell of a row with a large value paints the row without reading
    // the value: its cells come from its size and first bytes, edited or not.
    void editingARowWithALargeValueDoesNotReadTheValue()
    {
        FConn.ExecSQL("create table lv (id integer primary key, name text, pic blob)");
        const auto drop = qScopeGuard([this] { FConn.ExecSQL("drop table lv"); });
        FConn.ExecSQL("insert into lv values (1, 'one', randomblob(3000000)), (2, 'two', x'01')");
        // Far fewer pages than the value's, which is read through them (not mapped).
        FConn.ExecSQL("pragma cache_size = 50");
        const auto cache = qScopeGuard([this] { FConn.ExecSQL("pragma cache_size = -2000"); });
        TSqlForm form(nullptr, &FConn);
        form.resize(700, 400);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.SetSql("select id, name, pic from lv order by id");
        form.Run();
        QTableView* grid = form.grdData;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QApplication::processEvents();
        sqlite3* db = dynamic_cast<TSQLiteConnection&>(FConn.Driver()).Handle();
        int pages = 0, high = 0;
        sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &pages, &high, 1);
        for (char c : {'u', 'n', 'o'})
            QTest::keyClick(form.windowHandle(), c);
        QTest::keyClick(form.windowHandle(), Qt::Key_Return);
        QCOMPARE(form.DataSet()->State(), dsEdit);
        grid->viewport()->repaint();
        QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("(BLOB, 3000000 bytes)"));
        sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &pages, &high, 1);
        QVERIFY2(pages < 200, qPrintable(QStringLiteral("%1 pages read").arg(pages)));
        QTest::keyClick(form.windowHandle(), Qt::Key_Down);
        QCOMPARE(Stored("select name from lv where id = 1"), std::string("uno"));
    }

    // Cells of a row are written together when the user leaves it; a row the database
    // refuses stays in edit state with what the user typed, in red, with the database's
    // message above the grid, and the grid stays on it until it is corrected or cancelled.
    void rowIsPostedWhenLeftAndARefusedRowKeepsWhatWasTyped()
    {
        TSqlForm form(nullptr, &FConn);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetSql("select id, lo, hi from c order by id");
        form.Run();
        QTableView* grid = form.grdData;
        QAbstractItemModel* m = grid->model();
        grid->setCurrentIndex(m->index(0, 1));
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("5")));  // lo 5 > hi 2 on its own
        QCOMPARE(Stored("select lo from c where id = 1"), std::string("1"));
        QCOMPARE(form.RowIndicator(0), TSqlForm::TRowIndicator::Editing);
        QVERIFY(m->setData(m->index(0, 2), QStringLiteral("10")));
        grid->setCurrentIndex(m->index(1, 1));
        QCOMPARE(Stored("select lo || ',' || hi from c where id = 1"), std::string("5,10"));
        QVERIFY(!IsRed(form.memInfo));

        QVERIFY(m->setData(m->index(1, 1), QStringLiteral("50")));
        grid->setCurrentIndex(m->index(0, 1));
        QApplication::processEvents();
        QCOMPARE(Stored("select lo from c where id = 2"), std::string("1"));
        QCOMPARE(form.DataSet()->State(), dsEdit);
        QCOMPARE(form.DataSet()->RecNo(), 2);
        QCOMPARE(grid->currentIndex().row(), 1);  // back on the row to correct
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("50"));
        QCOMPARE(m->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(form.lblPostError->isVisible());
        QVERIFY2(form.lblPostError->text().contains("CHECK constraint failed"), qPrintable(form.lblPostError->text()));
        QVERIFY(IsRed(form.memInfo));
        QVERIFY(form.memInfo->toPlainText().endsWith("\n"));  // the message and an empty line
        QVERIFY(form.pnlGrid->isVisibleTo(&form));
        QVERIFY2(form.SqlStatusBar->currentMessage().startsWith("Not saved: CHECK constraint failed"),
                 qPrintable(form.SqlStatusBar->currentMessage()));

        // Corrected and posted again.
        QVERIFY(m->setData(m->index(1, 2), QStringLiteral("60")));
        form.findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
        QCOMPARE(Stored("select lo || ',' || hi from c where id = 2"), std::string("50,60"));
        QCOMPARE(form.DataSet()->State(), dsBrowse);
        QVERIFY(!form.lblPostError->isVisible());
        QVERIFY(!m->index(1, 0).data(Qt::ForegroundRole).isValid());
        QCOMPARE(form.SqlStatusBar->currentMessage(), QString());

        // A refused row stops a new run, so its message stays to be read.
        QVERIFY(m->setData(m->index(0, 2), QStringLiteral("-1")));
        form.SetSql("select 1");
        form.Run();
        QVERIFY(form.SqlStatusBar->currentMessage().startsWith("Not saved: CHECK constraint failed"));
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("-1"));
        QCOMPARE(Stored("select hi from c where id = 1"), std::string("10"));
        form.findChild<QAction*>(QStringLiteral("nbCancel"))->trigger();
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("10"));
        QVERIFY(!form.lblPostError->isVisible());
        form.SetSql("select id, lo, hi from c order by id");
        form.Run();
        QVERIFY(form.SqlStatusBar->currentMessage().isEmpty());

        // Cancel gives the row up; a new run first writes the row being edited.
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("0")));
        form.findChild<QAction*>(QStringLiteral("nbCancel"))->trigger();
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("5"));
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("3")));
        form.Run();
        QCOMPARE(Stored("select lo from c where id = 1"), std::string("3"));
        FConn.ExecSQL("update c set lo = 1, hi = 2");
    }

    // The database's refusal is shown as the text it is: markup in it opens no file of the
    // user's and builds nothing (4,000 nested tables crashed the label's layout).
    void aRefusalIsShownAsText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("picture") << "img" << R"(<img src="%1/secret.png"> refused)";
        QTest::newRow("nested tables") << "tables" << QStringLiteral("<table><tr><td>").repeated(4000) + " refused";
    }
    void aRefusalIsShownAsText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QTemporaryDir userDir;
        QFile picture(userDir.filePath("secret.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(SolidPng({40, 30})) > 0);
        picture.close();
        refusal.replace("%1", userDir.path());
        FConn.ExecSQL("create table guarded (id integer primary key, name text)");
        FConn.ExecSQL("insert into guarded values (1, 'a'), (2, 'b')");
        FConn.ExecSQL(StdStr("create trigger guard before update on guarded begin select raise(abort, '" + refusal +
                             "'); end"));
        const auto dropTable = qScopeGuard([&] { FConn.ExecSQL("drop table guarded"); });

        TSqlForm form(nullptr, &FConn);
        form.resize(700, 400);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.SetSql("select id, name from guarded");
        form.Run();
        QTableView* grid = form.grdData;
        grid->setCurrentIndex(grid->model()->index(0, 1));
        grid->setFocus();
        TOpenWatch watch(userDir.path());
        QVERIFY(watch.Ok());
        QWindow* window = form.windowHandle();
        for (const QChar c : typed)
            QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_Down);  // the row is posted and refused
        QTRY_VERIFY(form.lblPostError->isVisible());
        QCOMPARE(form.lblPostError->text(), "Not saved: " + refusal);
        form.grab();  // laid out and painted
        QCOMPARE(watch.Opened(), QStringList());
        form.findChild<QAction*>(QStringLiteral("nbCancel"))->trigger();
    }

    // What is typed in a cell whose editor is still open: the navigator's Cancel throws it
    // away with the record's changes, Post writes it, for an edited and a new record.
    void cancelAndPostTakeTheOpenCellEditorsText()
    {
        TSqlForm form(nullptr, &FConn);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.SetSql("select id, name from t order by id");
        form.Run();
        QTableView* grid = form.grdData;
        QAbstractItemModel* m = grid->model();
        QAction* post = form.findChild<QAction*>(QStringLiteral("nbPost"));
        QAction* cancel = form.findChild<QAction*>(QStringLiteral("nbCancel"));
        const auto type = [&](int row, const QString& text) {
            grid->setCurrentIndex(m->index(row, 1));
            grid->setFocus();
            QTest::keyClicks(grid, text.left(1));  // opens the cell's editor
            QVERIFY(QApplication::focusWidget() != grid);
            QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        };

        type(1, QStringLiteral("CANCELME"));
        cancel->trigger();
        grid->setCurrentIndex(m->index(2, 1));
        QApplication::processEvents();
        QCOMPARE(Stored("select name from t where id = 2"), std::string("two"));
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("two"));
        QCOMPARE(form.DataSet()->State(), dsBrowse);

        type(1, QStringLiteral("POSTED"));
        post->trigger();
        QCOMPARE(Stored("select name from t where id = 2"), std::string("POSTED"));
        QCOMPARE(form.DataSet()->State(), dsBrowse);
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("POSTED"));

        form.findChild<QAction*>(QStringLiteral("nbInsert"))->trigger();
        const int row = static_cast<int>(form.DataSet()->CurrentRow());
        type(row, QStringLiteral("NEWROW"));
        post->trigger();
        QCOMPARE(form.DataSet()->State(), dsBrowse);
        QCOMPARE(Stored("select count(*) from t where name = 'NEWROW'"), std::string("1"));
        FConn.ExecSQL("delete from t where id > 3");
    }

    // Closing a window with a record being edited asks "Save Changes?" and does what the
    // answer says; a post the database refuses keeps the window and the typed values.
    void closingWithPendingEditsAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored");
        QTest::newRow("yes posts") << int(QMessageBox::Yes) << "0" << true << "0";
        QTest::newRow("no drops") << int(QMessageBox::No) << "0" << true << "1";
        QTest::newRow("cancel keeps the window") << int(QMessageBox::Cancel) << "0" << false << "1";
        QTest::newRow("refused post keeps the window") << int(QMessageBox::Yes) << "9" << false << "1";
    }
    void closingWithPendingEditsAsks()
    {
        QFETCH(int, answer);
        QFETCH(QString, typed);
        QFETCH(bool, closes);
        QFETCH(QString, stored);
        TSqlForm form(nullptr, &FConn);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.SetSql("select id, lo, hi from c order by id");
        form.Run();
        QTableView* grid = form.grdData;
        grid->setCurrentIndex(grid->model()->index(0, 1));
        grid->setFocus();
        QTest::keyClicks(grid, typed);  // still in the cell's editor
        QVERIFY(QApplication::focusWidget() != grid);
        TScriptedAnswers answers;
        answers.Button(QMessageBox::StandardButton(answer));
        QCOMPARE(form.close(), closes);
        QCOMPARE(answers.Messages(), QStringList{QStringLiteral("Save Changes?")});
        QCOMPARE(Stored("select lo from c where id = 1"), stored.toStdString());
        if (!closes) {
            QCOMPARE(form.DataSet()->State(), dsEdit);
            QCOMPARE(grid->model()->index(0, 1).data().toString(), typed);
        }
        if (!closes && answer == QMessageBox::Yes)
            QVERIFY(form.lblPostError->text().contains("CHECK constraint failed"));
        // Nothing pending: no question.
        form.findChild<QAction*>(QStringLiteral("nbCancel"))->trigger();
        TScriptedAnswers none;
        QVERIFY(form.close());
        QCOMPARE(none.Prompts.size(), 0);
        FConn.ExecSQL("update c set lo = 1, hi = 2");
    }

    // The C locale follows the user's environment in a Qt program; a comma as decimal
    // separator must not reach the grid nor stop the numbers from being formatted.
    void numbersShowWithDotUnderACommaLocale()
    {
        const QString dir = FDir.filePath("locales");
        QDir().mkpath(dir);
        QFile src(FDir.filePath("comma.src"));
        QVERIFY(src.open(QIODevice::WriteOnly));
        src.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        src.close();
        QProcess::execute(QStringLiteral("localedef"), {"-c", "-i", src.fileName(), "-f", "UTF-8", dir + "/xx_comma.UTF-8"});
        qputenv("LOCPATH", QFile::encodeName(dir));
        const std::string before = std::setlocale(LC_NUMERIC, nullptr);
        if (!std::setlocale(LC_NUMERIC, "xx_comma.UTF-8"))
            QSKIP("no locale with a decimal comma can be made here (localedef)");
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        const auto restore = qScopeGuard([&] { std::setlocale(LC_NUMERIC, before.c_str()); qunsetenv("LOCPATH"); });
        QCOMPARE(QString::fromLatin1(probe), QStringLiteral("1,5"));

        TSqlForm form(nullptr, &FConn);
        form.SetSql("select id, n, n * 1000000 as big from t order by id");
        form.Run();
        QAbstractItemModel* m = form.grdData->model();
        QCOMPARE(form.CellText(m->index(0, 1)), QStringLiteral("1.5"));
        QCOMPARE(form.CellText(m->index(1, 1)), QStringLiteral("2.25"));
        QCOMPARE(form.CellText(m->index(1, 2)), QStringLiteral("2250000"));
        QCOMPARE(form.CellText(m->index(2, 0)), QStringLiteral("3"));
        QCOMPARE(QStr(SqlText::FormatNumber("-0.000000000000001", "#0.##############")), QStringLiteral("0"));
    }

    // The window stays on the database it was opened on when the user logs on to another
    // type of database.
    void keepsItsConnectionAfterALogonElsewhere()
    {
        EnsureDesktopApp();
        const QString db = FDir.filePath("first.db");
        CreateSqliteDb(db, {"create table only_here (x integer)", "insert into only_here values (7)"});
        QVERIFY(LogonSqlite(db));
        TTarrowind* app = TTarrowind::GetTarrowind();
        TSqlForm form;
        TUniConnection* first = app->DBObjectFactory()->GetConnection();
        QCOMPARE(form.Connection(), first);
        SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), "PostgreSQL");
        const auto back = qScopeGuard([&] { SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), "SQLite"); });
        QVERIFY(app->DBObjectFactory()->GetConnection() != first);
        form.SetSql("select x from only_here");
        form.Run();
        QVERIFY2(!IsRed(form.memInfo), qPrintable(form.memInfo->toPlainText()));
        QCOMPARE(form.grdData->model()->index(0, 0).data().toString(), QStringLiteral("7"));
        form.SetSql("update only_here set x = 8");
        form.Run();
        QCOMPARE(SqliteValue(db, "select x from only_here"), QStringLiteral("8"));
    }

    void untouchedInsertWritesNothing()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("select id, name from t order by id");
        form.Run();
        form.grdData->setCurrentIndex(form.grdData->model()->index(1, 1));
        QAction* insert = form.findChild<QAction*>(QStringLiteral("nbInsert"));
        QVERIFY(insert);
        insert->trigger();
        QCOMPARE(form.DataSet()->State(), dsInsert);
        QCOMPARE(form.grdData->model()->rowCount(), 4);
        QApplication::processEvents();
        form.grdData->setCurrentIndex(form.grdData->model()->index(0, 1));
        QCOMPARE(form.DataSet()->State(), dsBrowse);
        QCOMPARE(form.grdData->model()->rowCount(), 3);
        QCOMPARE(Stored("select count(*) from t"), std::string("3"));
    }

    // Each kind of cell opens its own one of the window's three field editors: a byte or
    // BLOB cell by its button, a string cell by a click or "Edit Cell", which only a string
    // column offers; any of them by a double click.
    void cellsOpenTheirKindOfFieldEditor_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("button");
        QTest::newRow("varchar, click") << 1 << "click" << int(TFieldEditorKind::String) << false;
        QTest::newRow("varchar, double click") << 1 << "double" << int(TFieldEditorKind::String) << false;
        QTest::newRow("varchar, Edit Cell") << 1 << "menu" << int(TFieldEditorKind::String) << false;
        QTest::newRow("varbinary, button") << 2 << "button" << int(TFieldEditorKind::Binary) << true;
        QTest::newRow("blob, button") << 3 << "button" << int(TFieldEditorKind::Blob) << true;
        QTest::newRow("blob, no Edit Cell") << 3 << "menu" << int(TFieldEditorKind::None) << true;
        QTest::newRow("blob, click beside the button opens nothing") << 3 << "click" << int(TFieldEditorKind::None) << true;
        QTest::newRow("integer, click opens nothing") << 0 << "click" << int(TFieldEditorKind::None) << false;
        QTest::newRow("integer, double click opens nothing") << 0 << "double" << int(TFieldEditorKind::None) << false;
    }
    void cellsOpenTheirKindOfFieldEditor()
    {
        QFETCH(int, column);
        QFETCH(QString, how);
        QFETCH(int, kind);
        QFETCH(bool, button);
        TSqlForm form(nullptr, &FConn);
        form.resize(900, 500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetSql("select id, code, raw, b from k order by id");
        form.Run();
        QCOMPARE(form.CellHasButton(column), button);
        QTableView* grid = form.grdData;
        const QModelIndex cell = grid->model()->index(1, column);
        grid->setCurrentIndex(cell);
        QDialog* opened = nullptr;
        bool gridEnabled = true;
        bool editCellShown = false;
        const int seen = DriveModal([&] {
            const QRect r = grid->visualRect(cell);
            if (how == "double")
                emit grid->doubleClicked(cell);
            else if (how == "menu") {
                emit grid->customContextMenuRequested(r.center());
                editCellShown = form.mniEditCell->isVisible();
                form.pmGrid->close();
                form.mniEditCell->trigger();
            } else if (how == "click")
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
            else
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 8, r.center().y()));
        }, [&](QDialog* dlg) {
            opened = dlg;
            gridEnabled = grid->isEnabled();
            QCOMPARE(form.DataSet()->RecNo(), 2);
        });
        if (how == "menu")
            QCOMPARE(editCellShown, kind == int(TFieldEditorKind::String));
        if (kind == int(TFieldEditorKind::None)) {
            QCOMPARE(seen, 0);
            return;
        }
        QCOMPARE(seen, 1);
        QCOMPARE(opened, static_cast<QDialog*>(form.FieldEditor(TFieldEditorKind(kind))->EditForm()));
        QVERIFY(!gridEnabled);
        QVERIFY(grid->isEnabled());
        QVERIFY(!form.FieldEditor(TFieldEditorKind(kind))->DataSource());  // unbound again
    }

    // From the keyboard alone: arrows to the cell, F2 or Return opens the field editor of a
    // byte or BLOB cell on that row, Escape comes back to the grid; F2 on a short text cell
    // still edits it in place.
    void keysOpenTheFieldEditorOfTheCurrentCell_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("kind");
        QTest::newRow("blob, F2") << 3 << int(Qt::Key_F2) << int(TFieldEditorKind::Blob);
        QTest::newRow("varbinary, Return") << 2 << int(Qt::Key_Return) << int(TFieldEditorKind::Binary);
        QTest::newRow("varchar, F2 edits in place") << 1 << int(Qt::Key_F2) << int(TFieldEditorKind::None);
    }
    void keysOpenTheFieldEditorOfTheCurrentCell()
    {
        QFETCH(int, rights);
        QFETCH(int, key);
        QFETCH(int, kind);
        TSqlForm form(nullptr, &FConn);
        form.resize(900, 500);
        form.SetSql("select id, code, raw, b from k order by id");
        form.show();
        form.Run();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableView* grid = form.grdData;
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Down);
        for (int i = 0; i < rights; ++i)
            QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, rights));
        QString shown;
        QDialog* opened = nullptr;
        const int seen = DriveModal([&] { QTest::keyClick(grid, Qt::Key(key)); }, [&](QDialog* dlg) {
            opened = dlg;
            QCOMPARE(form.DataSet()->RecNo(), 2);
            if (auto* bar = Child<QStatusBar>(dlg, "StatusBar1"))
                shown = bar->currentMessage();
            QTRY_VERIFY(dlg->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!dlg->isVisible());
        });
        if (kind == int(TFieldEditorKind::None)) {
            QCOMPARE(seen, 0);
            QVERIFY(grid->indexWidget(grid->currentIndex()));  // its editor in the cell
            return;
        }
        QCOMPARE(seen, 1);
        QCOMPARE(opened, static_cast<QDialog*>(form.FieldEditor(TFieldEditorKind(kind))->EditForm()));
        QCOMPARE(shown, QLocale().toString(2) + " bytes");  // row 2's value, not row 1's single byte
        QCOMPARE(form.focusWidget(), grid);  // the window's focus, whenever it is active again
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, rights));
        // The menu key's menu is on the current cell, whatever its event's point hits.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), grid->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(grid, &menuKey);
        QVERIFY(form.pmGrid->isVisible());
        QVERIFY(!form.mniEditCell->isVisible());  // a string column's item; the keys open these
        QCOMPARE(MenuItemsWithoutOwnLetter({form.pmGrid}), QStringList());
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, rights));
        form.pmGrid->close();
    }

    void blobEditedInTheFieldEditorIsPostedAndShown()
    {
        const QString file = FDir.filePath("five.bin");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01\x02\x03\x04", 5));
        f.close();
        TSqlForm form(nullptr, &FConn);
        form.SetSql("select id, b from t where id = 2");
        form.Run();
        TScriptedAnswers answers;
        answers.Path(file).Button(QMessageBox::Yes);
        QString caption;
        DriveModal([&] { emit form.grdData->doubleClicked(form.grdData->model()->index(0, 1)); }, [&](QDialog* dlg) {
            caption = dlg->windowTitle();
            Child<QAction>(dlg, "acLoad")->trigger();
            QCOMPARE(form.RowIndicator(0), TSqlForm::TRowIndicator::Editing);
            dlg->close();
        });
        QCOMPARE(caption, QStringLiteral("Column: b"));
        QCOMPARE(answers.Messages(), QStringList{"Save Changes?"});
        QCOMPARE(Stored("select hex(b) from t where id = 2"), std::string("0001020304"));
        QCOMPARE(form.grdData->model()->index(0, 1).data().toString(), QStringLiteral("(BLOB, 5 bytes)"));
        QCOMPARE(form.RowIndicator(0), TSqlForm::TRowIndicator::Current);
        FConn.ExecSQL("update t set b = null where id = 2");
    }

    void readOnlyResultOpensTheEditorReadOnly()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("select id, b, length(b) as len from t where id = 1");
        form.Run();
        QVERIFY(!form.DataSet()->CanModify());
        QString caption;
        bool loadEnabled = true;
        DriveModal([&] { emit form.grdData->doubleClicked(form.grdData->model()->index(0, 1)); }, [&](QDialog* dlg) {
            caption = dlg->windowTitle();
            loadEnabled = Child<QAction>(dlg, "acLoad")->isEnabled();
        });
        QCOMPARE(caption, QStringLiteral("Column: b  (ReadOnly)"));
        QVERIFY(!loadEnabled);
        QCOMPARE(Stored("select hex(b) from t where id = 1"), std::string("0102"));
    }

    void rowIndicatorFollowsTheRecord()
    {
        TSqlForm form(nullptr, &FConn);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetSql("select id, name from t order by id");
        form.Run();
        using I = TSqlForm::TRowIndicator;
        QTableView* grid = form.grdData;
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QCOMPARE(form.RowIndicator(1), I::Current);
        QCOMPARE(form.RowIndicator(0), I::None);
        grid->edit(grid->currentIndex());  // typing in a cell
        QCOMPARE(form.RowIndicator(1), I::Editing);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(form.RowIndicator(1), I::Current);
        form.findChild<QAction*>(QStringLiteral("nbInsert"))->trigger();
        QCOMPARE(form.RowIndicator(1), I::Inserting);
        QCOMPARE(form.RowIndicator(2), I::None);
        form.findChild<QAction*>(QStringLiteral("nbCancel"))->trigger();
        QCOMPARE(form.RowIndicator(1), I::Current);
        // Escape outside a cell's editor gives up the row's edits.
        QVERIFY(grid->model()->setData(grid->model()->index(1, 1), QStringLiteral("typed")));
        QCOMPARE(form.RowIndicator(1), I::Editing);
        form.activateWindow();
        grid->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(form.RowIndicator(1), I::Current);
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("two"));
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QCOMPARE(Stored("select name from t where id = 2"), std::string("two"));
        // The header makes room for the indicator beside the row number.
        QVERIFY(grid->verticalHeader()->width() >= grid->fontMetrics().horizontalAdvance("3") + 14);
    }

    // Tab is text in the SQL editor; Ctrl+Tab takes a keyboard user on to the grid.
    void ctrlTabLeavesTheEditor()
    {
        TSqlForm form(nullptr, &FConn);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.SetSql("select id from t");
        form.Run();
        form.edtSql->setFocus();
        QTest::keyClick(form.edtSql, Qt::Key_Tab);
        QCOMPARE(QStr(form.edtSql->Text()), QStringLiteral("\tselect id from t"));
        QTest::keyClick(form.edtSql, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.grdData));
        QCOMPARE(QStr(form.edtSql->Text()), QStringLiteral("\tselect id from t"));
    }

    // F5 runs the SQL also inside a main window that gives F5 to another action; the window
    // opens with the focus in its rows after a query, else in the editor.
    void f5RunsAndTheFocusStartsWhereTheWorkIs()
    {
        QWidget main;
        int refreshed = 0;
        auto* refresh = new QAction(&main);
        refresh->setShortcut(Qt::Key_F5);
        main.addAction(refresh);
        connect(refresh, &QAction::triggered, this, [&] { ++refreshed; });
        auto* layout = new QVBoxLayout(&main);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Opened as View/Edit Data opens it: shown, then its SQL run at once.
        auto* form = new TSqlForm(&main, &FConn);
        layout->addWidget(form);
        form->show();
        form->SetSql("select id from t");
        form->Run();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->grdData));
        form->SetSql("select id from t where id = 2");
        QTest::keyClick(form->grdData, Qt::Key_F5);
        QCOMPARE(form->grdData->model()->rowCount(), 1);
        form->edtSql->setFocus();
        form->SetSql("select id from t where id > 1");
        QTest::keyClick(form->edtSql, Qt::Key_F5);
        QCOMPARE(form->grdData->model()->rowCount(), 2);
        QCOMPARE(refreshed, 0);

        TSqlForm empty(nullptr, &FConn);
        empty.show();
        empty.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&empty));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(empty.edtSql));
    }

    // A script's last statement runs on its own when it returns rows (opened in the grid) or
    // writes rows without parameter marks (counted); anything else stays in the script.
    void aScriptsLastStatementIsPlannedOnItsOwn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("lastLine");
        using L = SqlText::TScriptPlan::TLast;
        QTest::newRow("rows last") << "update t set n = 1;\n  select * from t;" << int(L::OpensRows)
                                   << "update t set n = 1;\n  " << 2;
        QTest::newRow("a write last, on the line of another") << "select 1; delete from t" << int(L::WritesRows)
                                                              << "select 1; " << 1;
        QTest::newRow("a write with a parameter") << "delete from t where id = :id" << int(L::InScript)
                                                  << "delete from t where id = :id" << 0;
        QTest::newRow("neither") << "select 1;\ncreate table u (a)" << int(L::InScript)
                                 << "select 1;\ncreate table u (a)" << 0;
        QTest::newRow("empty") << "" << int(L::InScript) << "" << 0;
    }
    void aScriptsLastStatementIsPlannedOnItsOwn()
    {
        QFETCH(QString, text);
        QFETCH(int, last);
        QFETCH(QString, script);
        QFETCH(int, lastLine);
        const std::string sql = StdStr(text);
        const auto statements = SplitSqlScript(sql, TScriptDialect::SQLite);
        const SqlText::TScriptPlan plan = SqlText::PlanScript(
            sql, statements, [](const std::string& s) { return s.find(':') != std::string::npos; });
        QCOMPARE(int(plan.Last), last);
        QCOMPARE(QStr(plan.Script), script);
        QCOMPARE(int(plan.LastLine), lastLine);
        if (plan.Last != SqlText::TScriptPlan::TLast::InScript)
            QCOMPARE(plan.LastText, statements.back().Text);
    }

    // A long statement: the window answers while it runs, what would reach the connection
    // disabled and Stop enabled, the status saying what it waits for. Escape wherever the
    // focus is in the window, or a click on Stop, ends it in the engine, whose message shows
    // in red; the connection takes the next statement.
    void aLongStatementIsStoppedByEscapeOrStop_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("how");
        const QString rows = "with recursive c(x) as (select 1 union all select x + 1 from c where x < 300000000) ";
        const QString query = "select n from (" + rows + "select count(*) as n from c)";
        QTest::newRow("query, Escape in the SQL editor") << query << "editor";
        QTest::newRow("query, Escape in the grid") << query << "grid";
        QTest::newRow("script, a click on Stop") << "create table stopped as " + rows + "select x from c" << "stop";
    }
    void aLongStatementIsStoppedByEscapeOrStop()
    {
        QFETCH(QString, sql);
        QFETCH(QString, how);
        TSqlForm form(nullptr, &FConn);
        ShowActive(form);
        form.SetSql("select id from t");
        form.Run();
        QWidget* focus = how == "editor" ? static_cast<QWidget*>(form.edtSql) : form.grdData;
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        auto* stopButton = form.ToolBar2->findChild<QToolButton*>(QStringLiteral("tbStop"));
        QVERIFY(stopButton);
        QVERIFY(!form.actStop->isEnabled());
        int ticks = 0;
        bool stopOn = false, gridOff = false, runOff = false, typedAway = false;
        QString status;
        QTimer tick;
        tick.setInterval(20);
        connect(&tick, &QTimer::timeout, this, [&] {
            if (++ticks != 10)
                return;
            stopOn = form.actStop->isEnabled();
            gridOff = !form.grdData->isEnabled();
            runOff = !form.actRunSql->isEnabled();
            status = form.SqlStatusBar->currentMessage();
            // F5 again starts nothing on the busy connection.
            const QString before = QStr(form.edtSql->Text());
            WindowKey(&form, Qt::Key_F5);
            typedAway = QStr(form.edtSql->Text()) != before;
            if (how == "stop")
                WindowClick(stopButton);
            else
                WindowKey(&form, Qt::Key_Escape);
        });
        form.SetSql(StdStr(sql));
        tick.start();
        WindowKey(&form, Qt::Key_F5);
        tick.stop();
        QVERIFY(ticks >= 10);
        QVERIFY(stopOn && gridOff && runOff);
        QVERIFY(!typedAway);
        QCOMPARE(status, QStringLiteral("Running the statement... (Esc or Stop ends it)"));
        QVERIFY(!form.actStop->isEnabled());
        QVERIFY(form.grdData->isEnabled() && form.actRunSql->isEnabled());
        if (how == "editor")
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.edtSql));  // back where the user was
        QVERIFY(form.pnlInfo->isVisibleTo(&form));
        QVERIFY2(form.memInfo->toPlainText().contains(QStringLiteral("interrupted")), qPrintable(form.memInfo->toPlainText()));
        QVERIFY(IsRed(form.memInfo));
        form.SetSql("select id from t");
        form.Run();
        QCOMPARE(form.grdData->model()->rowCount(), 3);
    }

    // A record count that takes long: the rows are in the grid and the window answers.
    // Escape in the grid or a click on Stop ends the count, which stays unknown.
    void aLongCountIsStoppedByEscapeOrStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape in the grid") << "grid";
        QTest::newRow("a click on Stop") << "stop";
    }
    void aLongCountIsStoppedByEscapeOrStop()
    {
        QFETCH(QString, how);
        TSqlForm form(nullptr, &FConn);
        ShowActive(form);
        form.SetSql("select x from (with recursive c(x) as (select 1 union all select x + 1 from c "
                    "where x < 100000000) select x from c)");
        int ticks = 0;
        bool gridOff = false;
        QWidget* focusAtPress = nullptr;
        QTimer tick;
        tick.setInterval(20);
        connect(&tick, &QTimer::timeout, this, [&] {
            // Not the open's own wait, which a loaded machine can make as long.
            if (!form.actStop->isEnabled() || form.lblStatus->text() != QStringLiteral("Counting records...") ||
                ++ticks != 10)
                return;
            gridOff = !form.grdData->isEnabled();
            focusAtPress = QApplication::focusWidget();
            if (how == "stop")
                WindowClick(form.ToolBar2->findChild<QToolButton*>(QStringLiteral("tbStop")));
            else
                WindowKey(&form, Qt::Key_Escape);
        });
        tick.start();
        form.Run();
        QVERIFY(form.grdData->model()->rowCount() > 0);
        if (how == "grid")
            form.grdData->setFocus();  // before the count begins, once the rows are painted
        QTRY_VERIFY2_WITH_TIMEOUT(form.lblStatus->text().startsWith(QStringLiteral("Records not counted")),
                                  qPrintable(form.lblStatus->text()), 30000);
        QVERIFY(ticks >= 10);
        QVERIFY(gridOff);
        QVERIFY(form.grdData->isEnabled());
        if (how == "grid") {
            QVERIFY(focusAtPress != form.grdData);  // the grid was off: Stop had the focus meanwhile
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.grdData));
        }
    }

    // Rows come in blocks as the grid is scrolled down, and the blocks grow, so the end of a
    // long table is reached in a few drags of the scroll bar.
    void rowsComeInGrowingBlocksAsTheGridScrolls()
    {
        const auto drop = qScopeGuard([this] { FConn.ExecSQL("drop table if exists many"); });
        TSqlForm form(nullptr, &FConn);
        RunOnManyRows(form, 20000);
        if (QTest::currentTestFailed())
            return;
        QTableView* grid = form.grdData;
        QVERIFY2(grid->model()->rowCount() <= 256, qPrintable(QString::number(grid->model()->rowCount())));
        QTRY_VERIFY2(form.lblStatus->text().startsWith("20000 records, "), qPrintable(form.lblStatus->text()));
        int drags = 0;
        while (grid->model()->canFetchMore(QModelIndex()) && drags < 1000) {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
            QApplication::processEvents();
            ++drags;
        }
        QCOMPARE(grid->model()->rowCount(), 20000);
        QVERIFY2(drags < 30, qPrintable(QString::number(drags)));
        QCOMPARE(grid->model()->index(19999, 1).data().toString(), QStringLiteral("row 20000"));
    }

    // Ctrl+End reads the rest of the result, as the navigator's Last does, and lands on the
    // last record, in the last column.
    void ctrlEndGoesToTheLastRecord()
    {
        const auto drop = qScopeGuard([this] { FConn.ExecSQL("drop table if exists many"); });
        TSqlForm form(nullptr, &FConn);
        RunOnManyRows(form, 3000);
        if (QTest::currentTestFailed())
            return;
        QTableView* grid = form.grdData;
        QVERIFY(grid->model()->rowCount() < 3000);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->model()->rowCount(), 3000);
        QCOMPARE(grid->currentIndex().row(), 2999);
        QCOMPARE(grid->currentIndex().column(), 1);
        QCOMPARE(grid->currentIndex().data().toString(), QStringLiteral("row 3000"));
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), 0);
    }

    // On a long result Ctrl+End reads the count and the last rows only: the rows between
    // show as loading and arrive once the grid rests on them, and one reached so is edited
    // by key as any other.
    void ctrlEndOnALongResultReadsTheRowsBetweenWhenScrolledTo()
    {
        const auto drop = qScopeGuard([this] { FConn.ExecSQL("drop table if exists many"); });
        TSqlForm form(nullptr, &FConn);
        RunOnManyRows(form, 200000);
        if (QTest::currentTestFailed())
            return;
        QTableView* grid = form.grdData;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->model()->rowCount(), 200000);
        QCOMPARE(grid->currentIndex().row(), 199999);
        QCOMPARE(grid->currentIndex().data().toString(), QStringLiteral("row 200000"));
        QVERIFY2(form.DataSet()->RowsHeld() < 1000, qPrintable(QString::number(form.DataSet()->RowsHeld())));
        const QModelIndex middle = grid->model()->index(100000, 1);
        QCOMPARE(middle.data().toString(), TDataSetModel::LoadingText);
        grid->scrollTo(middle, QAbstractItemView::PositionAtCenter);
        QTRY_COMPARE(middle.data().toString(), QStringLiteral("row 100001"));
        const int top = grid->rowAt(0), bottom = grid->rowAt(grid->viewport()->height() - 1);
        QVERIFY(top >= 0 && bottom > top);
        for (int row = top; row <= bottom; ++row)
            QCOMPARE(grid->model()->index(row, 1).data().toString(), QStringLiteral("row %1").arg(row + 1));
        QVERIFY(grid->model()->setData(middle, QStringLiteral("edited")));
        form.dbnvgr1->findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
        TUniQuery q(&FConn);
        q.SetSQL("select name from many where id = 100001");
        q.Open();
        QCOMPARE(QStr(q.Fields(0).AsString()), QStringLiteral("edited"));
        q.Close();
        QCOMPARE(middle.data().toString(), QStringLiteral("edited"));
    }

    // Ctrl+End and then PageUp after PageUp, pressed faster than the rows passed over
    // arrive: no read by offset runs on the window's thread, and the rows come.
    void pageUpAfterCtrlEndReadsNoRowsOnTheWindowsThread()
    {
        const auto drop = qScopeGuard([this] { FConn.ExecSQL("drop table if exists many"); });
        struct TTrace {
            int OnGui = 0, Elsewhere = 0;
        } trace;
        sqlite3* db = dynamic_cast<TSQLiteConnection&>(FConn.Driver()).Handle();
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT,
                         [](unsigned, void* context, void*, void* text) {
                             if (!QByteArray(static_cast<const char*>(text)).contains(" OFFSET "))
                                 return 0;
                             auto* t = static_cast<TTrace*>(context);
                             ++(QThread::currentThread() == qApp->thread() ? t->OnGui : t->Elsewhere);
                             return 0;
                         },
                         &trace);
        const auto untrace = qScopeGuard([db] { sqlite3_trace_v2(db, 0, nullptr, nullptr); });
        TSqlForm form(nullptr, &FConn);
        RunOnManyRows(form, 200000);
        if (QTest::currentTestFailed())
            return;
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTableView* grid = form.grdData;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(form.windowHandle(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), 199999);
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(form.windowHandle(), Qt::Key_PageUp);
        const int row = grid->currentIndex().row();
        QVERIFY2(row < 199999 - 200, qPrintable(QString::number(row)));
        QTRY_COMPARE(grid->currentIndex().data().toString(), QStringLiteral("row %1").arg(row + 1));
        QTRY_COMPARE(form.DataSet()->RecNo(), row + 1);
        QCOMPARE(trace.OnGui, 0);
        QVERIFY(trace.Elsewhere > 0);
    }

    // A long result's rows are painted before its count is asked; the count's text then
    // comes with the query's own time. Nothing is painted before the rows are in, but while
    // an open waits long enough to let paints through (a loaded machine makes any open
    // slow): the grid then shows itself empty and off, never stale.
    void recordCountComesAfterTheFirstRows()
    {
        FConn.ExecSQL("create table big as with recursive s(i) as (select 1 union all select i + 1 from s "
                      "where i < 1000) select i as id, 'row ' || i as name from s");
        const auto dropBig = qScopeGuard([this] { FConn.ExecSQL("drop table big"); });
        TSqlForm form(nullptr, &FConn);
        form.resize(700, 400);
        QStringList paints;  // the status text at each paint of the grid's rows
        bool paintedBeforeRows = false;
        TEventSpy spy([&](QObject* o, QEvent* e) {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() != QEvent::Paint || !w || w->window() != &form)
                return;
            if (form.grdData->model()->rowCount() == 0 && !form.actStop->isEnabled())
                paintedBeforeRows = true;
            else if (o == form.grdData->viewport() && form.grdData->model()->rowCount() > 0)
                paints << form.lblStatus->text();
        });
        form.show();
        form.SetSql("select * from big");
        form.Run();
        QVERIFY(form.DataSet()->CountPending());
        QCOMPARE(form.lblStatus->text(), QStringLiteral("Counting records..."));
        QTRY_VERIFY2(form.lblStatus->text().startsWith("1000 records, "), qPrintable(form.lblStatus->text()));
        QCOMPARE(form.lblStatus->text(), QStr(SqlText::RecordsText(1000, form.Elapsed() / 1000)));
        QVERIFY(!paintedBeforeRows);
        QVERIFY(!paints.isEmpty());
        QCOMPARE(paints.first(), QStringLiteral("Counting records..."));
        QVERIFY(form.DataSet()->RowsFetched() < 1000);  // counted, not read

        // A count that fails leaves the rows and says so.
        form.SetSql("select * from big /* the counting query loses its end in here");
        form.Run();
        QTRY_VERIFY2(form.lblStatus->text().startsWith("Records not counted, "), qPrintable(form.lblStatus->text()));
        QVERIFY(form.pnlGrid->isVisible());
        QCOMPARE(form.grdData->model()->index(0, 1).data().toString(), QStringLiteral("row 1"));
        QVERIFY(!IsRed(form.memInfo));
    }

    // A window made ahead already has its size when its rows come: their first paint has
    // the scroll bar they need, not a bar added and the rows painted again. The row
    // numbers' column follows the grid's font.
    void takenWindowPaintsItsRowsLaidOut()
    {
        FConn.ExecSQL("create table big as with recursive s(i) as (select 1 union all select i + 1 from s "
                      "where i < 1000) select i as id, 'row ' || i as name from s");
        const auto dropBig = qScopeGuard([this] { FConn.ExecSQL("drop table big"); });
        const auto free = qScopeGuard([] { TSqlForm::FreeSpare(); });
        TSqlForm::PrepareAhead(QSize(700, 400));
        QTRY_VERIFY(TSqlForm::Spare());
        QWidget sheet;
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        TSqlForm* form = TSqlForm::Open(&sheet, &FConn);
        layout->addWidget(form);
        sheet.resize(700, 400);
        int rowPaints = 0;
        bool barAtFirst = false;
        TEventSpy spy([&](QObject* o, QEvent* e) {
            if (e->type() == QEvent::Paint && o == form->grdData->viewport() &&
                form->grdData->model()->rowCount() > 0 && rowPaints++ == 0)
                barAtFirst = form->grdData->verticalScrollBar()->isVisible();
        });
        sheet.show();
        form->SetSql("select * from big");
        form->Run();
        QTRY_VERIFY2(form->lblStatus->text().startsWith("1000 records, "), qPrintable(form->lblStatus->text()));
        QVERIFY(rowPaints > 0);
        QVERIFY(barAtFirst);

        // A row number's measure is kept until the font changes, and is its font's: another
        // window numbering the same rows in the first font is as narrow as the first was.
        QHeaderView* numbers = form->grdData->verticalHeader();
        const int narrow = numbers->sizeHint().width();
        QFont large = form->grdData->font();
        large.setPointSizeF(large.pointSizeF() * 3);
        form->grdData->setFont(large);
        form->Run();
        QVERIFY2(numbers->sizeHint().width() > narrow, qPrintable(QString::number(narrow)));
        TSqlForm other(nullptr, &FConn);
        other.SetSql("select * from big");
        other.Run();
        QCOMPARE(other.grdData->verticalHeader()->sizeHint().width(), narrow);
    }

    // Columns are as wide as Qt's own measure of their cells says, also where texts repeat
    // or are empty or NULL (each text is measured once), plus the room the window adds.
    void columnsAreAsWideAsTheirCells()
    {
        FConn.ExecSQL("create table w (id integer primary key, kind text, note text, b blob)");
        FConn.ExecSQL("insert into w (kind, note, b) values ('a repeated kind of row', 'x', x'01'), "
                      "('a repeated kind of row', 'a much longer note than the others', null), "
                      "(null, '', x'0203'), ('', null, null), ('a repeated kind of row', 'mid-size note', x'04')");
        const auto dropW = qScopeGuard([this] { FConn.ExecSQL("drop table w"); });
        TSqlForm form(nullptr, &FConn);
        form.SetSql("select kind, note, b from w");
        form.Run();
        QTableView plain;
        plain.setModel(form.grdData->model());
        plain.setFont(form.grdData->font());
        plain.resizeColumnsToContents();
        const int button = 20;  // each of these columns opens a field editor
        for (int i = 0; i < 3; ++i)
            QCOMPARE(form.grdData->columnWidth(i), std::clamp(plain.columnWidth(i) + 20 + button, 60, 320 + button));
    }

    // A shown window's columns fit the rows on its screen, not a longer text further down;
    // they widen when it scrolls into view, and never narrow, unless the user has set the
    // width.
    void columnsFitTheRowsOnTheScreen()
    {
        FConn.ExecSQL("create table far as with recursive s(i) as (select 1 union all select i + 1 from s "
                      "where i < 300) select i as id, case i when 80 then 'a name longer than the first rows' else 'row ' || i end as name from s");
        const auto dropFar = qScopeGuard([this] { FConn.ExecSQL("drop table far"); });
        QWidget sheet;
        auto* layout = new QVBoxLayout(&sheet);
        auto* form = new TSqlForm(&sheet, &FConn);
        layout->addWidget(form);
        sheet.resize(800, 500);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        form->SetSql("select name from far");
        form->Run();
        QTableView* grid = form->grdData;
        const QFontMetrics metrics(grid->font());
        const int width = grid->columnWidth(0);
        QVERIFY2(width >= metrics.horizontalAdvance("row 99") + 20, qPrintable(QString::number(width)));
        const int far = metrics.horizontalAdvance("a name longer than the first rows");
        QVERIFY2(width < far, qPrintable(QString::number(width)));

        grid->scrollTo(grid->model()->index(79, 0));
        QVERIFY2(grid->columnWidth(0) >= far + 20, qPrintable(QString::number(grid->columnWidth(0))));
        const int grown = grid->columnWidth(0);
        grid->scrollToTop();
        QCOMPARE(grid->columnWidth(0), grown);

        grid->horizontalHeader()->resizeSection(0, 70);  // as the user drags it
        grid->scrollTo(grid->model()->index(79, 0));
        QCOMPARE(grid->columnWidth(0), 70);

        form->Run();  // fitted anew, and grown again
        QCOMPARE(grid->columnWidth(0), width);
        grid->scrollTo(grid->model()->index(79, 0));
        QCOMPARE(grid->columnWidth(0), grown);
    }

    // The grid's own measuring and painting of its common cells and of their button gives
    // the sizes and the pixels the style gives; the cells it leaves to the style (elided,
    // several lines, the focused one) it does not touch.
    void cellsPaintAsTheStyleDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("own");  // painted by the grid, not left to the style
        const int left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
        QTest::newRow("text") << "name 12345" << left << 120 << "" << true;
        QTest::newRow("number right") << "-1234.5" << right << 120 << "" << true;
        QTest::newRow("centred") << "mid" << int(Qt::AlignCenter) << 90 << "" << true;
        QTest::newRow("top left") << "top" << int(Qt::AlignLeft | Qt::AlignTop) << 90 << "" << true;
        QTest::newRow("trailing blanks right") << "ab  " << right << 90 << "" << true;
        QTest::newRow("leading blanks") << "   ab" << left << 90 << "" << true;
        QTest::newRow("kerning and ligatures") << "WAVE office Tj" << left << 160 << "" << true;
        QTest::newRow("accents, Greek, CJK") << QString::fromUtf8("Grüße Ελλάδα 中文") << left << 200 << "" << true;
        QTest::newRow("right-to-left text") << QString::fromUtf8("עברית 12 abc") << left << 160 << "" << true;
        QTest::newRow("just fits") << "exactly" << left << 0 << "" << true;
        QTest::newRow("empty") << "" << left << 80 << "" << true;
        QTest::newRow("NULL") << QString() << left << 80 << "" << true;
        QTest::newRow("selected") << "chosen" << left << 100 << "selected" << true;
        QTest::newRow("selected, window inactive") << "chosen" << right << 100 << "selected inactive" << true;
        QTest::newRow("disabled") << "grey" << left << 100 << "disabled" << true;
        QTest::newRow("no word wrap") << "plain line" << left << 120 << "nowrap" << true;
        QTest::newRow("decoration not selected") << "chosen" << right << 100 << "selected narrow-highlight" << true;
        QTest::newRow("bold large font") << "Heavy" << left << 120 << "bold" << true;
        QTest::newRow("elided") << "a text much too long for its narrow cell" << left << 70 << "" << false;
        QTest::newRow("elided, no wrap") << "a text much too long for its narrow cell" << left << 70 << "nowrap" << false;
        QTest::newRow("two lines") << "first\nsecond" << left << 120 << "" << false;
        QTest::newRow("focused") << "current" << left << 100 << "focus" << false;
    }
    void cellsPaintAsTheStyleDoes()
    {
        QFETCH(QString, text);
        QFETCH(int, align);
        QFETCH(int, width);
        QFETCH(QString, variant);
        QFETCH(bool, own);
        QStandardItemModel model(1, 1);
        if (!text.isNull())
            model.setData(model.index(0, 0), text);
        model.setData(model.index(0, 0), align, Qt::TextAlignmentRole);
        if (variant.contains("bold")) {
            QFont heavy = QApplication::font();
            heavy.setBold(true);
            heavy.setPointSizeF(heavy.pointSizeF() * 1.7);
            model.setData(model.index(0, 0), heavy, Qt::FontRole);
        }
        TOptionView view;
        view.setModel(&model);
        view.setWordWrap(!variant.contains("nowrap"));
        TOptionDelegate delegate;
        QStyleOptionViewItem option = view.Option();
        delegate.initStyleOption(&option, model.index(0, 0));
        const int natural = static_cast<int>(std::ceil(QFontMetricsF(option.font).horizontalAdvance(option.text)));
        option.rect = QRect(3, 2, width > 0 ? width : natural + 6, view.verticalHeader()->defaultSectionSize());
        option.state |= QStyle::State_Active;
        if (variant.contains("selected"))
            option.state |= QStyle::State_Selected;
        if (variant.contains("inactive"))
            option.state &= ~QStyle::State_Active;
        if (variant.contains("disabled"))
            option.state &= ~QStyle::State_Enabled;
        if (variant.contains("focus"))
            option.state |= QStyle::State_HasFocus;
        if (variant.contains("narrow-highlight"))
            option.showDecorationSelected = !option.showDecorationSelected;

        // Measured as the style measures it, for the column's width, and shaped once for
        // its painting.
        GridCellPainter::TShapedTexts shaped;
        QStyleOptionViewItem sizing = view.Option();
        delegate.initStyleOption(&sizing, model.index(0, 0));
        const std::optional<QSize> size = GridCellPainter::PlainCellSize(sizing, &shaped);
        QCOMPARE(size.has_value(), !option.text.isEmpty() && !option.text.contains(QChar::LineSeparator));
        if (size)
            QCOMPARE(*size, delegate.sizeHint(view.Option(), model.index(0, 0)));

        auto paint = [&](bool ours, GridCellPainter::TShapedTexts* texts, bool* painted) {
            QImage image(option.rect.width() + 8, option.rect.height() + 6, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(view.font());
            *painted = ours && GridCellPainter::PaintPlainCell(&painter, option, texts);
            if (!ours)
                view.style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &view);
            return image;
        };
        bool styles = false;
        const QImage want = paint(false, nullptr, &styles);
        // Shaped afresh, then from the measure, then again from the text as the last paint left it.
        for (GridCellPainter::TShapedTexts* texts : {static_cast<GridCellPainter::TShapedTexts*>(nullptr), &shaped, &shaped}) {
            bool grids = false;
            const QImage got = paint(true, texts, &grids);
            QCOMPARE(grids, own);
            if (own)
                QVERIFY2(got == want, "the grid's cell differs from the style's");
            else
                QVERIFY(got.pixelColor(1, 1) == Qt::white && got.pixelColor(got.width() / 2, got.height() / 2) == Qt::white);
        }

        // The field editor's button, over the cell, from its kept picture as drawn anew.
        QImage styled = want, kept = want, first = want;
        const QRect at(option.rect.right() - 17, option.rect.top() + 1, 17, option.rect.height() - 2);
        for (QImage* image : {&styled, &first, &kept}) {
            QPainter painter(image);
            painter.setFont(view.font());
            if (image == &styled) {
                QStyleOptionButton button;
                button.rect = at;
                button.text = QStringLiteral("...");
                button.state = QStyle::State_Enabled;
                view.style()->drawControl(QStyle::CE_PushButton, &button, &painter, &view);
            } else {
                GridCellPainter::PaintButton(&painter, at, QStringLiteral("..."), &view);  // drawn, then kept
            }
        }
        QVERIFY(styled != want);
        QVERIFY2(first == styled && kept == styled, "the kept button differs from the style's");
    }

    // Row numbers painted from kept pictures are those the header paints itself: plain,
    // the current row's highlighted (also when the current row moves to a number already
    // kept), and after a change of font that keeps their size.
    void headerSectionsPaintAsTheHeaderDoes()
    {
        QStandardItemModel model(40, 2);
        QTableView view;
        view.setModel(&model);
        auto* header = new TProbeHeader;
        view.setVerticalHeader(header);
        header->setSectionsClickable(true);
        header->setHighlightSections(true);
        view.resize(300, 420);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        view.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto picture = [header](bool kept) {
            header->Kept = kept;
            return header->grab().toImage();
        };
        for (int pass = 0; pass < 2; ++pass) {
            for (int current : {3, 4, 3}) {
                view.setCurrentIndex(model.index(current, 1));
                view.selectRow(current);
                const QImage own = picture(false);
                QVERIFY2(picture(true) == own, "drawn into the kept pictures");
                QVERIFY2(picture(true) == own, "from the kept pictures");
            }
            QFont italic = view.font();
            italic.setItalic(true);  // the sections keep their size
            view.setFont(italic);
        }

        // One thing changed at a time: a picture kept for one section is not taken for another.
        using TChange = std::function<void(QStyleOptionHeaderV2&, QFont&)>;
        const TChange changes[] = {
            [](QStyleOptionHeaderV2&, QFont&) {},
            [](QStyleOptionHeaderV2& o, QFont&) { o.state |= QStyle::State_On | QStyle::State_Sunken; },
            [](QStyleOptionHeaderV2&, QFont& f) { f.setBold(true); },
            [](QStyleOptionHeaderV2& o, QFont&) { o.palette.setColor(QPalette::Button, Qt::yellow); },
            [](QStyleOptionHeaderV2& o, QFont&) { o.textAlignment = Qt::AlignLeft | Qt::AlignVCenter; },
            [](QStyleOptionHeaderV2& o, QFont&) { o.sortIndicator = QStyleOptionHeader::SortDown; },
            [](QStyleOptionHeaderV2& o, QFont&) { o.rect.setHeight(o.rect.height() + 6); },
        };
        const QStyleOptionHeaderV2 base = header->Option(7);
        for (const TChange& change : changes) {
            QStyleOptionHeaderV2 section = base;
            QFont font = view.font();
            change(section, font);
            QImage styled(section.rect.size() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied), kept;
            styled.fill(Qt::white);
            kept = styled;
            for (QImage* image : {&styled, &kept}) {
                QPainter painter(image);
                painter.setFont(font);
                if (image == &styled)
                    header->style()->drawControl(QStyle::CE_Header, &section, &painter, header);
                else
                    GridCellPainter::PaintHeaderSection(&painter, section, header);
            }
            QVERIFY2(kept == styled, "a kept section differs from the style's");
        }
    }

    // A run or a close while a count is pending: the old count writes nothing, and a window
    // deleted before its count does not crash.
    void pendingCountGivesWayToANewRunOrTheClose()
    {
        FConn.ExecSQL("create table big as with recursive s(i) as (select 1 union all select i + 1 from s "
                      "where i < 1000) select i as id from s");
        const auto dropBig = qScopeGuard([this] { FConn.ExecSQL("drop table big"); });
        TSqlForm form(nullptr, &FConn);
        form.SetSql("select * from big");
        form.Run();
        QVERIFY(form.DataSet()->CountPending());
        form.SetSql("select id from t");
        form.Run();
        QCOMPARE(form.lblStatus->text().left(10), QStringLiteral("3 records,"));
        form.SetSql("select * from big");
        form.Run();
        form.SetSql("update t set n = n where id = 1");
        form.Run();
        QCOMPARE(form.lblStatus->text(), QString());  // not a count that is not coming
        QTest::qWait(100);
        QCOMPARE(form.lblStatus->text(), QString());
        form.SetSql("select * from big");
        form.Run();
        form.close();
        QTest::qWait(100);
        QCOMPARE(form.lblStatus->text(), QStringLiteral("Counting records..."));

        QPointer<TSqlForm> gone = new TSqlForm(nullptr, &FConn);
        gone->show();
        gone->SetSql("select * from big");
        gone->Run();
        delete gone;
        QTest::qWait(100);
        QVERIFY(!gone);
    }

    // The window made ahead is on no connection and in no window list (no native window for
    // a screen reader either) until one opener takes it; an opener right after gets a
    // window of its own, and the next spare comes at idle. A taken spare shows what a new
    // window shows. Freed, the spare is gone and no more are made.
    void windowMadeAheadIsTakenOnce()
    {
        const auto free = qScopeGuard([] { TSqlForm::FreeSpare(); });
        const auto picture = [this](bool ahead) {
            QWidget sheet;
            auto* layout = new QVBoxLayout(&sheet);
            layout->setContentsMargins(0, 0, 0, 0);
            TSqlForm* form = ahead ? TSqlForm::Open(&sheet, &FConn) : new TSqlForm(&sheet, &FConn);
            layout->addWidget(form);
            sheet.resize(760, 520);
            sheet.show();
            form->SetSql("select * from t order by id");
            form->Run();
            // An inactive window paints its current cell in other colours.
            const bool settled = QTest::qWaitForWindowActive(&sheet) &&
                                 QTest::qWaitFor([form] { return form->grdData->hasFocus(); });
            form->lblStatus->setText(form->lblStatus->text().section(',', 0, 0));  // not the seconds
            return settled ? sheet.grab().toImage() : QImage();
        };
        const QImage fresh = picture(false);
        QVERIFY(!fresh.isNull());

        TSqlForm::PrepareAhead(QSize(700, 500));
        QTRY_VERIFY(TSqlForm::Spare());
        QPointer<const TSqlForm> spare = TSqlForm::Spare();
        QVERIFY(!spare->isVisible());
        QVERIFY(!spare->parent());
        QVERIFY(!spare->Connection());
        QVERIFY(!spare->windowHandle());
        QCOMPARE(picture(true), fresh);
        QVERIFY(!spare);  // went with its sheet

        QTRY_VERIFY(TSqlForm::Spare());
        QWidget one, two;
        TSqlForm* first = TSqlForm::Open(&one, &FConn);
        TSqlForm* second = TSqlForm::Open(&two, &FConn);
        QCOMPARE(first->parentWidget(), &one);
        QVERIFY(second != first);
        QVERIFY(!TSqlForm::Spare());
        for (TSqlForm* form : {first, second}) {
            QCOMPARE(form->Connection(), &FConn);
            form->SetSql("select id, name from t order by id");
            form->Run();
            QCOMPARE(form->grdData->model()->rowCount(), 3);
            QVERIFY(form->DataSet()->CanModify());
        }
        QTRY_VERIFY(TSqlForm::Spare());
        QPointer<const TSqlForm> next = TSqlForm::Spare();
        QVERIFY(next != first && next != second);

        TSqlForm::FreeSpare();
        QVERIFY(!next);
        QVERIFY(TSqlForm::Open(&one, &FConn) != nullptr);
        QTest::qWait(600);
        QVERIFY(!TSqlForm::Spare());
    }

    void accessBracketRuleAndFiles()
    {
        TUniConnection access;
        access.ProviderName = "Access";
        TSqlForm form(nullptr, &access);
        form.SetSql("select * from [Order Details]");
        QCOMPARE(QStr(form.edtSql->Text()), QStringLiteral("select * from Order Details"));
        const QString file = FDir.filePath("a.sql");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("select [x] from [y]");
        f.close();
        form.LoadFile(file);
        QCOMPARE(QStr(form.edtSql->Text()), QStringLiteral("select x from y"));
        form.edtSql->SetText("select 'ü'");
        form.SaveFile(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("select 'ü'"));
        f.close();
        // The same through the tool bar's buttons and their file choices.
        const QString other = FDir.filePath("b.sql");
        TScriptedAnswers answers;
        answers.Path(other).Path(file);
        form.edtSql->SetText("select [z]");
        form.tbSave->trigger();
        form.actClear->trigger();
        QCOMPARE(QStr(form.edtSql->Text()), QString());
        form.tbLoad->trigger();
        QCOMPARE(QStr(form.edtSql->Text()), QStringLiteral("select 'ü'"));
        QFile saved(other);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("select [z]"));
    }
};

VK_QTEST_MAIN(TstQueryForm)
#include "tst_query_form.moc"
