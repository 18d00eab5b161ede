// "Vendrakolith Logon": the type list and the type remembered, the embedded dialog of the
// chosen type, both factories switched together, connect, abort, and the embedded dialogs
// outliving the dialog that showed them.
#include "LogonTestKit.h"
#include "support/DesktopTest.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "core/UAppDataFolder.h"
#include "database/UDBLogon.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "desktop/logon/UDBLogonForm.h"
#include "desktop/logon/ULogonForms.h"
#include "desktop/logon/USwitchableDBLogonForm.h"
#include "desktop/logon/USwitchableDBLogonUI.h"
#include "desktop/logon/UVendrakolithDBTypeChangeNotifier.h"
#include "engine/ULobObjectFactory.h"
#include "database/UDBObjectFactory.h"
#include "database/ULogonOption.h"
#include "database/types/mssql/UMsSqlDBLogonOption.h"

namespace {

// Everything the switchable dialog needs, declared before the dialog itself. The factories, the
// notifier and the embedded forms belong to the rig, so one dialog can be closed and another
// opened over the same objects.
struct TSwitchRig {
    TMultipleProxyDBObjectFactory DB;
    TMultipleProxyLobObjectFactory Lob;
    TVendrakolithDBTypeChangeNotifier Notifier;
    TLogonForms Forms;
    std::unique_ptr<TSwitchableDBLogonForm> Dialog;
    TSwitchRig()
    {
        // Both factories are registered before Open, because opening the dialog already selects
        // the remembered type and both have to follow it.
        Notifier.SetDBObjectFactory(&DB);
        Notifier.SetLobObjectFactory(&Lob);
        Open();
    }
    ~TSwitchRig()
    {
        // The dialog goes first, while the factories and forms it points to still exist. The logon
        // is closed afterwards, if there is one.
        Dialog.reset();
        if (TDBLogon* l = DB.GetLogon())
            l->Disconnect();
    }
    // Also called by embeddedDialogOutlivesTheDialog to build a second dialog over the same Forms.
    // On return the remembered type is selected and its form embedded.
    void Open()
    {
        Dialog = std::make_unique<TSwitchableDBLogonForm>();
        Dialog->SetLogonForms(&Forms);
        Dialog->SetDBObjectFactory(&DB);
        Dialog->SetTypeChangeNotifier(&Notifier);
    }
    QComboBox* Types() { return Child<QComboBox>(Dialog.get(), "cbbDBType"); }
    QPlainTextEdit* Errors() { return Child<QPlainTextEdit>(Dialog.get(), "memError"); }
    // Asks the controller on each call, since the embedded form changes with the selected type.
    TDBLogonForm* Embedded() { return Dialog->Controller()->EmbeddedForm(); }
    // Runs the dialog; `act` runs once it is shown. A dialog still open after 10 s is aborted.
    bool Execute(std::function<void()> act)
    {
        // Execute blocks, so the action is queued beforehand and runs from the dialog's event
        // loop. Blocking also keeps the caller's locals alive, which the actions capture by
        // reference.
        QTimer::singleShot(0, Dialog.get(), act);
        // Keeps a stuck test from hanging: reject makes Execute return false. The dialog is the
        // timer's context, so a pending timer is dropped when the dialog is destroyed.
        QTimer::singleShot(10000, Dialog.get(), [this] { Dialog->reject(); });
        return Dialog->Execute();
    }
};

}  // namespace

class TstSwitchableLogon : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void init()
    {
        QDir(QStr(GetAppDataFolder())).removeRecursively();
        InstallGuiAgent();
        // Gives each test the same starting type; a test that needs another one overwrites it
        // before it builds its rig.
        WriteAppSetting("LastDBType", "SQLite");
    }

    void lastTypeSelectsAndEmbedsItsDialog()
    {
        TSwitchRig rig;
        QCOMPARE(rig.Dialog->windowTitle(), QStringLiteral("Vendrakolith Logon"));
        QCOMPARE(rig.Types()->count(), 10);
        QCOMPARE(rig.Types()->itemText(2), QStringLiteral("InterBase / FireBird"));
        QCOMPARE(rig.Types()->currentText(), QStringLiteral("SQLite"));
        // The database and the Lob factory must name the same type, or the two would work for
        // different databases.
        QCOMPARE(rig.DB.GetDBTypeName(), std::string("SQLite"));
        QCOMPARE(rig.Lob.GetDBTypeName(), std::string("SQLite"));
        TDBLogonForm* form = rig.Embedded();
        QVERIFY(form);
        QCOMPARE(form->objectName(), QStringLiteral("SqliteLogonForm"));
        QCOMPARE(form->parentWidget(), Child<QWidget>(rig.Dialog.get(), "pnlDBLogon"));
        // In this mode the form hides its own Connect button, because the surrounding dialog
        // supplies one.
        QCOMPARE(form->FormUseMode(), TFormUseMode::fumSwitchLogon);
        QVERIFY(Child<QPushButton>(form, "btnConnect")->isHidden());
        QVERIFY2(ControlsWithoutAccessibleName(rig.Dialog.get()).isEmpty(), qPrintable(ControlsWithoutAccessibleName(rig.Dialog.get()).join(",")));
    }

    void storedTypeSelectsItsItem_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("form");
        QTest::newRow("current form") << "MySQL / MariaDB" << "MySQL / MariaDB" << "MysqlLogonForm";
        // Older settings hold the short name, which still has to find the joined caption: "MySQL"
        // selects "MySQL / MariaDB".
        QTest::newRow("older MySQL") << "MySQL" << "MySQL / MariaDB" << "MysqlLogonForm";
        QTest::newRow("older InterBase") << "InterBase" << "InterBase / FireBird" << "InterbaseLogonForm";
        // Azure SQL has its own item but shares the logon form of SQL Server.
        QTest::newRow("Azure") << "Azure SQL" << "Azure SQL" << "MsSqlLogonForm";
        QTest::newRow("unknown") << "Informix" << "Access" << "AccessLogonForm";
        // The stored name is matched with regard to case, so "sqlite" counts as unknown and falls
        // back to Access, as an empty setting does.
        QTest::newRow("case differs") << "sqlite" << "Access" << "AccessLogonForm";
        QTest::newRow("none") << "" << "Access" << "AccessLogonForm";
    }
    void storedTypeSelectsItsItem()
    {
        QFETCH(QString, stored);
        QFETCH(QString, item);
        QFETCH(QString, form);
        // Must come before the rig, since the setting is read while the dialog is being set up.
        WriteAppSetting("LastDBType", StdStr(stored));
        TSwitchRig rig;
        QCOMPARE(rig.Types()->currentText(), item);
        QCOMPARE(rig.Embedded()->objectName(), form);
        // The caption can differ from the factory's type name, so it is translated before the
        // comparison.
        QCOMPARE(QStr(rig.DB.GetDBTypeName()), QStr(TSwitchableDBLogonUI::TypeNameOfItem(item)));
        QCOMPARE(QStr(rig.Lob.GetDBTypeName()), QStr(rig.DB.GetDBTypeName()));
    }

    void switchingTypesSwapsDialogsAndReloadsTheStoredLogon()
    {
        WriteAppSetting("LastDBType", "SQL Server");
        TSwitchRig rig;
        // Kept across both switches to prove that the form is taken out and later put back, not
        // built anew.
        TDBLogonForm* mssql = rig.Embedded();
        QCOMPARE(mssql->objectName(), QStringLiteral("MsSqlLogonForm"));
        // A stored logon made meanwhile is loaded when the type is chosen again.
        std::unique_ptr<TDBLogonOption> o = TDBObjectFactory::CreateLogonOption("SQL Server");
        // The cast holds because the factory was asked for the "SQL Server" option.
        static_cast<TMsSqlDBLogonOption&>(*o).Server = "stored-sql";
        o->SaveAsRecent("stored-sql/master");
        // Unsaved text that must be gone after the return to this type, replaced by the stored
        // "stored-sql".
        FillChild(mssql, "edServer", "typed-but-not-used");
        rig.Types()->setCurrentText(QStringLiteral("SQLite"));
        QCOMPARE(rig.DB.GetDBTypeName(), std::string("SQLite"));
        QCOMPARE(rig.Lob.GetDBTypeName(), std::string("SQLite"));
        QCOMPARE(rig.Embedded()->objectName(), QStringLiteral("SqliteLogonForm"));
        // The form that was replaced loses its parent and is hidden but stays alive, so the
        // pointer can still be used here.
        QCOMPARE(mssql->parentWidget(), nullptr);
        QVERIFY(mssql->isHidden());
        // A form left behind in the panel would make this 2.
        QCOMPARE(Child<QWidget>(rig.Dialog.get(), "pnlDBLogon")->findChildren<TDBLogonForm*>().size(), 1);
        rig.Types()->setCurrentText(QStringLiteral("SQL Server"));
        QCOMPARE(rig.Embedded(), mssql);
        QCOMPARE(GetField(mssql, "edServer"), QStringLiteral("stored-sql"));
        QCOMPARE(ReadAppSetting("LastDBType"), std::string("SQL Server"));  // only a connect stores it
    }

    // The type's field and each logon field outside the tab pages start at one line.
    void fieldsLineUpUnderTheType_data()
    {
        QTest::addColumn<QString>("type");
        for (const char* t : {"SQLite", "SQL Server", "DBF", "Access"}) QTest::newRow(t) << t;
    }
    void fieldsLineUpUnderTheType()
    {
        QFETCH(QString, type);
        TSwitchRig rig;
        // For "SQLite" this changes nothing, as init has already made it the remembered type; the
        // other rows switch the form.
        rig.Types()->setCurrentText(type);
        rig.Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.Dialog.get()));
        // Positions are mapped to the dialog, because the type box and the logon fields have
        // different parents and their own x values cannot be compared.
        const int left = rig.Types()->mapTo(rig.Dialog.get(), QPoint()).x();
        QStringList off;
        int lined = 0;
        for (QLabel* label : rig.Embedded()->findChildren<QLabel*>()) {
            // The buddy ties a label to its input field. A label without one gives null, skips the
            // loop below and is passed over by the check after it.
            QWidget* field = label->buddy();
            bool onPage = false;
            // Climbs from the field towards the dialog; a QTabWidget on the way means the field
            // sits on a page, where another indent is expected.
            for (QWidget* w = field; w && w != rig.Dialog.get(); w = w->parentWidget())
                onPage = onPage || qobject_cast<QTabWidget*>(w);
            if (!field || !field->isVisibleTo(rig.Dialog.get()) || onPage)
                continue;
            const int x = field->mapTo(rig.Dialog.get(), QPoint()).x();
            ++lined;
            // Gathers each deviation, so one failure message lists them all with their positions.
            if (x != left)
                off << QStringLiteral("%1 at %2").arg(label->text()).arg(x);
        }
        // Without this the test would pass when no field was compared at all.
        QVERIFY(lined >= 2);
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("type field at %1; ").arg(left) + off.join(", ")));
    }

    void helpOpensTheTypesPage_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("page");
        QTest::newRow("SQL Server") << "SQL Server" << "mssql";
        QTest::newRow("Azure SQL") << "Azure SQL" << "azure_sql";
        QTest::newRow("InterBase") << "InterBase / FireBird" << "interbase";
        QTest::newRow("MySQL") << "MySQL / MariaDB" << "mysql";
        QTest::newRow("SQLite") << "SQLite" << "sqlite";
    }
    void helpOpensTheTypesPage()
    {
        QFETCH(QString, item);
        QFETCH(QString, page);
        WriteAppSetting("HelpSite", "https://help.example/");
        WriteAppSetting("LastDBType", StdStr(item));
        TSwitchRig rig;
        // Has to exist before the click, as it records the request to open the address, which is
        // read back below.
        TScriptedAnswers answers;
        // The embedded dialog has a (hidden) Help button of the same name.
        Child<QPushButton>(rig.Dialog->findChild<QDialogButtonBox*>(), "btnHelp")->click();
        // Checked before last() is used, which needs a list that is not empty.
        QCOMPARE(answers.Count(TPromptKind::OpenUrl), 1);
        QCOMPARE(answers.Prompts.last().Text, "https://help.example/database/" + page + "_logon.html");
    }

    void connectRemembersTheTypeAndCloses()
    {
        const QString file = FDir.filePath("switch.db");
        MakeSqliteDb(file);
        WriteAppSetting("LastDBType", "SQLite");
        TSwitchRig rig;
        // True comes back only if the click connected and closed the dialog; a dialog that stays
        // open is rejected by the timer and gives false.
        bool ok = rig.Execute([&] {
            Child<QLineEdit>(rig.Embedded(), "edtSqliteFile")->setText(file);
            QTest::mouseClick(Child<QPushButton>(rig.Dialog.get(), "btConnect"), Qt::LeftButton);
        });
        QVERIFY(ok);
        QVERIFY(!rig.Dialog->isVisible());
        QCOMPARE(ReadAppSetting("LastDBType"), std::string("SQLite"));
        // The connection outlives the closed dialog, since it belongs to the factory's logon; the
        // rig's destructor ends it.
        QVERIFY(rig.DB.GetConnection()->Connected());
    }

    void aFailedConnectShowsTheErrorAndStays()
    {
        const QString file = FDir.filePath("absent.db");
        WriteAppSetting("LastDBType", "SQLite");
        TSwitchRig rig;
        TScriptedAnswers answers;
        bool stillOpen = false;
        // Results are carried out of the action and checked after Execute, because a failing
        // QVERIFY inside the lambda would only leave the lambda and not the test.
        QString afterFailure, afterValidation;
        bool ok = rig.Execute([&] {
            Child<QLineEdit>(rig.Embedded(), "edtSqliteFile")->setText(file);
            // Old text in the box shows that a new attempt replaces it and does not append to it.
            rig.Errors()->setPlainText(QStringLiteral("old"));
            Child<QPushButton>(rig.Dialog.get(), "btConnect")->click();
            afterFailure = rig.Errors()->toPlainText();
            stillOpen = rig.Dialog->isVisible();
            // A validation failure keeps the box: it is emptied only when a connect starts.
            Child<QLineEdit>(rig.Embedded(), "edtSqliteFile")->clear();
            Child<QPushButton>(rig.Dialog.get(), "btConnect")->click();
            afterValidation = rig.Errors()->toPlainText();
            // The dialog stays open after both failures, so the action has to close it for Execute
            // to return.
            Child<QPushButton>(rig.Dialog.get(), "btCancel")->click();
        });
        QVERIFY(!ok);
        QVERIFY(stillOpen);
        QVERIFY2(afterFailure.startsWith("File " + file + " not exists."), qPrintable(afterFailure));
        QCOMPARE(afterValidation, afterFailure);
        // The connect error is shown in the dialog's own box and not as a message, so it does not
        // add to this count.
        QCOMPARE(answers.Messages().size(), 1);  // the validation message only
        QCOMPARE(ReadAppSetting("LastDBType"), std::string("SQLite"));
        QVERIFY(!QFile::exists(file));
    }

    void abortAnswersFalseAndKeepsTheType()
    {
        TSwitchRig rig;
        // Cancel alone ends the dialog, without any connect attempt, so Execute answers false.
        bool ok = rig.Execute([&] { Child<QPushButton>(rig.Dialog.get(), "btCancel")->click(); });
        QVERIFY(!ok);
        QCOMPARE(ReadAppSetting("LastDBType"), std::string("SQLite"));
    }

    void embeddedDialogOutlivesTheDialog()
    {
        TSwitchRig rig;
        // A QPointer turns null when its object is deleted, so the check after the reset can tell
        // whether the form survived.
        QPointer<TDBLogonForm> form = rig.Embedded();
        Child<QLineEdit>(form, "edtSqliteFile")->setText(QStringLiteral("/kept.db"));
        rig.Dialog.reset();
        QVERIFY(form);
        QCOMPARE(form->parentWidget(), nullptr);
        // The handler must be cleared with the dialog; one left behind could reach into an object
        // that no longer exists.
        QVERIFY(!form->OnConnectError);
        rig.Open();
        // Comparing addresses proves reuse: Forms hands out the form it already holds for this
        // type.
        QCOMPARE(rig.Embedded(), form.data());  // the same dialog, prepared again
    }
};

// As the test class is defined in this .cpp file, its moc output has to be included below.
VK_QTEST_MAIN(TstSwitchableLogon)
#include "tst_switchable_logon.moc"
