// The merge form on SQLite: its validation with focus, a merge of a column into one file with
// a where clause, the summary, and a second merge whose lines follow the first's.
#include "core/UTarrowind.h"
#include "desktop/tasks/ULobMergeForm.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"
#include "TaskTestKit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace TaskTestKit;

namespace {

// Another connection's exclusive lock on a SQLite file: every read of the file waits for it.
class TExclusiveLock {
public:
    explicit TExclusiveLock(const QString& path)
    {
        sqlite3_open(path.toUtf8().constData(), &FDb);
        FHeld = sqlite3_exec(FDb, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~TExclusiveLock()
    {
        Release();
        sqlite3_close(FDb);
    }
    bool Held() const { return FHeld; }
    void Release()
    {
        if (FHeld)
            sqlite3_exec(FDb, "rollback", nullptr, nullptr, nullptr);
        FHeld = false;
    }

private:
    sqlite3* FDb = nullptr;
    bool FHeld = false;
};

void ClickThroughWindow(QWidget* button)
{
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
}

}  // namespace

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

    // A stopped merge's note does not stay beside the next merge, which went through; a
    // long target path wraps instead of widening the window past the line's ends.
    void aFullMergeAfterAStoppedOneShowsOnlyItsOwnOutcome()
    {
        TLobMergeForm form;
        form.Init();
        form.resize(520, 440);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString folder = FDir.filePath("deep");
        for (int i = 0; i < 12; ++i)
            folder += QStringLiteral("/a-rather-long-folder-name-%1").arg(i);
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/merged.txt";
        form.edtSaveFile->SetText(target);
        {
            // The merge waits for the lock in its preparation; Stop comes then.
            TExclusiveLock lock(FDb);
            QVERIFY(lock.Held());
            QTimer poke;
            poke.setInterval(5);
            connect(&poke, &QTimer::timeout, &form, [&] {
                if (!form.Running() || !form.btnStop->isEnabled())
                    return;
                poke.stop();
                ClickThroughWindow(form.btnStop);
                lock.Release();
            });
            poke.start();
            ClickThroughWindow(form.btnSave);
            QTRY_VERIFY(!form.Running());
        }
        QVERIFY2(form.lblMessage->text().contains("stopped"), qPrintable(form.lblMessage->text()));
        QVERIFY2(form.lblNotify->text().contains("was not written"), qPrintable(form.lblNotify->text()));
        QVERIFY(!QFile::exists(target));
        // Neither the summary nor the note asks for more width than the window has: the
        // window would grow past the screen, or the line's ends be cut off.
        for (QLabel* label : {form.lblMessage, form.lblNotify})
            QVERIFY2(label->minimumSizeHint().width() <= form.width(),
                     qPrintable(QString("%1 asks for %2 of %3").arg(label->objectName()).arg(label->minimumSizeHint().width()).arg(form.width())));

        ClickThroughWindow(form.btnSave);
        QTRY_VERIFY(!form.Running());
        QCOMPARE(ReadFile(target), QByteArray("one\r\ntwo\r\nthree\r\n"));
        QVERIFY2(form.lblMessage->text().startsWith("3 records,    Elapsed: "), qPrintable(form.lblMessage->text()));
        QVERIFY2(!form.lblMessage->text().contains("stopped"), qPrintable(form.lblMessage->text()));
        QCOMPARE(form.lblNotify->text(), QString());
        QCOMPARE(form.lblPercent->text(), QString("100 %"));
        // The earlier merge's lines stay in the log.
        QVERIFY(form.memOutput->toPlainText().contains("was not written"));
    }
};

VK_QTEST_MAIN(TstMergeForm)
#include "tst_merge_form.moc"
