// The query window's edit-and-post on PostgreSQL and MariaDB: a text cell edited in the
// grid is written when the user leaves the row, and a script's failure is named in red.
#include "desktop/app/UQtText.h"
#include "desktop/query/USqlForm.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include "database/dac/UEditableQuery.h"

class TstQueryServers : public QObject
{
    Q_OBJECT

    static std::string Env(const char* name) { return qEnvironmentVariable(name).toStdString(); }

    // Connects to the server of `prefix` (PG or MARIA); false when its settings are absent.
    static bool Connect(TUniConnection& c, const QString& prefix)
    {
        const auto var = [&](const char* what) { return Env(qPrintable(prefix + "_" + what)); };
        if (var("PORT").empty())
            return false;
        c.ProviderName = prefix == "PG" ? "PostgreSQL" : "MySQL";
        c.Server = var("HOST");
        c.Port = std::stoi(var("PORT"));
        c.Username = var("USER");
        c.Password = var("PASSWORD");
        c.Database = var("DB");
        c.Connect();
        return true;
    }

    // Shown and active, as a window the user works in: keys reach its focus widget.
    static void ShowActive(QWidget& form)
    {
        form.resize(600, 400);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

    static std::string Stored(TUniConnection& c, const std::string& sql)
    {
        TUniQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() ? std::string("<none>") : q.Fields(0).AsString();
    }

private slots:
    void editAndPost_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("PostgreSQL") << "PG";
        QTest::newRow("MariaDB") << "MARIA";
    }
    void editAndPost()
    {
        QFETCH(QString, server);
        TUniConnection conn;
        REQUIRE_SERVICE(qPrintable(server + "_PORT"));
        QVERIFY(Connect(conn, server));
        conn.ExecSQL("drop table if exists vk_query_form");
        conn.ExecSQL("create table vk_query_form (id integer primary key, name varchar(40), n numeric(10,2))");
        conn.ExecSQL("insert into vk_query_form values (1, 'one', 1.5), (2, 'two', 2.25)");
        {
            TSqlForm form(nullptr, &conn);
            form.SetSql("select id, name, n from vk_query_form order by id");
            form.Run();
            QTableView* grid = form.grdData;
            QCOMPARE(grid->model()->rowCount(), 2);
            QVERIFY(form.DataSet()->CanModify());
            grid->setCurrentIndex(grid->model()->index(0, 1));
            QVERIFY(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("edited")));
            grid->setCurrentIndex(grid->model()->index(1, 1));
            QCOMPARE(Stored(conn, "select name from vk_query_form where id = 1"), std::string("edited"));

            form.SetSql("update vk_query_form set name = 'x' where id = 2;\ninsert into vk_query_form values (1, 'dup', 0);");
            form.Run();
            QVERIFY(form.pnlInfo->isVisibleTo(&form));
            QVERIFY(form.memInfo->palette().color(QPalette::Text) == Qt::red);
            QVERIFY2(form.memInfo->toPlainText().contains("(line 2: insert into vk_query_form"),
                     qPrintable(form.memInfo->toPlainText()));
        }
        conn.ExecSQL("drop table vk_query_form");
    }

    // A row inserted and one deleted through the navigator, and a bytea value loaded from
    // a file in the field editor, posted, shown in its cell and saved back to a file.
    void insertDeleteAndABinaryValueThroughTheFieldEditor()
    {
        TUniConnection conn;
        REQUIRE_SERVICE("PG_PORT");
        QVERIFY(Connect(conn, "PG"));
        conn.ExecSQL("drop table if exists vk_rows");
        conn.ExecSQL("create table vk_rows (id serial primary key, name text, b bytea)");
        conn.ExecSQL("insert into vk_rows (name, b) values ('one', '\\x0102'), ('two', null)");
        QTemporaryDir dir;
        QByteArray bytes;
        for (int i = 0; i < 70000; ++i)
            bytes += static_cast<char>((i * 131) ^ (i >> 8));
        {
            QFile f(dir.filePath("in.bin"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        {
            TSqlForm form(nullptr, &conn);
            form.SetSql("select id, name, b from vk_rows order by id");
            form.Run();
            QAbstractItemModel* m = form.grdData->model();
            QCOMPARE(m->rowCount(), 2);
            form.findChild<QAction*>(QStringLiteral("nbInsert"))->trigger();
            const int row = form.DataSet()->CurrentRow();
            QVERIFY(m->setData(m->index(row, 1), QStringLiteral("three")));
            form.findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
            QCOMPARE(form.DataSet()->State(), dsBrowse);
            QVERIFY2(form.lblPostError->text().isEmpty(), qPrintable(form.lblPostError->text()));
            QCOMPARE(Stored(conn, "select count(*) from vk_rows where name = 'three'"), std::string("1"));
            QCOMPARE(m->index(row, 0).data().toString(),
                     QString::fromStdString(Stored(conn, "select id from vk_rows where name = 'three'")));

            // The new row stands where it was inserted, before the current one.
            const auto rowOf = [&](const QString& name) {
                for (int r = 0; r < m->rowCount(); ++r)
                    if (m->index(r, 1).data().toString() == name)
                        return r;
                return -1;
            };
            QCOMPARE(rowOf("three"), row);
            form.grdData->setCurrentIndex(m->index(rowOf("one"), 1));
            {
                TScriptedAnswers answers;
                answers.Button(QMessageBox::Ok);
                form.findChild<QAction*>(QStringLiteral("nbDelete"))->trigger();
                QCOMPARE(answers.Messages(), QStringList{"Delete record?"});
            }
            QCOMPARE(Stored(conn, "select string_agg(name, ',' order by id) from vk_rows"), std::string("two,three"));
            QCOMPARE(m->rowCount(), 2);

            QCOMPARE(rowOf("one"), -1);
            const int two = rowOf("two");
            TScriptedAnswers answers;
            answers.Path(dir.filePath("in.bin")).Button(QMessageBox::Yes);
            DriveModal([&] { emit form.grdData->doubleClicked(m->index(two, 2)); }, [&](QDialog* dlg) {
                Child<QAction>(dlg, "acLoad")->trigger();
            });
            QCOMPARE(answers.Messages(), QStringList{"Save Changes?"});
            QVERIFY(Stored(conn, "select b from vk_rows where name = 'two'") == bytes.toStdString());
            QCOMPARE(m->index(two, 2).data().toString(), QStringLiteral("(BLOB, 70000 bytes)"));
            answers.Path(dir.filePath("out.bin")).Button(QMessageBox::Ok);
            DriveModal([&] { emit form.grdData->doubleClicked(m->index(two, 2)); }, [&](QDialog* dlg) {
                Child<QAction>(dlg, "acSave")->trigger();
            });
            QFile out(dir.filePath("out.bin"));
            QVERIFY(out.open(QIODevice::ReadOnly));
            QCOMPARE(out.readAll(), bytes);
        }
        conn.ExecSQL("drop table vk_rows");
    }

    // A bytea value loaded in the field editor that the server refuses (CHECK): the post
    // fails with the server's message, the dialog stays with the loaded value, and No
    // leaves the stored value as it was.
    void aRefusedValueFromTheFieldEditorStaysInTheDialog()
    {
        TUniConnection conn;
        REQUIRE_SERVICE("PG_PORT");
        QVERIFY(Connect(conn, "PG"));
        conn.ExecSQL("drop table if exists vk_small");
        conn.ExecSQL("create table vk_small (id integer primary key, b bytea check (length(b) < 10))");
        conn.ExecSQL("insert into vk_small values (1, '\\x0102')");
        QTemporaryDir dir;
        {
            QFile f(dir.filePath("big.bin"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100, 'x'));
        }
        {
            TSqlForm form(nullptr, &conn);
            form.SetSql("select id, b from vk_small");
            form.Run();
            QAbstractItemModel* m = form.grdData->model();
            TScriptedAnswers answers;
            answers.Path(dir.filePath("big.bin")).Button(QMessageBox::Yes).Button(QMessageBox::Ok).Button(QMessageBox::No);
            bool openAfterRefusal = false;
            QString status;
            DriveModal([&] { emit form.grdData->doubleClicked(m->index(0, 1)); }, [&](QDialog* dlg) {
                Child<QAction>(dlg, "acLoad")->trigger();
                dlg->reject();  // Yes: the server refuses the row
                openAfterRefusal = dlg->isVisible();
                status = Child<QStatusBar>(dlg, "StatusBar1")->currentMessage();
                dlg->reject();  // No: the loaded value goes
            });
            QVERIFY(openAfterRefusal);
            QCOMPARE(status, QStringLiteral("100 bytes"));
            QCOMPARE(answers.Messages().size(), 3);
            QVERIFY2(answers.Messages().value(1).contains("vk_small_b_check"), qPrintable(answers.Messages().value(1)));
            QCOMPARE(form.DataSet()->State(), dsBrowse);
            QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("(BLOB, 2 bytes)"));
        }
        QCOMPARE(Stored(conn, "select encode(b, 'hex') from vk_small"), std::string("0102"));
        conn.ExecSQL("drop table vk_small");
    }

    // The server refuses a row (CHECK): the record keeps what was typed, in red, with the
    // server's message; corrected, it is written.
    void aRefusedRowKeepsWhatWasTyped()
    {
        TUniConnection conn;
        REQUIRE_SERVICE("PG_PORT");
        QVERIFY(Connect(conn, "PG"));
        conn.ExecSQL("drop table if exists vk_refused");
        conn.ExecSQL("create table vk_refused (id integer primary key, lo integer, hi integer, check (lo < hi))");
        conn.ExecSQL("insert into vk_refused values (1, 1, 2), (2, 1, 2)");
        {
            TSqlForm form(nullptr, &conn);
            form.SetSql("select id, lo, hi from vk_refused order by id");
            form.Run();
            QAbstractItemModel* m = form.grdData->model();
            form.grdData->setCurrentIndex(m->index(0, 1));
            QVERIFY(m->setData(m->index(0, 1), QStringLiteral("7")));
            form.findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
            QCOMPARE(form.DataSet()->State(), dsEdit);
            QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("7"));
            QVERIFY2(form.lblPostError->text().contains("vk_refused_check"), qPrintable(form.lblPostError->text()));
            QCOMPARE(Stored(conn, "select lo from vk_refused where id = 1"), std::string("1"));
            QVERIFY(m->setData(m->index(0, 2), QStringLiteral("8")));
            form.findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
            QCOMPARE(form.DataSet()->State(), dsBrowse);
            QCOMPARE(Stored(conn, "select lo || ',' || hi from vk_refused where id = 1"), std::string("7,8"));
        }
        conn.ExecSQL("drop table vk_refused");
    }

    // A post waiting for a row another session holds, with no lock timeout: the window
    // answers, the grid is off and Stop on. Escape in the grid, Escape after typing in the
    // cell's editor, or a click on Stop ends the wait on the server: the value is never
    // written, also once the row is free, and the record keeps what was typed and says it
    // was not saved; posted again, it is written.
    void aPostWaitingForALockIsStoppedByEscapeOrStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape in the grid") << "grid";
        QTest::newRow("Escape in the cell editor") << "cell";
        QTest::newRow("a click on Stop") << "stop";
    }
    void aPostWaitingForALockIsStoppedByEscapeOrStop()
    {
        QFETCH(QString, how);
        TUniConnection conn, admin;
        REQUIRE_SERVICE("PG_PORT");
        QVERIFY(Connect(conn, "PG") && Connect(admin, "PG"));
        admin.ExecSQL("drop table if exists vk_held");
        admin.ExecSQL("create table vk_held (id integer primary key, qty integer)");
        admin.ExecSQL("insert into vk_held values (1, 10), (2, 20), (3, 30), (4, 40)");
        {
            TSqlForm form(nullptr, &conn);
            ShowActive(form);
            form.SetSql("select id, qty from vk_held order by id");
            form.Run();
            QTableView* grid = form.grdData;
            QAbstractItemModel* m = grid->model();
            admin.StartTransaction();
            admin.ExecSQL("update vk_held set qty = qty where id = 3");
            // Should nothing end the wait, the other session lets go, and the post writes.
            QTimer release;
            release.setSingleShot(true);
            connect(&release, &QTimer::timeout, this, [&] { admin.Rollback(); });
            release.start(15000);
            grid->setFocus();
            grid->setCurrentIndex(m->index(2, 1));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
            WindowKey(&form, Qt::Key_9);  // opens the cell's editor with the key
            QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            int ticks = 0;
            bool gridOff = false;
            QString status;
            QTimer tick;
            tick.setInterval(20);
            connect(&tick, &QTimer::timeout, this, [&] {
                if (!form.actStop->isEnabled() || ++ticks != 10)
                    return;
                gridOff = !grid->isEnabled();
                status = form.SqlStatusBar->currentMessage();
                if (how == "stop")
                    WindowClick(form.ToolBar2->findChild<QToolButton*>(QStringLiteral("tbStop")));
                else
                    WindowKey(&form, Qt::Key_Escape);
            });
            tick.start();
            if (how == "cell")
                WindowKey(&form, Qt::Key_Down);  // from the editor: the next row, which posts this one
            else
                WindowClick(grid->viewport(), grid->visualRect(m->index(0, 1)).center());
            tick.stop();
            QVERIFY(ticks >= 10);
            QVERIFY2(release.isActive(), "the post ended only when the other session let go");
            release.stop();
            admin.Rollback();
            QVERIFY(gridOff);
            QCOMPARE(status, QStringLiteral("Waiting for the database... (Esc or Stop ends it)"));
            QCOMPARE(form.DataSet()->State(), dsEdit);
            QTRY_COMPARE(grid->currentIndex().row(), 2);
            QCOMPARE(m->index(2, 1).data().toString(), QStringLiteral("9"));
            QVERIFY2(form.lblPostError->text().startsWith("Not saved: ") && form.lblPostError->text().contains("cancel"),
                     qPrintable(form.lblPostError->text()));
            QTest::qWait(300);  // the row is free: nothing is written behind the user's back
            QCOMPARE(Stored(admin, "select qty from vk_held where id = 3"), std::string("30"));
            form.findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
            QCOMPARE(form.DataSet()->State(), dsBrowse);
        }
        QCOMPARE(Stored(admin, "select qty from vk_held where id = 3"), std::string("9"));
        admin.ExecSQL("drop table vk_held");
    }

    // A long statement on the server: Escape in the grid or a click on Stop ends it there,
    // with the server's word in red, and the connection takes the next one.
    void aLongStatementOnTheServerIsStopped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape in the grid") << "grid";
        QTest::newRow("a click on Stop") << "stop";
    }
    void aLongStatementOnTheServerIsStopped()
    {
        QFETCH(QString, how);
        TUniConnection conn;
        REQUIRE_SERVICE("PG_PORT");
        QVERIFY(Connect(conn, "PG"));
        TSqlForm form(nullptr, &conn);
        ShowActive(form);
        form.SetSql("select 1 as a");
        form.Run();
        form.grdData->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.grdData));
        int ticks = 0;
        QTimer tick;
        tick.setInterval(20);
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!form.actStop->isEnabled() || ++ticks != 10)
                return;
            if (how == "stop")
                WindowClick(form.ToolBar2->findChild<QToolButton*>(QStringLiteral("tbStop")));
            else
                WindowKey(&form, Qt::Key_Escape);
        });
        form.SetSql("select pg_sleep(60) as slept");
        QElapsedTimer clock;
        clock.start();
        tick.start();
        WindowKey(&form, Qt::Key_F5);
        tick.stop();
        QVERIFY(ticks >= 10);
        QVERIFY2(clock.elapsed() < 30000, "the statement ran to its end");
        QVERIFY2(form.memInfo->toPlainText().contains("cancel"), qPrintable(form.memInfo->toPlainText()));
        form.SetSql("select 2 as b");
        form.Run();
        QCOMPARE(form.grdData->model()->index(0, 0).data().toString(), QStringLiteral("2"));
    }

    // The connection is lost under an edited row: the post fails with the client's word
    // and the record keeps what was typed, to be cancelled or posted again later.
    void aLostConnectionKeepsTheRecord()
    {
        TUniConnection conn, admin;
        REQUIRE_SERVICE("PG_PORT");
        QVERIFY(Connect(conn, "PG") && Connect(admin, "PG"));
        admin.ExecSQL("drop table if exists vk_lost");
        admin.ExecSQL("create table vk_lost (id integer primary key, name varchar(20))");
        admin.ExecSQL("insert into vk_lost values (1, 'one')");
        {
            TSqlForm form(nullptr, &conn);
            form.SetSql("select id, name from vk_lost order by id");
            form.Run();
            const std::string pid = Stored(conn, "select pg_backend_pid()");
            QAbstractItemModel* m = form.grdData->model();
            form.grdData->setCurrentIndex(m->index(0, 1));
            QVERIFY(m->setData(m->index(0, 1), QStringLiteral("typed")));
            admin.ExecSQL("select pg_terminate_backend(" + pid + ")");
            form.findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
            QCOMPARE(form.DataSet()->State(), dsEdit);
            QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("typed"));
            QVERIFY(form.lblPostError->isVisibleTo(&form));
            QVERIFY2(form.lblPostError->text().startsWith("Not saved: "), qPrintable(form.lblPostError->text()));
            QCOMPARE(Stored(admin, "select name from vk_lost where id = 1"), std::string("one"));
            form.findChild<QAction*>(QStringLiteral("nbCancel"))->trigger();
            QCOMPARE(form.DataSet()->State(), dsBrowse);
            QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("one"));
        }
        admin.ExecSQL("drop table vk_lost");
    }
};

VK_QTEST_MAIN(TstQueryServers)
#include "tst_query_servers.moc"
