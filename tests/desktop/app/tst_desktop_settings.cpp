#include "core/UAppDataFolder.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UQtText.h"
#include "support/DesktopTest.h"

#include <QFile>

#include <functional>
#include <map>

// Each setting as the desktop sees it, in one text, so that one table covers every key.
static const std::map<QString, std::function<QString()>>& Readers()
{
    static const std::map<QString, std::function<QString()>> readers{
        {SettingKey::HelpSite, [] { return HelpPageUrl().toString(); }},
        {SettingKey::SupportEmail, [] { return SupportEmail(); }},
        {SettingKey::AzureHostSuffix, [] { return AzureHostSuffix(); }},
        {SettingKey::ShowTaskListOnLaunch, [] { return QString(ShowTaskListOnLaunch() ? "true" : "false"); }},
        {SettingKey::NotNotifyUpdate,
         [] {
             const std::optional<bool> off = NotNotifyUpdate();
             return QString(!off ? "unset" : *off ? "true" : "false");
         }},
        {SettingKey::CheckUpdateDate, [] { return CheckUpdateDate(); }},
        {SettingKey::LastDBType, [] { return LastDBType(); }},
        {SettingKey::Font, [] { return TextViewFont(); }},
    };
    return readers;
}

class TstDesktopSettings : public QObject
{
    Q_OBJECT
private slots:
    void init() { QFile::remove(QStr(GetConfIniPath())); }

    // A null stored text is a key that is not in conf.ini at all.
    void eachKeyItsDefaultAndItsBadValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("seen");
        const QString absent;
        const QString help = "/vendrakolith/help.html";
        QTest::newRow("site absent") << "HelpSite" << absent << "";
        QTest::newRow("site https") << "HelpSite" << " https://vk.example.org/ " << "https://vk.example.org" + help;
        QTest::newRow("site under a path") << "HelpSite" << "https://vk.example.org/vk?x=1" << "https://vk.example.org/vk" + help;
        QTest::newRow("site local http") << "HelpSite" << "http://127.0.0.1:8080" << "http://127.0.0.1:8080" + help;
        QTest::newRow("site plain http") << "HelpSite" << "http://vk.example.org" << "";
        QTest::newRow("site with password") << "HelpSite" << "https://user:secret@vk.example.org" << "";
        QTest::newRow("site without scheme") << "HelpSite" << "vk.example.org" << "";
        QTest::newRow("site without host") << "HelpSite" << "https://" << "";
        QTest::newRow("mail absent") << "SupportEmail" << absent << "";
        QTest::newRow("mail") << "SupportEmail" << "help@vk.example.org" << "help@vk.example.org";
        QTest::newRow("mail with a query") << "SupportEmail" << "help@vk.example.org?body=x" << "";
        QTest::newRow("mail not an address") << "SupportEmail" << "help at example" << "";
        QTest::newRow("azure absent") << "AzureHostSuffix" << absent << ".database.windows.net";
        QTest::newRow("azure blank") << "AzureHostSuffix" << "  " << ".database.windows.net";
        QTest::newRow("azure own") << "AzureHostSuffix" << ".sql.example.net" << ".sql.example.net";
        QTest::newRow("task list absent") << "ShowTaskListOnLaunch" << absent << "true";
        QTest::newRow("task list 0") << "ShowTaskListOnLaunch" << "0" << "false";
        QTest::newRow("task list False") << "ShowTaskListOnLaunch" << "False" << "false";
        QTest::newRow("task list not a Boolean") << "ShowTaskListOnLaunch" << "no" << "true";
        QTest::newRow("update notice absent") << "NotNotifyUpdate" << absent << "unset";
        QTest::newRow("update notice -1") << "NotNotifyUpdate" << "-1" << "true";
        QTest::newRow("update notice not a Boolean") << "NotNotifyUpdate" << "maybe" << "false";
        QTest::newRow("check date absent") << "CheckUpdateDate" << absent << "";
        QTest::newRow("check date") << "CheckUpdateDate" << "20260102" << "20260102";
        QTest::newRow("type absent") << "LastDBType" << absent << "";
        QTest::newRow("type") << "LastDBType" << "MySQL / MariaDB" << "MySQL / MariaDB";
        QTest::newRow("font absent") << "Font" << absent << "";
    }
    void eachKeyItsDefaultAndItsBadValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, seen);
        if (!stored.isNull())
            WriteAppSetting(StdStr(key), StdStr(stored));
        QVERIFY2(Readers().count(key), qPrintable(key));
        QCOMPARE(Readers().at(key)(), seen);
    }

    // The texts other versions and the console read back.
    void writersStoreTheTextsOfEarlierVersions()
    {
        SetShowTaskListOnLaunch(false);
        QCOMPARE(ReadAppSetting(SettingKey::ShowTaskListOnLaunch), std::string("0"));
        SetShowTaskListOnLaunch(true);
        QCOMPARE(ReadAppSetting(SettingKey::ShowTaskListOnLaunch), std::string("-1"));
        MarkFirstUpdateCheck();
        QCOMPARE(ReadAppSetting(SettingKey::NotNotifyUpdate), std::string("False"));
        QCOMPARE(NotNotifyUpdate(), std::optional<bool>(false));
        SetNotNotifyUpdate(true);
        QCOMPARE(ReadAppSetting(SettingKey::NotNotifyUpdate), std::string("-1"));
        SetCheckUpdateDate(QDate(2026, 1, 2));
        QCOMPARE(ReadAppSetting(SettingKey::CheckUpdateDate), std::string("20260102"));
        SetLastDBType(QString::fromUtf8("Typ \u00e4"));
        QCOMPARE(LastDBType(), QString::fromUtf8("Typ \u00e4"));
    }

    // Every place that builds a page from the site follows the same rule.
    void everyPageFollowsTheOneRuleForTheSite()
    {
        WriteAppSetting(SettingKey::HelpSite, "https://user:secret@vk.example.org");
        QVERIFY(!WebSiteUrl().isValid());
        QVERIFY(!HomePageUrl().isValid());
        QVERIFY(!WebPageUrl("/report_exception.php").isValid());
        WriteAppSetting(SettingKey::HelpSite, "https://vk.example.org/");
        QCOMPARE(WebPageUrl("/database/sqlite_logon.html").toString(), QString("https://vk.example.org/database/sqlite_logon.html"));
        QCOMPARE(HomePageUrl().toString(), QString("https://vk.example.org/vendrakolith/"));
    }
};

VK_QTEST_MAIN(TstDesktopSettings)
#include "tst_desktop_settings.moc"
