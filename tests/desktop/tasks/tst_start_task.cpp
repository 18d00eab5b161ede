// The start-task dialog: recent tasks by exact extension in the store's order, "&" in a path
// shown as itself, a recent task and a new-task link opening their forms through the main
// window, and "Do not show on start".
#include "core/UAppDataFolder.h"
#include "core/UMRUList.h"
#include "desktop/app/UMainForm.h"
#include "desktop/app/UQtText.h"
#include "desktop/tasks/ULobImportForm.h"
#include "desktop/tasks/USessionManager.h"
#include "desktop/tasks/UStartTaskDlg.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UTaskSession.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"
#include "TaskTestKit.h"

#include <QCheckBox>
#include <QMenu>
#include <QSet>
#include <QToolButton>

using namespace TaskTestKit;

// The list of saved tasks belongs to the session manager and is shared by the whole process, so a
// test that depends on it sets it first with SetSavedTasks. The database is there for the logon
// and for the table that the saved tasks name.
class TstStartTask : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FDb;

    // Replaces the whole list of recent tasks. The store puts the newest entry first, so the
    // entries are added from last to first: for {a, b} it adds b, then a, and a ends at index 0.
    void SetSavedTasks(const QStringList& newestFirst)
    {
        TMRUListFileStore& store = GetSessionManager()->SavedTasks();
        // Deleting index 0 moves the rest up, so the loop ends when the list is empty.
        while (store.Count() > 0)
            store.Delete(0);
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
            store.Add(StdStr(*it));
    }

private slots:
    void initTestCase()
    {
        EnsureDesktopApp();
        FDb = FDir.filePath("start.db");
        CreateSqliteDb(FDb, {"create table docs(name varchar(40), body blob)"});
        QVERIFY(LogonSqlite(FDb));
    }

    void recentTasksGoByExactExtensionInOrder()
    {
        // The mixed list shows both rules: "/t/C.ILT" is left out of the .ilt tasks because the
        // case differs, and b stays before a because the order is kept and not sorted.
        const TStringList saved = {"/t/b.ilt", "/t/x.elt", "/t/C.ILT", "/t/a.ilt", "/t/s.ist", "/t/notes.txt"};
        QCOMPARE(RecentTasksOfKind(saved, ".ilt"), (TStringList{"/t/b.ilt", "/t/a.ilt"}));
        QCOMPARE(RecentTasksOfKind(saved, ".elt"), TStringList{"/t/x.elt"});
        QCOMPARE(RecentTasksOfKind(saved, ".est"), TStringList());
        // In a Qt menu a single "&" marks a shortcut letter and is not shown, so it has to be
        // doubled.
        QCOMPARE(MenuCaptionOfPath("/jobs/R&D/a.ilt"), QString("/jobs/R&&D/a.ilt"));
    }

    void aRecentTaskOpensInItsFormAndTheDialogCloses()
    {
        const QString task = FDir.filePath("R&D jobs/night.ilt");
        QDir().mkpath(FDir.filePath("R&D jobs"));
        TLobImportSession session;
        session.SetMRUStore(nullptr);
        session.Table = "docs";
        session.ImportField = "body";
        session.NameField = "name";
        // This folder is never created. It is only a value to recognise in the form once the task
        // is loaded.
        session.LoadFolder = "/srv/night";
        session.SaveToFile(StdStr(task));
        // No file other.elt is written, yet the dialog is expected to list it: the menus are
        // filled from the store's paths.
        SetSavedTasks({task, FDir.filePath("other.elt")});

        TMainForm main;
        main.AfterLogon();
        TStartTaskDlg dlg(&main);
        QCOMPARE(dlg.windowTitle(), QString("Start a task - Vendrakolith"));
        QCOMPARE(dlg.pmImportLobTasks->actions().size(), 1);
        QCOMPARE(dlg.pmExportLobTasks->actions().size(), 1);
        QVERIFY(dlg.pmImportStringTasks->actions().isEmpty());
        QAction* item = dlg.pmImportLobTasks->actions().first();
        QCOMPARE(item->text(), MenuCaptionOfPath(task));
        QCOMPARE(ControlsWithoutAccessibleName(&dlg), QStringList());
        QStringList names;  // one name for one thing: the two columns are told apart
        // The accessible name is what a screen reader says, and the button's text takes its place
        // where none is set. A duplicate makes the set smaller than the list, and the comparison
        // fails.
        for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
            names << (b->accessibleName().isEmpty() ? b->text() : b->accessibleName()).remove('&');
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QCOMPARE(dlg.alblLoadImportLobTask->accessibleName(), QString("Load saved Import LOB From Files task"));

        QString loadedFolder;
        TScriptedAnswers answers;
        // The form opens modally inside trigger(), so the folder is read in the driver while the
        // form still exists. With a form of another type loadedFolder would stay empty.
        const int seen = DriveModal([&] { item->trigger(); }, [&](QDialog* form) {
            if (auto* import = qobject_cast<TLobImportForm*>(form))
                loadedFolder = import->edtLoadFolder->Text();
        });
        QCOMPARE(seen, 1);
        QCOMPARE(loadedFolder, QString("/srv/night"));
        // Opening a recent task also accepts the start dialog, which closes it.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // A recent task deleted since: no blank form (which would offer to save itself over
    // that path), a message naming the file, and the entry is gone from the list. A task
    // file the console would refuse is refused with the console's message.
    void aRecentTaskWhoseFileIsGoneOrInvalidOpensNothing()
    {
        const QString gone = FDir.filePath("gone.ilt");
        const QString bad = FDir.filePath("bad.ilt");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // "off" is not among the accepted values 1, 0, True and False, so the file exists but
        // cannot be loaded.
        f.write("[Import]\nTable=docs\nIncludeSubFolder=off\n");
        f.close();
        SetSavedTasks({gone, bad, FDir.filePath("other.elt")});
        TMainForm main;
        main.AfterLogon();
        TStartTaskDlg dlg(&main);
        // Both .ilt entries are listed, the missing one too. Its absence is noticed only when it
        // is chosen.
        QCOMPARE(dlg.pmImportLobTasks->actions().size(), 2);
        TScriptedAnswers answers;
        int seen = DriveModal([&] { dlg.pmImportLobTasks->actions().first()->trigger(); }, [](QDialog*) {});
        QCOMPARE(seen, 0);
        QCOMPARE(answers.Messages(),
                 QStringList{"The task file \"" + gone + "\" is missing; it was taken off the recent tasks."});
        QCOMPARE(QStr(GetSessionManager()->SavedTasks().Lines()[0]), bad);
        // Three entries were set and only the missing one was removed, so bad.ilt has moved up to
        // the front.
        QCOMPARE(GetSessionManager()->SavedTasks().Count(), 2);
        QVERIFY(!QFile::exists(gone));

        // A new set of answers starts with no messages, so the one about the missing file is not
        // counted again.
        TScriptedAnswers second;
        // This goes straight to the main window, without the start dialog, so the file check is
        // tested at the point where the form would open.
        seen = DriveModal([&] { main.OpenImportLobTaskFile(bad); }, [](QDialog*) {});
        QCOMPARE(seen, 0);
        QCOMPARE(second.Messages(), QStringList{"Invalid task file \"" + bad
                                                + "\": IncludeSubFolder in section [Import] is \"off\"; it must be "
                                                  "1 or 0 (True or False)."});
    }

    void aNewTaskLinkOpensTheFormOfItsKind()
    {
        TMainForm main;
        main.AfterLogon();
        TStartTaskDlg dlg(&main);
        QString title;
        // The click returns only after the form has closed, so its title is taken in the driver.
        const int seen = DriveModal([&] { dlg.alblNewImportString->click(); },
                                    [&](QDialog* form) { title = form->windowTitle(); });
        QCOMPARE(seen, 1);
        QCOMPARE(title, QString("Import String"));
    }

    void doNotShowOnStartIsKeptInTheSettings()
    {
        // The setting says whether to show the dialog and the box says not to, so they are
        // opposites: "-1" leaves the box clear and "0" ticks it.
        WriteAppSetting("ShowTaskListOnLaunch", "-1");
        {
            TStartTaskDlg dlg(nullptr);
            QVERIFY(!dlg.chkNotShow->isChecked());
            dlg.chkNotShow->click();
            // The value is read while the dialog is still open, so the click itself must store it.
            QCOMPARE(QStr(ReadAppSetting("ShowTaskListOnLaunch")), QString("0"));
        }
        // A second dialog has to take its state from the stored setting. The click that follows
        // puts "-1" back.
        TStartTaskDlg dlg(nullptr);
        QVERIFY(dlg.chkNotShow->isChecked());
        dlg.chkNotShow->click();
        QCOMPARE(QStr(ReadAppSetting("ShowTaskListOnLaunch")), QString("-1"));
    }
};

VK_QTEST_MAIN(TstStartTask)
#include "tst_start_task.moc"
