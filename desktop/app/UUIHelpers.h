// Small routines the desktop's dialogs share: finding a named component, focusing when
// possible, combo-box selection and width, the flag texts of grids and settings, and the
// screen-wide busy cursor, labels that open a link.
#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QComboBox;
class QLabel;
class QObject;
class QWidget;

// The owner's descendant of that name; raises "Can not find '<name>' in '<owner>'".
QObject* FindComponentOrRaise(const QObject* owner, const QString& name);
template <class T>
T* FindComponentOrRaise(const QObject* owner, const QString& name);

// Focuses the control only when it is enabled and visible.
void FocusIfPossible(QWidget* control);
// Selects the item equal to the text; otherwise the selection is left as it was.
void SelectComboItem(QComboBox* combo, const QString& text);
// Widens the drop-down list to the larger of its own width and the widest item text, plus
// the width of "ok"; the same items give the same width however often it runs.
void FitComboDropDownWidth(QComboBox* combo);

// A click, Return or Space on the control opens the URL `target` gives at that moment,
// through the GUI agent; an empty URL opens nothing and lets the event pass on.
void OpenUrlOnActivate(QWidget* control, std::function<QUrl()> target);
// The label drawn and reached as a link (blue, underlined, hand cursor, in the tab order,
// named for screen readers) that opens `target` as OpenUrlOnActivate does.
void MakeLinkLabel(QLabel* label, const QString& accessibleName, std::function<QUrl()> target);
// The same for a label whose text is the URL itself.
void MakeLinkLabel(QLabel* label, const QString& accessibleName);

// True exactly for "1".
bool IsFlagOne(const QString& text);
// "1" for "1", "-1" and "True" (exactly); "0" for anything else.
QString NormalizeFlagText(const QString& text);
// "-1" for "1"; "0" for anything else.
QString FlagToBoolText(const QString& text);

// The busy cursor; calls nest and come in pairs. Pending window messages are processed
// afterwards, except the user's input: a click made while an operation runs cannot
// start anything inside it.
void BeginWaitCursor();
void EndWaitCursor();
// Levels of BeginWaitCursor not yet ended.
int WaitCursorDepth();

// Begin/EndWaitCursor for a scope, ended also when the scope is left by an exception.
class TWaitCursor {
public:
    TWaitCursor() { BeginWaitCursor(); }
    ~TWaitCursor() { EndWaitCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The controls of a dialog during one long operation: those of `off` that are enabled are
// disabled and those of `on` that are disabled are enabled; the end (also by an exception)
// puts back exactly what was changed, so a control that was off before stays off, and then
// calls atEnd. Null entries are passed over.
class TBusyControls {
public:
    explicit TBusyControls(const QList<QWidget*>& off, const QList<QWidget*>& on = {},
                           std::function<void()> atEnd = {});
    ~TBusyControls();
    TBusyControls(const TBusyControls&) = delete;
    TBusyControls& operator=(const TBusyControls&) = delete;

private:
    QList<QPointer<QWidget>> FDisabled;
    QList<QPointer<QWidget>> FEnabled;
    std::function<void()> FAtEnd;
};

template <class T>
T* FindComponentOrRaise(const QObject* owner, const QString& name)
{
    QObject* found = FindComponentOrRaise(owner, name);
    if (T* typed = qobject_cast<T*>(found))
        return typed;
    return static_cast<T*>(FindComponentOrRaise(owner, name + QStringLiteral(" (of the expected kind)")));
}
