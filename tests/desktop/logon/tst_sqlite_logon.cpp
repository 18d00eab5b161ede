// The logon dialog base on the SQLite dialog: field transfer, validation, the connect flow
// with its status texts, recent logons, use modes, and the file that is never created.
#include "LogonTestKit.h"
#include "support/DesktopTest.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "database/UDBLogon.h"
#include "database/types/sqlite/USqliteDBLogonOption.h"
#include "desktop/logon/ULogonForms.h"
#include "desktop/logon/USqliteLogonForm.h"

namespace {

// Counts the loads, so a selection made from code can be seen not to load twice.
class TCountingSqliteForm : public TSqliteLogonForm
{
public:
    // Counts from construction, so the load that happens while Bind attaches the form is included.
    int Loads = 0;
    void LoadFromOption(TDBLogonOption& option) override
    {
        // Delegates after counting, so the controls are still filled and a test can check both the
        // count and the field values.
        ++Loads;
        TSqliteLogonForm::LoadFromOption(option);
    }
};

// Fails with the given text and no hint.
class TFailingForm : public TSqliteLogonForm
{
public:
    std::string Text;
    // Replaces the whole connect step, so no database is touched; the file name in the test only
    // has to get past validation.
    void Connect() override { throw Exception(Text); }
    // An empty hint keeps the reported message down to Text alone, which lets the test compare it
    // exactly.
    std::string GetErrorHint() override { return {}; }
};

// One logon with the dialog prepared for it. Form is a plain pointer obtained from Forms and is
// not deleted here. Forms is declared after Logon, so it is destroyed first, while the logon still
// exists.
struct TLogonRig {
    TDBLogon Logon{"SQLite"};
    TLogonForms Forms;
    TDBLogonForm* Form = nullptr;
    QStringList Errors;
    TLogonRig(TFormUseMode mode = TFormUseMode::fumMultiLogon)
    {
        Form = Forms.PrepareLogonForm(Logon);
        Form->SetFormUseMode(mode);
        // With this handler set, a connect error lands in Errors; without one it leaves
        // ConnectClick as an exception, which blankErrorReachesTheDefaultHandlerAsConnectFailed
        // relies on. The lambda holds this, so a rig must stay where it was built.
        Form->OnConnectError = [this](const std::string& e) { Errors << QStr(e); };
    }
    // The destructor body runs before the members are destroyed, so the logon is closed while the
    // dialog bound to it is still there.
    ~TLogonRig() { Logon.Disconnect(); }
    QLineEdit* File() { return Child<QLineEdit>(Form, "edtSqliteFile"); }
    QLineEdit* Password() { return Child<QLineEdit>(Form, "edtPassword"); }
    QLabel* Status() { return Child<QLabel>(Form, "lblConnect"); }
    QComboBox* Recent() { return Child<QComboBox>(Form, "cbbRecentDatabases"); }
};

// Binds a form made by the test to a logon, as the holder does.
void Bind(TDBLogonForm& form, TDBLogon& logon)
{
    // The form works on the logon's own tunnel, option and connection, so the logon has to outlive
    // it. Callers declare the logon first, which makes the form go first. When Bind returns, the
    // newest stored logon is already loaded.
    form.SSHConnection = logon.GetTunnel();
    form.DBLogonOption = logon.GetLogonOption();
    form.SetConnection(logon.GetConnection());
    form.SetFormUseMode(TFormUseMode::fumMultiLogon);
}

}  // namespace

// Qt Test runs init before each test slot, but FDir lives as long as the object. Tests share that
// folder, so each uses file names of its own.
class TstSqliteLogon : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;
    // Only builds a path inside the temporary folder; MakeSqliteDb or the test itself has to
    // create the file.
    QString Db(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }

private slots:
    // Stored logons would otherwise carry over between tests, and checks such as an empty recent
    // list would depend on the order of the tests.
    void init()
    {
        QDir(QStr(GetAppDataFolder())).removeRecursively();
        InstallGuiAgent();
    }

    // Checks both directions: option to controls with LoadFromOption, then changed controls back
    // to the option with SaveToOption.
    void transfersEveryField()
    {
        TLogonRig rig;
        auto& option = static_cast<TSqliteDBLogonOption&>(*rig.Logon.GetLogonOption());
        option.Database = "/data/my db.sqlite";
        option.Password = " pass word ";
        option.SavePassword = true;
        // This flag is stored as the text "True" or "False", unlike SavePassword, which is a bool.
        option.UseUnicode = "False";
        rig.Form->LoadFromOption(option);
        QCOMPARE(rig.File()->text(), QStringLiteral("/data/my db.sqlite"));
        QCOMPARE(rig.Password()->text(), QStringLiteral(" pass word "));
        QVERIFY(Child<QCheckBox>(rig.Form, "chkSavePassword")->isChecked());
        QVERIFY(!Child<QCheckBox>(rig.Form, "chkUseUnicode")->isChecked());

        // The two boxes are treated differently on saving: "  /other.db  " is stored as
        // "/other.db", while the password keeps its outer blanks, since they can be part of it.
        rig.File()->setText(QStringLiteral("  /other.db  "));
        rig.Password()->setText(QStringLiteral("  kept as typed "));
        Child<QCheckBox>(rig.Form, "chkUseUnicode")->setChecked(true);
        Child<QCheckBox>(rig.Form, "chkSavePassword")->setChecked(false);
        rig.Form->SaveToOption(option);
        QCOMPARE(option.Database, std::string("/other.db"));
        QCOMPARE(option.Password, std::string("  kept as typed "));
        QCOMPARE(option.UseUnicode, std::string("True"));
        QVERIFY(!option.SavePassword);
        QVERIFY2(ControlsWithoutAccessibleName(rig.Form).isEmpty(), qPrintable(ControlsWithoutAccessibleName(rig.Form).join(",")));
    }

    void emptyFileNameIsRefusedWithFocusOnTheBox()
    {
        TLogonRig rig;
        // QApplication::focusWidget only answers for an active window, so the form must be shown
        // and active before focus can be checked.
        QVERIFY(ShowActive(rig.Form));
        TScriptedAnswers answers;
        rig.File()->clear();
        // Focus starts on another box, so finding it on the file box later proves that validation
        // moved it.
        rig.Password()->setFocus();
        rig.Form->ConnectClick();
        QCOMPARE(answers.Messages(), QStringList{QStringLiteral("Please input Sqlite file name.")});
        QCOMPARE(QApplication::focusWidget(), rig.File());
        // Validation stops the click before the connect flow starts, so the status is still the
        // initial one and not "Cannot Connect.".
        QCOMPARE(rig.Status()->text(), QStringLiteral("Not Connected."));
        QVERIFY(!rig.Logon.IsConnected());
    }

    void connectsShowsStatusAndStoresTheLogon()
    {
        const QString file = Db("connects.db");
        MakeSqliteDb(file);
        QString statusDuring;
        // Starts as true so that the test fails if BeforeConnect is not called at all.
        bool buttonDuring = true;
        {
            // The inner scope closes this rig before the second one is built, so the second can
            // only know the logon from storage.
            TLogonRig rig;
            QCOMPARE(rig.Recent()->count(), 0);  // no stored logon: defaults
            // Runs inside ConnectClick, the one moment when the intermediate status and the
            // disabled button can be seen. The captured variables live outside the scope because
            // they are checked after it.
            rig.Form->BeforeConnect = [&](TDBLogonForm* f) {
                statusDuring = Child<QLabel>(f, "lblConnect")->text();
                buttonDuring = Child<QPushButton>(f, "btnConnect")->isEnabled();
            };
            rig.File()->setText(file);
            rig.Form->ConnectClick();
            QVERIFY2(rig.Errors.isEmpty(), qPrintable(rig.Errors.join('\n')));
            QVERIFY(rig.Logon.IsConnected());
            QCOMPARE(rig.Status()->text(), QStringLiteral("Connected."));
            QCOMPARE(rig.Status()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
            QVERIFY(Child<QPushButton>(rig.Form, "btnConnect")->isEnabled());
        }
        QCOMPARE(statusDuring, QStringLiteral("Connecting ..."));
        QVERIFY(!buttonDuring);
        // A dialog prepared afterwards shows the new logon first and loads it.
        TLogonRig again;
        QCOMPARE(again.Recent()->count(), 1);
        QVERIFY(again.Recent()->itemText(0).contains(file));
        QCOMPARE(again.File()->text(), file);
    }

    void missingFileIsNamedAndNeverCreated()
    {
        const QString file = Db("missing.db");
        TLogonRig rig;
        rig.File()->setText(file);
        rig.Form->ConnectClick();
        // SQLite creates a missing file when it opens one by default, so a mistyped name would
        // leave an empty database behind.
        QVERIFY(!QFile::exists(file));
        QVERIFY(!rig.Logon.IsConnected());
        QCOMPARE(rig.Status()->text(), QStringLiteral("Cannot Connect."));
        QCOMPARE(rig.Status()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // The text is the error followed by the hint with the file name, which is why the path
        // appears twice.
        QCOMPARE(rig.Errors, QStringList{"File " + file + " not exists.  Sqlite file: " + file});
        TLogonRig again;
        QCOMPARE(again.Recent()->count(), 0);  // a failed attempt stores nothing
    }

    void notADatabaseAddsThePasswordHint()
    {
        const QString file = Db("text.db");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' have no SQLite header. An encrypted database looks the same from
        // outside, hence the hint about a password.
        f.write(QByteArray(4096, 'x'));
        f.close();
        TLogonRig rig;
        rig.File()->setText(file);
        rig.Form->ConnectClick();
        QCOMPARE(rig.Errors.size(), 1);
        QVERIFY2(rig.Errors[0].contains("\r\nMaybe you need input the password.\r\n  Sqlite file: "),
                 qPrintable(rig.Errors[0]));
        // Emptied so that the size check below counts the second attempt alone. With a password
        // typed, the hint changes from a missing to a wrong one.
        rig.Errors.clear();
        rig.Password()->setText(QStringLiteral("key"));
        rig.Form->ConnectClick();
        QCOMPARE(rig.Errors.size(), 1);
        QVERIFY2(rig.Errors[0].contains("\r\nMaybe you used a wrong password.\r\n"), qPrintable(rig.Errors[0]));
    }

    void blankErrorReachesTheDefaultHandlerAsConnectFailed()
    {
        TDBLogon logon("SQLite");
        TFailingForm form;
        Bind(form, logon);
        Child<QLineEdit>(&form, "edtSqliteFile")->setText(QStringLiteral("x.db"));
        // Two rounds on one form: "   " trims to nothing and becomes "Connect failed.", while "
        // refused " is trimmed to "refused".
        for (const char* text : {"   ", " refused "}) {
            form.Text = text;
            QString raised;
            try {
                form.ConnectClick();
            } catch (const Exception& e) {
                raised = QStr(e.Message());
            }
            QCOMPARE(raised, QString::fromLatin1(text).trimmed().isEmpty() ? QStringLiteral("Connect failed.")
                                                                            : QStringLiteral("refused"));
            // The connecting state must be undone even when the error leaves ConnectClick as an
            // exception, or the form could not be used for another attempt.
            QVERIFY(!form.IsConnecting());
            QVERIFY(Child<QPushButton>(&form, "btnConnect")->isEnabled());
        }
    }

    void useModesSetCaptionsAndButtons()
    {
        const QString file = Db("modes.db");
        MakeSqliteDb(file);
        TLogonRig config(TFormUseMode::fumConfig);
        // The ampersand marks the keyboard shortcut in a Qt caption and is removed so that its
        // position does not matter.
        QCOMPARE(Child<QPushButton>(config.Form, "btnConnect")->text().remove('&'), QStringLiteral("Test Connection"));
        QCOMPARE(config.Status()->text(), QString());
        config.File()->setText(file);
        config.Form->ConnectClick();
        QCOMPARE(config.Status()->text(), QStringLiteral("Successful!"));
        config.Logon.Disconnect();

        config.Form->SetFormUseMode(TFormUseMode::fumSwitchLogon);
        // isHidden reports an explicit hide, so it works although this form is never shown;
        // isVisible would be false for every control.
        QVERIFY(Child<QPushButton>(config.Form, "btnConnect")->isHidden());
        QVERIFY(Child<QPushButton>(config.Form, "btnHelp")->isHidden());
        QVERIFY(config.Status()->isHidden());

        // Goes on with the same form, so this also shows that the caption changes back from "Test
        // Connection".
        config.Form->SetFormUseMode(TFormUseMode::fumSingleLogon);
        QCOMPARE(config.Form->windowTitle(), QStringLiteral("Logon - Vendrakolith"));
        QCOMPARE(Child<QPushButton>(config.Form, "btnConnect")->text().remove('&'), QStringLiteral("Connect"));
    }

    void olderRecentEntryReplacesEveryFieldAndCodeLoadsOnce()
    {
        const QString first = Db("first.db"), second = Db("second.db");
        MakeSqliteDb(first);
        MakeSqliteDb(second);
        {
            TLogonRig rig;
            rig.File()->setText(first);
            Child<QCheckBox>(rig.Form, "chkSavePassword")->setChecked(true);
            rig.Form->ConnectClick();
            rig.Logon.Disconnect();
            rig.File()->setText(second);
            // Unicode is the setting that differs between the two logons: the first was stored
            // with the box still checked, the second without it. Choosing the first again must
            // therefore turn it back on.
            Child<QCheckBox>(rig.Form, "chkUseUnicode")->setChecked(false);
            rig.Form->ConnectClick();
            QVERIFY(rig.Errors.isEmpty());
        }
        TDBLogon logon("SQLite");
        TCountingSqliteForm form;
        Bind(form, logon);
        QCOMPARE(form.Loads, 1);  // the newest, loaded once
        auto* recent = Child<QComboBox>(&form, "cbbRecentDatabases");
        QCOMPARE(recent->count(), 2);
        QCOMPARE(Child<QLineEdit>(&form, "edtSqliteFile")->text(), second);
        QVERIFY(!Child<QCheckBox>(&form, "chkUseUnicode")->isChecked());
        // The newest logon is at index 0, so index 1 is first.db. This change has to load, taking
        // the count from 1 to 2.
        recent->setCurrentIndex(1);  // as the user picks it
        QCOMPARE(form.Loads, 2);
        QCOMPARE(Child<QLineEdit>(&form, "edtSqliteFile")->text(), first);
        QVERIFY(Child<QCheckBox>(&form, "chkUseUnicode")->isChecked());
        QVERIFY(Child<QCheckBox>(&form, "chkSavePassword")->isChecked());
    }

    void aLayoutWithoutTheSharedControlsIsRefused()
    {
        // Defines only the required overrides and creates no controls, so the lookup made by
        // SetFormUseMode has nothing to find.
        struct TBare : TDBLogonForm {
            void InitForm() override {}
            bool Validate() override { return true; }
        } bare;
        // The object name appears in the error text, which tells a maintainer which layout lacks
        // the control.
        bare.setObjectName(QStringLiteral("BareForm"));
        QString raised;
        try {
            bare.SetFormUseMode(TFormUseMode::fumMultiLogon);
        } catch (const Exception& e) {
            raised = QStr(e.Message());
        }
        QCOMPARE(raised, QStringLiteral("Can not find 'lblConnect' in 'BareForm'"));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
VK_QTEST_MAIN(TstSqliteLogon)
#include "tst_sqlite_logon.moc"
