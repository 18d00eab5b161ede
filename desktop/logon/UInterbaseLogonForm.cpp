/*
 * Builds the InterBase / Firebird dialog and ties its controls to the fields of the logon option.
 * The constructor creates the controls, lays them out on tab pages, then registers one binding per
 * value; the base class runs those bindings to move values in either direction, so no load or save
 * code is needed here. InitForm, reached when a connection is set, fills in defaults if there is
 * no recent logon. Validate runs in the connect flow before the attempt.
 */
#include "desktop/logon/UInterbaseLogonForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QTabWidget>

#include "database/types/interbase/UInterbaseDBLogonOption.h"

TInterbaseLogonForm::TInterbaseLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("InterbaseLogonForm"));
    setWindowTitle(tr("InterBase / FireBird Logon"));
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    FServer = MakeEdit(QStringLiteral("edServer"), QStringLiteral("localhost"));
    AddFormRow(form, tr("Ho&st"), FServer, QStringLiteral("Server"));
    // The port edit takes typed digits only, though it may be left empty.
    FPort = MakeEdit(QStringLiteral("edPort"), QStringLiteral("3050"), true);
    AddFormRow(form, tr("P&ort"), FPort, QStringLiteral("Port"));
    FDatabase = new TFileNameBox(QStringLiteral("edtDatabase"), TFileNameBox::TKind::OpenFile);
    FDatabase->Filter = tr("Firebird databases (*.fdb *.gdb *.ib);;All Files (*)");
    AddFormRow(form, tr("Data&base"), FDatabase, QStringLiteral("Database"));
    FUser = MakeEdit(QStringLiteral("edUsername"));
    AddFormRow(form, tr("User&name"), FUser, QStringLiteral("Username"));
    FPassword = MakeEdit(QStringLiteral("edPassword"), {}, false, true);
    AddFormRow(form, tr("&Password"), FPassword, QStringLiteral("Password"));
    auto* library = new TFileNameBox(QStringLiteral("edtClientLibrary"), TFileNameBox::TKind::OpenFile);
    library->Filter = tr("Libraries (*.so *.so.*);;All Files (*)");
    AddFormRow(form, tr("Client &Library"), library, QStringLiteral("ClientLibrary"));
    auto* save = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    FUnicode = MakeCheck(QStringLiteral("chkUseUnicode"), tr("Use &Unicode"), true);
    form->addRow(save);
    form->addRow(FUnicode);
    QTabWidget* pages = MakePages(QStringLiteral("InterBase / FireBird"), page);
    AddSSHPage(pages);
    AddSSLPage(pages);
    // Neither page is offered for this type; their settings still travel with the logon.
    pages->setTabVisible(pages->indexOf(FSSH.Page), false);
    pages->setTabVisible(pages->indexOf(FSSL.Page), false);
    BuildLayout(pages);

    using T = TInterbaseDBLogonOption;
    // The bindings cast the option to T without a check, so DBLogonOption must be a
    // TInterbaseDBLogonOption whenever this dialog loads or saves.
    BindText(FUser, &T::Username, true);
    BindText(FServer, &T::Server, true);
    BindText(FDatabase->Edit(), &T::Database, true);
    // Port and library path are saved exactly as they stand in the edit, while user, server and
    // database lose outer blanks: " SYSDBA " is stored as "SYSDBA".
    BindText(FPort, &T::Port, false);
    BindText(library->Edit(), &T::ClientLibrary, false);
    BindPassword(FPassword, save);
    BindUseUnicode(FUnicode);
    BindSSH();
    BindSSL();
}

void TInterbaseLogonForm::InitForm()
{
    // Has to come first: it fills the recent box that HasRecentLogons looks at, and loads the
    // newest logon, which the defaults below would otherwise overwrite.
    InitRecentList();
    if (HasRecentLogons())
        return;
    FUser->setText(QStringLiteral("SYSDBA"));
    FPassword->clear();
    FServer->setText(QStringLiteral("localhost"));
    FDatabase->SetText(QString());
    FPort->setText(QStringLiteral("3050"));
    FUnicode->setChecked(true);
}

bool TInterbaseLogonForm::Validate()
{
    // Host, database and user may be empty. The SSH checks still matter although that page is
    // hidden, because a loaded logon can have Use SSH switched on.
    return ValidateSSH();
}
