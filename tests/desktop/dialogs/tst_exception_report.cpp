// The exception report against an HTTP server of the test on 127.0.0.1: what the dialog
// shows and what is posted, field by field; a failed send keeps the report and the log, a
// successful one clears the log; without a web site the report is saved to a file; no
// password of the logon reaches the report.
#include "core/UAppDataFolder.h"
#include "core/ULog.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UGUIAgent.h"
#include "engine/UVendrakolithApp.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/dialogs/UExceptionReport.h"
#include "desktop/dialogs/UVersion.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"
#include "support/TestHttpServer.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

struct TPart {
    QByteArray Name, FileName, ContentType, Value;
};

// The parts of a multipart/form-data body, in order.
QList<TPart> Parts(const TTestHttpRequest& request)
{
    QList<TPart> parts;
    const QByteArray type = request.Headers.value("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data;") || at < 0)
        return parts;
    const QByteArray delimiter = "--" + type.mid(at + 9);
    qsizetype pos = request.Body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (request.Body.mid(pos, 2) == "--")
            break;  // the closing delimiter
        const qsizetype next = request.Body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = request.Body.mid(pos + 2, next - pos - 2);
        const qsizetype headEnd = chunk.indexOf("\r\n\r\n");
        TPart part;
        for (const QByteArray& line : chunk.left(headEnd).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.startsWith("Content-Disposition: form-data; name=\"")) {
                const qsizetype nameEnd = l.indexOf('"', 38);
                part.Name = l.mid(38, nameEnd - 38);
                const qsizetype file = l.indexOf("filename=\"");
                if (file >= 0)
                    part.FileName = l.mid(file + 10, l.indexOf('"', file + 10) - file - 10);
            } else if (l.startsWith("Content-Type: ")) {
                part.ContentType = l.mid(14);
            }
        }
        part.Value = chunk.mid(headEnd + 4);
        parts << part;
        pos = next + 2;
    }
    return parts;
}

// The name=value pairs of an URL-encoded form, in order.
QList<QPair<QByteArray, QByteArray>> FormFields(const QByteArray& body)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields << qMakePair(QByteArray::fromPercentEncoding(pair.left(eq)), QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return fields;
}

QByteArrayList Names(const QList<TPart>& parts)
{
    QByteArrayList names;
    for (const TPart& p : parts)
        names << p.Name;
    return names;
}

TExceptionReportDlg* Report()
{
    return TExceptionStat::ReportDialog();
}

// A window of ours for the picture: a main window with a distinct size.
struct TOwnWindow {
    QMainWindow Window;
    TOwnWindow()
    {
        Window.setObjectName("OwnWindow");
        Window.setCentralWidget(new QLabel("our own window"));
        Window.resize(421, 263);
        Window.show();
        Window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
    }
};
}  // namespace

class TstExceptionReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { EnsureDesktopApp(); }
    void init()
    {
        TDebugHelper::ClearLog();
        if (Report()) {
            Report()->hide();
            Report()->ChkLog->setChecked(true);  // a choice of the user stays for the next report
        }
    }

    void theFormAndTheMultipartBodyFieldByField()
    {
        TTestHttpServer server;
        WriteAppSetting("HelpSite", StdStr(server.Site()));
        TOwnWindow own;
        TLog::GetGlobalLogger()->Debug("opened the table before the failure");
        TScriptedAnswers answers;
        TGUIAgent::Get()->ShowError("Access violation at address 0042 in module vk");

        TExceptionReportDlg* dlg = Report();
        QVERIFY(dlg && dlg->isVisible());
        QVERIFY(!dlg->isModal());
        QCOMPARE(dlg->windowTitle(), QString("Error Message"));
        QCOMPARE(dlg->memMessage->toPlainText(), QString("Memory Error"));
        QCOMPARE(dlg->OKBtn->text(), QString("Send Report"));
        QVERIFY(dlg->ChkScreenshot->isChecked() && dlg->ChkLog->isChecked());
        QVERIFY(ControlsWithoutAccessibleName(dlg).isEmpty());
        QCOMPARE(answers.Prompts.size(), 0);  // nothing asked, nothing sent yet
        QCOMPARE(server.Requests.size(), 0);
        // The picture is of our window, its size and not the screen's.
        const QString picture = QStr(GetAppDataFolder()) + "screenshot.jpg";
        QCOMPARE(dlg->ScreenshotFile, picture);
        QImage image(picture, "JPG");
        QCOMPARE(image.size(), own.Window.size());
        const QString shownLog = dlg->MemLog->toPlainText();
        QVERIFY(shownLog.contains("\t[debug]\topened the table before the failure"));
        QCOMPARE(dlg->LogText(), shownLog);

        TLog::GetGlobalLogger()->Debug("logged while the report was open");
        bool enabledWhileSending = true;
        int busyWhileSending = 0;
        server.OnRequest = [&] {
            enabledWhileSending = dlg->OKBtn->isEnabled();
            busyWhileSending = WaitCursorDepth();
        };
        dlg->OKBtn->click();
        QVERIFY(!enabledWhileSending);
        QVERIFY(busyWhileSending > 0);
        QCOMPARE(server.Requests.size(), 1);
        const TTestHttpRequest& request = server.Requests[0];
        QCOMPARE(request.Line, QByteArray("POST /report_exception.php HTTP/1.1"));
        const QList<TPart> parts = Parts(request);
        QCOMPARE(Names(parts), (QByteArrayList{"app_name", "os_version", "app_version", "info", "msg", "log", "screenshot"}));
        QCOMPARE(parts[0].Value, QByteArray("Vendrakolith"));
        QCOMPARE(parts[1].Value, QByteArray("Linux"));
        QCOMPARE(parts[2].Value, FullVersionText().toUtf8());
        const QByteArray info = parts[3].Value;
        QVERIFY2(info.startsWith("Exception: Access violation at address 0042 in module vk\r\n\r\nSystem Info: "
                                 "App Arch Version: Linux\r\nOS Version: "),
                 info.constData());
        QVERIFY(info.endsWith("\r\n"));
        QCOMPARE(parts[4].Value, QByteArray("Access violation at address 0042 in module vk"));
        QCOMPARE(QString::fromUtf8(parts[5].Value), shownLog);  // exactly what was shown
        QCOMPARE(parts[6].FileName, QByteArray("screenshot.jpg"));
        QCOMPARE(parts[6].ContentType, QByteArray("image/jpeg"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(parts[6].Value, file.readAll());

        QCOMPARE(answers.Messages(), QStringList{"Thanks for your report."});
        QVERIFY(!dlg->isVisible());
        // The log lost what was sent and kept what came since.
        const QString log = QStr(TDebugHelper::GetLogText());
        QVERIFY(!log.contains("opened the table before the failure"));
        QVERIFY(log.contains("logged while the report was open"));
    }

    void withoutPictureAndLogAnUrlEncodedForm()
    {
        TTestHttpServer server;
        WriteAppSetting("HelpSite", StdStr(server.Site()));
        TOwnWindow own;
        TLog::GetGlobalLogger()->Debug("kept in the log");
        TScriptedAnswers answers;
        const QString message = QString::fromUtf8("Cannot open 'a+b & c=d.txt': \u00e9 UniDAC");
        TGUIAgent::Get()->ShowError(StdStr(message));
        TExceptionReportDlg* dlg = Report();
        QCOMPARE(dlg->memMessage->toPlainText(), QString("Database Error"));
        dlg->ChkScreenshot->click();
        dlg->ChkLog->click();
        QVERIFY(dlg->ImgScreenshot->isHidden());
        QVERIFY(dlg->MemLog->isHidden());
        dlg->OKBtn->click();
        QCOMPARE(server.Requests.size(), 1);
        QCOMPARE(server.Requests[0].Headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        const auto fields = FormFields(server.Requests[0].Body);
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0].first, QByteArray("app_name"));
        QCOMPARE(fields[3].first, QByteArray("info"));
        QCOMPARE(fields[4], qMakePair(QByteArray("msg"), message.toUtf8()));
        QVERIFY(!server.Requests[0].Body.contains(' '));  // every separator encoded
        QVERIFY(QStr(TDebugHelper::GetLogText()).contains("kept in the log"));  // the log was not sent

        // Checked again: the next send carries both again.
        TGUIAgent::Get()->ShowError("again");
        QVERIFY(dlg->ChkScreenshot->isChecked());
        QVERIFY(!dlg->ChkLog->isChecked());
        dlg->ChkLog->click();
        dlg->OKBtn->click();
        QCOMPARE(server.Requests.size(), 2);
        QCOMPARE(Names(Parts(server.Requests[1])).last(), QByteArray("screenshot"));
        QVERIFY(Names(Parts(server.Requests[1])).contains("log"));
    }

    void aFailedSendKeepsTheReportAndTheLog_data()
    {
        QTest::addColumn<QString>("mode");  // "status", "closed" port or "silent" server
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("500") << "status" << 500 << QByteArray("<b>disk full</b>")
                             << "The report could not be sent: The server answered with status 500.\n"
                                "The server said: <b>disk full</b>";
        QTest::newRow("redirect") << "status" << 302 << QByteArray()
                                  << "The report could not be sent: The server answered with status 302.";
        QTest::newRow("closed port") << "closed" << 200 << QByteArray() << "The report could not be sent: ";
        QTest::newRow("no answer") << "silent" << 200 << QByteArray()
                                   << "The report could not be sent: No answer within 400 ms.";
    }
    void aFailedSendKeepsTheReportAndTheLog()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        TTestHttpServer server;
        server.Status = status;
        server.Body = body;
        server.Silent = mode == "silent";
        WriteAppSetting("HelpSite", StdStr(mode == "closed" ? TTestHttpServer::ClosedSite() : server.Site()));
        TOwnWindow own;
        TLog::GetGlobalLogger()->Debug("the line to send");
        TScriptedAnswers answers;
        TGUIAgent::Get()->ShowError("write failed");
        TExceptionReportDlg* dlg = Report();
        dlg->TimeoutMs = 400;
        const QString shownLog = dlg->LogText();
        dlg->OKBtn->click();
        QVERIFY(dlg->isVisible());
        QVERIFY(dlg->OKBtn->isEnabled());
        QVERIFY(!dlg->lblSendError->isHidden());
        QCOMPARE(dlg->lblSendError->textFormat(), Qt::PlainText);
        QVERIFY2(dlg->lblSendError->text().startsWith(error), qPrintable(dlg->lblSendError->text()));
        if (mode == "status")
            QCOMPARE(dlg->lblSendError->text(), error);
        QCOMPARE(answers.Prompts.size(), 0);
        QVERIFY(QStr(TDebugHelper::GetLogText()).contains("the line to send"));
        QCOMPARE(dlg->LogText(), shownLog);
        QCOMPARE(dlg->ReportFields.Value("msg"), QString("write failed"));
        QCOMPARE(WaitCursorDepth(), 0);
        QVERIFY(!TExceptionStat::HasLog());  // the failed send is no new error

        // The server is back: the same report goes, and only now the log is cleared.
        if (mode == "status") {
            server.Status = 200;
            dlg->OKBtn->click();
            QCOMPARE(answers.Messages(), QStringList{"Thanks for your report."});
            QVERIFY(dlg->lblSendError->isHidden() || !dlg->isVisible());
            QVERIFY(!QStr(TDebugHelper::GetLogText()).contains("the line to send"));
        }
    }

    void withoutWebSiteTheReportIsSavedToAFile()
    {
        TTestHttpServer server;
        WriteAppSetting("HelpSite", "");
        TOwnWindow own;
        TLog::GetGlobalLogger()->Debug("a line of the log");
        TGUIAgent::Get()->ShowError("the disk is full");
        TExceptionReportDlg* dlg = Report();
        QCOMPARE(dlg->OKBtn->text(), QString("Save Report..."));
        QVERIFY(dlg->LblNotify->isHidden());

        QTemporaryDir dir;
        TScriptedAnswers answers;
        answers.Cancel();
        dlg->OKBtn->click();  // the choice cancelled: nothing written, the report stays
        QVERIFY(dlg->isVisible());
        answers.Path(dir.filePath("report.txt"));
        dlg->OKBtn->click();
        QCOMPARE(answers.Count(TPromptKind::SaveFile), 2);
        QVERIFY(!dlg->isVisible());
        QFile file(dir.filePath("report.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.startsWith("Vendrakolith error report\n\napp_name: Vendrakolith\n"), qPrintable(text));
        QVERIFY(text.contains("\nmsg: the disk is full\n"));
        QVERIFY(text.contains("\ninfo:\nException: the disk is full\n\nSystem Info: App Arch Version: Linux\n"));
        QVERIFY(text.contains("\nlog:\n" + dlg->LogText()));
        QVERIFY(text.contains("\nscreenshot: report.jpg\n"));
        QCOMPARE(QImage(dir.filePath("report.jpg")).size(), own.Window.size());
        QCOMPARE(server.Requests.size(), 0);
        QVERIFY(QStr(TDebugHelper::GetLogText()).contains("a line of the log"));
    }

    void noPasswordOfTheLogonInTheReport_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
    }
    void noPasswordOfTheLogonInTheReport()
    {
        QFETCH(QString, type);
        TTarrowind* app = TTarrowind::GetTarrowind();
        QTemporaryDir dir;
        QString password;
        QStringList params;
        if (type == "SQLite") {
            password = "Tr0ub4dor&3";
            const QString db = dir.path() + "/secret.db";
            CreateSqliteDb(db, {"create table t(id integer)"});
            params = {"sqlite_database=" + db, "sqlite_password=" + password};
        } else {
            REQUIRE_SERVICE("PG_PORT");
            password = Env("PG_PASSWORD");
            QVERIFY(!password.isEmpty());
            params = {"postgres_server=" + Env("PG_HOST"), "postgres_port=" + Env("PG_PORT"),
                      "postgres_username=" + Env("PG_USER"), "postgres_password=" + password,
                      "postgres_database=" + Env("PG_DB")};
        }
        SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), StdStr(type));
        TDBLogon* logon = app->DBObjectFactory()->GetLogon();
        TStringList list;
        for (const QString& p : params)
            list.push_back(StdStr(p));
        QVERIFY(logon->LogonByParams(list));

        TTestHttpServer server;
        WriteAppSetting("HelpSite", StdStr(server.Site()));
        TOwnWindow own;
        // As a client library might put it into its message.
        TLog::GetGlobalLogger()->Debug("connect string: password=" + StdStr(password));
        TGUIAgent::Get()->ShowError("login failed with password '" + StdStr(password) + "'");
        TExceptionReportDlg* dlg = Report();
        const QString shown = dlg->memMessage->toPlainText() + dlg->MemLog->toPlainText();
        QString fields;
        for (const auto& item : dlg->ReportFields.Items())
            fields += item.second;
        TScriptedAnswers answers;
        dlg->OKBtn->click();
        logon->Disconnect();
        SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), "SQLite");

        QVERIFY(!shown.contains(password));
        QVERIFY(shown.contains("password '********'"));
        QVERIFY(!fields.contains(password));
        QVERIFY(dlg->ReportFields.Value("info").contains("DB Version: "));
        QCOMPARE(server.Requests.size(), 1);
        QVERIFY(!server.Requests[0].Body.contains(password.toUtf8()));
        QVERIFY(server.Requests[0].Body.contains("password=********"));
    }

    void theLinkAndThePictureOpenPagesAndSendNothing()
    {
        WriteAppSetting("HelpSite", "https://example.org");
        TOwnWindow own;
        TScriptedAnswers answers;
        TGUIAgent::Get()->ShowError("failed");
        TExceptionReportDlg* dlg = Report();
        QVERIFY(!dlg->LblNotify->isHidden());
        QTest::mouseClick(dlg->LblNotify, Qt::LeftButton);
        dlg->ImgScreenshot->setFocus();
        QTest::keyClick(dlg->ImgScreenshot, Qt::Key_Return);
        QCOMPARE(answers.Count(TPromptKind::OpenUrl), 2);
        QCOMPARE(answers.Prompts[0].Text, QString("https://example.org/vendrakolith/"));
        QCOMPARE(answers.Prompts[1].Text, QUrl::fromLocalFile(dlg->ScreenshotFile).toString());
        QVERIFY(dlg->isVisible());  // still waiting for Send or Close
        QVERIFY(dlg->lblSendError->isHidden());
        dlg->CancelBtn->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(answers.Prompts.size(), 2);
    }

    void fieldsReplaceAppendAndRemove()
    {
        TReportFields f;
        f.Set("a", "1");
        f.Set("b", "2");
        f.Set("a", "3");
        f.Set("c", "");
        QCOMPARE(f.Items(), (QList<QPair<QString, QString>>{{"a", "3"}, {"b", "2"}}));
        f.Set("a", "");
        QCOMPARE(f.Items(), (QList<QPair<QString, QString>>{{"b", "2"}}));
        QCOMPARE(ReportHeadline("Assertion failure in x"), QString("Assertion failure"));
        QCOMPARE(ReportHeadline("no such table"), QString("no such table"));
    }
};

VK_QTEST_MAIN(TstExceptionReport)
#include "tst_exception_report.moc"
