// The main window: first activation, log on and log off, what is enabled when, the Help
// items' settings, the tree's data action and the scheduled-task advice.
#include "core/UAppDataFolder.h"
#include "core/UIniFile.h"
#include "core/UTarrowind.h"
#include "database/UDBDictionary.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "database/dac/UEditableQuery.h"
#include "desktop/app/UDialogFactory.h"
#include "desktop/app/UMainForm.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UTarrowindFormManager.h"
#include "desktop/query/USqlForm.h"
#include "desktop/tasks/UBatchFileCreator.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Enabled by a log on, disabled by a log off.
const QStringList DatabaseActions = {"actNewSql", "actOpen", "actExportLob", "actImportLob", "actExportString",
                                     "actImportString", "actMergeLOBs", "actOpenImportLobTask", "actOpenExportLobTask",
                                     "actOpenImportStringTask", "actOpenExportStringTask", "actCreateBatchFile",
                                     "actEditData", "actLogoff"};

QStringList EnabledOf(TMainForm& form, const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        if (QAction* a = form.findChild<QAction*>(name); a && a->isEnabled())
            out << name;
    if (form.mniLoadTask->menuAction()->isEnabled())
        out << "mniLoadTask";
    if (form.btnTaskList->isEnabled())
        out << "btnTaskList";
    if (form.mniTaskList->isEnabled())
        out << "mniTaskList";
    return out;
}

TDBObjectFactory* Factory()
{
    return TTarrowind::GetTarrowind()->DBObjectFactory();
}

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text)
{
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}
}  // namespace

class TstMainForm : public QObject {
    Q_OBJECT
    QString FDb;
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        EnsureDesktopApp();
        FDb = FDir.filePath("shop.db");
        CreateSqliteDb(FDb, {"create table documents(id integer primary key, content blob)",
                           "create view document_ids as select id from documents"});
    }
    void cleanup()
    {
        Factory()->GetLogon()->Disconnect();
        WriteAppSetting("ShowTaskListOnLaunch", "0");
    }

    void firstActivationOffersTheLogonAndAnAbortChangesNothing()
    {
        WriteAppSetting("LastDBType", "SQLite");
        TMainForm form;
        int logons = 0;
        const auto realLogon = form.Logon;
        form.Logon = [&] {
            ++logons;
            return realLogon();
        };
        QString dialogTitle;
        const int dialogs = DriveModal(
            [&] {
                form.show();
                QVERIFY(QTest::qWaitFor([&] { return logons == 1 && !QApplication::activeModalWidget(); }, 5000));
            },
            [&](QDialog* dlg) {
                dialogTitle = dlg->windowTitle();
                PressButton(dlg, "btCancel");
            });
        QCOMPARE(dialogs, 1);
        QCOMPARE(dialogTitle, QString("Vendrakolith Logon"));
        QCOMPARE(form.windowTitle(), QString("Tarrowind"));
        QCOMPARE(EnabledOf(form, DatabaseActions), QStringList());
        QVERIFY(form.actLogon->isEnabled());
        QVERIFY(form.actExit->isEnabled());
        QVERIFY(!form.cbbSchema->isEnabled());
        // Only the first activation logs on by itself.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::qWait(20);
        QCOMPARE(logons, 1);
        QVERIFY(!(form.windowFlags() & Qt::WindowStaysOnTopHint));
    }

    void theFirstLogonThroughTheDialogOpensTheDatabase()
    {
        WriteAppSetting("LastDBType", "SQLite");
        WriteAppSetting("ShowTaskListOnLaunch", "0");
        TMainForm form;
        const int dialogs = DriveModal(
            [&] {
                form.show();
                QVERIFY(QTest::qWaitFor([&] { return form.ActivatedOnce() && !QApplication::activeModalWidget(); }, 5000));
                QTest::qWait(10);
            },
            [&](QDialog* dlg) {
                FillChild(dlg, "edtSqliteFile", FDb);
                PressButton(dlg, "btConnect");
            });
        QCOMPARE(dialogs, 1);
        QVERIFY(form.windowTitle().startsWith("Vendrakolith -- SQLite ("));
        QVERIFY(form.windowTitle().contains("shop.db"));
        QVERIFY(form.actLogoff->isEnabled());
        QVERIFY(FindItem(form.tvDB, "documents"));
    }

    void logOnEnablesTheDatabaseActionsAndLogOffUndoesThem()
    {
        TMainForm form;
        QVERIFY(LogonSqlite(FDb));
        form.AfterLogon();
        const QString expected = "Vendrakolith -- SQLite (" + QStr(Factory()->GetDictionary()->GetConnectionText()) + ")";
        QCOMPARE(form.windowTitle(), expected);
        QVERIFY(form.windowTitle().contains("shop.db"));
        QCOMPARE(EnabledOf(form, DatabaseActions), DatabaseActions + QStringList({"mniLoadTask", "btnTaskList", "mniTaskList"}));
        QVERIFY(!form.actLogon->isEnabled());
        QVERIFY(FindItem(form.tvDB, "documents"));
        QVERIFY(FindItem(form.tvDB, "document_ids"));

        // Three tabs: log off frees them, the last first, before the connection closes.
        QStringList freed;
        bool connectedWhenFreed = true;
        for (const QString name : {"one", "two", "three"}) {
            QWidget* child = form.FormManager()->OpenForm([](QWidget* sheet) { return new QLabel("q", sheet); }, name);
            connect(child, &QObject::destroyed, &form, [&freed, &connectedWhenFreed, name] {
                freed << name;
                connectedWhenFreed = connectedWhenFreed && Factory()->GetConnection()->Connected();
            });
        }
        form.actLogoff->trigger();
        QCOMPARE(freed, (QStringList{"three", "two", "one"}));
        QVERIFY(connectedWhenFreed);
        QVERIFY(!Factory()->GetConnection()->Connected());
        QCOMPARE(form.pgcChild->count(), 0);
        QCOMPARE(form.windowTitle(), QString("Vendrakolith -- Not Logged On"));
        QCOMPARE(EnabledOf(form, DatabaseActions), QStringList());
        QVERIFY(form.actLogon->isEnabled());
        QCOMPARE(form.tvDB->topLevelItemCount(), 0);
        QCOMPARE(form.cbbSchema->count(), 0);
        QVERIFY(!form.cbbSchema->isEnabled());
    }

    // A query tab with a record being edited asks before Log Off, the tab's close and
    // Exit drop it; Cancel keeps the tab, the connection and the program, Yes writes it.
    void pendingEditsAreAskedForBeforeTheirTabGoes()
    {
        const QString db = FDir.filePath("notes.db");
        CreateSqliteDb(db, {"create table notes(id integer primary key, body text)", "insert into notes values (1, 'old')"});
        TMainForm form;
        form.Logon = [] { return false; };
        QVERIFY(LogonSqlite(db));
        form.AfterLogon();
        form.show();
        form.actNewSql->trigger();
        auto* query = form.pgcChild->currentWidget()->findChild<TSqlForm*>();
        QVERIFY(query);
        query->SetSql("select id, body from notes");
        query->Run();
        QVERIFY(query->grdData->model()->setData(query->grdData->model()->index(0, 1), QStringLiteral("pending")));
        QCOMPARE(query->DataSet()->State(), dsEdit);

        TScriptedAnswers answers;
        answers.Button(QMessageBox::Cancel).Button(QMessageBox::Cancel).Button(QMessageBox::Cancel);
        form.actLogoff->trigger();
        QVERIFY(Factory()->GetConnection()->Connected());
        emit form.pgcChild->tabCloseRequested(0);
        QVERIFY(!form.close());
        QCOMPARE(answers.Messages(), QStringList(3, QStringLiteral("Save Changes?")));
        QCOMPARE(form.pgcChild->count(), 1);
        QVERIFY(form.isVisible());
        QCOMPARE(query->DataSet()->State(), dsEdit);
        QCOMPARE(SqliteValue(db, "select body from notes"), QStringLiteral("old"));

        answers.Button(QMessageBox::Yes);
        QVERIFY(form.close());
        QCOMPARE(form.pgcChild->count(), 0);
        QCOMPARE(SqliteValue(db, "select body from notes"), QStringLiteral("pending"));
    }

    // Each item of the menus has its own letter in its menu, for Alt and the letters; the
    // tool bar's buttons show the same texts without the marks.
    void menuItemsHaveTheirOwnLetters()
    {
        TMainForm form;
        QVERIFY(LogonSqlite(FDb));
        form.AfterLogon();
        QMenu bar;  // the menu bar's titles as the items of one menu
        QList<QMenu*> menus{form.findChild<QMenu*>("pmTree"), &bar};
        for (QAction* a : form.menuBar()->actions())
            bar.addAction(a);
        QCOMPARE(MenuItemsWithoutOwnLetter(menus), QStringList());
        QCOMPARE(form.findChild<QToolButton*>("tbLogoff")->text(), QString("Log Off"));
        QCOMPARE(form.findChild<QToolButton*>("btnImportString")->text(), QString("Import String"));
        QCOMPARE(form.actImportString->toolTip(), QString("Import String"));
    }

    // Once the window is shown and idle, a query window is made ahead: View/Edit Data takes
    // it, a New Query right after gets one of its own, both on the connection; the window
    // made ahead next goes with the main window.
    void queryWindowsAreMadeAheadWhileIdle()
    {
        WriteAppSetting("ShowTaskListOnLaunch", "0");
        QPointer<const TSqlForm> next;
        {
            TMainForm form;
            form.Logon = [&] { return LogonSqlite(FDb); };
            DriveModal([&] {
                form.show();
                QVERIFY(QTest::qWaitFor([] { return TSqlForm::Spare() != nullptr; }, 5000));
            }, [](QDialog*) {});
            QPointer<const TSqlForm> spare = TSqlForm::Spare();
            QVERIFY(spare);
            form.tvDB->setCurrentItem(FindItem(form.tvDB, "documents"));
            form.actEditData->trigger();
            form.actNewSql->trigger();
            QCOMPARE(form.pgcChild->count(), 2);
            auto* data = form.pgcChild->widget(0)->findChild<TSqlForm*>();
            auto* query = form.pgcChild->widget(1)->findChild<TSqlForm*>();
            QCOMPARE(data, spare.data());
            QVERIFY(query && query != data);
            QVERIFY(data->DataSet()->Active());
            QCOMPARE(data->Connection(), Factory()->GetConnection());
            QCOMPARE(query->Connection(), Factory()->GetConnection());
            QVERIFY(query->isVisible());
            QTRY_VERIFY(TSqlForm::Spare() && TSqlForm::Spare() != data && TSqlForm::Spare() != query);
            next = TSqlForm::Spare();
            QVERIFY(!next->parent());
        }
        QVERIFY(!next);
    }

    // Names that the plain quoting would change (blanks trimmed, quotes taken as quoting)
    // open their own table, not the one of the changed name.
    void viewDataOpensTheTableOfTheExactName()
    {
        const QString db = FDir.filePath("names.db");
        CreateSqliteDb(db, {"create table padded(v text)", "insert into padded values ('plain padded')",
                            "create table \"  padded\"(v text)", "insert into \"  padded\" values ('blank padded')",
                            "create table victim2(v text)", "insert into victim2 values ('plain victim2')",
                            "create table \"\"\"victim2\"\"\"(v text)", "insert into \"\"\"victim2\"\"\" values ('quoted victim2')"});
        TMainForm form;
        QVERIFY(LogonSqlite(db));
        form.AfterLogon();
        const QStringList names{"  padded", "\"victim2\"", "padded"};
        const QStringList values{"blank padded", "quoted victim2", "plain padded"};
        for (int i = 0; i < names.size(); ++i) {
            QTreeWidgetItem* item = FindItem(form.tvDB, names[i]);
            QVERIFY2(item, qPrintable(names[i]));
            form.tvDB->setCurrentItem(item);
            form.actEditData->trigger();
            auto* data = form.pgcChild->widget(form.pgcChild->count() - 1)->findChild<TSqlForm*>();
            QVERIFY(data && data->DataSet()->Active());
            QCOMPARE(QString::fromStdString(data->DataSet()->CellBytes(0, 0)), values[i]);
        }
    }

    void viewDataNeedsATableOrView()
    {
        TMainForm form;
        QVERIFY(LogonSqlite(FDb));
        form.AfterLogon();
        TScriptedAnswers answers;
        form.actEditData->trigger();
        QCOMPARE(answers.Messages(), QStringList{"Please select a table or view."});
        QCOMPARE(form.pgcChild->count(), 0);
        // The tree's popup offers the item only with an object selected.
        form.tvDB->setCurrentItem(FindItem(form.tvDB, "Tables"));
        QMetaObject::invokeMethod(form.tvDB, "customContextMenuRequested", Q_ARG(QPoint, QPoint(1, 1)));
        QVERIFY(!form.pmiEditData->isVisible());
        form.pmTree->hide();
        form.tvDB->setCurrentItem(FindItem(form.tvDB, "document_ids"));
        QMetaObject::invokeMethod(form.tvDB, "customContextMenuRequested", Q_ARG(QPoint, QPoint(1, 1)));
        QVERIFY(form.pmiEditData->isVisible());
        form.pmTree->hide();
    }

    // A double click in the tree is View/Edit Data: on a folder or the root it asks for a
    // table or view, on a table it opens its data.
    void doubleClickInTheTreeViewsData_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("tabs");
        QTest::newRow("root") << "" << 0;
        QTest::newRow("tables folder") << "Tables" << 0;
        QTest::newRow("views folder") << "Views" << 0;
        QTest::newRow("table") << "documents" << 1;
    }
    void doubleClickInTheTreeViewsData()
    {
        QFETCH(QString, node);
        QFETCH(int, tabs);
        TMainForm form;
        form.Logon = [] { return false; };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(LogonSqlite(FDb));
        form.AfterLogon();
        form.tvDB->expandAll();
        QTreeWidgetItem* item = node.isEmpty() ? form.tvDB->topLevelItem(0) : FindItem(form.tvDB, node);
        QVERIFY(item);
        TScriptedAnswers answers;
        const QPoint at = form.tvDB->visualItemRect(item).center();
        // A click, then the second press as the system reports it: QTest's own double click
        // is not taken as one by the view.
        QTest::mouseClick(form.tvDB->viewport(), Qt::LeftButton, {}, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, form.tvDB->viewport()->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.tvDB->viewport(), &second);
        QTest::mouseRelease(form.tvDB->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(form.tvDB->currentItem(), item);
        QCOMPARE(answers.Messages(), tabs ? QStringList() : QStringList{"Please select a table or view."});
        QCOMPARE(form.pgcChild->count(), tabs);
    }

    void helpItemsFollowTheSettings_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("helpUrl");
        QTest::addColumn<QString>("homeUrl");
        QTest::addColumn<bool>("email");
        QTest::newRow("none") << "" << "" << "" << "" << false;
        QTest::newRow("https") << "https://vk.example.org" << "help@vk.example.org"
                               << "https://vk.example.org/vendrakolith/help.html" << "https://vk.example.org/vendrakolith/" << true;
        QTest::newRow("trailing slash") << "https://vk.example.org/" << "" << "https://vk.example.org/vendrakolith/help.html"
                                        << "https://vk.example.org/vendrakolith/" << false;
        QTest::newRow("plain http") << "http://vk.example.org" << "" << "" << "" << false;
        QTest::newRow("not an address") << "" << "help at example" << "" << "" << false;
    }
    void helpItemsFollowTheSettings()
    {
        QFETCH(QString, site);
        QFETCH(QString, mail);
        QFETCH(QString, helpUrl);
        QFETCH(QString, homeUrl);
        QFETCH(bool, email);
        WriteAppSetting("HelpSite", StdStr(site));
        WriteAppSetting("SupportEmail", StdStr(mail));
        TMainForm form;
        QCOMPARE(form.mniContent->isEnabled(), !helpUrl.isEmpty());
        QCOMPARE(form.mniHomepage->isEnabled(), !homeUrl.isEmpty());
        QCOMPARE(form.mniEmail->isEnabled(), email);
        TScriptedAnswers answers;
        for (QAction* item : {form.mniContent, form.mniHomepage, form.mniEmail})
            if (item->isEnabled())
                item->trigger();
        QStringList opened;
        for (const TPrompt& p : answers.Prompts)
            if (p.Kind == TPromptKind::OpenUrl)
                opened << p.Text;
        QStringList expected;
        for (const QString& url : {helpUrl, homeUrl, email ? "mailto:" + mail : QString()})
            if (!url.isEmpty())
                expected << url;
        QCOMPARE(opened, expected);
        WriteAppSetting("HelpSite", "");
        WriteAppSetting("SupportEmail", "");
    }

    void theTaskListOpensOnceAfterTheFirstLogon_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("opens");
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("true") << "True" << true;
        QTest::newRow("0") << "0" << false;
    }
    void theTaskListOpensOnceAfterTheFirstLogon()
    {
        QFETCH(QString, setting);
        QFETCH(bool, opens);
        {
            // Absent: no key at all.
            QFile::remove(QStr(GetConfIniPath()));
            if (!setting.isNull())
                WriteAppSetting("ShowTaskListOnLaunch", StdStr(setting));
        }
        TMainForm form;
        form.Logon = [&] { return LogonSqlite(FDb); };
        TScriptedAnswers answers;
        int shown = 0;
        shown += DriveModal([&] {
            form.show();
            QVERIFY(QTest::qWaitFor([&] { return form.ActivatedOnce() && !form.actLogon->isEnabled(); }, 5000));
            QTest::qWait(10);
        }, [](QDialog*) {});
        shown += answers.Prompts.size();
        QCOMPARE(shown > 0, opens);
        QCOMPARE(form.DialogFactory()->StartTaskShown, opens);
        // A later log on in the same run does not open it by itself.
        form.actLogoff->trigger();
        const int before = answers.Prompts.size();
        QCOMPARE(DriveModal([&] { form.actLogon->trigger(); }, [](QDialog*) {}), 0);
        QCOMPARE(answers.Prompts.size(), before);
        QVERIFY(!form.actLogon->isEnabled());
    }

    void anAbortedFirstLogonOpensNoTaskList()
    {
        QFile::remove(QStr(GetConfIniPath()));
        TMainForm form;
        int logons = 0;
        form.Logon = [&] {
            ++logons;
            return false;
        };
        TScriptedAnswers answers;
        const int dialogs = DriveModal([&] {
            form.show();
            QVERIFY(QTest::qWaitFor([&] { return logons == 1; }, 5000));
            QTest::qWait(10);
        }, [](QDialog*) {});
        QCOMPARE(dialogs + answers.Prompts.size(), 0);
        QVERIFY(!form.DialogFactory()->StartTaskShown);
    }

    void crontabLineQuotesThePath_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "/home/u/tasks/import.sh" << "0 2 * * * /bin/sh '/home/u/tasks/import.sh'";
        QTest::newRow("blank and quote") << "/home/u/my 'task'.sh" << "0 2 * * * /bin/sh '/home/u/my '\\''task'\\''.sh'";
        QTest::newRow("percent and dollar") << "/t/100%_$HOME.sh" << "0 2 * * * /bin/sh '/t/100\\%_$HOME.sh'";
    }
    void crontabLineQuotesThePath()
    {
        QFETCH(QString, file);
        QFETCH(QString, line);
        QCOMPARE(CrontabLine(file), line);
    }

    void scheduledTasksShowsTheCrontabLineForTheChosenShellFile()
    {
        TMainForm form;
        TScriptedAnswers answers;
        answers.Path("/home/u/tasks/import.sh");
        form.ScheduledTasks1->trigger();
        QCOMPARE(answers.Prompts.size(), 2);
        QCOMPARE(answers.Prompts[0].Kind, TPromptKind::OpenFile);
        QVERIFY(answers.Prompts[0].Filter.startsWith("Shell File (*.sh)"));
        QVERIFY(answers.Prompts[1].Text.contains("0 2 * * * /bin/sh '/home/u/tasks/import.sh'"));
        // Cancelled: nothing more.
        answers.Cancel();
        form.ScheduledTasks1->trigger();
        QCOMPARE(answers.Prompts.size(), 3);
    }

    // A task that keeps no password gets it from the job's environment: the crontab lines
    // set the variable before the job's line.
    void scheduledTasksSetsThePasswordVariablesTheTaskLacks_data()
    {
        QTest::addColumn<QString>("sourceDB");
        QTest::addColumn<QString>("variables");
        const QString server = "DBType=PostgreSQL\nServer=db\nUsername=u\n";
        QTest::newRow("password kept") << server + "SavePassword=1\nPassword=pw\n" << "";
        QTest::newRow("password not saved") << server + "SavePassword=0\n" << "VENDRAKOLITH_PASSWORD=...\n";
        QTest::newRow("no user, no password") << "DBType=SQLite\nDatabase=/d/x.db\n" << "";
        QTest::newRow("tunnel without its password")
            << server + "SavePassword=1\nPassword=pw\nUseSSH=1\nSSHSavePassword=0\n" << "VENDRAKOLITH_SSH_PASSWORD=...\n";
        QTest::newRow("neither kept") << server + "UseSSH=1\nSSHSavePassword=1\nSSHPassword=\n"
                                      << "VENDRAKOLITH_PASSWORD=...\nVENDRAKOLITH_SSH_PASSWORD=...\n";
    }
    void scheduledTasksSetsThePasswordVariablesTheTaskLacks()
    {
        QFETCH(QString, sourceDB);
        QFETCH(QString, variables);
        QTemporaryDir dir;
        const QString task = dir.filePath("night $job's.ilt");
        const QString shell = dir.filePath("night.sh");
        QFile t(task), sh(shell);
        QVERIFY(t.open(QIODevice::WriteOnly) && sh.open(QIODevice::WriteOnly));
        t.write(("[SourceDB]\n" + sourceDB + "[Import]\nTable=t\n").toUtf8());
        sh.write(QByteArray::fromStdString(
            ShellFileText("/opt/vk/VendrakolithCmd", "task", StdStr(task), StdStr(dir.filePath("night.log")))));
        t.close();
        sh.close();
        TMainForm form;
        TScriptedAnswers answers;
        answers.Path(shell);
        form.ScheduledTasks1->trigger();
        QCOMPARE(answers.Prompts.size(), 2);
        const QString text = answers.Prompts[1].Text;
        QVERIFY2(text.contains(":\n\n" + variables + CrontabLine(shell) + "\n"), qPrintable(text));
        QCOMPARE(text.contains("keeps no password"), !variables.isEmpty());
    }

    void openTaskActionsAskWithTheirKindsFilter_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("import lob") << "actOpenImportLobTask" << "Import Lob Task (*.ilt)" << "ilt";
        QTest::newRow("export lob") << "actOpenExportLobTask" << "Export Lob Task (*.elt)" << "elt";
        QTest::newRow("import string") << "actOpenImportStringTask" << "Import String Task (*.ist)" << "ist";
        QTest::newRow("export string") << "actOpenExportStringTask" << "Export String Task (*.est)" << "est";
        QTest::newRow("sql") << "actOpen" << "Sql file (*.sql);;All (*.*)" << "sql";
    }
    void openTaskActionsAskWithTheirKindsFilter()
    {
        QFETCH(QString, action);
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        TMainForm form;
        QVERIFY(LogonSqlite(FDb));
        form.AfterLogon();
        TScriptedAnswers answers;
        answers.Cancel();
        form.findChild<QAction*>(action)->trigger();
        QCOMPARE(answers.Prompts.size(), 1);
        QCOMPARE(answers.Prompts[0].Filter, filter);
        QCOMPARE(answers.Prompts[0].DefaultSuffix, suffix);
        QCOMPARE(form.pgcChild->count(), 0);
    }

    // The window opens centred on the screen at its own size, wherever and however large
    // the user left it; the splitter between the tree and the tabs keeps its place.
    void theWindowOpensCentredAndOnlyTheSplitterIsKept()
    {
        const QRect free = QApplication::primaryScreen()->availableGeometry();
        QSize own;
        {
            TMainForm form;
            own = form.size();
            QCOMPARE(form.frameGeometry().center(), free.center());
            form.Logon = [] { return false; };
            form.show();
            form.move(free.topLeft() + QPoint(3, 5));
            form.resize(own - QSize(40, 30));
            form.Splitter1->setSizes({333, 379});
            form.close();
        }
        QFile conf(QStr(GetConfIniPath()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(!conf.readAll().contains("Geometry"));
        TMainForm again;
        QCOMPARE(again.size(), own);
        QCOMPARE(again.frameGeometry().center(), free.center());
        again.show();
        QCOMPARE(again.Splitter1->sizes().first(), 333);  // the tabs take the rest
    }

    // The query window's splitter in a tab is not the main window's: closing with one open
    // keeps the tree beside the tabs, and a state an older version saved from the query
    // window's splitter is not applied.
    void aQueryTabDoesNotLayOutTheMainWindow()
    {
        {
            TMainForm form;
            form.Logon = [] { return false; };
            QVERIFY(LogonSqlite(FDb));
            form.AfterLogon();
            form.show();
            form.Splitter1->setSizes({300, 500});
            form.actNewSql->trigger();
            QVERIFY(form.pgcChild->currentWidget()->findChild<QSplitter*>());
            QVERIFY(form.close());
        }
        {
            TMainForm again;
            again.show();
            QCOMPARE(again.Splitter1->orientation(), Qt::Horizontal);
            QCOMPARE(again.Splitter1->sizes().first(), 300);
        }
        QSplitter queryLike(Qt::Vertical);
        queryLike.addWidget(new QWidget);
        queryLike.addWidget(new QWidget);
        TIniFile ini(GetConfIniPath());
        ini.WriteString("Windows", "MainForm.Splitter1", queryLike.saveState().toBase64().toStdString());
        TMainForm old;
        old.show();
        QCOMPARE(old.Splitter1->orientation(), Qt::Horizontal);
        QVERIFY(old.Splitter1->sizes().first() > 0);
    }

    // Each "Menu > Item" the README names is an item of that menu of the window.
    void theReadmeNamesMenuItemsAsTheyAre()
    {
        QFile readme(QStringLiteral(VK_FIXTURES_DIR "/../../README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll()).simplified();
        TMainForm form;
        QMap<QString, QStringList> items;  // menu -> its items, without their letters' marks
        for (QAction* title : form.menuBar()->actions()) {
            if (!title->menu())
                continue;
            QStringList& list = items[QString(title->text()).remove('&')];
            for (QAction* a : title->menu()->actions())
                list << QString(a->text()).remove('&');
        }
        QCOMPARE(items.keys(), (QStringList{"Database", "File", "Help", "Tools"}));
        static const QRegularExpression named(QStringLiteral("\\b(File|Database|Tools|Help) > ([A-Z][\\w/]*(?: [A-Z][\\w/]*)*)"));
        QStringList missing;
        int seen = 0;
        for (const QRegularExpressionMatch& m : named.globalMatch(text)) {
            ++seen;
            if (!items.value(m.captured(1)).contains(m.captured(2)))
                missing << m.captured(0);
        }
        QVERIFY(seen >= 4);
        QCOMPARE(missing, QStringList());
    }

    void everyComponentIsNamedAndReadable()
    {
        TMainForm form;
        form.show();
        for (const QString name : {"ToolBar1", "tbLogon", "tbLogoff", "tbOpen", "ToolButton2", "tbNewSql", "btnImportLob",
                                   "btnExportLob", "btnImportString", "btnExportString", "btnTaskList", "pnlBg",
                                   "pnlSchema", "lblSchema", "cbbSchema", "tvDB", "Splitter1", "pgcChild", "pmTree"})
            QVERIFY2(form.findChild<QWidget*>(name), qPrintable(name));
        for (const QString name : {"pmiEditData", "ImportLOB1", "ExportLOB1", "mniLoadTask", "mniDBInfo",
                                   "ScheduledTasks1", "Options1", "mniContent", "mniHomepage", "mniEmail", "ShowLog1",
                                   "Upgrade1", "mniAbout"})
            QVERIFY2(form.findChild<QAction*>(name), qPrintable(name));
        QCOMPARE(form.findChild<QWidget*>("tbLogon")->toolTip(), QString("LogOn"));
        QCOMPARE(form.findChild<QWidget*>("tbNewSql")->toolTip(), QString("Open Sql Window"));
        QCOMPARE(form.actOpen->toolTip(), QString("Open Sql File"));
        QCOMPARE(ControlsWithoutAccessibleName(&form), QStringList());
    }
};

VK_QTEST_MAIN(TstMainForm)
#include "tst_main_form.moc"
