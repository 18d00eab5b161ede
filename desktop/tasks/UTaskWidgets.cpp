#include "desktop/tasks/UTaskWidgets.h"

#include "desktop/app/UGUIAgent.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TFileEdit::TFileEdit(const QString& name, TKind kind, QWidget* parent) : QWidget(parent), FKind(kind)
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
    setFocusProxy(FEdit);
    connect(FButton, &QToolButton::clicked, this, &TFileEdit::Browse);
}

void TFileEdit::SetTypingAllowed(bool allowed)
{
    FEdit->setReadOnly(!allowed);
}

void TFileEdit::SetLabel(QLabel* label)
{
    label->setBuddy(FEdit);
    QString name = label->text();
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    FEdit->setAccessibleName(name);
}

void TFileEdit::Browse()
{
    // The choice starts in the folder of the current path, else in the initial folder.
    QString dir = InitialDir;
    const QString current = FEdit->text().trimmed();
    if (!current.isEmpty())
        dir = current;
    TGUIAgent* agent = TGUIAgent::Get();
    QString chosen;
    switch (FKind) {
    case TKind::Folder:
        chosen = agent->ChooseFolder(Title, dir, this);
        break;
    case TKind::OpenFile:
        chosen = agent->ChooseOpenFile(Title, dir, Filter, DefaultExt, this);
        break;
    case TKind::SaveFile:
        chosen = agent->ChooseSaveFile(Title, dir, Filter, DefaultExt, this);
        break;
    }
    if (chosen.isEmpty())
        return;
    if (FKind != TKind::Folder && !DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + DefaultExt;
    FEdit->setText(chosen);
    emit Chosen(chosen);
}

TRadioGroup::TRadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent,
                         Qt::Orientation orientation)
    : QGroupBox(title, parent), FGroup(new QButtonGroup(this))
{
    setObjectName(name);
    QBoxLayout* box = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                    : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    box->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(name + QStringLiteral("_") + QString::number(i));
        FGroup->addButton(b, i);
        box->addWidget(b);
    }
    box->addStretch(1);
    connect(FGroup, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = FGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    if (QAbstractButton* checked = FGroup->checkedButton()) {
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
}

QString TRadioGroup::ItemText(int index) const
{
    QAbstractButton* b = FGroup->button(index);
    return b ? b->text() : QString();
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return qobject_cast<QRadioButton*>(FGroup->button(index));
}

int TRadioGroup::Count() const
{
    return static_cast<int>(FGroup->buttons().size());
}

TLinkButton::TLinkButton(const QString& name, const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setObjectName(name);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; "
                                 "text-align: left; padding: 1px 2px; }"
                                 "QPushButton:focus { outline: 1px dotted; }"));
}
