// The nine logon dialogs without a server: every field to and from the logon option,
// each validation message with the page it brings forward and the control it focuses,
// the enabling rules, the defaults without a stored logon, and the Azure and Access rules.
#include "LogonTestKit.h"
#include "support/DesktopTest.h"

#include <QDir>
#include <QTabWidget>

#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "database/ULogonOption.h"
#include "database/dac/providers/fake/UFakeDriver.h"
#include "desktop/logon/UDBLogonForm.h"
#include "desktop/logon/ULogonForms.h"

namespace {

// A logon of the given type with the dialog prepared for it. Logon is declared before Forms, so it
// is built first and destroyed last, and outlives the forms that were prepared from it. The rig
// never deletes Form itself.
struct TRig {
    TDBLogon Logon;
    TLogonForms Forms;
    TDBLogonForm* Form;
    explicit TRig(const QString& type) : Logon(StdStr(type))
    {
        // Preparing the form already fills the recent list and the first field values, so a test
        // that needs stored logons must store them before it builds the rig, as
        // azureOffersOnlyAzureServers does.
        Form = Forms.PrepareLogonForm(Logon);
        Form->SetFormUseMode(TFormUseMode::fumMultiLogon);
        // An empty handler for connect errors. A test that wants to see them puts its own in its
        // place, as oracleTcpRetriesAsServiceThenAsSid does.
        Form->OnConnectError = [](const std::string&) {};
    }
};

// A file that cannot be opened reads as an empty text, just like an empty file.
QString ReadText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces the whole content of the file. The QFile closes when the function returns, so the text
// is on disk for whoever opens the file by name next.
void WriteText(const QString& file, const QString& text)
{
    QFile f(file);
    // QVERIFY returns from this helper only: the running test is marked as failed, but its next
    // statements are still carried out.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

}  // namespace

// Each test builds its own rigs, so no dialog is carried from one data row to the next. What does
// outlast a row is FDir, which lives as long as the test object and whose files are overwritten by
// name, and the application data folder, which init empties.
class TstLogonDialogs : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    // Qt Test calls this before each test function and again before each data row. Removing the
    // application data folder drops the stored logons, which the tests that count recent entries
    // rely on.
    void init()
    {
        QDir(QStr(GetAppDataFolder())).removeRecursively();
        InstallGuiAgent();
    }

    // The keys are INI lines as the logon option reads them. The two flags say whether the row
    // also sends SSH and SSL values through the dialog.
    void everyFieldTravelsBothWays_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("ssh");
        QTest::addColumn<bool>("ssl");
        QTest::newRow("Access") << "Access" << "Username=admin\nDatabase=/data/my db.accdb\n" << false << false;
        QTest::newRow("DBF") << "DBF" << "Username=u\nDatabase=/data/dbf\nDBFFormat=dfFoxPro2\nCodePage=dpGreekDOS\n"
                             << false << false;
        // The dialog hides the SSH and SSL pages for this type, yet both flags are on: the values
        // have to pass through controls the user cannot see.
        QTest::newRow("InterBase") << "InterBase"
                                   << "Server=fb.example\nPort=3051\nUsername=SYSDBA\nDatabase=/db/x.fdb\n"
                                      "ClientLibrary=/usr/lib/libfbclient.so.2\n"
                                   << true << true;
        QTest::newRow("SQL Server") << "SQL Server"
                                    << "Server=sql.example\nPort=1434\nAuthentication=SQL Server Authentication\n"
                                       "Username=sa\nDatabase=sales\nSSLEncrypt=1\n"
                                    << false << false;
        QTest::newRow("MySQL") << "MySQL" << "Server=my.example\nPort=3307\nUsername=vk\nDatabase=shop\n" << true
                               << true;
        QTest::newRow("Oracle TCP/IP") << "Oracle"
                                       << "Username=scott\nProtocol=TCP/IP Connect\nServer=ora.example\nPort=1522\n"
                                          "Database=ORCLPDB\nMode=SYSDBA\n"
                                       << true << false;
        QTest::newRow("Oracle OCI") << "Oracle"
                                    << "Username=scott\nProtocol=OCI Connect\nServer=\nPort=\nDatabase=XE\nMode=Normal\n"
                                    << false << false;
        QTest::newRow("PostgreSQL") << "PostgreSQL" << "Server=pg.example\nPort=5433\nUsername=app\nDatabase=warehouse\n"
                                    << true << true;
        QTest::newRow("Redshift") << "Redshift" << "Endpoint=c1.eu.redshift.amazonaws.com:5439/dev\nUsername=aws\n"
                                  << false << false;
        QTest::newRow("SQLite") << "SQLite" << "Database=/data/x.sqlite\n" << false << false;
    }
    // Compares two INI files written by the same SaveToIni: one from the option before it enters
    // the form, one from a second option filled from the form. A key that the form drops or
    // changes makes the texts differ, so no list of fields has to be kept here.
    void everyFieldTravelsBothWays()
    {
        QFETCH(QString, type);
        QFETCH(QString, keys);
        QFETCH(bool, ssh);
        QFETCH(bool, ssl);
        TRig rig(type);
        const QString source = FDir.filePath("source.ini"), before = FDir.filePath("before.ini"),
                      after = FDir.filePath("after.ini");
        // The section name S has to match the one given to LoadFromIni and SaveToIni below.
        WriteText(source, "[S]\n" + keys);
        std::unique_ptr<TDBLogonOption> a = TDBObjectFactory::CreateLogonOption(StdStr(type));
        a->LoadFromIni(StdStr(source), "S");
        a->Password = " s3 cret ";  // blanks are part of a password
        a->SavePassword = true;
        // The default rows for InterBase, MySQL and SQLite start with chkUseUnicode checked, so
        // False is the value that shows whether the box is really set and read.
        a->UseUnicode = "False";
        a->UseSSH = ssh;
        if (ssh) {
            a->SSHOption->Host = "jump.example";
            a->SSHOption->Port = 2222;
            a->SSHOption->UserName = "tunnel";
            a->SSHOption->Password = " pw ";
            a->SSHOption->SavePassword = true;
        }
        a->UseSSL = ssl;
        if (ssl) {
            a->SSLOption->CACert = "/certs/ca.pem";
            a->SSLOption->Cert = "/certs/client.pem";
            a->SSLOption->Key = "/certs/client.key";
        }
        // The reference is written from the option and not taken from source.ini, because the
        // password, Unicode, SSH and SSL values were set after loading and are not in that file.
        a->SaveToIni(StdStr(before), "S");
        rig.Form->LoadFromOption(*a);
        // A fresh option, so a value in it can only come from the form or from the defaults of its
        // type, not from the first option.
        std::unique_ptr<TDBLogonOption> b = TDBObjectFactory::CreateLogonOption(StdStr(type));
        rig.Form->SaveToOption(*b);
        b->SaveToIni(StdStr(after), "S");
        QCOMPARE(ReadText(after), ReadText(before));
        QCOMPARE(b->Password, std::string(" s3 cret "));
        // The names of the controls without an accessible name become the failure message, so a
        // failing row tells which ones to label.
        QVERIFY2(ControlsWithoutAccessibleName(rig.Form).isEmpty(), qPrintable(ControlsWithoutAccessibleName(rig.Form).join(",")));
    }

    // Types blanks around the texts and reads them back from the option: \"  pg.example \" loses
    // them, while the two passwords \" p \" and \" s \" keep theirs.
    void textsAreTrimmedPasswordsNever()
    {
        TRig rig("PostgreSQL");
        SetFields(rig.Form, "edServer=  pg.example ;edUsername= app ;cbbDatabase= db ;edPassword= p ;"
                            "chkUseSSH=1;edSSHHost= jump ;edSSHUserName= t ;edSSHPassword= s ");
        // This is the option of the logon itself, not a fresh one, so the test fills the object
        // that the dialog was prepared from.
        TDBLogonOption& o = *rig.Logon.GetLogonOption();
        rig.Form->SaveToOption(o);
        QCOMPARE(o.Password, std::string(" p "));
        QCOMPARE(o.SSHOption->Password, std::string(" s "));
        QCOMPARE(o.SSHOption->Host, std::string("jump"));
        QCOMPARE(o.SSHOption->UserName, std::string("t"));
        // The server was typed with blanks on both sides. Had it been stored untrimmed, the
        // description could hold \" pg.example \" with both blanks; npos means it was not found.
        QVERIFY(o.Describe().find(" pg.example ") == std::string::npos);
    }

    // The fields column leads the form to one wrong field. The checks stop at the first one they
    // find, so a row must make every field that is checked earlier valid.
    void validationNamesTheFieldTurnsToItsPageAndFocusesIt_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("page");   // the page in front afterwards; "" without pages
        QTest::addColumn<QString>("focus");  // "" when the control cannot take the focus
        const QString oracle = "edtUsername=scott;edtPassword=tiger;";
        // A complete TCP/IP logon. The rows append a second value for one field, and SetFields
        // applies pairs in order, so the last one wins: edtPort=1521 followed by edtPort= leaves
        // only the port empty.
        const QString tcp = oracle + "rbTcpIpConnect=1;edtServer=h;edtPort=1521;edtDatabase=ORCL;";
        QTest::newRow("Access file") << "Access" << "edtAccessFile=" << "Please input Access file name." << ""
                                     << "edtAccessFile";
        QTest::newRow("DBF empty") << "DBF" << "edtDbfPath=" << "Please input DBF path." << "" << "edtDbfPath";
        QTest::newRow("DBF missing") << "DBF" << "edtDbfPath=/no/such/dir" << "Path /no/such/dir not exists." << ""
                                     << "edtDbfPath";
        QTest::newRow("SQL Server") << "SQL Server" << "edServer=" << "Please input Server." << "" << "edServer";
        // The SSH box can be set by name although its page is hidden. The message still appears,
        // but the page in front stays tsMain and the focus does not move, hence the empty last
        // column.
        QTest::newRow("InterBase SSH hidden") << "InterBase" << "chkUseSSH=1;edSSHHost= "
                                              << "Please input SSH Host Address." << "tsMain" << "";
        QTest::newRow("MySQL SSH host") << "MySQL" << "chkUseSSH=1;edSSHHost=  " << "Please input SSH Host Address."
                                        << "tsSSH" << "edSSHHost";
        QTest::newRow("MySQL SSH user") << "MySQL" << "chkUseSSH=1;edSSHHost=h;edSSHUserName="
                                        << "Please input SSH Username." << "tsSSH" << "edSSHUserName";
        // Three blanks count as no password for this check, although a password with other
        // characters keeps its blanks when it is saved.
        QTest::newRow("PostgreSQL SSH password")
            << "PostgreSQL" << "chkUseSSH=1;edSSHHost=h;edSSHUserName=u;edSSHPassword=   "
            << "Please input SSH Password." << "tsSSH" << "edSSHPassword";
        QTest::newRow("Oracle user") << "Oracle" << "edtUsername=" << "Please enter Oracle Username" << "tsMain"
                                     << "edtUsername";
        QTest::newRow("Oracle password") << "Oracle" << "edtUsername=s;edtPassword="
                                         << "Please enter Oracle Password" << "tsMain" << "edtPassword";
        QTest::newRow("Oracle server") << "Oracle" << tcp + "edtServer=" << "Please enter Oracle Server IP" << "tsMain"
                                       << "edtServer";
        QTest::newRow("Oracle port") << "Oracle" << tcp + "edtPort=" << "Please enter Oracle Port" << "tsMain"
                                     << "edtPort";
        QTest::newRow("Oracle database") << "Oracle" << tcp + "edtDatabase=" << "Please enter Oracle Database"
                                         << "tsMain" << "edtDatabase";
        // In app[scott] the user app logs on as a proxy for scott. All other TCP/IP fields are
        // valid, so the refusal can only come from the form of the user name.
        QTest::newRow("Oracle proxy user") << "Oracle" << tcp + "edtUsername=app[scott]"
                                           << "Only \"OCI Connect\" suport Proxy User" << "tsMain" << "edtUsername";
        QTest::newRow("Oracle alias") << "Oracle" << oracle + "rbOciConnect=1;cbbAliases="
                                      << "Please select or input Database" << "tsMain" << "cbbAliases";
        // No radio button is set here because the dialog starts with rbOciConnect checked, so the
        // alias XE is enough to pass the Oracle checks and reach those for SSH.
        QTest::newRow("Oracle SSH") << "Oracle" << oracle + "cbbAliases=XE;chkUseSSH=1;edSSHHost="
                                    << "Please input SSH Host Address." << "tsSSH" << "edSSHHost";
        QTest::newRow("SQLite") << "SQLite" << "edtSqliteFile=" << "Please input Sqlite file name." << ""
                                << "edtSqliteFile";
        QTest::newRow("Redshift endpoint") << "Redshift" << "edtEndpoint=" << "Please input End Point." << ""
                                           << "edtEndpoint";
        QTest::newRow("Redshift user") << "Redshift" << "edtEndpoint=e;edtUsername=" << "Please input Username." << ""
                                       << "edtUsername";
        QTest::newRow("Redshift password") << "Redshift" << "edtEndpoint=e;edtUsername=u;edtPassword="
                                           << "Please input Password." << "" << "edtPassword";
    }
    // Puts the dialog in a state where both page and focus are wrong, calls Validate, and checks
    // that it moved them. Then it repeats the check through ConnectClick.
    void validationNamesTheFieldTurnsToItsPageAndFocusesIt()
    {
        QFETCH(QString, type);
        QFETCH(QString, fields);
        QFETCH(QString, message);
        QFETCH(QString, page);
        QFETCH(QString, focus);
        TRig rig(type);
        QVERIFY(ShowActive(rig.Form));
        SetFields(rig.Form, fields);
        auto* pages = rig.Form->findChild<QTabWidget*>(QStringLiteral("pgc1"));
        // An empty page column states that the dialog has no tab widget at all, so the row fails
        // both when pages are missing and when they appear unexpectedly.
        QCOMPARE(pages != nullptr, !page.isEmpty());
        if (pages)  // start on another page the dialog offers, when it has one
            for (int i = 0; i < pages->count(); ++i)
                if (pages->isTabVisible(i) && pages->widget(i)->objectName() != page)
                    pages->setCurrentIndex(i);
        // A known starting point for the focus. A row with an empty focus column expects it to be
        // here still after the validation.
        Child<QWidget>(rig.Form, "cbbRecentDatabases")->setFocus();
        // Must exist before Validate is called, as it answers the message box and records its
        // text.
        TScriptedAnswers answers;
        QVERIFY(!rig.Form->Validate());
        // Comparing the whole list also proves that just one message was shown, not one for each
        // wrong field.
        QCOMPARE(answers.Messages(), QStringList{message});
        if (pages)
            QCOMPARE(pages->currentWidget()->objectName(), page);
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused ? focused->objectName() : QString(),
                 focus.isEmpty() ? QStringLiteral("cbbRecentDatabases") : focus);
        rig.Form->ConnectClick();  // the same check stops a connect before it starts
        // One message from Validate and one from ConnectClick, both kept by the same answers
        // object.
        QCOMPARE(answers.Messages().size(), 2);
        QVERIFY(!rig.Logon.IsConnected());
        // NotConnected and not Failed: the status Failed belongs to an attempt that was made and
        // refused.
        QCOMPARE(rig.Form->Status(), TConnectStatus::NotConnected);
    }

    // The last four columns are lists of control names separated by commas. An empty list checks
    // nothing.
    void enablingAndShowingRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("disabled");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hidden");
        const QString ssh = "edSSHHost,seSSHPort,edSSHUserName,edSSHPassword,chkSSHSavePassword";
        const QString ssl = "edtCACert,edtCert,edtKey";
        // Each of these two rows switches one box on and the other off, so a single row shows that
        // a box governs its own fields and leaves the other group disabled.
        QTest::newRow("SSH on") << "PostgreSQL" << "chkUseSSH=1;chkUseSSL=0" << ssh << ssl << "" << "";
        QTest::newRow("SSL on") << "MySQL" << "chkUseSSH=0;chkUseSSL=1" << ssl << ssh << "" << "";
        QTest::newRow("Windows authentication") << "SQL Server" << "cbbAuthentication=Windows Authentication" << ""
                                                << "edUsername,edPassword,chkSavePassword" << "" << "";
        QTest::newRow("SQL Server authentication") << "SQL Server" << "cbbAuthentication=SQL Server Authentication"
                                                   << "edUsername,edPassword,chkSavePassword" << "" << "" << "";
        QTest::newRow("Oracle TCP/IP") << "Oracle" << "rbTcpIpConnect=1" << "" << ""
                                       << "edtServer,edtPort,edtDatabase,lblServer,lblPort" << "cbbAliases";
        // Goes to TCP/IP first and then back, since OCI is the starting state and setting it alone
        // would not exercise the change.
        QTest::newRow("Oracle OCI") << "Oracle" << "rbTcpIpConnect=1;rbOciConnect=1" << "" << "" << "cbbAliases"
                                    << "edtServer,edtPort,edtDatabase,lblServer,lblPort";
        // Here chkUseUnicode exists but is hidden. For SQL Server the control is absent, which the
        // last check of the test tells apart.
        QTest::newRow("Redshift") << "Redshift" << "" << "" << "" << "chkSavePassword" << "chkUseUnicode";
        QTest::newRow("SQL Server without Unicode") << "SQL Server" << "" << "" << "" << "chkSSLEncrypt"
                                                    << "";  // and no chkUseUnicode at all, below
    }
    void enablingAndShowingRules()
    {
        QFETCH(QString, type);
        QFETCH(QString, fields);
        QFETCH(QString, enabled);
        QFETCH(QString, disabled);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        TRig rig(type);
        SetFields(rig.Form, fields);
        auto names = [](const QString& list) { return list.split(QLatin1Char(','), Qt::SkipEmptyParts); };
        for (const QString& n : names(enabled))
            QVERIFY2(rig.Form->findChild<QWidget*>(n)->isEnabled(), qPrintable(n));
        for (const QString& n : names(disabled))
            QVERIFY2(!rig.Form->findChild<QWidget*>(n)->isEnabled(), qPrintable(n));
        // The form is never shown in this test, so isVisible would be false for all its controls.
        // isHidden is true only for those that were hidden themselves.
        for (const QString& n : names(shown))
            QVERIFY2(!rig.Form->findChild<QWidget*>(n)->isHidden(), qPrintable(n));
        for (const QString& n : names(hidden))
            QVERIFY2(rig.Form->findChild<QWidget*>(n)->isHidden(), qPrintable(n));
        // Works in both directions: the box must be missing for SQL Server and present for the
        // other types in the rows.
        QCOMPARE(rig.Form->findChild<QWidget*>("chkUseUnicode") != nullptr, type != QLatin1String("SQL Server"));
    }

    // The tab widget counts hidden tabs too, so three pages exist and only the first is offered.
    // The controls on the other two stay in the form and can still be loaded and saved.
    void interbaseOffersNeitherSshNorSslPage()
    {
        TRig rig("InterBase");
        auto* pages = Child<QTabWidget>(rig.Form, "pgc1");
        QCOMPARE(pages->count(), 3);
        QVERIFY(pages->isTabVisible(0));
        QVERIFY(!pages->isTabVisible(1));
        QVERIFY(!pages->isTabVisible(2));
    }

    // The port control is called edPort in some dialogs and edtPort in others. GetField returns
    // \"<no control>\" for a name the dialog lacks, so a wrong name fails the row.
    void defaultsWithoutAStoredLogon_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fields");
        QTest::newRow("InterBase") << "InterBase"
                                   << "edUsername=SYSDBA;edPassword=;edServer=localhost;edtDatabase=;edPort=3050;"
                                      "chkUseUnicode=1;chkUseSSH=0";
        QTest::newRow("MySQL") << "MySQL" << "edUsername=root;edPassword=;edServer=localhost;cbbDatabase=;edPort=3306;"
                                             "chkUseUnicode=1";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "edServer=localhost;edUsername=postgres;edtPort=5432;cbbDatabase=postgres";
        QTest::newRow("SQL Server") << "SQL Server"
                                    << "edServer=localhost;edtPort=1433;cbbDatabase=master;"
                                       "cbbAuthentication=Windows Authentication;chkSSLEncrypt=0";
        QTest::newRow("Azure SQL") << "Azure SQL" << "edServer=localhost;cbbAuthentication=SQL Server Authentication";
        QTest::newRow("Oracle") << "Oracle" << "rbOciConnect=1;edtServer=127.0.0.1;edtPort=1521;cbbConnectAs=Normal";
        QTest::newRow("DBF") << "DBF" << "edtDbfPath=;cbbDBFFormat=Auto;cbbCodePage=Default";
        QTest::newRow("SQLite") << "SQLite" << "edtSqliteFile=;edtPassword=;chkSavePassword=0;chkUseUnicode=1";
    }
    void defaultsWithoutAStoredLogon()
    {
        QFETCH(QString, type);
        QFETCH(QString, fields);
        TRig rig(type);
        QCOMPARE(Child<QComboBox>(rig.Form, "cbbRecentDatabases")->count(), 0);
        // Empty parts are kept here, unlike in SetFields, so a row must not end with a semicolon.
        // An empty value is allowed: edPassword= expects an empty field.
        for (const QString& pair : fields.split(QLatin1Char(';'))) {
            int eq = pair.indexOf(QLatin1Char('='));
            QCOMPARE(GetField(rig.Form, pair.left(eq)), pair.mid(eq + 1));
        }
        // Azure SQL starts with SQL Server Authentication, and the user cannot change it.
        if (type == QLatin1String("Azure SQL"))
            QVERIFY(!Child<QWidget>(rig.Form, "cbbAuthentication")->isEnabled());
    }

    // Both logons are stored with the type SQL Server. The plain dialog lists the two and loads
    // the newest; the Azure dialog lists only the Azure one and loads that, although it is older.
    void azureOffersOnlyAzureServers()
    {
        // Makes a recent logon without a dialog: the option is read from a temporary INI file and
        // saved under the caption. The file is removed when the lambda returns, after LoadFromIni
        // has read it.
        auto store = [](const char* server, const char* caption) {
            std::unique_ptr<TDBLogonOption> o = TDBObjectFactory::CreateLogonOption("SQL Server");
            QTemporaryFile f;
            QVERIFY(f.open());
            WriteText(f.fileName(), QStringLiteral("[S]\nServer=%1\nAuthentication=Windows Authentication\n")
                                        .arg(QString::fromLatin1(server)));
            o->LoadFromIni(StdStr(f.fileName()), "S");
            o->SaveAsRecent(caption);
        };
        store("shop.database.windows.net", "shop.database.windows.net/sales");
        store("local-sql", "local-sql/master");  // the newest
        TRig plain("SQL Server");
        QCOMPARE(Child<QComboBox>(plain.Form, "cbbRecentDatabases")->count(), 2);
        QCOMPARE(GetField(plain.Form, "edServer"), QStringLiteral("local-sql"));
        TRig azure("Azure SQL");
        auto* recent = Child<QComboBox>(azure.Form, "cbbRecentDatabases");
        QCOMPARE(recent->count(), 1);
        QCOMPARE(recent->itemText(0), QStringLiteral("shop.database.windows.net/sales"));
        QCOMPARE(GetField(azure.Form, "edServer"), QStringLiteral("shop.database.windows.net"));
        // The stored logon says Windows Authentication, so this value comes from the rule for
        // Azure and not from the stored option.
        QCOMPARE(GetField(azure.Form, "cbbAuthentication"), QStringLiteral("SQL Server Authentication"));
        // The user name is disabled under Windows Authentication, so the field must have followed
        // the replaced value.
        QVERIFY(Child<QWidget>(azure.Form, "edUsername")->isEnabled());
    }

    // Over TCP/IP a listener that does not know the SID (ORA-12505) is asked again with the
    // name as a service, then as a SID; a refused password stops the retries.
    void oracleTcpRetriesAsServiceThenAsSid_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("lastServer");
        // The refusal is the same at each attempt, so the tries go db.example:1522:ORCL, then
        // sn=ORCL, then sid=ORCL, where they end.
        QTest::newRow("unknown SID") << "ORA-12505: TNS:listener does not currently know of SID"
                                     << "db.example:1522:sid=ORCL";
        // One text carries both codes. ORA-12505 causes the first retry with sn=ORCL, and
        // ORA-01017 then prevents the one with sid=ORCL.
        QTest::newRow("then a wrong password") << "ORA-12505, then ORA-01017: invalid username/password"
                                               << "db.example:1522:sn=ORCL";
        QTest::newRow("no listener") << "ORA-12541: TNS:no listener" << "db.example:1522:ORCL";
    }
    void oracleTcpRetriesAsServiceThenAsSid()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, lastServer);
        TFakeDatabase& fake = TFakeDatabase::Instance();
        // The fake database is one shared instance, so settings left by an earlier row have to be
        // cleared first.
        fake.Reset();
        fake.Impersonate("Oracle");
        fake.FailConnect(StdStr(refusal));
        TRig rig("Oracle");
        QStringList errors;
        rig.Form->OnConnectError = [&](const std::string& e) { errors << QStr(e); };
        SetFields(rig.Form, "rbTcpIpConnect=1;edtUsername=scott;edtPassword=tiger;edtServer=db.example;"
                            "edtPort=1522;edtDatabase=ORCL");
        rig.Form->ConnectClick();
        // Done before the comparisons, because a failing QCOMPARE leaves the function at once and
        // the refusal would stay set for the tests that follow.
        fake.Reset();
        QCOMPARE(QStr(rig.Logon.GetConnection()->Server), lastServer);
        // Exactly one error reaches the user, however many attempts were made.
        QCOMPARE(errors, QStringList{refusal});  // no hint for TCP/IP
    }

    // The format is chosen before the path, because setting the path is what may change it. A
    // folder with a .dbf file keeps FoxPro2; an empty one switches to dBaseVII.
    void dbfFolderWithoutFilesTakesTheNewestFormat()
    {
        TRig rig("DBF");
        QTemporaryDir full, empty;
        // The content is not a DBF table: it is enough that the file is there.
        WriteText(full.filePath("a.dbf"), "x");
        SetFields(rig.Form, "cbbDBFFormat=FoxPro2;edtDbfPath=" + full.path());
        QCOMPARE(GetField(rig.Form, "cbbDBFFormat"), QStringLiteral("FoxPro2"));
        SetFields(rig.Form, "edtDbfPath=" + empty.path());
        QCOMPARE(GetField(rig.Form, "cbbDBFFormat"), QStringLiteral("dBaseVII"));
    }

    void accessFileIsMadeOnlyWhereItsFolderExists()
    {
        TRig rig("Access");
        // Runs the step before a connect and returns its error text, or an empty string when
        // nothing was thrown.
        auto prepared = [&](const QString& file) {
            FillChild(rig.Form, "edtAccessFile", file);
            try {
                rig.Form->PrepareConnect();
            } catch (const Exception& e) {
                return QStr(e.Message());
            }
            return QString();
        };
        QCOMPARE(prepared("/no/such/folder/new.accdb"), QStringLiteral("Directory \"/no/such/folder\" not exists."));
        const QString existing = FDir.filePath("kept.mdb");
        // The text is no Access database, so if PrepareConnect created or rewrote the file, the
        // later comparison would show it.
        WriteText(existing, "not touched");
        QCOMPARE(prepared(existing), QString());
        QCOMPARE(ReadText(existing), QStringLiteral("not touched"));
        // This system's Access driver cannot make files: the failure says which file.
        const QString fresh = FDir.filePath("fresh.accdb");
        QString error = prepared(fresh);
        // Only the start is compared: it names the file, and what follows the last quote is left
        // open.
        QVERIFY2(error.startsWith("Create Access file \"" + fresh + "\" failed: \""), qPrintable(error));
    }
};

VK_QTEST_MAIN(TstLogonDialogs)
#include "tst_logon_dialogs.moc"
