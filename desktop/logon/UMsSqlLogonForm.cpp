/*
 * Builds the logon dialog for SQL Server and Azure SQL and ties its widgets to the fields of a
 * TMsSqlDBLogonOption. The constructor makes the widgets first and binds them afterwards. InitForm
 * then fills the form from the recent logons and, in Azure mode, narrows that list and fixes the
 * authentication. The authentication box decides which credential widgets are enabled, so code
 * that changes it also runs cbbAuthenticationChange. AzureMode has to be set between construction
 * and InitForm, which reads it.
 */
#include "desktop/logon/UMsSqlLogonForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSignalBlocker>

#include "core/UAppDataFolder.h"
#include "database/dac/UUniDAC.h"
#include "database/types/mssql/UMsSqlDBDictionary.h"
#include "database/types/mssql/UMsSqlDBLogonOption.h"
#include "desktop/app/UDesktopSettings.h"

TMsSqlLogonForm::TMsSqlLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("MsSqlLogonForm"));
    setWindowTitle(tr("SQL Server Logon"));
    auto* body = new QWidget;
    auto* form = new QFormLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    FServer = MakeEdit(QStringLiteral("edServer"), QStringLiteral("127.0.0.1"));
    AddFormRow(form, tr("Ser&ver"), FServer, QStringLiteral("Server"));
    auto* port = MakeEdit(QStringLiteral("edtPort"), QStringLiteral("1433"));
    AddFormRow(form, tr("P&ort"), port, QStringLiteral("Port"));
    FAuthentication = new QComboBox;
    FAuthentication->setObjectName(QStringLiteral("cbbAuthentication"));
    FAuthentication->addItems({QStringLiteral("Windows Authentication"), QStringLiteral("SQL Server Authentication")});
    AddFormRow(form, tr("&Authentication"), FAuthentication, QStringLiteral("Authentication"));
    FUser = MakeEdit(QStringLiteral("edUsername"));
    AddFormRow(form, tr("User&name"), FUser, QStringLiteral("Username"));
    FPassword = MakeEdit(QStringLiteral("edPassword"), {}, false, true);
    AddFormRow(form, tr("&Password"), FPassword, QStringLiteral("Password"));
    FSave = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    form->addRow(FSave);
    auto* database = new TDropDownComboBox;
    database->setObjectName(QStringLiteral("cbbDatabase"));
    database->setEditable(true);
    database->addItem(QStringLiteral("master"));
    AddFormRow(form, tr("Data&base"), database, QStringLiteral("Database"));
    auto* encrypt = MakeCheck(QStringLiteral("chkSSLEncrypt"), tr("SSL &Encrypt"), false);
    form->addRow(encrypt);
    BuildLayout(body);
    // The change signal is not connected yet, so this call brings the credential widgets in line
    // with the first entry, Windows Authentication.
    cbbAuthenticationChange();
    connect(FAuthentication, &QComboBox::currentIndexChanged, this, &TMsSqlLogonForm::cbbAuthenticationChange);

    using T = TMsSqlDBLogonOption;
    BindText(FUser, &T::Username, true);
    BindText(FServer, &T::Server, true);
    BindText(port, &T::Port, true);
    BindComboText(database, &T::Database, true);
    BindCustom<T>(
        [this](T& o) {
            // The enabled states are refreshed by hand after this, so they match the loaded value
            // whether or not the selection raised a change signal.
            SelectComboItemQuietly(FAuthentication, QStr(o.Authentication));
            cbbAuthenticationChange();
        },
        [this](T& o) { o.Authentication = StdStr(FAuthentication->currentText()); });
    BindCustom<T>([encrypt](T& o) { encrypt->setChecked(o.SSLEncrypt); },
                  [encrypt](T& o) { o.SSLEncrypt = encrypt->isChecked(); });
    BindPassword(FPassword, FSave);
    SetupDatabaseList(database, [](TDBDictionary& d) { return GetMsSqlDatabaseNames(d); });
}

void TMsSqlLogonForm::cbbAuthenticationChange()
{
    // Index 0 is Windows Authentication and index 1 SQL Server Authentication; an empty selection,
    // index -1, disables the credentials too.
    bool server = FAuthentication->currentIndex() > 0;
    FUser->setEnabled(server);
    FPassword->setEnabled(server);
    FSave->setEnabled(server);
}

void TMsSqlLogonForm::InitForm()
{
    InitRecentList();
    auto* recent = findChild<QComboBox*>(QStringLiteral("cbbRecentDatabases"));
    if (AzureMode) {
        const QString suffix = ::AzureHostSuffix();
        QSignalBlocker quiet(recent);
        // Runs from the end because removing an item shifts the later ones down; the blocker keeps
        // the removals from raising selection signals.
        for (int i = recent->count() - 1; i >= 0; --i)
            if (!recent->itemText(i).contains(suffix, Qt::CaseInsensitive))
                recent->removeItem(i);
    }
    if (!HasRecentLogons()) {
        FServer->setText(QStringLiteral("localhost"));
    } else if (AzureMode) {
        // The newest logon loaded by the list may have been a plain SQL Server one.
        {
            QSignalBlocker quiet(recent);
            recent->setCurrentIndex(0);
        }
        // The first entry of the filtered list is loaded explicitly, as the blocked selection
        // above raises no signal.
        DBLogonOption->LoadRecent(StdStr(recent->itemText(0)));
        LoadFromOption(*DBLogonOption);
    }
    if (AzureMode) {
        // Comes after the loading above, which can bring back Windows Authentication.
        // setCurrentIndex raises no signal when index 1 is already chosen, hence the direct call
        // after it.
        FAuthentication->setCurrentIndex(1);
        cbbAuthenticationChange();
        FAuthentication->setEnabled(false);
    }
}

bool TMsSqlLogonForm::Validate()
{
    if (FServer->text().isEmpty())
        return Fail("Please input Server.", FServer);
    return true;
}

void TMsSqlLogonForm::Connect()
{
    Connection()->Connect();
}
