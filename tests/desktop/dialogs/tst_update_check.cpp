// The update check against an HTTP server of the test on 127.0.0.1: the request, each kind
// of answer, the once-a-day rule and "Do not remind me again".
#include "core/UAppDataFolder.h"
#include "desktop/UEntryPoints.h"
#include "desktop/app/UQtText.h"
#include "desktop/dialogs/UUpdateChecker.h"
#include "desktop/dialogs/UVersion.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"
#include "support/TestHttpServer.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>

namespace {
// The next minor version of this build.
QString NextMinor()
{
    // Only the first two parts of the version are used. The minor part is raised as a number, not
    // as text, so a minor of 9 becomes 10, and any further parts are dropped.
    const TVersionNumbers v = BuildVersion();
    return v.Major + "." + QString::number(v.Minor.toInt() + 1);
}

// The texts are copied out while the dialog is open, so that a test can compare them after it has
// closed.
struct TNotice {
    QString Title, Header, Link;
};

// Runs `check` and returns the notice it showed (empty when none), closing it after
// `driver` (optional) ran.
QList<TNotice> Notices(const std::function<void()>& check, const std::function<void(QDialog*)>& driver = nullptr)
{
    QList<TNotice> seen;
    // The callback runs for a dialog that `check` opens. When none comes up nothing is appended,
    // and callers test for "no notice" by the empty list.
    DriveModal(check, [&](QDialog* dlg) {
        seen << TNotice{dlg->windowTitle(), Child<QLabel>(dlg, "lblHeader")->text(), Child<QLabel>(dlg, "lblLink")->text()};
        if (driver)
            driver(dlg);
        // Closing comes last, so a box that `driver` ticked is already set when the notice goes,
        // and the modal call inside `check` can return.
        PressButton(dlg, "btnClose");
    });
    return seen;
}

QString Today()
{
    // The form in which the checker stores CheckUpdateDate, so the two can be compared as text.
    return QDate::currentDate().toString("yyyyMMdd");
}
}  // namespace

// The settings and the one TUpdateChecker are shared by all the tests. init() resets them except
// for HelpSite, which each test sets itself before its first check.
class TstUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row. The empty settings stand for a
    // program that has never checked, and the time limit is put back because eachAnswerOfTheServer
    // lowers it on the shared checker.
    void init()
    {
        WriteAppSetting("NotNotifyUpdate", "");
        WriteAppSetting("CheckUpdateDate", "");
        TUpdateChecker::GetInstance().TimeoutMs = 10000;
    }

    void theRequestNamesProductSystemAndVersion()
    {
        TTestHttpServer server;
        server.Body = "0.0";
        WriteAppSetting("HelpSite", StdStr(server.Site()));
        // True says that the check itself went through, not that there is an update: the answer
        // "0.0" is older than this build. DoCheck is called directly, so no notice has to be
        // closed.
        QVERIFY(TUpdateChecker::GetInstance().DoCheck());
        // Comparing the whole list also pins the number of requests to one. The full version is
        // sent, although the server answers with a short one.
        QCOMPARE(server.RequestLines, QList<QByteArray>{"GET /versioncheck.php?product=Vendrakolith&os=Linux&version="
                                                        + FullVersionText().toLatin1() + " HTTP/1.1"});
    }

    void eachAnswerOfTheServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("mode");  // "", "closed" port or "silent" server
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("failure");  // on demand: the message instead of a notice
        // The line end after the number must not spoil the comparison.
        QTest::newRow("newer") << 200 << (NextMinor() + "\r\n").toLatin1() << "" << true << "";
        QTest::newRow("same") << 200 << ShortVersionText().toLatin1() << "" << false << "";
        QTest::newRow("older") << 200 << QByteArray("0.0") << "" << false << "";
        // The body has to be a bare version. One wrapped in markup counts as no update, but not as
        // a failure either, so on demand the "latest version" notice is shown.
        QTest::newRow("garbage") << 200 << QByteArray("<b>9.9</b>") << "" << false << "";
        QTest::newRow("nothing") << 200 << QByteArray() << "" << false << "";
        // The body names a newer version on purpose: the status decides first, and the body of an
        // error answer must not announce an update. The redirect below works the same way.
        QTest::newRow("404 with a version") << 404 << NextMinor().toLatin1() << "" << false
                                            << "The server answered with status 404";
        QTest::newRow("redirect not followed") << 302 << NextMinor().toLatin1() << "" << false
                                               << "The server answered with status 302";
        QTest::newRow("closed port") << 200 << QByteArray() << "closed" << false << "Connection refused";
        QTest::newRow("no answer within the limit") << 200 << QByteArray() << "silent" << false
                                                    << "No answer within 400 ms";
    }
    void eachAnswerOfTheServer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, mode);
        QFETCH(bool, available);
        QFETCH(QString, failure);
        TTestHttpServer server;
        server.Status = status;
        server.Body = body;
        server.Silent = mode == "silent";
        const QString site = mode == "closed" ? TTestHttpServer::ClosedSite() : server.Site();
        WriteAppSetting("HelpSite", StdStr(site));
        // Keeps the silent row short. Its expected message quotes this number, so the two must be
        // changed together.
        TUpdateChecker::GetInstance().TimeoutMs = 400;
        TScriptedAnswers answers;
        QElapsedTimer clock;
        clock.start();
        // At start-up (the first run): a notice only for a newer version.
        const QList<TNotice> atStart = Notices([] { EntryPoints::CheckUpdateAtStartup(nullptr); });
        // Well above the 400 ms limit but below the 10000 ms set by init(), so passing shows that
        // the lowered limit is in force.
        QVERIFY(clock.elapsed() < 3000);
        // The first start-up turns the empty choice into "False" and stores today's date in every
        // row, so a failed check also counts as the check of the day.
        QCOMPARE(ReadAppSetting("NotNotifyUpdate"), std::string("False"));
        QCOMPARE(QStr(ReadAppSetting("CheckUpdateDate")), Today());
        QCOMPARE(TUpdateChecker::GetInstance().UpdateAvailable, available);
        QCOMPARE(atStart.size(), available ? 1 : 0);
        // On demand: a notice when the server answered, else a message that it could not
        // check, never "This is the latest version".
        const QList<TNotice> now = Notices([] { EntryPoints::CheckUpdateNow(nullptr); });
        // `answers` has been listening since before the start-up run, so exactly one message also
        // proves that the failure at start-up was silent.
        if (!failure.isEmpty()) {
            QCOMPARE(now.size(), 0);
            QCOMPARE(answers.Messages().size(), 1);
            QVERIFY2(answers.Messages()[0].startsWith("Could not check for the latest version: ")
                         && answers.Messages()[0].contains(failure),
                     qPrintable(answers.Messages()[0]));
            return;
        }
        // The date stored by the start-up run a moment ago does not hold back a check on demand.
        QCOMPARE(now.size(), 1);
        QCOMPARE(answers.Prompts.size(), 0);
        // `atStart` has an entry only when an update is available, so it may be indexed only in
        // this branch.
        if (available) {
            QCOMPARE(atStart[0].Title, QString("Upgrade Notify"));
            QCOMPARE(atStart[0].Header, "Updates are available for Vendrakolith, version " + NextMinor());
            QCOMPARE(atStart[0].Link, site + "/vendrakolith/");
            QCOMPARE(now[0].Header, atStart[0].Header);
        } else {
            QCOMPARE(now[0].Title, QString("Check Update"));
            QCOMPARE(now[0].Header, "This is the latest version (" + ShortVersionText() + ") of Vendrakolith");
            QCOMPARE(now[0].Link, site + "/update_news.php?product=Vendrakolith");
        }
    }

    void onceADay()
    {
        const QDateTime now(QDate(2026, 12, 17), QTime(8, 30));
        QVERIFY(!TUpdateChecker::IsCheckDue("20261217", now));
        // The day begins just after midnight: at 00:00:00 the check is not yet due, one second
        // later it is.
        QVERIFY(!TUpdateChecker::IsCheckDue("20261216", QDateTime(QDate(2026, 12, 17), QTime(0, 0))));
        QVERIFY(TUpdateChecker::IsCheckDue("20261216", QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1))));
        QVERIFY(!TUpdateChecker::IsCheckDue("", now));           // never asked: not due
        QVERIFY(TUpdateChecker::IsCheckDue("2026-12-", now));    // unreadable: asked again
        // Eight digits, but month 13 and day 45 make no date, so this is treated like the
        // unreadable text above.
        QVERIFY(TUpdateChecker::IsCheckDue("20261345", now));

        TTestHttpServer server;
        server.Body = ShortVersionText().toLatin1();
        WriteAppSetting("HelpSite", StdStr(server.Site()));
        // The stored date is empty here, for which IsCheckDue answers false, and still the first
        // start-up is expected to send its request.
        EntryPoints::CheckUpdateAtStartup(nullptr);
        QCOMPARE(server.RequestLines.size(), 1);
        EntryPoints::CheckUpdateAtStartup(nullptr);  // later the same day
        QCOMPARE(server.RequestLines.size(), 1);
        // Moving the stored date back by one day stands for a day gone by, without touching the
        // clock.
        WriteAppSetting("CheckUpdateDate", StdStr(QDate::currentDate().addDays(-1).toString("yyyyMMdd")));
        EntryPoints::CheckUpdateAtStartup(nullptr);  // the next day
        QCOMPARE(server.RequestLines.size(), 2);
    }

    void doNotRemindMeAgain()
    {
        TTestHttpServer server;
        server.Body = NextMinor().toLatin1();
        WriteAppSetting("HelpSite", StdStr(server.Site()));
        const QList<TNotice> shown = Notices([] { EntryPoints::CheckUpdateAtStartup(nullptr); },
                                             [](QDialog* dlg) { Child<QCheckBox>(dlg, "chkNotShow")->click(); });
        QCOMPARE(shown.size(), 1);
        // The choice is compared as stored text: "-1" once ticked, "0" once unticked below, and
        // "False" when the first start-up wrote it.
        QCOMPARE(ReadAppSetting("NotNotifyUpdate"), std::string("-1"));
        // A date long past makes a check due, so only the user's choice can hold it back. The
        // request count then shows that the server was not even asked.
        WriteAppSetting("CheckUpdateDate", "20000101");
        QCOMPARE(Notices([] { EntryPoints::CheckUpdateAtStartup(nullptr); }).size(), 0);
        QCOMPARE(server.RequestLines.size(), 1);
        // Asked for, the server is asked all the same; the box shows the choice and can undo it.
        const QList<TNotice> asked = Notices([] { EntryPoints::CheckUpdateNow(nullptr); }, [](QDialog* dlg) {
            auto* box = Child<QCheckBox>(dlg, "chkNotShow");
            QVERIFY(box->isChecked());
            QVERIFY(ControlsWithoutAccessibleName(dlg).isEmpty());
            box->click();
        });
        QCOMPARE(asked.size(), 1);
        QCOMPARE(server.RequestLines.size(), 2);
        QCOMPARE(ReadAppSetting("NotNotifyUpdate"), std::string("0"));
    }

    void noWebSiteAsksNothing()
    {
        WriteAppSetting("HelpSite", "");
        TScriptedAnswers answers;
        QCOMPARE(Notices([] { EntryPoints::CheckUpdateAtStartup(nullptr); }).size(), 0);
        // Unlike a failed request, a missing site leaves the date empty, so the check of the day
        // is not used up.
        QCOMPARE(ReadAppSetting("CheckUpdateDate"), std::string());
        EntryPoints::CheckUpdateNow(nullptr);
        QCOMPARE(answers.Messages(),
                 QStringList{"No web site is set for the update check (HelpSite in conf.ini)."});
        QCOMPARE(ReadAppSetting("CheckUpdateDate"), std::string());
    }
};

// The class with Q_OBJECT stands in this .cpp, so its moc output has to be included after it, or
// its meta-object code would be missing when linking.
VK_QTEST_MAIN(TstUpdateCheck)
#include "tst_update_check.moc"
