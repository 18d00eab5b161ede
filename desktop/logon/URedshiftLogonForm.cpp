/*
 * Builds the Redshift logon dialog, where a single end point text takes the place of separate
 * server, port and database fields. The constructor binds the widgets to a TRedshiftDBLogonOption,
 * InitForm fills them from the recent logons, and Validate asks for all three texts. Connecting is
 * left to the base class.
 */
#include "desktop/logon/URedshiftLogonForm.h"

#include <QCheckBox>
#include <QFormLayout>

#include "database/types/redshift/URedshiftDBLogonOption.h"

TRedshiftLogonForm::TRedshiftLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("RedshiftLogonForm"));
    setWindowTitle(tr("Redshift Logon"));
    auto* body = new QWidget;
    auto* form = new QFormLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    FEndpoint = MakeEdit(QStringLiteral("edtEndpoint"));
    FEndpoint->setPlaceholderText(QStringLiteral("cluster.region.redshift.amazonaws.com:5439/dev"));
    AddFormRow(form, tr("&Endpoint"), FEndpoint, QStringLiteral("Endpoint"));
    FUser = MakeEdit(QStringLiteral("edtUsername"));
    AddFormRow(form, tr("User&name"), FUser, QStringLiteral("Username"));
    FPassword = MakeEdit(QStringLiteral("edtPassword"), {}, false, true);
    AddFormRow(form, tr("&Password"), FPassword, QStringLiteral("Password"));
    auto* save = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    auto* unicode = MakeCheck(QStringLiteral("chkUseUnicode"), tr("Use &Unicode"), true);
    // The box is hidden but still bound below, so the Unicode setting keeps passing between the
    // option and the form without the user seeing it.
    unicode->hide();
    form->addRow(save);
    form->addRow(unicode);
    BuildLayout(body);

    using T = TRedshiftDBLogonOption;
    BindText(FEndpoint, &T::Endpoint, true);
    BindText(FUser, &T::Username, true);
    BindPassword(FPassword, save);
    BindUseUnicode(unicode);
}

void TRedshiftLogonForm::InitForm()
{
    InitRecentList();
}

bool TRedshiftLogonForm::Validate()
{
    // The checks follow the order of the fields, and the first empty one ends the validation with
    // its own message. Text made only of blanks counts as filled.
    if (FEndpoint->text().isEmpty())
        return Fail("Please input End Point.", FEndpoint);
    if (FUser->text().isEmpty())
        return Fail("Please input Username.", FUser);
    if (FPassword->text().isEmpty())
        return Fail("Please input Password.", FPassword);
    return true;
}
