// The about box, the options dialog and the database-information dialog, and the version
// and web-site rules they share with the update check and the error report.
#include "core/UAppDataFolder.h"
#include "core/UIniFile.h"
#include "core/USysUtils.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "engine/UVendrakolithApp.h"
#include "desktop/UEntryPoints.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UQtText.h"
#include "desktop/dialogs/USmallDialogs.h"
#include "desktop/dialogs/UUpdateChecker.h"
#include "desktop/dialogs/UVersion.h"
#include "desktop/tasks/UTarrowindSettings.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The information text that Copy puts on the clipboard.
QString CopiedInfo()
{
    QString copied;
    DriveModal([] { EntryPoints::ShowDBInfo(nullptr); }, [&](QDialog* dlg) {
        const QStringList unnamed = ControlsWithoutAccessibleName(dlg);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        QApplication::clipboard()->clear();
        // By the keyboard; a button pressed by its shortcut clicks after its short animation.
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        QTest::keyClick(dlg, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
        copied = QApplication::clipboard()->text();
        QTest::keyClick(dlg, Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(!dlg->isVisible());
    });
    return copied;
}
}  // namespace

class TstSmallDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { EnsureDesktopApp(); }

    void versionsCompareAsNumbers_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");  // 2: a is not a version
        QTest::newRow("next minor") << "0.2" << "0.1" << 1;
        QTest::newRow("same") << "0.1" << "0.1" << 0;
        QTest::newRow("ten after nine") << "0.10" << "0.9" << 1;
        QTest::newRow("missing part is 0") << "1.0.0" << "1" << 0;
        QTest::newRow("older") << "0.0.9" << "0.1" << -1;
        QTest::newRow("decimal comma") << "0,2" << "0.1" << 2;
        QTest::newRow("text") << "<html>Not found</html>" << "0.1" << 2;
        QTest::newRow("empty") << "" << "0.1" << 2;
        QTest::newRow("empty part") << "1..2" << "0.1" << 2;
        QTest::newRow("sign") << "+1.0" << "0.1" << 2;
        QTest::newRow("other digits") << QString::fromUtf8("\u0661.\u0662") << "0.1" << 2;
    }
    void versionsCompareAsNumbers()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QList<qulonglong> x, y;
        QVERIFY(ParseVersion(b, y));
        QCOMPARE(ParseVersion(a, x), order != 2);
        if (order != 2)
            QCOMPARE(CompareVersions(x, y), order);
    }

    void versionTextsOfTheBuild()
    {
        const TVersionNumbers v = BuildVersion();
        QCOMPARE(v.Build.size(), 6);
        QCOMPARE(FullVersionText(), v.Major + "." + v.Minor + "." + v.Release + "." + v.Build);
        QCOMPARE(ShortVersionText(), v.Major + "." + v.Minor);
        QList<qulonglong> n;
        QVERIFY(ParseVersion(FullVersionText(), n));
        QCOMPARE(n.size(), 4);
    }

    void requestsGoOnlyToHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("page");  // "" when no request may be made
        QTest::newRow("https") << "https://example.org" << "https://example.org/versioncheck.php";
        QTest::newRow("https with path") << "https://example.org/vk/" << "https://example.org/vk/versioncheck.php";
        QTest::newRow("loopback http") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/versioncheck.php";
        QTest::newRow("localhost http") << "http://localhost:81" << "http://localhost:81/versioncheck.php";
        QTest::newRow("ipv6 loopback") << "http://[::1]:81" << "http://[::1]:81/versioncheck.php";
        QTest::newRow("plain http elsewhere") << "http://example.org" << "";
        QTest::newRow("loopback-looking name") << "http://127.0.0.1.example.org" << "";
        QTest::newRow("ftp") << "ftp://example.org" << "";
        QTest::newRow("credentials") << "https://user:secret@example.org" << "";
        QTest::newRow("empty") << "" << "";
    }
    void requestsGoOnlyToHttpsOrLoopback()
    {
        QFETCH(QString, site);
        QFETCH(QString, page);
        WriteAppSetting("HelpSite", StdStr(site));
        QCOMPARE(WebPageUrl("/versioncheck.php").toString(), page);
        WriteAppSetting("HelpSite", "");
    }

    void aboutBoxTexts()
    {
        WriteAppSetting("HelpSite", "https://example.org");
        TScriptedAnswers answers;
        DriveModal([] { EntryPoints::ShowAbout(nullptr); }, [&](QDialog* dlg) {
            QCOMPARE(dlg->windowTitle(), QString("About"));
            QCOMPARE(Child<QLabel>(dlg, "ProductName")->text(), QString("Vendrakolith (Linux)"));
            const TVersionNumbers v = BuildVersion();
            QCOMPARE(Child<QLabel>(dlg, "VersionLabel")->text(),
                     QString("Version %1.%2 (Release %3 Build %4)").arg(v.Major, v.Minor, v.Release, v.Build));
            QCOMPARE(Child<QLabel>(dlg, "Copyright")->text(),
                     QString::fromUtf8("Copyright \u00A9 ") + QString::number(QDate::currentDate().year()));
            QCOMPARE(Child<QLabel>(dlg, "HyperType")->text(), QString("HomePage:"));
            auto* link = Child<QLabel>(dlg, "HyperLink");
            QCOMPARE(link->text(), QString("https://example.org/vendrakolith/"));
            QVERIFY(!link->isHidden());
            QVERIFY(ControlsWithoutAccessibleName(dlg).isEmpty());
            QTest::mouseClick(link, Qt::LeftButton);
            PressButton(dlg, "OKButton");
        });
        QCOMPARE(answers.Count(TPromptKind::OpenUrl), 1);
        QCOMPARE(answers.Prompts[0].Text, QString("https://example.org/vendrakolith/"));

        // No web site: no link to click.
        WriteAppSetting("HelpSite", "");
        TAboutBoxDialog dlg;
        QVERIFY(dlg.HyperLink->isHidden());
        QVERIFY(dlg.HyperType->isHidden());
    }

    // Both open with the focus on their button: Return closes them and opens no page,
    // though the link comes first in the tab order.
    void returnClosesTheAboutBoxAndTheUpdateNotice()
    {
        WriteAppSetting("HelpSite", "https://example.org");
        TScriptedAnswers answers;
        TAboutBoxDialog about;
        TNotifyUpdateDlg notice;
        notice.lblLink->setText("https://example.org/update_news.php");
        for (QDialog* dlg : {static_cast<QDialog*>(&about), static_cast<QDialog*>(&notice)}) {
            dlg->show();
            QApplication::setActiveWindow(dlg);
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY2(!dlg->isVisible(), qPrintable(dlg->objectName()));
        }
        QCOMPARE(answers.Count(TPromptKind::OpenUrl), 0);
    }

    void optionIsWrittenToConfigIniAndReadBack()
    {
        QFile::remove(QStr(GetConfigIniPath()));
        TTarrowindSettings::UseLobValueAsName = false;
        auto open = [](const std::function<void(QDialog*)>& driver) {
            QCOMPARE(DriveModal([] { EntryPoints::ShowOptions(nullptr); }, driver), 1);
        };
        open([](QDialog* dlg) {
            QCOMPARE(dlg->windowTitle(), QString("Options"));
            auto* box = Child<QCheckBox>(dlg, "chkUseLobValueAsName");
            QCOMPARE(box->text(), QString("Use LOB Value As Name (For Exported File Name, Ext, SubFolder, etc.)  "));
            QVERIFY(!box->isChecked());
            QVERIFY(ControlsWithoutAccessibleName(dlg).isEmpty());
            box->setChecked(true);
            PressButton(dlg, "btnOKBtn");
        });
        QCOMPARE(QStr(TIniFile(GetConfigIniPath()).ReadString("Export", "UseLobValueAsName", "")), QString("1"));
        // What the export form reads: the setting loaded from the file.
        TTarrowindSettings::UseLobValueAsName = false;
        TTarrowindSettings::Load();
        QVERIFY(TTarrowindSettings::UseLobValueAsName);

        // Shown checked; Cancel after a change keeps the setting and the file.
        open([](QDialog* dlg) {
            auto* box = Child<QCheckBox>(dlg, "chkUseLobValueAsName");
            QVERIFY(box->isChecked());
            box->setChecked(false);
            PressButton(dlg, "btnCancelBtn");
        });
        QVERIFY(TTarrowindSettings::UseLobValueAsName);
        QCOMPARE(QStr(TIniFile(GetConfigIniPath()).ReadString("Export", "UseLobValueAsName", "")), QString("1"));
    }

    void anOptionThatCannotBeSavedIsNotTakenAndSaysSo()
    {
        const QString file = QStr(GetConfigIniPath());
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));  // a folder where the file belongs
        TTarrowindSettings::UseLobValueAsName = false;
        TScriptedAnswers answers;
        bool stillOpen = false;
        DriveModal([] { EntryPoints::ShowOptions(nullptr); }, [&](QDialog* dlg) {
            FillChild(dlg, "chkUseLobValueAsName", "1");
            PressButton(dlg, "btnOKBtn");
            stillOpen = dlg->isVisible();
        });
        QVERIFY(QDir().rmdir(file));
        QVERIFY(stillOpen);
        QVERIFY(!TTarrowindSettings::UseLobValueAsName);
        QCOMPARE(answers.Messages().size(), 1);
        QVERIFY(answers.Messages()[0].startsWith("The option could not be saved: "));
    }

    void systemInformationLines()
    {
        QCOMPARE(SystemInfoLines("App Arch Version: Linux\r\nOS Version: Linux h 6.1 #1 x86_64 GNU/Linux\n\r\nDB Version: SQLite 3.40.1"),
                 (QStringList{"App Arch Version: Linux", "OS Version: Linux h 6.1 #1 x86_64 GNU/Linux",
                              "DB Version: SQLite 3.40.1"}));
        QCOMPARE(SystemInfoLines(""), QStringList());
    }

    void databaseInformationOfNoLogonAndOfSqlite()
    {
        TTarrowind* app = TTarrowind::GetTarrowind();
        if (app->DBObjectFactory()->GetLogon()->IsConnected())
            app->DBObjectFactory()->GetLogon()->Disconnect();
        const QString os = "OS Version: " + QStr(GetOSVersion()).trimmed();
        QCOMPARE(CopiedInfo(), "App Arch Version: Linux\n" + os + "\n\n");

        QTemporaryDir dir;
        const QString db = dir.path() + "/info.db";
        CreateSqliteDb(db, {"create table t(id integer)"});
        QVERIFY(LogonSqlite(db));
        const QString copied = CopiedInfo();
        app->DBObjectFactory()->GetLogon()->Disconnect();
        QVERIFY2(QRegularExpression("^App Arch Version: Linux\n" + QRegularExpression::escape(os)
                                    + "\nDB Version: SQLite 3\\.\\d+\\.\\d+\n\n$")
                     .match(copied)
                     .hasMatch(),
                 qPrintable(copied));
    }

    void databaseInformationOfPostgresNamesNoSecret()
    {
        REQUIRE_SERVICE("PG_PORT");
        TTarrowind* app = TTarrowind::GetTarrowind();
        SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), "PostgreSQL");
        TDBLogon* logon = app->DBObjectFactory()->GetLogon();
        QVERIFY(logon->LogonByParams({"postgres_server=" + StdStr(Env("PG_HOST")), "postgres_port=" + StdStr(Env("PG_PORT")),
                                      "postgres_username=" + StdStr(Env("PG_USER")),
                                      "postgres_password=" + StdStr(Env("PG_PASSWORD")),
                                      "postgres_database=" + StdStr(Env("PG_DB"))}));
        const QString copied = CopiedInfo();
        logon->Disconnect();
        SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), "SQLite");
        const QStringList lines = copied.split('\n');
        QCOMPARE(lines.size(), 5);  // three lines, the empty line, and the end
        QVERIFY2(lines[2].startsWith("DB Version: PostgreSQL 15"), qPrintable(lines[2]));
        QVERIFY(!copied.contains(Env("PG_PASSWORD")));
        QVERIFY(copied.endsWith("\n\n"));
    }
};

VK_QTEST_MAIN(TstSmallDialogs)
#include "tst_small_dialogs.moc"
