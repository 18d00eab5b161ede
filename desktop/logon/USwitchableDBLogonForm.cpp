/*
 * Puts together the logon window in which the user picks a database type, fills in that type's
 * form, and connects or aborts. The window makes the type box, the panel, the error box and the
 * buttons, and hands the first three to a TSwitchableDBLogonUI, which does the actual work. The
 * setters initialise that helper before passing anything on, so they belong before Execute.
 * Execute runs the window modally and reports the state of the connection.
 */
#include "desktop/logon/USwitchableDBLogonForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/logon/ULogonFormKit.h"

#include "desktop/logon/UDBLogonForm.h"
#include "desktop/logon/USwitchableDBLogonUI.h"

TSwitchableDBLogonForm::TSwitchableDBLogonForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SwitchableDBLogonForm"));
    setWindowTitle(QStringLiteral("Vendrakolith Logon"));
    auto* outer = new QVBoxLayout(this);

    auto* top = new QFormLayout;
    cbbDBType = new QComboBox;
    cbbDBType->setObjectName(QStringLiteral("cbbDBType"));
    lblDBType = AddFormRow(top, tr("&Database Type"), cbbDBType, QStringLiteral("DBType"));
    outer->addLayout(top);

    pnlDBLogon = new QWidget;
    pnlDBLogon->setObjectName(QStringLiteral("pnlDBLogon"));
    auto* panelLayout = new QVBoxLayout(pnlDBLogon);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlDBLogon, 1);

    memError = new QPlainTextEdit;
    memError->setObjectName(QStringLiteral("memError"));
    memError->setAccessibleName(tr("Connection errors"));
    memError->setReadOnly(true);
    memError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memError->setTabChangesFocus(true);
    QPalette p = memError->palette();
    p.setColor(QPalette::Text, QColor(255, 0, 0));
    memError->setPalette(p);
    // Room for four lines of text plus 12 pixels for the space around them; longer messages are
    // scrolled.
    memError->setFixedHeight(memError->fontMetrics().lineSpacing() * 4 + 12);
    outer->addWidget(memError);

    auto* buttons = new QDialogButtonBox;
    btConnect = buttons->addButton(tr("&Connect"), QDialogButtonBox::AcceptRole);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    btCancel = buttons->addButton(tr("&Abort"), QDialogButtonBox::RejectRole);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btnHelp = buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setEnabled(LogonHelpAvailable());
    outer->addWidget(buttons);

    // The parent owns the helper and deletes it with the window. It gets its widgets here, before
    // InitOnce can run.
    FUI = new TSwitchableDBLogonUI;
    FUI->setParent(this);
    FUI->TypeBox = cbbDBType;
    FUI->LogonPanel = pnlDBLogon;
    FUI->ErrorBox = memError;
    FUI->SwitchMode = true;

    connect(btConnect, &QPushButton::clicked, this, &TSwitchableDBLogonForm::btConnectClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TSwitchableDBLogonForm::btnHelpClick);
    // No type change and no second attempt while a connection is being made.
    connect(FUI, &TSwitchableDBLogonUI::ConnectingChanged, this, [this](bool connecting) {
        btConnect->setEnabled(!connecting);
        cbbDBType->setEnabled(!connecting);
        btCancel->setEnabled(!connecting);
    });
    setTabOrder(cbbDBType, pnlDBLogon);
    setMinimumWidth(460);
}

TSwitchableDBLogonForm::~TSwitchableDBLogonForm()
{
    // The panel may hold a logon form that belongs to a TLogonForms. It is taken out here, because
    // the QDialog base deletes the remaining child widgets right after this body.
    FUI->DetachLogonForm();
}

void TSwitchableDBLogonForm::InitOnce()
{
    // Each setter calls this, so whichever comes first does the work. The flag is set after Init,
    // so an Init that throws is tried again on the next call.
    if (FInitialized)
        return;
    FUI->Init();
    FInitialized = true;
}

void TSwitchableDBLogonForm::SetLogonForms(TLogonForms* forms)
{
    InitOnce();
    FUI->SetLogonForms(forms);
}

void TSwitchableDBLogonForm::SetDBObjectFactory(TDBObjectFactory* factory)
{
    InitOnce();
    FUI->SetDBObjectFactory(factory);
}

void TSwitchableDBLogonForm::SetTypeChangeNotifier(TDBTypeChangeNotifier* notifier)
{
    InitOnce();
    FUI->SetTypeChangeNotifier(notifier);
}

bool TSwitchableDBLogonForm::Execute()
{
    // The dialog's result code is ignored; what counts for the caller is whether a connection
    // exists.
    exec();
    return FUI->IsConnected();
}

void TSwitchableDBLogonForm::btConnectClick()
{
    FUI->Connect();
    // After a failed attempt the window stays open, so the user can correct the entries and try
    // again.
    if (FUI->IsConnected()) {
        hide();
        accept();
    }
}

void TSwitchableDBLogonForm::btnHelpClick()
{
    FUI->ShowHelp();
}
