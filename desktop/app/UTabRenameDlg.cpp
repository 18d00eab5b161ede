/*
 * Lays out a small dialog that shows a tab's current name above a field for the new one. The
 * constructor does the whole set-up but puts no text in either place, leaving that to the code
 * that opens the dialog. The OK and Cancel handlers record the choice in Accepted and then close
 * the dialog.
 */
#include "desktop/app/UTabRenameDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TabRenameDlg"));
    setWindowTitle(QStringLiteral("Rename Tab Name"));
    auto* form = new QFormLayout;
    lblCurrentName = new QLabel(this);
    lblCurrentName->setObjectName(QStringLiteral("lblCurrentName"));
    lblCurrentName->setTextFormat(Qt::PlainText);  // a tab is named after a table
    lblCurrentName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edtNewName = new QLineEdit(this);
    edtNewName->setObjectName(QStringLiteral("edtNewName"));
    edtNewName->setMinimumWidth(260);
    auto* lblCurrent = new QLabel(QStringLiteral("Current Tab name: "), this);
    lblCurrent->setObjectName(QStringLiteral("Label1"));
    auto* lblNew = new QLabel(QStringLiteral("&New Tab name: "), this);
    lblNew->setObjectName(QStringLiteral("Label2"));
    // The buddy gives the ampersand in the label its effect: Alt+N moves the focus to edtNewName.
    lblNew->setBuddy(edtNewName);
    lblCurrentName->setAccessibleName(QStringLiteral("Current Tab name"));
    form->addRow(lblCurrent, lblCurrentName);
    form->addRow(lblNew, edtNewName);

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Accepted is set before accept(), which hides the dialog and emits its signals, so a slot run
    // from there already sees the new value.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Accepted = true;
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        Accepted = false;
        reject();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setSizeGripEnabled(false);
}
