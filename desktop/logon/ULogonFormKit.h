#pragma once
// Pieces the logon dialogs share: the combo box that announces its drop-down, row building
// with buddy labels, and the doors to the user (message box, help page, busy cursor) that
// tests answer through the UI agent. The file-name box is desktop/app/UFileNameBox.h.

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "desktop/app/UFileNameBox.h"
#include "desktop/app/UUIHelpers.h"

class QFormLayout;
class QLabel;
class QLayout;

// A combo box that tells before its list drops down, so the list can be filled first.
class TDropDownComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void AboutToDropDown();
};

// Adds "label: field" to a form layout; the label (with a mnemonic) is the field's buddy,
// so it names the field for screen readers. Returns the label, named "lbl" + `labelName`
// when that is given.
QLabel* AddFormRow(QFormLayout* form, const QString& caption, QWidget* field,
                   const QString& labelName = QString());
// Lines up the fields of every form layout inside `layout` (through its widgets, but not
// into tab pages, which have a frame of their own): each label column takes the width of
// the widest label of them all.
void AlignFormFields(QLayout* layout);
// A line edit named `name`; digits only when `digits`, masked when `password`.
QLineEdit* MakeEdit(const QString& name, const QString& text = QString(), bool digits = false,
                    bool password = false);

// ---------------------------------------------------------------------- doors to the user
// All go through the GUI agent, which tests answer.

// A message box with OK: a warning for the validation messages, an error otherwise.
void LogonShowMessage(QWidget* parent, const std::string& text, bool error = false);
// The page "/database/<key>_logon.html" of the maker's web site in the browser; nothing
// when no web site is set (conf.ini, section App, HelpSite).
void LogonOpenHelp(const QString& key);
// Whether a web site for help pages is set.
bool LogonHelpAvailable();

// Selects the item equal to the text without running the box's change handlers; the
// selection stays when no item equals it. True when an item was selected.
bool SelectComboItemQuietly(QComboBox* box, const QString& text);
// FindComponentOrRaise of the given class; a child of another class counts as missing.
[[noreturn]] void RaiseComponentMissing(QWidget* owner, const QString& name);
template <class T>
T* FindComponentAs(QWidget* owner, const QString& name)
{
    T* t = qobject_cast<T*>(FindComponentOrRaise(owner, name));
    if (!t)
        RaiseComponentMissing(owner, name);
    return t;
}
