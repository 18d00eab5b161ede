/*
 * Builds the MySQL / MariaDB logon dialog, binds it to a TMysqlDBLogonOption and makes sure a
 * logon ends up with a database where the server has one to offer. InitForm relies on the recent
 * logons and falls back to fixed defaults when there are none. Connect lets the base class do the
 * connecting, then looks at the resulting connection and, if it names no database, hands over to
 * ChooseMySqlDefaultDatabase. That step queries the server, so it needs the open connection.
 */
#include "desktop/logon/UMysqlLogonForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QTabWidget>

#include "database/UDBDictionary.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "database/dac/UUniDAC.h"
#include "database/types/mysql/UMysqlDBLogonOption.h"

TMysqlLogonForm::TMysqlLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("MysqlLogonForm"));
    setWindowTitle(tr("MySQL / MariaDB Logon"));
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    FServer = MakeEdit(QStringLiteral("edServer"), QStringLiteral("localhost"));
    AddFormRow(form, tr("Ho&st"), FServer, QStringLiteral("Server"));
    FPort = MakeEdit(QStringLiteral("edPort"), QStringLiteral("3306"), true);
    AddFormRow(form, tr("P&ort"), FPort, QStringLiteral("Port"));
    auto* database = new TDropDownComboBox;
    database->setObjectName(QStringLiteral("cbbDatabase"));
    database->setEditable(true);
    FDatabase = database;
    AddFormRow(form, tr("Data&base"), database, QStringLiteral("Database"));
    FUser = MakeEdit(QStringLiteral("edUsername"));
    AddFormRow(form, tr("User&name"), FUser, QStringLiteral("Username"));
    FPassword = MakeEdit(QStringLiteral("edPassword"), {}, false, true);
    AddFormRow(form, tr("&Password"), FPassword, QStringLiteral("Password"));
    auto* save = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    FUnicode = MakeCheck(QStringLiteral("chkUseUnicode"), tr("Use &Unicode"), true);
    form->addRow(save);
    form->addRow(FUnicode);
    QTabWidget* pages = MakePages(QStringLiteral("MySQL / MariaDB"), page);
    AddSSHPage(pages);
    AddSSLPage(pages);
    BuildLayout(pages);

    using T = TMysqlDBLogonOption;
    BindText(FUser, &T::Username, true);
    BindText(FServer, &T::Server, true);
    BindComboText(FDatabase, &T::Database, true);
    BindText(FPort, &T::Port, false);
    BindPassword(FPassword, save);
    BindUseUnicode(FUnicode);
    BindSSH();
    BindSSL();
    SetupDatabaseList(database, [](TDBDictionary& d) { return d.GetSchemas(); });
}

void TMysqlLogonForm::InitForm()
{
    InitRecentList();
    // With recent logons the form keeps what InitRecentList left in it; the defaults below would
    // overwrite those values.
    if (HasRecentLogons())
        return;
    FUser->setText(QStringLiteral("root"));
    FPassword->clear();
    FServer->setText(QStringLiteral("localhost"));
    FDatabase->setEditText(QString());
    FPort->setText(QStringLiteral("3306"));
    FUnicode->setChecked(true);
}

bool TMysqlLogonForm::Validate()
{
    return ValidateSSH();
}

void TMysqlLogonForm::Connect()
{
    TDBLogonForm::Connect();
    // Only a logon picks a database; a connection for the database list keeps the box.
    if (Connection()->Connected() && Connection()->Database.empty() && !ListingDatabases())
        ChooseMySqlDefaultDatabase();
}

void TMysqlLogonForm::ChooseMySqlDefaultDatabase()
{
    // Takes the first schema that is not one of the three system names. With information_schema,
    // mysql and shop the choice is shop; with only information_schema and mysql the loop finds
    // nothing and the first name, information_schema, is used. The names are compared
    // case-sensitively.
    std::unique_ptr<TDBDictionary> dictionary = TDBObjectFactory::CreateDictionary(Connection());
    TStringList names = dictionary->GetSchemas();
    std::string chosen;
    for (const std::string& n : names)
        if (n != "information_schema" && n != "performance_schema" && n != "mysql") {
            chosen = n;
            break;
        }
    if (chosen.empty() && !names.empty())
        chosen = names.front();
    // Through the logon, so the session itself uses the database, not only the setting.
    if (Logon)
        Logon->ChangeDatabase(chosen);
    else
        Connection()->Database = chosen;
    // Shows what the connection now holds rather than the chosen name, so the box follows the
    // connection's own setting after either branch.
    FDatabase->setEditText(QStr(Connection()->Database));
}
