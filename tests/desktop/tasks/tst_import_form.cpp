// The import form on SQLite: each validation message with the control that gets the focus,
// an import run with its summary and rows, an import from a list file, Stop during a run of 2,000 files, a task saved,
// reloaded, changed and the save prompt on close, a task naming a table that is gone, and a
// run that keeps the form from closing or starting again.
#include "core/ULog.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UQtText.h"
#include "desktop/tasks/ULobImportForm.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UTaskSession.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"
#include "TaskTestKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

using namespace TaskTestKit;

namespace {
// The run's summary: "<done> records,    Elapsed: ...".
int SummaryDone(const QString& summary)
{
    // Returns -1 when the text does not begin as a summary, so a caller can tell a missing summary
    // from a run that did 0 records. "17 records,    Elapsed: ..." gives 17; the four spaces are
    // part of the pattern.
    const auto m = QRegularExpression("^(\\d+) records,    Elapsed: ").match(summary);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}  // namespace

// Tests for the import form that share one temporary folder, one database file and the program's
// single logon. Qt Test runs the slots in the order they are declared. Tests that count or query
// rows call ResetTable first, so a new test that does so must call it too.
class TstImportForm : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // Set in initTestCase before the first ResetTable, which creates the database at this path.
    // Query, Count and the write lock are given the same path rather than the form's logon.
    QString FDb;

    // Gives a test empty tables: drops the logon, creates the database again with its two tables
    // and logs on to it.
    void ResetTable()
    {
        // Dropped before the file is created again, so the program does not keep a connection to
        // the old database. In initTestCase this runs before the class has logged on at all.
        TTarrowind::GetTarrowind()->DBObjectFactory()->GetLogon()->Disconnect();
        // The columns serve the form's defaults and the validation cases: documents has one blob
        // and three varchar columns to choose wrongly among, and notes has an integer primary key,
        // which in SQLite is another name for the rowid.
        CreateSqliteDb(FDb, {"create table documents(name varchar(100), content blob, folder varchar(200), ext varchar(20))",
                             "create table notes(id integer primary key, body text, title varchar(40))"});
        QVERIFY(LogonSqlite(FDb));
    }

    // The form on the emptied table and a folder of 2,000 files, shown, its progress shown at
    // once rather than a second later.
    std::unique_ptr<TLobImportForm> FormForARunOf2000Files()
    {
        ResetTable();
        const QString files = FDir.filePath("many");
        // The three callers wait for progress text containing " / 2000 records", so this number
        // and their checks must change together.
        MakeNumberedFiles(files, 2000);
        // Held by pointer because a QObject can be neither copied nor moved; the caller owns the
        // form.
        auto form = std::make_unique<TLobImportForm>();
        form->SetFieldType("LOB");
        form->SelectTable("", "documents");
        form->edtLoadFolder->SetText(files);
        form->show();
        form->Outputer().Monitor().RefreshIntervalMs = 0;
        return form;
    }

private slots:
    void initTestCase()
    {
        EnsureDesktopApp();
        FDb = FDir.filePath("import.db");
        ResetTable();
    }

    void opensOnTheTableWithItsColumnsAndNamesEveryControl()
    {
        TLobImportForm form;
        // The field type decides which column the form offers to import: LOB picks the blob
        // content, while String below picks the varchar title.
        form.SetFieldType("LOB");
        form.SelectTable("", "documents");
        QCOMPARE(form.windowTitle(), QString("Import LOB"));
        QCOMPARE(form.cbTable->currentText(), QString("documents"));
        QCOMPARE(form.cbImportField->currentText(), QString("content"));
        QCOMPARE(form.cbNameField->currentText(), QString("name"));
        // The table has a column named folder, but the form does not choose it by itself; a test
        // that needs it must select it.
        QCOMPARE(form.cbbFolderField->currentIndex(), -1);
        QVERIFY(!form.cbbSchema->isEnabled());  // SQLite has no schemas to choose
        form.show();
        // Compared with an empty list rather than by count, so a failure prints what the helper
        // found.
        QCOMPARE(ControlsWithoutAccessibleName(&form), QStringList());

        TLobImportForm strings;
        strings.SetFieldType("String");
        strings.SelectTable("", "notes");
        QCOMPARE(strings.windowTitle(), QString("Import String"));
        // The & marks the shortcut letter in a Qt label and is removed so that the check does not
        // depend on which letter has it.
        QCOMPARE(strings.lblImportFieldType->text().remove('&'), QString("String Field"));
        QCOMPARE(strings.cbImportField->currentText(), QString("title"));
        QCOMPARE(strings.Session().GetDefaultExt(), std::string("ist"));
        // The key that is SQLite's rowid is listed once.
        QStringList names;
        for (int i = 0; i < strings.cbNameField->count(); ++i)
            names << strings.cbNameField->itemText(i);
        // removeDuplicates returns how many entries it took out: with id listed twice it would
        // return 1.
        QCOMPARE(names.removeDuplicates(), 0);
        QVERIFY(names.contains("id"));
        // The two sources are one choice, and a screen reader says so.
        QVERIFY(strings.rbLoadFromFolder->autoExclusive() && strings.rbLoadFromList->autoExclusive());
    }

    void eachValidationMessageFocusesItsControl()
    {
        // One fault and its expected outcome. Setup spoils a form that is otherwise filled in,
        // Message is the whole text expected, and Focus is the object name of the control that
        // must have the focus.
        struct TCase {
            std::function<void(TLobImportForm&)> Setup;
            QString Message;
            QString Focus;
        };
        auto noFolder = [](TLobImportForm& f) { f.edtLoadFolder->SetText(""); };
        // Turns on the extra options and chooses the folder column, then the extension column.
        // findText gives -1 for a text the box does not list, and index -1 clears the choice, so
        // passing "" leaves that box empty.
        auto more = [](TLobImportForm& f, const QString& folder, const QString& ext) {
            f.chkMoreOptions->setChecked(true);
            f.cbbFolderField->setCurrentIndex(f.cbbFolderField->findText(folder));
            f.cbbFileExtensionField->setCurrentIndex(f.cbbFileExtensionField->findText(ext));
        };
        // The cases build on the form's defaults, name as the filename field and content as the
        // import field. So more(f, "folder", "name") makes the extension field equal the filename
        // field, and more(f, "name", "ext") does the same for the folder field. Where a setup
        // leaves two faults, the message shows which check comes first: with both boxes empty it
        // is the extension field's.
        const QList<TCase> cases = {
            {[](TLobImportForm& f) { f.cbTable->setCurrentIndex(-1); }, "select a table", "cbTable"},
            {[](TLobImportForm& f) { f.cbImportField->setCurrentIndex(-1); }, "Please select a import field",
             "cbImportField"},
            {[](TLobImportForm& f) { f.cbNameField->setCurrentIndex(-1); }, "Please select a filename field",
             "cbNameField"},
            {[](TLobImportForm& f) { f.cbNameField->addItem("content"); f.cbNameField->setCurrentText("content"); },
             "The filename field cannot be same to the import field", "cbNameField"},
            {[](TLobImportForm& f) {
                 // This choice needs an extension typed in edtExt, so the empty box is what gets
                 // refused.
                 f.rgExt->Button(1)->click();
                 f.edtExt->clear();
             },
             "Please input file extension", "edtExt"},
            {noFolder, "Please select a load folder", "edtLoadFolder"},
            {[](TLobImportForm& f) { f.rbLoadFromList->click(); }, "Please select a load list file", "edtLoadListFile"},
            {[&](TLobImportForm& f) { more(f, "folder", "name"); }, "The file extension field cannot be same to the filename field",
             "cbbFileExtensionField"},
            {[&](TLobImportForm& f) { more(f, "name", "ext"); }, "The folder field cannot same to filename field",
             "cbbFolderField"},
            // Two empty choices are equal, but the fault is that nothing was chosen.
            {[&](TLobImportForm& f) { more(f, "", ""); }, "Please select a file extension field",
             "cbbFileExtensionField"},
            {[&](TLobImportForm& f) { more(f, "", "ext"); }, "Please select a folder field", "cbbFolderField"},
            {[&](TLobImportForm& f) { more(f, "ext", "ext"); }, "The folder field cannot same to file extension field",
             "cbbFolderField"},
            {[&](TLobImportForm& f) {
                 // The folder column is a valid one, which leaves the extension field as the
                 // single fault. The item is added before it is selected because setCurrentText on
                 // a box that cannot be edited picks from the listed items.
                 more(f, "folder", "");
                 f.cbbFileExtensionField->addItem("content");
                 f.cbbFileExtensionField->setCurrentText("content");
             },
             "The file extension field cannot be same to the import field", "cbbFileExtensionField"},
        };
        for (const TCase& c : cases) {
            TLobImportForm form;
            form.SetFieldType("LOB");
            form.SelectTable("", "documents");
            // The folder is not created: the later cases need some text here to get past the load
            // folder check. It is set before Setup, so noFolder can empty it again.
            form.edtLoadFolder->SetText(FDir.filePath("nowhere"));
            form.show();
            c.Setup(form);
            TScriptedAnswers answers;
            PressButton(&form, "btnImport");
            // Exactly one message: validation must stop at the first fault and not go on to report
            // the next.
            QCOMPARE(answers.Messages(), QStringList{c.Message});
            // focusWidget() may be null, so it is tested before its name is read, here and in the
            // failure text.
            QVERIFY2(form.focusWidget() && form.focusWidget()->objectName() == c.Focus,
                     qPrintable(c.Message + " focused " + (form.focusWidget() ? form.focusWidget()->objectName() : "nothing")));
            // An empty output page shows that the refused import did not report anything as a run
            // would.
            QVERIFY(form.memOutput->toPlainText().isEmpty());
        }
    }

    void anImportFillsTheTableAndShowsTheSummary()
    {
        ResetTable();
        const QString files = FDir.filePath("three");
        MakeNumberedFiles(files, 3);
        // Present in the folder but with another extension. If the dat filter below were ignored,
        // the table would get a fourth row.
        WriteFile(files + "/notes.txt", "not this one");
        TLobImportForm form;
        form.SetFieldType("LOB");
        form.SelectTable("", "documents");
        form.edtLoadFolder->SetText(files);
        form.rgExt->Button(1)->click();
        form.edtExt->setText("dat");
        form.chkMoreOptions->setChecked(true);
        form.cbbFolderField->setCurrentText("folder");
        form.cbbFileExtensionField->setCurrentText("ext");
        TScriptedAnswers answers;
        PressButton(&form, "btnImport");
        // Each row shows the three values together: 1.dat is stored with the name 1, without its
        // extension, the content "file 1", and the extension dat, without the dot.
        QCOMPARE(Query(FDb, "select name || '=' || content || '@' || ext from documents order by name"),
                 (QStringList{"1=file 1@dat", "2=file 2@dat", "3=file 3@dat"}));
        // Matched by a part of the path, since the temporary folder's own name differs from run to
        // run.
        QCOMPARE(Query(FDb, "select count(*) from documents where folder like '%three%'"), QStringList{"3"});
        const QString summary = form.lblMessage->text();
        // The ending is the full stop after the elapsed time and four spaces. Text about failed
        // records or a stopped run would come after it and fail the check.
        QVERIFY2(summary.startsWith("3 records,    Elapsed: ") && summary.endsWith(".    "), qPrintable(summary));
        QVERIFY(form.memOutput->toPlainText().contains(summary));
        QCOMPARE(form.lblPercent->text(), QString("100 %"));
        QVERIFY(form.lblNotify->text().isEmpty());
        QVERIFY(!form.btnStop->isEnabled());
        QVERIFY(form.btnImport->isEnabled());
        QCOMPARE(answers.Messages(), QStringList());
    }

    void aListFileImportsTheFilesItNamesAndNotTheFolder()
    {
        ResetTable();
        const QString files = FDir.filePath("listed");
        MakeNumberedFiles(files, 3);
        const QString list = FDir.filePath("list.txt");
        // The list names two of the three files, and not in name order; the query below sorts the
        // rows.
        WriteFile(list, (files + "/3.dat\n" + files + "/1.dat\n").toUtf8());
        TLobImportForm form;
        form.SetFieldType("LOB");
        form.SelectTable("", "documents");
        // Filled in as a decoy: this folder, made by the import test above, also has a 2.dat, so
        // reading it would add a row that the list does not name.
        form.edtLoadFolder->SetText(FDir.filePath("three"));
        form.rbLoadFromList->click();
        QVERIFY(!form.rbLoadFromFolder->isChecked());
        QVERIFY(!form.edtLoadFolder->isEnabled());
        QVERIFY(form.edtLoadListFile->isEnabled());
        form.edtLoadListFile->SetText(list);
        TScriptedAnswers answers;
        PressButton(&form, "btnImport");
        QCOMPARE(answers.Messages(), QStringList());
        QCOMPARE(Query(FDb, "select name || '=' || content from documents order by name"),
                 (QStringList{"1=file 1", "3=file 3"}));
        // Back to the folder: the list is no longer used.
        form.rbLoadFromFolder->click();
        // Copies the controls into the session without starting a run. The list path was not
        // cleared, so the radio button alone must decide the source.
        form.FillSessionFromControls();
        QVERIFY(form.Session().LoadFromType == TLoadFromType::Folder);
        QVERIFY(!form.edtLoadListFile->isEnabled());
    }

    void stopDuringARunOf2000FilesKeepsWhatWasReportedDone()
    {
        const std::unique_ptr<TLobImportForm> owned = FormForARunOf2000Files();
        TLobImportForm& form = *owned;
        // Another connection's write lock holds the run at its first record (the database
        // waits for it), so the Stop below comes during the run however fast the machine.
        TSqliteWriteLock holder(FDb);
        // Without the lock the run could end before the timer sees it, and the checks made during
        // the run would not happen.
        QVERIFY(holder.Held());
        // Stop once the run has counted its files; the window must answer meanwhile.
        bool sawRunning = false, closeRefused = false, secondRefused = false;
        // PressButton below returns after the run has ended, so everything that must happen during
        // the run is done from this timer, which fires while the form processes events.
        QTimer poke;
        poke.setInterval(5);
        connect(&poke, &QTimer::timeout, &form, [&] {
            if (!form.Running())
                return;
            sawRunning = true;
            // Not ready yet: the tick does nothing and the next one, 5 ms later, looks again until
            // the buttons have switched and the total is shown.
            if (!form.btnStop->isEnabled() || form.btnImport->isEnabled() || form.btnSave->isEnabled()
                || !form.lblMessage->text().contains(" / 2000 records"))
                return;
            form.close();  // asks first; No goes on with the run
            closeRefused = form.isVisible() && form.Running();
            // The call must return at once and leave the first run alone. A second question or
            // message would show in the list compared below.
            form.Import();  // a second run cannot start
            secondRefused = true;
            // Stop is clicked while the lock still holds the run. Releasing first would let a fast
            // machine get through files, perhaps all of them, before the click.
            form.btnStop->click();
            holder.Release();
            poke.stop();
        });
        poke.start();
        TScriptedAnswers answers;
        answers.Button(QMessageBox::No);
        PressButton(&form, "btnImport");
        QVERIFY(sawRunning);
        QVERIFY(closeRefused);
        QVERIFY(secondRefused);
        QCOMPARE(answers.Messages(), QStringList{"The run is not finished. Stop it and close the window?"});
        const QString summary = form.lblMessage->text();
        const int done = SummaryDone(summary);
        // Zero is allowed, because Stop may take effect before the first record is in. 2000 would
        // mean that the run was not stopped.
        QVERIFY2(done >= 0 && done < 2000, qPrintable(summary));
        // The number reported must be the number of rows really kept in the table.
        QCOMPARE(Count(FDb, "documents"), done);
        // The summary says the run was stopped and how many files it never tried, on the
        // progress page and on the output page.
        const QString ending = QStringLiteral("The run was stopped: %1 records were not tried.").arg(2000 - done);
        // Records done and records not tried must add up to 2,000: with 1 done, the text has to
        // name 1999.
        QVERIFY2(summary.endsWith(ending), qPrintable(summary));
        QVERIFY2(form.memOutput->toPlainText().contains(ending), qPrintable(form.memOutput->toPlainText()));
        QVERIFY(form.isVisible());
        QVERIFY(form.btnImport->isEnabled());
        QVERIFY(!form.btnStop->isEnabled());
    }

    // Closing the window during a run asks; Yes stops the run, and the window closes once
    // the run has ended (after the usual question about an unsaved task).
    void closingDuringARunAsksThenStopsAndCloses()
    {
        const std::unique_ptr<TLobImportForm> owned = FormForARunOf2000Files();
        TLobImportForm& form = *owned;
        TSqliteWriteLock holder(FDb);
        QVERIFY(holder.Held());
        bool stillRunningAfterYes = false;
        QTimer poke;
        poke.setInterval(5);
        connect(&poke, &QTimer::timeout, &form, [&] {
            if (!form.Running() || !form.lblMessage->text().contains(" / 2000 records"))
                return;
            // Stopped before the close, because the run is still going after the Yes and a later
            // tick would ask to close again.
            poke.stop();
            form.close();
            // Read before the lock is released, while the run cannot yet have ended.
            stillRunningAfterYes = form.isVisible();  // closes only when the run has ended
            holder.Release();
        });
        poke.start();
        TScriptedAnswers answers;
        // The answers are used in order: Yes to stopping the run, then No to saving the task.
        answers.Button(QMessageBox::Yes).Button(QMessageBox::No);
        PressButton(&form, "btnImport");
        QVERIFY(stillRunningAfterYes);
        // The window may close a little after PressButton returns, so the check keeps processing
        // events until it does or the time runs out.
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(answers.Messages().value(0), QString("The run is not finished. Stop it and close the window?"));
        // No answer left over means that the question about saving was asked as well as the one
        // about stopping.
        QCOMPARE(answers.Pending(), 0);
        QVERIFY(Count(FDb, "documents") < 2000);
    }

    // The run ends while the question whether to stop it is open (Escape pressed in the
    // window): the question goes by itself, the window stays with the run's outcome, and
    // the outcome is in the program's log.
    void theCloseQuestionGoesWhenTheRunEndsUnderIt()
    {
        const std::unique_ptr<TLobImportForm> owned = FormForARunOf2000Files();
        TLobImportForm& form = *owned;
        // This test sends a real key through the window's handle, so the window must be on the
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TSqliteWriteLock holder(FDb);
        QVERIFY(holder.Held());
        // Becomes null by itself if the form deletes the box, so the checks after the run can
        // still use it.
        QPointer<QMessageBox> question;
        bool stale = false;
        QElapsedTimer sinceRelease;
        // Two timers are needed: the handler of escape stays inside keyClick for as long as the
        // question is open, and watch does its work meanwhile.
        QTimer escape, watch;
        escape.setInterval(5);
        watch.setInterval(5);
        connect(&escape, &QTimer::timeout, &form, [&] {
            if (!form.Running() || !form.lblMessage->text().contains(" / 2000 records"))
                return;
            escape.stop();
            // Returns when the question has gone.
            QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        });
        connect(&watch, &QTimer::timeout, &form, [&] {
            if (!question) {
                for (QMessageBox* box : form.findChildren<QMessageBox*>())
                    if (box->isVisible())
                        question = box;
                if (question) {
                    // Released only once the question is visible, so that the run goes on and ends
                    // underneath it.
                    holder.Release();
                    sinceRelease.start();
                }
                return;
            }
            // Ten seconds after the release the question is rejected and the test marked as
            // failed, rather than waiting for ever.
            if (question->isVisible() && sinceRelease.elapsed() > 10000) {
                stale = true;  // still asking about a run that ended long ago
                question->reject();
            }
        });
        escape.start();
        watch.start();
        PressButton(&form, "btnImport");
        watch.stop();
        // The clock is started when the question is first seen, so an unstarted clock means that
        // it did not appear.
        QVERIFY2(sinceRelease.isValid(), "the question was never shown");
        QVERIFY(!stale);
        // Both outcomes count as gone: the box deleted, or kept but hidden.
        QVERIFY(!question || !question->isVisible());
        QVERIFY(form.isVisible());
        QVERIFY(!form.Running());
        const QString summary = form.lblMessage->text();
        // All 2,000 records: a question that goes away unanswered must not count as a Yes and stop
        // the run.
        QVERIFY2(summary.startsWith("2000 records,"), qPrintable(summary));
        QCOMPARE(Count(FDb, "documents"), 2000);
        // Searched with contains, since the log belongs to the whole program and may hold lines
        // from earlier tests.
        QVERIFY2(QString::fromStdString(TDebugHelper::GetLogText()).contains("Import LOB: " + summary),
                 TDebugHelper::GetLogText().c_str());
    }

    void aSavedTaskReloadsAndAChangeAsksToSaveOnClose()
    {
        ResetTable();
        const QString task = FDir.filePath("tasks/docs.ilt");
        QDir().mkpath(FDir.filePath("tasks"));
        {
            // The first form lives in its own block, so it is gone before the second loads, and
            // what the second shows must come from the file.
            TScriptedAnswers answers;
            TLobImportForm form;
            form.SetFieldType("LOB");
            form.SelectTable("", "documents");
            form.edtLoadFolder->SetText(FDir.filePath("three"));
            form.chkIncludeSubFolder->setChecked(true);
            form.rgImportType->Button(1)->click();
            // Save opens a modal dialog, and the press does not return until that closes. The
            // second function is therefore handed the dialog to fill in and confirm while it is
            // open.
            DriveModal([&] { PressButton(&form, "btnSave"); }, [&](QDialog* dlg) {
                FillChild(dlg, "edtSessionFile", task);
                PressButton(dlg, "BtnSave");
            });
            QVERIFY(QFile::exists(task));
            QCOMPARE(answers.Messages(), QStringList());
            form.reject();  // saved and unchanged: no question
            QCOMPARE(answers.Messages(), QStringList());
        }
        TLobImportForm form;
        form.SetFieldType("LOB");
        form.LoadTask(StdStr(task));
        QCOMPARE(form.edtLoadFolder->Text(), FDir.filePath("three"));
        QVERIFY(form.chkIncludeSubFolder->isChecked());
        QCOMPARE(form.rgImportType->ItemIndex(), 1);
        QCOMPARE(form.cbImportField->currentText(), QString("content"));
        // One change after loading is enough to make the session differ from its file, which
        // brings up the question on close.
        form.chkIncludeNameExt->setChecked(true);
        TScriptedAnswers answers;
        answers.Button(QMessageBox::No);
        form.reject();
        QCOMPARE(answers.Messages(), QStringList{"Save changed session now?\r\n" + task});
        TLobImportSession saved;  // No keeps the file as it was
        saved.SetMRUStore(nullptr);
        saved.LoadFromFile(StdStr(task));
        // Read together: the tick made after loading stayed out of the file, while the option
        // saved earlier is still in it.
        QVERIFY(!saved.IncludeNameExt);
        QVERIFY(saved.IncludeSubFolder);
    }

    void aTaskWhoseTableIsGoneWarnsAndLoadsTheRest()
    {
        ResetTable();
        const QString task = FDir.filePath("tasks/gone.ilt");
        QDir().mkpath(FDir.filePath("tasks"));
        TLobImportSession session;
        session.SetMRUStore(nullptr);
        // ResetTable makes no table of this name, so the task's two field names have nothing to
        // match either.
        session.Table = "archive";
        session.ImportField = "data";
        session.NameField = "id";
        session.LoadFolder = "/srv/in";
        session.IncludeSubFolder = true;
        session.SaveToFile(StdStr(task));
        TLobImportForm form;
        form.SetFieldType("LOB");
        TScriptedAnswers answers;
        form.LoadTask(StdStr(task));
        // Checked before the first message is read by index, which needs the list to have one.
        QCOMPARE(answers.Messages().size(), 1);
        QVERIFY2(answers.Messages()[0].contains("table \"archive\""), qPrintable(answers.Messages()[0]));
        // The form falls back to a table that exists and to that table's own blob column, not to
        // the task's data.
        QCOMPARE(form.cbTable->currentText(), QString("documents"));
        QCOMPARE(form.cbImportField->currentText(), QString("content"));
        QCOMPARE(form.edtLoadFolder->Text(), QString("/srv/in"));
        QVERIFY(form.chkIncludeSubFolder->isChecked());
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included after it for
// its meta-object code to be built.
VK_QTEST_MAIN(TstImportForm)
#include "tst_import_form.moc"
