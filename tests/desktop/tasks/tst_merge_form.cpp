// The merge form on SQLite: its validation with focus, a merge of a column into one file with
// a where clause, the summary, and a second merge whose lines follow the first's.
#include "core/UTarrowind.h"
#include "desktop/tasks/ULobMergeForm.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"
#include "TaskTestKit.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace TaskTestKit;

class TstMergeForm : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FDb;

private slots:
    void initTestCase()
    {
        EnsureDesktopApp();
        FDb = FDir.filePath("merge.db");
        CreateSqliteDb(FDb, {"create table parts(id integer primary key, kind varchar(10), body blob)",
                             "insert into parts(kind, body) values ('a', 'one'), ('b', 'two'), ('a', 'three')"});
        QVERIFY(LogonSqlite(FDb));
    }

    void validationNamesTheMissingChoiceAndFocusesIt()
    {
        TLobMergeForm form;
        form.Init();
        form.show();
        QCOMPARE(form.windowTitle(), QString("Merge LOBs to a file"));
        QCOMPARE(form.cbLobField->currentText(), QString("body"));
        QCOMPARE(ControlsWithoutAccessibleName(&form), QStringList());
        TScriptedAnswers answers;
        form.edtSaveFile->SetText("");
        PressButton(&form, "btnSave");
        form.cbLobField->setEditText("");
        PressButton(&form, "btnSave");
        form.cbTable->setEditText("");
        PressButton(&form, "btnSave");
        QCOMPARE(answers.Messages(), (QStringList{"select a file", "select a lob field", "select a table"}));
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(form.cbTable));
        // Stop with no merge running does nothing.
        QVERIFY(!form.btnStop->isEnabled());
    }

    void mergesTheColumnIntoOneFileAndKeepsEarlierLines()
    {
        TLobMergeForm form;
        form.Init();
        const QString target = FDir.filePath("all.txt");
        form.memWhere->setPlainText("kind = 'a'");
        form.edtSaveFile->SetText(target);
        TScriptedAnswers answers;
        PressButton(&form, "btnSave");
        QCOMPARE(ReadFile(target), QByteArray("one\r\nthree\r\n"));
        // Every report of the run has reached the form when the run returns.
        QVERIFY2(form.lblMessage->text().startsWith("2 records,    Elapsed: "), qPrintable(form.lblMessage->text()));
        QVERIFY2(form.memOutput->toPlainText().contains(form.lblMessage->text()), qPrintable(form.memOutput->toPlainText()));
        const QString first = form.memOutput->toPlainText();
        QVERIFY(first.contains("2 records,"));
        form.memWhere->clear();
        const QString second = FDir.filePath("every.txt");
        form.edtSaveFile->SetText(second);
        PressButton(&form, "btnSave");
        QCOMPARE(ReadFile(second), QByteArray("one\r\ntwo\r\nthree\r\n"));
        const QString log = form.memOutput->toPlainText();
        QVERIFY(log.startsWith(first));
        QVERIFY(log.mid(first.size()).contains("3 records,"));
        QVERIFY(!form.btnStop->isEnabled());
        QVERIFY(form.btnSave->isEnabled());
        QCOMPARE(answers.Messages(), QStringList());
    }
};

VK_QTEST_MAIN(TstMergeForm)
#include "tst_merge_form.moc"
