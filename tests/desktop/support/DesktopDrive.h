// Driving the desktop's forms in a test: scripted answers to every prompt of the UI agent,
// and a driver for whichever modal dialog a step opens. No real modal box ever blocks a
// test: an unscripted prompt gets a cancelling answer, and a dialog left open by its
// driver is rejected.
#pragma once
#include "desktop/app/UGUIAgent.h"

#include <QList>
#include <QPoint>
#include <QStringList>

#include <deque>
#include <functional>

class QDialog;
class QMenu;

// Installs itself on the agent for as long as it lives.
class TScriptedAnswers : public TPromptAnswerer {
public:
    TScriptedAnswers();
    ~TScriptedAnswers() override;

    // The next prompt's answer, in order of asking.
    TScriptedAnswers& Button(QMessageBox::StandardButton button);
    TScriptedAnswers& Path(const QString& path);  // a file or folder choice
    TScriptedAnswers& Font(const QFont& font);
    TScriptedAnswers& Cancel();                   // any prompt, closed without a choice

    TPromptAnswer Answer(const TPrompt& prompt) override;

    // Every prompt asked, in order.
    QList<TPrompt> Prompts;
    // The texts of the message boxes asked, in order.
    QStringList Messages() const;
    int Count(TPromptKind kind) const;
    // Answers scripted but not yet used.
    int Pending() const { return static_cast<int>(FQueue.size()); }

private:
    std::deque<TPromptAnswer> FQueue;
    TPromptAnswerer* FPrevious;
};

// Runs `open` (which shows a modal dialog and returns when it has closed) and hands each
// modal dialog that opens meanwhile to the next of `drivers`. A dialog still open after
// its driver ran, or one with no driver left, is rejected. Returns how many dialogs were
// seen.
int DriveModal(const std::function<void()>& open, const QList<std::function<void(QDialog*)>>& drivers,
               int timeoutMs = 5000);
inline int DriveModal(const std::function<void()>& open, const std::function<void(QDialog*)>& driver)
{
    return DriveModal(open, QList<std::function<void(QDialog*)>>{driver});
}

// Puts the text into the named child: a line edit, plain or rich text edit, combo box
// (the item with that text, or the edit text of an editable box), spin box, or a check
// box or radio button ("1"/"0"). Fails the test when there is no such child.
void FillChild(QWidget* form, const QString& name, const QString& text);
// Clicks the named button (a QAbstractButton) of the form.
void PressButton(QWidget* form, const QString& name);
// The named child of the given class; fails the test when missing.
template <class T>
T* Child(QObject* form, const QString& name)
{
    T* child = form ? form->findChild<T*>(name) : nullptr;
    if (!child)
        qWarning("no child '%s' in '%s'", qPrintable(name), form ? qPrintable(form->objectName()) : "(none)");
    return child;
}

// Input as the window system delivers it, through the window's QWindow, so shortcuts and
// event filters see it as they do a user's: a key to whatever has the focus in the window
// of `anyInWindow`, and a left click on the middle of `widget`.
void WindowKey(QWidget* anyInWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void WindowClick(QWidget* widget, QPoint at = QPoint(-1, -1));

// Names of the focusable controls of the form that have no accessible name of their own
// and no buddy label (what a screen reader could not announce).
QStringList ControlsWithoutAccessibleName(QWidget* form);

// The texts of the shown items of the menus (and of their sub-menus) that have no letter
// of their own in their menu for the keyboard, each after its menu's title and ": ".
QStringList MenuItemsWithoutOwnLetter(const QList<QMenu*>& menus);
