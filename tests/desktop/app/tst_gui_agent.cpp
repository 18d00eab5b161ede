// The desktop's UI agent: errors escaping a handler, the exception report after a run,
// confirmations, and the prompts' parents and filters.
#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "core/ULog.h"
#include "desktop/UEntryPoints.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/dialogs/UExceptionReport.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QFile>
#include <QTimer>

namespace {
QString ErrorLogText()
{
    QFile f(QStr(GetErrorLogPath()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

class TstGUIAgent : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TGUIAgent* agent = TGUIAgent::Get();
        QVERIFY(agent->CapturesExceptions());
        agent->InitErrorLog();
        EntryPoints::ExceptionReportStart();
    }
    void cleanupTestCase()
    {
        EntryPoints::ExceptionReportStop();
        TGUIAgent::Get()->FreeErrorLog();
    }

    void anErrorInAHandlerIsLoggedOnceAndReportedOnce()
    {
        TScriptedAnswers answers;
        // A slot run by the event loop (a timer's; Qt's own frames below it hold nothing
        // that unwinding could leak, unlike a mouse event's).
        QObject window;
        QTimer::singleShot(0, &window, [] { throw Exception("the slot failed: disk full"); });
        QTest::qWait(20);
        QCOMPARE(ErrorLogText().count("the slot failed: disk full"), 1);
        QCOMPARE(QStr(TDebugHelper::GetLogText()).count("the slot failed: disk full"), 1);
        // The report, not modal: the program goes on and nothing is asked.
        TExceptionReportDlg* report = TExceptionStat::ReportDialog();
        QVERIFY(report && report->isVisible());
        QVERIFY(!report->isModal());
        QCOMPARE(report->ReportFields.Value("msg"), QString("the slot failed: disk full"));
        QCOMPARE(answers.Prompts.size(), 0);
        report->CancelBtn->click();
        // An import run afterwards that logged no error shows nothing.
        TGUIAgent::Get()->HandleError("Lob Import Has Exception.");
        QVERIFY(!report->isVisible());
        // A silent abort is no error.
        QTimer::singleShot(0, [] { ::Abort(); });
        QTest::qWait(10);
        QVERIFY(!report->isVisible());
        QCOMPARE(TExceptionStat::ReportDialog(), report);  // one dialog for the run
    }

    void errorsOfARunAreOfferedOnceUnderItsTitle()
    {
        auto shown = [] { return TExceptionStat::ReportDialog() && TExceptionStat::ReportDialog()->isVisible(); };
        if (shown())
            TExceptionStat::ReportDialog()->hide();
        TLog::GetGlobalLogger()->Info("not an error");
        TGUIAgent::Get()->HandleError("Lob Export Has Exception.");
        QVERIFY(!shown());
        TLog::GetGlobalLogger()->Error("row 7: value too long");
        TGUIAgent::Get()->HandleError("Lob Export Has Exception.");
        QVERIFY(shown());
        TExceptionReportDlg* report = TExceptionStat::ReportDialog();
        QCOMPARE(report->ReportFields.Value("msg"), QString("Lob Export Has Exception."));
        QVERIFY(report->LogText().contains("[error]\trow 7: value too long"));
        report->hide();
        TGUIAgent::Get()->HandleError("Lob Export Has Exception.");
        QVERIFY(!shown());
    }

    void anErrorDuringAModalDialogIsReportedOverIt()
    {
        QWidget main;
        main.show();
        QDialog dialog(&main);
        bool usable = false;
        DriveModal([&] { dialog.exec(); }, [&](QDialog* dlg) {
            QTimer::singleShot(0, dlg, [] { throw Exception("failed inside the dialog"); });
            QTest::qWait(20);
            // A window of the modal dialog, so that the modal one does not block it.
            TExceptionReportDlg* report = TExceptionStat::ReportDialog();
            usable = report && report->isVisible() && report->parentWidget() == dlg && report->isWindow()
                     && QApplication::activeModalWidget() == dlg;
        });
        QVERIFY(usable);
        // The modal dialog gone, the report stays.
        TExceptionReportDlg* report = TExceptionStat::ReportDialog();
        QVERIFY(report && report->isVisible());
        QVERIFY(!report->parentWidget());
        QCOMPARE(report->ReportFields.Value("msg"), QString("failed inside the dialog"));
        report->hide();
    }

    void confirmIsTrueOnlyForOk_data()
    {
        QTest::addColumn<int>("press");  // a StandardButton, or 0 for closing the box
        QTest::addColumn<bool>("result");
        QTest::newRow("OK") << int(QMessageBox::Ok) << true;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
        QTest::newRow("closed") << 0 << false;
    }
    void confirmIsTrueOnlyForOk()
    {
        QFETCH(int, press);
        QFETCH(bool, result);
        // The real message box, driven as a user would.
        bool answer = !result;
        QString text;
        const int seen = DriveModal([&] { answer = TGUIAgent::Get()->Confirm("Trust the host key of db1?"); },
                                    [&](QDialog* dlg) {
                                        auto* box = qobject_cast<QMessageBox*>(dlg);
                                        QVERIFY(box);
                                        text = box->text();
                                        if (press)
                                            box->button(QMessageBox::StandardButton(press))->click();
                                        else
                                            QTest::keyClick(box, Qt::Key_Escape);
                                    });
        QCOMPARE(seen, 1);
        QCOMPARE(text, QString("Trust the host key of db1?"));
        QCOMPARE(answer, result);
    }

    void fileFiltersInTheLclFormBecomeQts_data()
    {
        QTest::addColumn<QString>("lcl");
        QTest::addColumn<QString>("qt");
        QTest::newRow("two") << "Sql file (*.sql)|*.sql|All (*.*)|*.*" << "Sql file (*.sql);;All (*.*)";
        QTest::newRow("text without patterns") << "Log Files|*.log" << "Log Files (*.log)";
        QTest::newRow("several patterns") << "Images|*.png;*.jpg" << "Images (*.png *.jpg)";
        QTest::newRow("qt form kept") << "Text (*.txt);;All (*)" << "Text (*.txt);;All (*)";
    }
    void fileFiltersInTheLclFormBecomeQts()
    {
        QFETCH(QString, lcl);
        QFETCH(QString, qt);
        QCOMPARE(QtFileFilter(lcl), qt);
    }

    void choicesReturnNothingWhenCancelled()
    {
        TScriptedAnswers answers;
        answers.Path("/tmp/out.sql").Cancel().Path("/tmp/folder");
        QCOMPARE(TGUIAgent::Get()->ChooseSaveFile("Save", "/tmp", "Sql file (*.sql)|*.sql", ".sql"), QString("/tmp/out.sql"));
        QCOMPARE(answers.Prompts[0].DefaultSuffix, QString("sql"));
        QCOMPARE(TGUIAgent::Get()->ChooseOpenFile("Open", "/tmp", ""), QString());
        QCOMPARE(TGUIAgent::Get()->ChooseFolder("Folder", "/tmp"), QString("/tmp/folder"));
        QFont font("Serif", 9);
        answers.Cancel();
        QVERIFY(!TGUIAgent::Get()->ChooseFont(font));
        QCOMPARE(font.family(), QString("Serif"));
    }
};

VK_QTEST_MAIN(TstGUIAgent)
#include "tst_gui_agent.moc"
