// Logons made through "Vendrakolith Logon" to real databases: PostgreSQL, MariaDB,
// Firebird (server and embedded file), DBF and SQLite, each stored as a recent logon;
// the database lists of PostgreSQL and MariaDB; PostgreSQL through the test SSH host with
// its host key confirmed and refused. The server cases need scripts/services.sh.
#include "LogonTestKit.h"
#include "support/DesktopTest.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>

#include "core/UAppDataFolder.h"
#include "database/UDBLogon.h"
#include "database/ULogonOption.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "database/USSHConnection.h"
#include "desktop/logon/UDBLogonForm.h"
#include "desktop/logon/ULogonForms.h"
#include "desktop/logon/USwitchableDBLogonForm.h"
#include "desktop/logon/USwitchableDBLogonUI.h"
#include "desktop/logon/UVendrakolithDBTypeChangeNotifier.h"
#include "engine/ULobObjectFactory.h"

namespace {

// A variable that is not set gives an empty string, which the tests take to mean that the server
// is not started.
QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Port 0 lets the system choose. The socket closes on return, so the port is free for the tunnel
// but not reserved, and the SSH test takes a new one right before each connect.
int FreeLocalPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The switchable logon dialog wired to its factories as one unit. Dialog holds pointers to the
// other members, so they are declared before it and outlive it.
struct TSwitchRig {
    TMultipleProxyDBObjectFactory DB;
    TMultipleProxyLobObjectFactory Lob;
    TVendrakolithDBTypeChangeNotifier Notifier;
    TLogonForms Forms;
    std::unique_ptr<TSwitchableDBLogonForm> Dialog;
    explicit TSwitchRig(const QString& item)
    {
        // Written before the dialog is set up, since this setting decides which database type it
        // opens with.
        WriteAppSetting("LastDBType", StdStr(item));
        Notifier.SetDBObjectFactory(&DB);
        Notifier.SetLobObjectFactory(&Lob);
        Dialog = std::make_unique<TSwitchableDBLogonForm>();
        Dialog->SetLogonForms(&Forms);
        Dialog->SetDBObjectFactory(&DB);
        Dialog->SetTypeChangeNotifier(&Notifier);
    }
    // The dialog goes first, while everything it points to still exists. The logon is then
    // disconnected with no dialog left to react to it.
    ~TSwitchRig()
    {
        Dialog.reset();
        DB.GetLogon()->Disconnect();
    }
    // Asks the controller each time instead of keeping the pointer, as the embedded form belongs
    // to the selected database type.
    TDBLogonForm* Form() { return Dialog->Controller()->EmbeddedForm(); }
    QString Errors() { return Child<QPlainTextEdit>(Dialog.get(), "memError")->toPlainText(); }
    // A refused logon gives false, and its text is then found in Errors().
    bool Connect()
    {
        Dialog->Controller()->Connect();
        return Dialog->Controller()->IsConnected();
    }
};

// Cuts off the host: \"localhost:/db/x.fdb\" gives \"/db/x.fdb\". Without a colon indexOf returns
// -1, the cut starts at 0 and the whole value is kept.
QString FirebirdPath()
{
    const QString db = Env("FB_DATABASE");
    return db.mid(db.indexOf(QLatin1Char(':')) + 1);
}

// The fields of a logon to each test server, as the user types them.
QString ServerFields(const QString& type)
{
    // The values go unescaped into the list for SetFields, so none may contain a semicolon; an
    // equals sign is fine, as a pair is split at its first one. A test may append a pair to
    // override a field set here.
    if (type == QLatin1String("PostgreSQL"))
        return "edServer=" + Env("PG_HOST") + ";edtPort=" + Env("PG_PORT") + ";edUsername=" + Env("PG_USER") +
               ";edPassword=" + Env("PG_PASSWORD") + ";cbbDatabase=" + Env("PG_DB");
    if (type == QLatin1String("MySQL / MariaDB"))
        return "edServer=" + Env("MARIA_HOST") + ";edPort=" + Env("MARIA_PORT") + ";edUsername=" +
               Env("MARIA_USER") + ";edPassword=" + Env("MARIA_PASSWORD") + ";cbbDatabase=" + Env("MARIA_DB");
    return "edServer=" + Env("FB_HOST") + ";edPort=" + Env("FB_PORT") + ";edtDatabase=" + FirebirdPath() +
           ";edUsername=" + Env("FB_USER") + ";edPassword=" + Env("FB_PASSWORD");
}

// Names the variable that tells whether the server of this type is started. A type that is not
// listed counts as Firebird, as in ServerFields.
const char* ServiceOf(const QString& type)
{
    if (type == QLatin1String("PostgreSQL"))
        return "PG_PORT";
    if (type == QLatin1String("MySQL / MariaDB"))
        return "MARIA_PORT";
    return "FB_DATABASE";
}

}  // namespace

// The server tests skip themselves when their variables are empty, while
// filesAcceptTheDialogsLogon needs only local files. Each test makes its own TSwitchRig, whose
// destructor closes the connection.
class TstServerLogons : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

    // Logs on through the dialog and checks what a successful logon leaves behind.
    void LogOnAndCheckTheRecentList(const QString& item, const QString& fields)
    {
        TSwitchRig rig(item);
        SetFields(rig.Form(), fields);
        // The text of the dialog's error box becomes the failure message, so a refused logon
        // explains itself in the test log.
        QVERIFY2(rig.Connect(), qPrintable(rig.Errors()));
        QCOMPARE(rig.Errors(), QString());
        QCOMPARE(QStr(ReadAppSetting("LastDBType")), item);
        // Has to be read before the disconnect, because the caption is made from the option
        // together with the live connection.
        const std::string caption = rig.DB.GetLogon()->GetLogonOption()->GetDisplayText(*rig.DB.GetConnection());
        rig.DB.GetLogon()->Disconnect();
        // The dialog of the next logon offers it first.
        TDBLogonForm* again = rig.Forms.PrepareLogonForm(*rig.DB.GetLogon());
        auto* recent = Child<QComboBox>(again, "cbbRecentDatabases");
        QVERIFY(recent->count() >= 1);
        // The newest logon comes first. Only a minimum count is checked above, since one test may
        // log on several times without init in between.
        QCOMPARE(recent->itemText(0), QStr(caption));
    }

private slots:
    // Without this, logons stored by an earlier test would remain, and
    // aWrongPasswordIsReportedAndStoresNothing could not expect an empty list.
    void init()
    {
        QDir(QStr(GetAppDataFolder())).removeRecursively();
        InstallGuiAgent();
    }

    void serversAcceptTheDialogsLogon_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("PostgreSQL") << "PostgreSQL";
        QTest::newRow("MariaDB") << "MySQL / MariaDB";
        QTest::newRow("Firebird server") << "InterBase / FireBird";
    }
    void serversAcceptTheDialogsLogon()
    {
        QFETCH(QString, item);
        // Normally a missing server skips the row. With VK_REQUIRE_SERVICES set to 1 it fails
        // instead, so a run that is meant to have the servers cannot pass without testing them.
        if (Env(ServiceOf(item)).isEmpty()) {
            if (qgetenv("VK_REQUIRE_SERVICES") == "1")
                QFAIL("test servers are not started (scripts/services.sh)");
            QSKIP("test servers are not started");
        }
        LogOnAndCheckTheRecentList(item, ServerFields(item));
    }

    void filesAcceptTheDialogsLogon()
    {
        const QString fdb = FDir.filePath("embedded.fdb");
        {
            // The braces end this connection before the dialog opens the same file.
            TUniConnection c;
            c.ProviderName = "InterBase";
            c.Database = StdStr(fdb);
            c.Username = "SYSDBA";
            c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
            c.Connect();
        }
        // The server field starts with localhost, so it has to be emptied explicitly: an empty
        // server makes this a logon to the file itself.
        LogOnAndCheckTheRecentList("InterBase / FireBird", "edServer=;edtDatabase=" + fdb + ";edUsername=SYSDBA");
        const QString dbf = FDir.filePath("dbf");
        // The folder has to exist but may be empty, as the DBF dialog refuses a path that is
        // missing.
        QVERIFY(QDir().mkpath(dbf));
        LogOnAndCheckTheRecentList("DBF", "edtDbfPath=" + dbf);
        const QString sqlite = FDir.filePath("logon.db");
        MakeSqliteDb(sqlite);
        LogOnAndCheckTheRecentList("SQLite", "edtSqliteFile=" + sqlite);
    }

    void aWrongPasswordIsReportedAndStoresNothing()
    {
        REQUIRE_SERVICE("PG_PORT");
        TSwitchRig rig("PostgreSQL");
        // The field list already holds the right password. The appended pair is applied later and
        // replaces it.
        SetFields(rig.Form(), ServerFields("PostgreSQL") + ";edPassword=wrong");
        QVERIFY(!rig.Connect());
        QVERIFY2(rig.Errors().contains("password"), qPrintable(rig.Errors()));
        QCOMPARE(rig.Form()->Status(), TConnectStatus::Failed);
        // A newly prepared form reads the stored logons again, so a count of 0 shows that the
        // refused one was not saved.
        QCOMPARE(rig.Forms.PrepareLogonForm(*rig.DB.GetLogon())->findChild<QComboBox*>("cbbRecentDatabases")->count(), 0);
    }

    // The second column holds the name of an environment variable, not of a database; the test
    // looks its value up.
    void databaseListsComeFromTheServer_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("database");
        QTest::newRow("PostgreSQL") << "PostgreSQL" << "PG_DB";
        QTest::newRow("MariaDB") << "MySQL / MariaDB" << "MARIA_DB";
    }
    // Opening the box makes the dialog fetch the list. The test opens it three times: with the
    // right password, with a wrong one and the same text, and with a wrong one and another text.
    void databaseListsComeFromTheServer()
    {
        QFETCH(QString, item);
        QFETCH(QString, database);
        if (Env(ServiceOf(item)).isEmpty()) {
            if (qgetenv("VK_REQUIRE_SERVICES") == "1")
                QFAIL("test servers are not started (scripts/services.sh)");
            QSKIP("test servers are not started");
        }
        TSwitchRig rig(item);
        SetFields(rig.Form(), ServerFields(item));
        auto* box = Child<QComboBox>(rig.Form(), "cbbDatabase");
        TScriptedAnswers answers;
        box->showPopup();
        box->hidePopup();
        QCOMPARE(answers.Messages(), QStringList());
        QVERIFY2(box->findText(Env(database.toLatin1())) >= 0, qPrintable(box->currentText()));
        QCOMPARE(box->currentText(), Env(database.toLatin1()));  // the typed name stays selected
        // Fetching the list must not leave the dialog's own connection open.
        QVERIFY(!rig.DB.GetConnection()->Connected());
        const int listed = box->count();
        // The same text again: no second listing (a wrong password would show).
        FillChild(rig.Form(), rig.Form()->findChild<QLineEdit*>("edPassword") ? "edPassword" : "edtPassword", "wrong");
        box->showPopup();
        box->hidePopup();
        QCOMPARE(answers.Messages(), QStringList());
        // Another text lists again; the refused logon is shown and the list stays.
        box->setEditText(QStringLiteral("other"));
        box->showPopup();
        box->hidePopup();
        // One message in all, since the same object has recorded from before the first popup. The
        // list is then compared with the count taken after the first fetch.
        QCOMPARE(answers.Messages().size(), 1);
        QCOMPARE(box->count(), listed);
    }

    // The CA certificate given on the SSL page: the server is verified, name included (the
    // test servers' certificates name "localhost" only).
    void aCaCertificateOnTheSslPageVerifiesTheServer_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("PostgreSQL") << "PostgreSQL" << "PG_SSL_CA" << "does not match host name \"127.0.0.1\"";
        // "localhost" means the local socket to MariaDB's client: only the refusal is seen.
        QTest::newRow("MariaDB") << "MySQL / MariaDB" << "MARIA_SSL_CA"
                                 << "Validation of SSL server certificate failed";
    }
    void aCaCertificateOnTheSslPageVerifiesTheServer()
    {
        QFETCH(QString, item);
        QFETCH(QString, ca);
        QFETCH(QString, refusal);
        if (Env(ca.toLatin1()).isEmpty()) {
            if (qgetenv("VK_REQUIRE_SERVICES") == "1")
                QFAIL("test servers are not started (scripts/services.sh)");
            QSKIP("test servers are not started");
        }
        TSwitchRig rig(item);
        // The appended edServer replaces the host from the environment, so that the name check has
        // something to refuse.
        SetFields(rig.Form(), ServerFields(item) + ";chkUseSSL=1;edtCACert=" + Env(ca.toLatin1()) +
                                  ";edServer=127.0.0.1");
        QVERIFY(!rig.Connect());
        QVERIFY2(rig.Errors().contains(refusal), qPrintable(rig.Errors()));
        // Only the host name changes for this second attempt, so its success shows that the name
        // was the sole reason for the refusal.
        if (item == QLatin1String("PostgreSQL")) {
            FillChild(rig.Form(), "edServer", "localhost");
            QVERIFY2(rig.Connect(), qPrintable(rig.Errors()));
        }
    }

    // Empties the database field and checks the chosen database in three places: the connection,
    // the dialog's field and the server session. System databases must not be picked.
    void mariadbWithoutADatabasePicksTheFirstUserDatabase()
    {
        REQUIRE_SERVICE("MARIA_PORT");
        // Reads the server-wide value over a connection of its own, opened anew at each call, so
        // the dialog's session has no part in the reading.
        auto packet = [] {
            TUniConnection c;
            c.ProviderName = "MySQL";
            c.Server = StdStr(Env("MARIA_HOST"));
            c.Port = Env("MARIA_PORT").toInt();
            c.Username = StdStr(Env("MARIA_USER"));
            c.Password = StdStr(Env("MARIA_PASSWORD"));
            c.Connect();
            TUniQuery q(&c);
            q.SetSQL("select @@global.max_allowed_packet");
            q.Open();
            return q.Fields(0).AsString();
        };
        // Must be read before the dialog logs on, as it is the value to compare with at the end.
        const std::string before = packet();
        TSwitchRig rig("MySQL / MariaDB");
        SetFields(rig.Form(), ServerFields("MySQL / MariaDB") + ";cbbDatabase=");
        QVERIFY2(rig.Connect(), qPrintable(rig.Errors()));
        const QString chosen = QStr(rig.DB.GetConnection()->Database);
        QVERIFY(!chosen.isEmpty());
        QVERIFY(chosen != "information_schema" && chosen != "mysql" && chosen != "performance_schema");
        QCOMPARE(GetField(rig.Form(), "cbbDatabase"), chosen);
        TUniQuery q(rig.DB.GetConnection());
        q.SetSQL("select database()");
        q.Open();
        QCOMPARE(QStr(q.Fields(0).AsString()), chosen);  // the session uses it, too
        QCOMPARE(packet(), before);  // the desktop logon leaves the server's setting alone
    }

    // Connects three times with one rig: the key is refused, then accepted and stored, then known.
    // Each block has its own TScriptedAnswers, so the prompts are counted for each attempt alone.
    void postgresThroughSshAsksForTheUnknownHostKey()
    {
        REQUIRE_SERVICE("SSH_PORT");
        REQUIRE_SERVICE("PG_PORT");
        QProcess keygen;
        keygen.start("ssh-keygen", {"-l", "-E", "sha256", "-f", Env("SSH_KNOWN_HOSTS")});
        QVERIFY(keygen.waitForFinished(10000));
        // ssh-keygen -l prints the key length, the fingerprint and then the host, separated by
        // blanks. Field 1, counted from 0, is the fingerprint; empty output is caught by the next
        // check.
        const QString fingerprint = QString::fromLatin1(keygen.readAllStandardOutput()).section(' ', 1, 1);
        QVERIFY2(fingerprint.startsWith("SHA256:"), qPrintable(fingerprint));

        TSwitchRig rig("PostgreSQL");
        // A reference to the tunnel the logon itself uses, so the LocalPort set below applies to
        // the next connect.
        TSSHConnection& tunnel = *rig.DB.GetLogon()->GetTunnel();
        SetFields(rig.Form(), ServerFields("PostgreSQL") + ";chkUseSSH=1;edSSHHost=" + Env("SSH_HOST") +
                                  ";seSSHPort=" + Env("SSH_PORT") + ";edSSHUserName=" + Env("SSH_USER") +
                                  ";edSSHPassword=" + Env("SSH_PASSWORD"));
        // Worked out in advance, so the test can check that the file is absent after the refusal
        // and present after the consent.
        const QString keyFile = QStr(tunnel.KeyFileOf(StdStr(Env("SSH_HOST")), Env("SSH_PORT").toInt()));
        {
            TScriptedAnswers answers;
            // The answer has to be set before Connect, which asks the question while it runs.
            answers.Button(QMessageBox::Cancel);
            tunnel.LocalPort = FreeLocalPort();
            QVERIFY(!rig.Connect());
            QCOMPARE(answers.Prompts.size(), 1);
            const QString question = answers.Prompts[0].Text;
            QVERIFY2(question.contains("from server: " + fingerprint + ".\r\n"), qPrintable(question));
            QVERIFY2(question.contains("Key type: ssh-ed25519."), qPrintable(question));
            QVERIFY2(rig.Errors().contains("is not trusted"), qPrintable(rig.Errors()));
            // A refused key must not be stored, or the next attempt would connect without asking.
            QVERIFY(!QFileInfo::exists(keyFile));
            QVERIFY(!tunnel.IsTunnelActive());
        }
        {
            TScriptedAnswers answers;
            answers.Button(QMessageBox::Ok);
            tunnel.LocalPort = FreeLocalPort();
            QVERIFY2(rig.Connect(), qPrintable(rig.Errors()));
            QCOMPARE(answers.Prompts.size(), 1);
            QVERIFY(QFileInfo::exists(keyFile));
            // The connection goes to the local end of the tunnel and not to the server typed in
            // the form, which shows that the traffic takes the SSH way.
            QCOMPARE(rig.DB.GetConnection()->Server, std::string("127.0.0.1"));
            QCOMPARE(rig.DB.GetConnection()->Port, tunnel.LocalPort);
        }
        // Ends the session, so that the third attempt has to open the tunnel and check the host
        // key again.
        rig.DB.GetLogon()->Disconnect();
        {
            TScriptedAnswers answers;  // a stored key: no question
            tunnel.LocalPort = FreeLocalPort();
            QVERIFY2(rig.Connect(), qPrintable(rig.Errors()));
            QCOMPARE(answers.Prompts.size(), 0);
        }
    }
};

VK_QTEST_MAIN(TstServerLogons)
#include "tst_server_logons.moc"
