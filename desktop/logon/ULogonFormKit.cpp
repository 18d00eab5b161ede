#include "desktop/logon/ULogonFormKit.h"

#include "desktop/app/UGUIAgent.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>

#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "core/UUIAgent.h"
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
    QString chosen = LogonChooseFile(this, FKind, FEdit->accessibleName(), dir, FFilter);
    if (chosen.isEmpty())
        return;
    if (!DefaultExt.isEmpty() && FKind != TKind::Folder && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + DefaultExt;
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

void LogonShowMessage(QWidget* parent, const std::string& text)
{
    // The agent is the one door to the user: tests answer it. In the desktop program it
    // is a plain message box (a validation message is no error report).
    if (auto* gui = dynamic_cast<TGUIAgent*>(GetUIAgent())) {
        gui->ShowMessage(QStr(text), QMessageBox::Warning, QString(), parent ? parent->window() : nullptr);
        return;
    }
    if (TUIAgent* agent = GetUIAgent()) {
        agent->ShowError(text);
        return;
    }
    TGUIAgent::Get()->ShowMessage(QStr(text), QMessageBox::Warning, QString(), parent ? parent->window() : nullptr);
}

QString LogonChooseFile(QWidget* parent, TFileNameBox::TKind kind, const QString& caption,
                        const QString& dir, const QString& filter)
{
    if (LogonFileChoiceHook)
        return LogonFileChoiceHook(kind, dir);
    TGUIAgent* agent = TGUIAgent::Get();
    switch (kind) {
    case TFileNameBox::TKind::Folder:
        return agent->ChooseFolder(caption, dir, parent);
    case TFileNameBox::TKind::OpenExisting:
        return agent->ChooseOpenFile(caption, dir, filter, QString(), parent);
    case TFileNameBox::TKind::OpenOrNew:
        // A database file that exists is opened, not replaced: no overwrite question.
        return agent->ChooseSaveFile(caption, dir, filter, QString(), parent, false);
    }
    return {};
}

void LogonOpenUrl(const QString& url)
{
    if (LogonOpenUrlHook) {
        LogonOpenUrlHook(url);
        return;
    }
    TGUIAgent::Get()->OpenUrl(QUrl(url));
}

QString LogonHelpSite()
{
    QString site = QStr(ReadAppSetting("HelpSite")).trimmed();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    // Help pages are only ever fetched over HTTPS.
    return site.startsWith(QStringLiteral("https://")) ? site : QString();
}

TBusyCursor::TBusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TBusyCursor::~TBusyCursor()
{
    QApplication::restoreOverrideCursor();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

