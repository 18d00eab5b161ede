/*
 * Builds the PostgreSQL logon dialog and binds its widgets to a TPostgresDBLogonOption, with SSH
 * and SSL pages beside the main one. It adds no connecting step of its own, so the inherited
 * Connect does that work. The bindings carry values between widgets and option, while InitForm
 * supplies a server name when there is no recent logon.
 */
#include "desktop/logon/UPostgresLogonForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QTabWidget>

#include "database/types/postgres/UPostgresDBDictionary.h"
#include "database/types/postgres/UPostgresDBLogonOption.h"

TPostgresLogonForm::TPostgresLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("PostgresLogonForm"));
    setWindowTitle(tr("PostgreSQL Logon"));
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto* server = MakeEdit(QStringLiteral("edServer"), QStringLiteral("127.0.0.1"));
    AddFormRow(form, tr("Ser&ver"), server, QStringLiteral("Server"));
    auto* port = MakeEdit(QStringLiteral("edtPort"), QStringLiteral("5432"), true);
    AddFormRow(form, tr("P&ort"), port, QStringLiteral("Port"));
    auto* database = new TDropDownComboBox;
    database->setObjectName(QStringLiteral("cbbDatabase"));
    database->setEditable(true);
    database->setEditText(QStringLiteral("postgres"));
    AddFormRow(form, tr("Data&base"), database, QStringLiteral("Database"));
    auto* user = MakeEdit(QStringLiteral("edUsername"), QStringLiteral("postgres"));
    AddFormRow(form, tr("User&name"), user, QStringLiteral("Username"));
    auto* password = MakeEdit(QStringLiteral("edPassword"), {}, false, true);
    AddFormRow(form, tr("&Password"), password, QStringLiteral("Password"));
    auto* save = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    auto* unicode = MakeCheck(QStringLiteral("chkUseUnicode"), tr("Use &Unicode"), true);
    form->addRow(save);
    form->addRow(unicode);
    QTabWidget* pages = MakePages(QStringLiteral("PostgreSQL"), page);
    AddSSHPage(pages);
    AddSSLPage(pages);
    BuildLayout(pages);

    using T = TPostgresDBLogonOption;
    BindText(user, &T::Username, true);
    BindText(server, &T::Server, true);
    BindText(port, &T::Port, false);
    BindComboText(database, &T::Database, true);
    BindPassword(password, save);
    BindUseUnicode(unicode);
    BindSSH();
    BindSSL();
    // The names come from a query on a dictionary passed in by the base class, so the lambda needs
    // no access to this form.
    SetupDatabaseList(database, [](TDBDictionary& d) { return GetPostgresDatabaseNames(d); });
    // Of the widgets made here only the server edit is kept as a member, because InitForm writes
    // to it; the others are reached through their bindings.
    FServer = server;
}

void TPostgresLogonForm::InitForm()
{
    InitRecentList();
    // Asked after InitRecentList, so a server name loaded from a recent logon is not overwritten.
    if (!HasRecentLogons())
        FServer->setText(QStringLiteral("localhost"));
}

bool TPostgresLogonForm::Validate()
{
    return ValidateSSH();
}
