/*
 * Helpers from which the logon dialogs build their rows, line up their labels and reach the user.
 * AddFormRow and MakeEdit are used while a dialog is put together; AlignFormFields measures rows
 * that already exist, so it belongs after them. Messages and help pages go out through the GUI
 * agent. The remaining functions select a combo item without signals and report a child control
 * that can't be found.
 */
#include "desktop/logon/ULogonFormKit.h"

#include <QApplication>
#include <algorithm>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QUrl>

#include "core/UException.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"

namespace {
// Walks the layout tree depth first. A form layout is recorded and then searched as well, so forms
// nested in its rows are found too; a widget without a layout ends its branch at the null test.
void CollectFormLayouts(QLayout* layout, QList<QFormLayout*>& forms)
{
    if (!layout)
        return;
    if (auto* form = qobject_cast<QFormLayout*>(layout))
        forms << form;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->layout())
            CollectFormLayouts(item->layout(), forms);
        else if (QWidget* w = item->widget(); w && !qobject_cast<QTabWidget*>(w))
            CollectFormLayouts(w->layout(), forms);
    }
}
}  // namespace

// Works in two passes, since the widest label is known only after all forms are measured: labels
// of 40, 75 and 60 pixels all get a minimum width of 75. Rows without a label, such as a lone
// check box, are passed over.
void AlignFormFields(QLayout* layout)
{
    QList<QFormLayout*> forms;
    CollectFormLayouts(layout, forms);
    QList<QWidget*> labels;
    int widest = 0;
    for (QFormLayout* form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            if (QWidget* label = item ? item->widget() : nullptr) {
                labels << label;
                widest = std::max(widest, label->sizeHint().width());
            }
        }
    }
    for (QWidget* label : labels) label->setMinimumWidth(widest);
}

void TDropDownComboBox::showPopup()
{
    // Directly connected handlers finish before the base class opens the list, so items they add
    // are already in it.
    emit AboutToDropDown();
    QComboBox::showPopup();
}

QLabel* AddFormRow(QFormLayout* form, const QString& caption, QWidget* field, const QString& labelName)
{
    auto* label = new QLabel(caption);
    if (!labelName.isEmpty())
        label->setObjectName(QStringLiteral("lbl") + labelName);
    // A composed field hands focus to an inner control; making that one the buddy lets the
    // mnemonic land where the user can type.
    label->setBuddy(field->focusProxy() ? field->focusProxy() : field);
    // The accessible name must not contain the mnemonic mark: "Ho&st" becomes "Host".
    const QString plain = QString(caption).remove(QLatin1Char('&'));
    if (auto* box = qobject_cast<TFileNameBox*>(field))
        box->SetLabel(label);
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
    // The pattern also matches empty text and sets no upper limit, so 99999 passes. It restrains
    // typing only; setText from code is not filtered. The edit owns the validator.
    if (digits)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void LogonShowMessage(QWidget* parent, const std::string& text, bool error)
{
    // The agent gets the top-level window, because a logon form may be embedded in another dialog.
    TGUIAgent::Get()->ShowMessage(QStr(text), error ? QMessageBox::Critical : QMessageBox::Warning, QString(),
                                  parent ? parent->window() : nullptr);
}

bool LogonHelpAvailable()
{
    return WebSiteUrl().isValid();
}

void LogonOpenHelp(const QString& key)
{
    // A key of "mysql" asks for "/database/mysql_logon.html".
    const QUrl page = WebPageUrl(QStringLiteral("/database/") + key + QStringLiteral("_logon.html"));
    if (page.isValid())
        TGUIAgent::Get()->OpenUrl(page);
}

bool SelectComboItemQuietly(QComboBox* box, const QString& text)
{
    // Case counts, so "Prod" does not select "prod"; with duplicates the first one found is taken.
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
    // Must not return: FindComponentAs relies on the throw to avoid handing back a null pointer.
    throw Exception("Can not find '" + StdStr(name) + "' in '" + StdStr(owner->objectName()) + "'");
}

