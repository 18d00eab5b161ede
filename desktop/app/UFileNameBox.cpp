/*
 * Puts a line edit and a "..." button side by side and turns a click into a choice made through
 * TGUIAgent. Browse picks the agent's dialog by kind, writes the chosen path into the edit and
 * then emits Chosen, so a listener already finds the new text there. A cancelled choice changes
 * nothing, and typing or SetText doesn't emit Chosen.
 */
#include "desktop/app/UFileNameBox.h"

#include "desktop/app/UGUIAgent.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TFileNameBox::TFileNameBox(const QString& name, TKind kind, QWidget* parent) : QWidget(parent), FKind(kind)
{
    setObjectName(name + QStringLiteral("Box"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(name);
    FButton = new QToolButton(this);
    FButton->setObjectName(name + QStringLiteral("Browse"));
    FButton->setText(QStringLiteral("..."));
    FButton->setToolTip(kind == TKind::Folder ? tr("Choose a folder") : tr("Choose a file"));
    FButton->setAccessibleName(FButton->toolTip());
    row->addWidget(FEdit, 1);
    row->addWidget(FButton);
    // Focus given to the box, such as by a label's shortcut or a form's setFocus, lands in the
    // edit.
    setFocusProxy(FEdit);
    connect(FButton, &QToolButton::clicked, this, &TFileNameBox::Browse);
}

void TFileNameBox::SetLabel(QLabel* label)
{
    label->setBuddy(FEdit);
    QString name = label->text();
    // Strips the shortcut mark but keeps a literal ampersand, parked as character 1 meanwhile:
    // "&Save && load" becomes "Save & load".
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    FEdit->setAccessibleName(name);
    if (Title.isEmpty())
        Title = name;
}

void TFileNameBox::Browse()
{
    // The choice starts at the current path, else in the initial folder.
    QString dir = InitialDir;
    const QString current = FEdit->text().trimmed();
    if (!current.isEmpty())
        dir = current;
    TGUIAgent* agent = TGUIAgent::Get();
    QWidget* owner = window();
    QString chosen;
    switch (FKind) {
    case TKind::Folder:
        chosen = agent->ChooseFolder(Title, dir, owner);
        break;
    case TKind::OpenFile:
        chosen = agent->ChooseOpenFile(Title, dir, Filter, DefaultExt, owner);
        break;
    case TKind::SaveFile:
        chosen = agent->ChooseSaveFile(Title, dir, Filter, DefaultExt, owner);
        break;
    case TKind::OpenOrNew:
        // The last argument turns the overwrite question off, since an existing file is to be
        // opened here.
        chosen = agent->ChooseSaveFile(Title, dir, Filter, DefaultExt, owner, false);
        break;
    }
    if (chosen.isEmpty())
        return;
    // An answer may come back without an extension: with DefaultExt "db", "orders" becomes
    // "orders.db", while "orders.v2" counts as having one and stays.
    if (FKind != TKind::Folder && !DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + DefaultExt;
    FEdit->setText(chosen);
    emit Chosen(chosen);
}
