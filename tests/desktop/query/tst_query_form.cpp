// The query window on SQLite: queries and scripts, their texts, errors in the info panel,
// grid edits posted on leaving a row, and the field editor opened from a cell.
#include "desktop/app/UQtText.h"
#include "desktop/data/UDataSetModel.h"
#include "desktop/query/USqlEditor.h"
#include "desktop/query/USqlForm.h"
#include "desktop/query/USqlText.h"
#include "support/DesktopTest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

#include "database/dac/UEditableQuery.h"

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

    static bool IsRed(const QPlainTextEdit* memo) { return memo->palette().color(QPalette::Text) == Qt::red; }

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
    }

    void init() { FConn.ExecSQL("update t set name = case id when 1 then 'one' when 2 then 'two' else 'three' end"); }

    void texts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("want");
        using namespace SqlText;
        QTest::newRow("query text trimmed, one ; off") << QStr(QueryText("  select 1;; \n")) << "select 1;";
        QTest::newRow("access brackets") << QStr(SqlForProvider("Access", "select * from [my table]")) << "select * from my table";
        QTest::newRow("other brackets kept") << QStr(SqlForProvider("SQL Server", "select [a]")) << "select [a]";
        QTest::newRow("records") << QStr(RecordsText(3, 0.0125)) << "3 records, 0.013 seconds.";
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

    void updateShowsElapsedLine()
    {
        TSqlForm form(nullptr, &FConn);
        form.SetSql("update t set n = n where id = 3");
        form.Run();
        QVERIFY(form.pnlInfo->isVisibleTo(&form));
        QVERIFY(form.memInfo->toPlainText().endsWith(" seconds. "));
        QVERIFY(!IsRed(form.memInfo));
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

    void blobThroughFieldEditor()
    {
        TSqlForm::TEditorKind seen = TSqlForm::TEditorKind::None;
        bool gridDisabled = false;
        TSqlForm* opened = nullptr;
        TSqlForm::FieldEditorOpener() = [&](QWidget*, TSqlForm::TEditorKind kind, TDataSource*, const QString& field,
                                            bool readOnly, QWidget* grid) {
            seen = kind;
            gridDisabled = !grid->isEnabled();
            QCOMPARE(field, QStringLiteral("b"));
            QVERIFY(!readOnly);
            TEditableQuery* ds = opened->DataSet();
            ds->Edit();
            ds->FieldByName("b").SetAsBytes(std::string("\x00\x01\x02\x03", 4));
            ds->Post();
        };
        {
            TSqlForm form(nullptr, &FConn);
            opened = &form;
            form.SetSql("select id, b from t where id = 2");
            form.Run();
            QCOMPARE(TSqlForm::EditorKindOf(form.DataSet()->Fields(1).DataType), TSqlForm::TEditorKind::Blob);
            emit form.grdData->doubleClicked(form.grdData->model()->index(0, 1));
            QVERIFY(form.grdData->isEnabled());
        }
        TSqlForm::FieldEditorOpener() = nullptr;
        QCOMPARE(seen, TSqlForm::TEditorKind::Blob);
        QVERIFY(gridDisabled);
        QCOMPARE(Stored("select hex(b) from t where id = 2"), std::string("00010203"));
        FConn.ExecSQL("update t set b = null where id = 2");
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
    }
};

VK_QTEST_MAIN(TstQueryForm)
#include "tst_query_form.moc"
