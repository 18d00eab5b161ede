#include "desktop/logon/ULogonFormKit.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>

#include "core/UException.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"

TFileNameBox::TFileNameBox(const QString& name, TKind kind, const QString& filter, QWidget* parent)
    : QWidget(parent), FKind(kind), FFilter(filter)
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
    connect(FButton, &QToolButton::clicked, this, &TFileNameBox::Browse);
}

void TFileNameBox::Browse()
{
    QString dir = InitialDir;
    if (!FEdit->text().trimmed().isEmpty())
        dir = FEdit->text().trimmed();
    QString chosen = LogonChooseFile(this, FKind, Caption, dir, FFilter, DefaultExt);
    if (!chosen.isEmpty())
        FEdit->setText(chosen);
}

void TDropDownComboBox::showPopup()
{
    emit AboutToDropDown();
    QComboBox::showPopup();
}

QLabel* AddFormRow(QFormLayout* form, const QString& caption, QWidget* field, const QString& labelName)
{
    auto* label = new QLabel(caption);
    if (!labelName.isEmpty())
        label->setObjectName(QStringLiteral("lbl") + labelName);
    label->setBuddy(field->focusProxy() ? field->focusProxy() : field);
    const QString plain = QString(caption).remove(QLatin1Char('&'));
    if (auto* box = qobject_cast<TFileNameBox*>(field))
        box->Caption = plain;
    // A label names only a buddy beside it: the edits inside a composed field (a file box,
    // an editable combo box) are named here.
    for (QWidget* inner : field->findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(inner) || qobject_cast<QComboBox*>(inner)) && inner->accessibleName().isEmpty())
            inner->setAccessibleName(plain);
    form->addRow(label, field);
    return label;
}

QLineEdit* MakeEdit(const QString& name, const QString& text, bool digits, bool password)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    if (digits)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void LogonShowMessage(QWidget* parent, const std::string& text, bool error)
{
    TGUIAgent::Get()->ShowMessage(QStr(text), error ? QMessageBox::Critical : QMessageBox::Warning, QString(),
                                  parent ? parent->window() : nullptr);
}

QString LogonChooseFile(QWidget* parent, TFileNameBox::TKind kind, const QString& caption,
                        const QString& dir, const QString& filter, const QString& defaultSuffix)
{
    TGUIAgent* agent = TGUIAgent::Get();
    QWidget* window = parent ? parent->window() : nullptr;
    switch (kind) {
    case TFileNameBox::TKind::Folder:
        return agent->ChooseFolder(caption, dir, window);
    case TFileNameBox::TKind::OpenExisting:
        return agent->ChooseOpenFile(caption, dir, filter, defaultSuffix, window);
    case TFileNameBox::TKind::OpenOrNew:
        // A database file that exists is opened, not replaced: no overwrite question.
        return agent->ChooseSaveFile(caption, dir, filter, defaultSuffix, window, false);
    }
    return {};
}

bool LogonHelpAvailable()
{
    return WebSiteUrl().isValid();
}

void LogonOpenHelp(const QString& key)
{
    QUrl site = WebSiteUrl();
    if (!site.isValid())
        return;
    QString path = site.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    site.setPath(path + QStringLiteral("/database/") + key + QStringLiteral("_logon.html"));
    TGUIAgent::Get()->OpenUrl(site);
}

bool SelectComboItemQuietly(QComboBox* box, const QString& text)
{
    int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    QSignalBlocker quiet(box);
    box->setCurrentIndex(i);
    // An editable box shows the item's text; the signal block also held back its echo.
    if (box->isEditable())
        box->setEditText(text);
    return true;
}

void RaiseComponentMissing(QWidget* owner, const QString& name)
{
    throw Exception("Can not find '" + StdStr(name) + "' in '" + StdStr(owner->objectName()) + "'");
}

