// The shell file of a saved task: the dialog's derived names and refusals, the logon written
// into the task (0600), and the script itself run with sh in a folder whose path has a blank,
// a quote and a "$": it does the task through the console program and returns its status;
// the same from the import form's "Save && Make Shell File"; a link planted at the script's
// name is replaced, not followed; the dialog says when the job will need a password.
#include "core/UIniFile.h"
#include "core/UTarrowind.h"
#include "database/UDBObjectFactory.h"
#include "database/UDBLogon.h"
#include "database/types/postgres/UPostgresDBLogonOption.h"
#include "desktop/app/UQtText.h"
#include "desktop/tasks/UBatchFileCreator.h"
#include "desktop/tasks/ULobImportForm.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "desktop/tasks/UTextViewerForm.h"
#include "engine/UTaskSession.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"
#include "TaskTestKit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

using namespace TaskTestKit;

namespace {
// An import task of the folder into documents(name, content), saved as `taskFile`.
void SaveImportTask(const QString& taskFile, const QString& folder)
{
    // The session gets a null MRU store and is saved by path alone. MoreOptions is off, so the
    // import is described by just the table, the two fields and the folder set here.
    TLobImportSession session;
    session.SetMRUStore(nullptr);
    session.Table = "documents";
    session.ImportField = "content";
    session.NameField = "name";
    session.LoadFolder = StdStr(folder);
    session.UseMoreOptions = false;
    session.SaveToFile(StdStr(taskFile));
}

// ExitCode starts at -1 and keeps that value when sh could not be started, overran its time or was
// killed by a signal. A comparison with 0 or 1 therefore passes only for a script that ended by
// itself.
struct TShellRun {
    int ExitCode = -1;
    QString Error;
};

// The script path is one element of the argument list, so blanks, quotes and "$" in it reach sh
// unchanged. Whatever goes wrong with such a path then comes from the script's own quoting, not
// from this call.
TShellRun RunSh(const QString& script)
{
    QProcess p;
    p.start("/bin/sh", {script});
    TShellRun r;
    // waitForFinished also returns false when the process did not start, so both cases leave here
    // with ExitCode still -1.
    if (!p.waitForFinished(30000)) {
        r.Error = "sh did not finish";
        return r;
    }
    // exitCode() has a meaning only after a normal exit, so a crash is mapped to -1.
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Error = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Opens the shell-file dialog for the task and presses OK; the prompts go to the scripted
// answers, the text viewer that follows is closed. Returns the text the viewer showed ("" when
// none opened).
QString CreateShellFileFor(const QString& taskFile)
{
    // Two modal drivers are nested. The outer one gets the shell-file dialog, and the press of OK
    // inside it blocks until the viewer is closed, so the viewer needs a driver that is already
    // running when the click happens. The same text is compared later with the script on disk.
    TLogonBatchFileCreator creator;
    creator.KeyName = "task";
    QString shown;
    DriveModal([&] { creator.ShowForSession(StdStr(taskFile)); }, [&](QDialog* dlg) {
        auto* d = qobject_cast<TBatchFileCreateDlg*>(dlg);
        // QVERIFY returns only from this lambda. On a failure OK is never pressed and the caller
        // gets an empty string.
        QVERIFY(d);
        // This must be set before OK. By default the options name this test program's path plus
        // "Cmd", where no program stands, and the dialog would refuse.
        d->Options()->ConsoleProgram = VK_CONSOLE_EXE;
        // The viewer opens inside the click: a driver of its own.
        DriveModal([&] { PressButton(dlg, "BtnOK"); }, [&](QDialog* viewer) {
            if (auto* memo = viewer->findChild<QPlainTextEdit*>("memLog"))
                shown = memo->toPlainText();
            // Accepting the viewer ends its modal loop, which lets the click on BtnOK return to
            // the outer driver.
            viewer->accept();
        });
    });
    return shown;
}
}  // namespace

class TstShellFile : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // The scripts write to this database from another process, and the tests then read the rows
    // back through the same path.
    QString FDb;

private slots:
    void initTestCase()
    {
        // Widgets need an application object, so this comes before anything else.
        EnsureDesktopApp();
        FDb = FDir.filePath("jobs.db");
        // The primary keys matter: a second import of the same file names breaks them, and that is
        // how the script test gets a failing run.
        CreateSqliteDb(FDb, {"create table documents(name text primary key, content blob)",
                             "create table inbox(name varchar(40) primary key, content blob)"});
        // The logon made here is the one the dialog later writes into the task files. If it fails,
        // Qt Test does not run the other tests.
        QVERIFY(LogonSqlite(FDb));
    }

    // The dialog is created but never shown. Setting the session file is enough to fill in the
    // other names: jobs/a.ilt gives jobs/a.log and jobs/a.sh in the same folder.
    void theDialogDerivesTheLogAndShellFileFromTheTask()
    {
        const QString task = FDir.filePath("jobs/a.ilt");
        SaveImportTask(task, FDir.filePath("files"));
        TLogonBatchFileCreator creator;
        creator.KeyName = "task";
        std::unique_ptr<TBatchFileCreateDlg> dlg = creator.CreateDialog();
        dlg->SetSessionFile(StdStr(task));
        auto* simple = static_cast<TSimpleBatchFileCreateDlg*>(dlg.get());
        QCOMPARE(simple->windowTitle(), QString("Create Shell File"));
        // The caption may hold a "&" as its shortcut mark, so it is taken out before the
        // comparison.
        QCOMPARE(simple->lblSessionFile->text().remove('&'), QString("Task File"));
        // The creator hands its KeyName on to the options. It ends up as the variable name in the
        // script, as in task="/path/t.ilt".
        QCOMPARE(dlg->Options()->KeyName, std::string("task"));
        QCOMPARE(simple->edtLogFile->Text(), FDir.filePath("jobs/a.log"));
        QCOMPARE(simple->edtBatchFile->Text(), FDir.filePath("jobs/a.sh"));
        QCOMPARE(simple->edtSessionFile->Filter, QString("Session File (*.ilt)|*.ilt"));
        QCOMPARE(simple->edtBatchFile->Filter, QString("Shell File (*.sh)|*.sh"));
        QCOMPARE(ControlsWithoutAccessibleName(simple), QStringList());
    }

    // The three boxes take typing as the window system delivers it (a click into the box, then
    // keys): a task typed in gives the log and shell names, and each of those can be typed over.
    void theFileBoxesTakeTyping()
    {
        // The dialog has to be really on screen here, because the events go to the window and not
        // to a widget. The position of the click then decides which box gets the focus, and the
        // keys follow the focus.
        TSimpleBatchFileCreateDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QWindow* window = dlg.windowHandle();
        auto type = [&](TFileNameBox* box, const QByteArray& keys) {
            QLineEdit* edit = box->Edit();
            // The centre of the edit is mapped to the dialog's coordinates, since the click is
            // sent to the dialog's window.
            QTest::mouseClick(window, Qt::LeftButton, {}, edit->mapTo(&dlg, edit->rect().center()));
            QCOMPARE(QApplication::focusWidget(), edit);
            // Select all first, so that the keys replace the text. Otherwise "/logs/n.log" would
            // be put into the derived "/jobs/night.log".
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (char c : keys)
                QTest::keyClick(window, c);
        };
        // The task comes first because typing it sets the other two boxes. Log and shell names
        // typed afterwards must stay as typed.
        type(dlg.edtSessionFile, "/jobs/night.ilt");
        QCOMPARE(dlg.edtSessionFile->Text(), QString("/jobs/night.ilt"));
        QCOMPARE(dlg.edtLogFile->Text(), QString("/jobs/night.log"));
        QCOMPARE(dlg.edtBatchFile->Text(), QString("/jobs/night.sh"));
        type(dlg.edtLogFile, "/logs/n.log");
        type(dlg.edtBatchFile, "/bin/n.sh");
        // Both boxes are read after the last typing, so this also shows that typing the shell name
        // leaves the log name alone.
        QCOMPARE(dlg.edtLogFile->Text(), QString("/logs/n.log"));
        QCOMPARE(dlg.edtBatchFile->Text(), QString("/bin/n.sh"));
    }

    // Each row spoils one thing and leaves the rest acceptable, so the message tells which rule
    // refused. "%1" in a message stands for the row's temporary folder, which is not known until
    // the test runs.
    void theOptionsRefuseWhatWouldBreakTheTask_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("console");  // "" for the built console program
        QTest::newRow("no session") << "" << "a.log" << "a.sh" << "Please enter session file name." << "";
        QTest::newRow("no log") << "t.ilt" << "" << "a.sh" << "Please enter log file name." << "";
        QTest::newRow("no shell") << "t.ilt" << "a.log" << "" << "Please enter shell file name." << "";
        QTest::newRow("missing task") << "gone.ilt" << "a.log" << "a.sh" << "The task file \"%1/gone.ilt\" does not exist." << "";
        QTest::newRow("not a task") << "t.txt" << "a.log" << "a.sh"
                                    << "The task file \"%1/t.txt\" is not a task file (.ilt, .ist, .elt or .est)." << "";
        // The file t.ILT does exist, so the refusal comes from the extension being matched with
        // its case and not from a missing file.
        QTest::newRow("capital extension") << "t.ILT" << "a.log" << "a.sh"
                                           << "The task file \"%1/t.ILT\" is not a task file (.ilt, .ist, .elt or .est)." << "";
        // "./t.ilt" and "t.ilt" differ as text but are one file. The row, like the next with
        // "sub/../t.ilt", fails if the paths are compared as plain strings.
        QTest::newRow("log is the task") << "t.ilt" << "./t.ilt" << "a.sh" << "The log file cannot be the task file." << "";
        QTest::newRow("shell is the task") << "t.ilt" << "a.log" << "sub/../t.ilt" << "The shell file cannot be the task file." << "";
        QTest::newRow("shell is the log") << "t.ilt" << "a.log" << "a.log" << "The shell file cannot be the log file." << "";
        QTest::newRow("shell is a folder") << "t.ilt" << "a.log" << "sub" << "The shell file \"%1/sub\" is not a regular file." << "";
        const QString noConsole = "The console program \"%1/%2\" is not beside the desktop program, so a shell file "
                                  "could not run it. Build or install both programs into one folder (bin/ of the build "
                                  "tree, or cmake --install).";
        // The two-argument arg() fills both places in one pass, so "%1" is replaced by itself and
        // stays for the test to fill in. The result here begins: The console program
        // "%1/VendrakolithCmd". No such file is made in the folder, so this is the row for a
        // missing program.
        QTest::newRow("no console program") << "t.ilt" << "a.log" << "a.sh" << noConsole.arg("%1", "VendrakolithCmd")
                                            << "VendrakolithCmd";
        QTest::newRow("console program not executable") << "t.ilt" << "a.log" << "a.sh" << noConsole.arg("%1", "t.txt")
                                                        << "t.txt";
        // A folder normally has its execute bits set, so a check of those bits alone would let it
        // through.
        QTest::newRow("console program is a folder") << "t.ilt" << "a.log" << "a.sh" << noConsole.arg("%1", "sub")
                                                     << "sub";
    }
    void theOptionsRefuseWhatWouldBreakTheTask()
    {
        QFETCH(QString, session);
        QFETCH(QString, log);
        QFETCH(QString, shell);
        QFETCH(QString, message);
        QFETCH(QString, console);
        // Every row gets a fresh folder with the same three files and the folder "sub", so no row
        // sees what another left.
        QTemporaryDir dir;
        WriteFile(dir.filePath("t.ilt"), "[Import]\n");
        WriteFile(dir.filePath("t.txt"), "[Import]\n");
        WriteFile(dir.filePath("t.ILT"), "[Import]\n");
        QDir(dir.path()).mkdir("sub");
        // An empty name must stay empty. Joined to the folder it would name the folder itself, and
        // the rows for a missing name would test something else.
        auto path = [&](const QString& name) { return name.isEmpty() ? name : dir.filePath(name); };
        TBatchOptions options;
        options.SessionFile = StdStr(path(session));
        options.LogFile = StdStr(path(log));
        options.ShellFile = StdStr(path(shell));
        // The built console program is used unless the row is about the program, so the other rows
        // cannot fail for lack of one.
        options.ConsoleProgram = console.isEmpty() ? std::string(VK_CONSOLE_EXE) : StdStr(path(console));
        QVERIFY(!options.Validate());
        // arg() is called only where there is a "%1" to fill, because Qt prints a warning when the
        // placeholder is missing.
        QCOMPARE(QStr(options.ErrorText), message.contains("%1") ? message.arg(dir.path()) : message);
    }

    // The log name is cleared before OK, which makes the options invalid. The checks then show
    // that the refusal came before any write: there is no script, and the task has not got the
    // logon section.
    void aRefusalKeepsTheDialogOpenAndWritesNothing()
    {
        const QString task = FDir.filePath("refused/r.ilt");
        SaveImportTask(task, FDir.filePath("files"));
        TScriptedAnswers answers;
        TLogonBatchFileCreator creator;
        creator.KeyName = "task";
        bool stillOpen = false;
        DriveModal([&] { creator.ShowForSession(StdStr(task)); }, [&](QDialog* dlg) {
            auto* d = static_cast<TSimpleBatchFileCreateDlg*>(dlg);
            d->edtLogFile->SetText(QString());
            PressButton(dlg, "BtnOK");
            // This is read inside the driver, straight after the click, while the dialog's modal
            // loop is still running. An accepted dialog would already be hidden.
            stillOpen = dlg->isVisible();
        });
        QVERIFY(stillOpen);
        QCOMPARE(answers.Messages(), QStringList{"Please enter log file name."});
        QVERIFY(!QFile::exists(FDir.filePath("refused/r.sh")));
        // SourceDB is the section the logon goes into, so its absence means the task file was left
        // without it.
        QVERIFY(!TIniFile(StdStr(task)).SectionExists("SourceDB"));
    }

    // The dialog writes the desktop program's own path with "Cmd"; here that is this test
    // program's, beside which no console program stands.
    void theDialogRefusesWhenNoConsoleProgramStandsBesideIt()
    {
        const QString task = FDir.filePath("alone/a.ilt");
        SaveImportTask(task, FDir.filePath("files"));
        const QString console = QCoreApplication::applicationFilePath() + "Cmd";
        QCOMPARE(QStr(ConsoleProgramPath()), console);
        TScriptedAnswers answers;
        TLogonBatchFileCreator creator;
        creator.KeyName = "task";
        bool stillOpen = false;
        // The start value -1 cannot be mistaken for a count, so the 0 checked below proves that
        // the inner driver ran and saw no viewer.
        int viewers = -1;
        DriveModal([&] { creator.ShowForSession(StdStr(task)); }, [&](QDialog* dlg) {
            // No viewer is expected. Should one open, it is closed at once, so the test fails on
            // the count and does not hang.
            viewers = DriveModal([&] { PressButton(dlg, "BtnOK"); }, [](QDialog* viewer) { viewer->reject(); });
            stillOpen = dlg->isVisible();
        });
        QVERIFY(stillOpen);
        QCOMPARE(viewers, 0);
        // The count is checked first because the next line reads the first message by index.
        QCOMPARE(answers.Messages().size(), 1);
        QVERIFY2(answers.Messages()[0].startsWith("The console program \"" + console + "\" is not beside the desktop program"),
                 qPrintable(answers.Messages()[0]));
        QVERIFY(!QFile::exists(FDir.filePath("alone/a.sh")));
        QVERIFY(!TIniFile(StdStr(task)).SectionExists("SourceDB"));
    }

    // A link in a shared folder must not have the script written into the file it names.
    void aLinkAtTheShellFilesNameIsReplacedNotFollowed()
    {
        // This test has a folder of its own because it compares the complete list of files at the
        // end.
        QTemporaryDir dir;
        const QString task = dir.filePath("t.ilt");
        WriteFile(task, "[Import]\n");
        const QString victim = dir.filePath("profile");
        WriteFile(victim, "mine\n");
        // The file is set to 0640, with no execute bit. If making the script executable went
        // through the link, the permissions compared below would change.
        QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QDir(dir.path()).mkdir("bin");
        QCOMPARE(::symlink(victim.toUtf8().constData(), dir.filePath("to-file.sh").toUtf8().constData()), 0);
        // The link's target does not exist but its folder does, so a write that followed the link
        // would succeed and create bin/ls.
        QCOMPARE(::symlink(dir.filePath("bin/ls").toUtf8().constData(), dir.filePath("dangling.sh").toUtf8().constData()), 0);
        // One link points to a real file and one to nothing. Both must end as ordinary executable
        // files that hold the script.
        for (const QString name : {"to-file.sh", "dangling.sh"}) {
            TBatchOptions options;
            options.KeyName = "task";
            options.SessionFile = StdStr(task);
            options.LogFile = StdStr(dir.filePath("t.log"));
            options.ShellFile = StdStr(dir.filePath(name));
            options.ConsoleProgram = VK_CONSOLE_EXE;
            QVERIFY2(options.Validate(), options.ErrorText.c_str());
            options.Save();
            const QFileInfo script(dir.filePath(name));
            QVERIFY(!script.isSymLink());
            QVERIFY(script.isExecutable());
            QVERIFY(ReadFile(script.filePath()).contains("task=\"" + task.toUtf8() + "\""));
        }
        QCOMPARE(ReadFile(victim), QByteArray("mine\n"));
        // QFileInfo reports the caller's own access as User bits beside the Owner bits. For a file
        // the caller owns, 0640 therefore reads as 0x6640, which is why ReadUser and WriteUser are
        // expected though they were never set.
        QCOMPARE(QFileInfo(victim).permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
        QVERIFY(!QFile::exists(dir.filePath("bin/ls")));
        // Nothing else is left in the folder: no temporary file of the writes.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{"dangling.sh", "profile", "t.ilt", "to-file.sh"}));
    }

    // The logon goes into the task without a password the user did not save: the database's,
    // and through the tunnel the SSH one. The note names each the job will lack, by its variable.
    void theDialogSaysWhenTheJobWillNeedAPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("ssh");
        QTest::addColumn<bool>("sshSaved");
        QTest::addColumn<QStringList>("named");
        const QStringList none;
        QTest::newRow("password not saved") << "pw" << false << false << false << QStringList{"VENDRAKOLITH_PASSWORD"};
        QTest::newRow("password saved") << "pw" << true << false << false << none;
        // With an empty password there is nothing the job could lack, so no note is due although
        // saving is off.
        QTest::newRow("no password at all") << "" << false << false << false << none;
        QTest::newRow("tunnel, SSH password not saved") << "pw" << true << true << false
                                                        << QStringList{"VENDRAKOLITH_SSH_PASSWORD"};
        QTest::newRow("tunnel, neither saved") << "pw" << false << true << false
                                               << QStringList{"VENDRAKOLITH_PASSWORD", "VENDRAKOLITH_SSH_PASSWORD"};
        QTest::newRow("tunnel, both saved") << "pw" << true << true << true << none;
    }
    void theDialogSaysWhenTheJobWillNeedAPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, saved);
        QFETCH(bool, ssh);
        QFETCH(bool, sshSaved);
        QFETCH(QStringList, named);
        TPostgresDBLogonOption logon;
        logon.Password = StdStr(password);
        logon.SavePassword = saved;
        logon.UseSSH = ssh;
        // The SSH password is set in every row, also where UseSSH is false. The rows without a
        // tunnel thus check that an unsaved SSH password is not mentioned when it is not used.
        logon.SSHOption->Password = "sshpw";
        logon.SSHOption->SavePassword = sshSaved;
        auto options = std::make_unique<TLogonBatchOptions>();
        options->SourceOption = &logon;
        // Source and target are the same logon, as for a task with one connection, and each
        // variable must still be named only once. The logon is declared before the dialog and so
        // outlives the options that point to it.
        options->TargetOption = &logon;
        TSimpleBatchFileCreateDlg dlg;
        dlg.SetOptions(std::move(options));
        // The dialog is never shown, so isVisible() would be false for every child. isVisibleTo()
        // tells whether the note would appear together with the dialog.
        QCOMPARE(dlg.lblPasswordNote->isVisibleTo(&dlg), !named.isEmpty());
        QStringList shown;
        // The note is cut at blanks and whole words are compared, so a variable name with a comma
        // or full stop attached would fail. The order counts too: the database password comes
        // before the SSH one.
        for (const QString& word : dlg.lblPasswordNote->text().split(' '))
            if (word.startsWith("VENDRAKOLITH_"))
                shown << word;
        QCOMPARE(shown, named);
    }

    void anExistingShellFileIsReplacedOnlyWhenTheUserSaysSo()
    {
        const QString task = FDir.filePath("keep/k.ilt");
        SaveImportTask(task, FDir.filePath("files"));
        WriteFile(FDir.filePath("keep/k.sh"), "echo mine\n");
        {
            // The inner block ends the first set of answers before the second begins, so the "No"
            // and its message do not mix with the next run.
            TScriptedAnswers answers;
            answers.Button(QMessageBox::No);
            CreateShellFileFor(task);
            QCOMPARE(answers.Messages().value(0), "The file " + FDir.filePath("keep/k.sh") + " exists. Replace it?");
            // After "No" the old script must be unchanged byte for byte.
            QCOMPARE(ReadFile(FDir.filePath("keep/k.sh")), QByteArray("echo mine\n"));
        }
        TScriptedAnswers answers;
        // Two prompts come in this order: "Yes" replaces the file, then "Ok" closes the message
        // that it was created.
        answers.Button(QMessageBox::Yes).Button(QMessageBox::Ok);
        const QString shown = CreateShellFileFor(task);
        // The message about creation is the second one, at index 1. value() gives an empty string
        // if it never came, so the test fails cleanly and does not stop on a bad index.
        QCOMPARE(answers.Messages().value(1), "File " + FDir.filePath("keep/k.sh") + " Created.");
        QVERIFY(shown.contains("task=\"" + task + "\""));
        QCOMPARE(QString::fromUtf8(ReadFile(FDir.filePath("keep/k.sh"))), shown);
    }

    void theScriptRunsTheTaskThroughTheConsoleProgramAndReturnsItsStatus()
    {
        // Inside double quotes sh would expand $HOME, run `x` as a command and end the string at
        // the inner quote. The task, log and console paths work only if the script escapes these
        // characters.
        const QString folder = FDir.filePath("my job's $HOME `x` \"q\"");
        const QString files = folder + "/in put";
        MakeNumberedFiles(files, 3);
        const QString task = folder + "/night run.ilt";
        SaveImportTask(task, files);
        TScriptedAnswers answers;
        const QString shown = CreateShellFileFor(task);
        const QString script = folder + "/night run.sh";
        QCOMPARE(answers.Messages(), QStringList{"File " + script + " Created."});
        QCOMPARE(shown, QString::fromUtf8(ReadFile(script)));
        QVERIFY(QFileInfo(script).isExecutable());

        // The task file now carries the logon, both sections alike, and is private.
        TIniFile ini(StdStr(task));
        QCOMPARE(QStr(ini.ReadString("SourceDB", "DBType", "")), QString("SQLite"));
        QVERIFY(ini.SectionExists("TargetDB"));
        QVERIFY(ini.SectionExists("Import"));
        struct stat st {};
        QCOMPARE(::stat(task.toUtf8().constData(), &st), 0);
        // The file now holds a logon, so only its owner may read or write it.
        QCOMPARE(st.st_mode & 0777, 0600u);

        TShellRun run = RunSh(script);
        QCOMPARE(run.ExitCode, 0);
        // The import makes a row for each file: the file name goes into name and its bytes into
        // content. Files 1, 2 and 3 give three rows.
        QCOMPARE(Query(FDb, "select name from documents order by name"), (QStringList{"1", "2", "3"}));
        QCOMPARE(Query(FDb, "select content from documents where name = '2'"), QStringList{"file 2"});
        QVERIFY(QFile::exists(folder + "/night run.log"));

        // The same names again: every insert fails, and the script says so.
        run = RunSh(script);
        // The name column is the primary key, so the rows 1, 2 and 3 of the first run block the
        // second. The console program's failure has to come through as the script's own status.
        QCOMPARE(run.ExitCode, 1);
        QCOMPARE(Count(FDb, "documents"), 3);
    }

    // The whole path is taken through the user interface: the form's save button opens the save
    // dialog, its BtnBatch saves the task and opens the shell-file dialog, and OK there writes the
    // script and opens the viewer. Only then is the script run with sh.
    void saveAndMakeShellFileFromTheFormRunsTheTaskWithSh()
    {
        const QString folder = FDir.filePath("form's $job \"x\"");
        const QString files = folder + "/in";
        MakeNumberedFiles(files, 2);
        const QString task = folder + "/from form.ilt";
        TLobImportForm form;
        form.SetFieldType("LOB");
        form.SelectTable("", "inbox");
        // Selecting the table has already picked its blob column, so the test does not choose an
        // import field itself.
        QCOMPARE(form.cbImportField->currentText(), QString("content"));
        form.edtLoadFolder->SetText(files);
        TScriptedAnswers answers;
        QString shown;
        // The list holds one driver per dialog, in the order in which they open.
        const int seen = DriveModal(
            [&] { PressButton(&form, "btnSave"); },
            {[&](QDialog* save) {
                 FillChild(save, "edtSessionFile", task);
                 PressButton(save, "BtnBatch");
             },
             [&](QDialog* shell) {
                 auto* d = qobject_cast<TBatchFileCreateDlg*>(shell);
                 QVERIFY(d);
                 // The shell-file dialog must start with the path just typed into the save dialog.
                 QCOMPARE(shell->findChild<QLineEdit*>("edtSessionFile")->text(), task);
                 d->Options()->ConsoleProgram = VK_CONSOLE_EXE;
                 DriveModal([&] { PressButton(shell, "BtnOK"); }, [&](QDialog* viewer) {
                     if (auto* memo = viewer->findChild<QPlainTextEdit*>("memLog"))
                         shown = memo->toPlainText();
                     viewer->accept();
                 });
             }});
        // The save dialog and the shell-file dialog make two. The viewer is handled by the inner
        // driver and is not in this count.
        QCOMPARE(seen, 2);
        // A task saved for the first time has no earlier file to keep.
        QVERIFY(!QFileInfo::exists(task + ".bak"));
        const QString script = folder + "/from form.sh";
        QCOMPARE(answers.Messages(), QStringList{"File " + script + " Created."});
        QCOMPARE(shown, QString::fromUtf8(ReadFile(script)));
        QCOMPARE(Count(FDb, "inbox"), 0);  // saving ran nothing

        const TShellRun run = RunSh(script);
        // On failure the output of sh and the task's log are printed, since the status alone does
        // not tell which row or step went wrong.
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Error + QString::fromUtf8(ReadFile(folder + "/from form.log"))));
        QCOMPARE(Query(FDb, "select name || '=' || content from inbox order by name"),
                 (QStringList{"1=file 1", "2=file 2"}));
        // Saved, unchanged: closing asks nothing.
        form.reject();
        // The one message is still the "Created" one, so closing the form added no question about
        // saving.
        QCOMPARE(answers.Messages().size(), 1);
    }
};

VK_QTEST_MAIN(TstShellFile)
#include "tst_shell_file.moc"
