/*
 * Lets a test work the desktop's forms with nobody at the screen. Prompts that go through the UI
 * agent reach a scripted answerer, which logs them and replies from a queue, while real modal
 * dialogs are caught by a polling timer that fires inside the dialog's own event loop. The form
 * helpers look children up by object name and fail the running test when one is missing. Two
 * further checks walk a form or its menus and return the entries that lack a name or a letter.
 */
#include "DesktopDrive.h"

#include "desktop/data/UDatabaseCall.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

// The previous answerer is read before this one replaces it, and the destructor puts it back.
// Nested instances must therefore end in reverse order of creation, as local variables do.
TScriptedAnswers::TScriptedAnswers() : FPrevious(TGUIAgent::Get()->Answerer())
{
    TGUIAgent::Get()->SetAnswerer(this);
}

TScriptedAnswers::~TScriptedAnswers()
{
    TGUIAgent::Get()->SetAnswerer(FPrevious);
}

TScriptedAnswers& TScriptedAnswers::Button(QMessageBox::StandardButton button)
{
    TPromptAnswer a;
    a.Button = button;
    a.Accepted = true;
    FQueue.push_back(a);
    return *this;
}

TScriptedAnswers& TScriptedAnswers::Path(const QString& path)
{
    TPromptAnswer a;
    a.Path = path;
    a.Accepted = true;
    FQueue.push_back(a);
    return *this;
}

TScriptedAnswers& TScriptedAnswers::Font(const QFont& font)
{
    TPromptAnswer a;
    a.Font = font;
    a.Accepted = true;
    FQueue.push_back(a);
    return *this;
}

TScriptedAnswers& TScriptedAnswers::Cancel()
{
    FQueue.push_back(TPromptAnswer());
    return *this;
}

// Logs the prompt first, so unscripted prompts show up in Prompts too. A queued answer is not
// matched against the kind of prompt: a Path() answer goes to whichever prompt comes next, even a
// message box.
TPromptAnswer TScriptedAnswers::Answer(const TPrompt& prompt)
{
    Prompts << prompt;
    if (!FQueue.empty()) {
        TPromptAnswer a = FQueue.front();
        FQueue.pop_front();
        return a;
    }
    // Unscripted: the answer that changes nothing.
    TPromptAnswer a;
    // Picks the least committal button on offer: a box with Yes and No gets No, with Accepted true
    // because a button was chosen. Prompts of other kinds get the same default answer that
    // Cancel() queues.
    if (prompt.Kind == TPromptKind::Message) {
        if (prompt.Buttons & QMessageBox::Cancel)
            a.Button = QMessageBox::Cancel;
        else if (prompt.Buttons & QMessageBox::No)
            a.Button = QMessageBox::No;
        else if (prompt.Buttons & QMessageBox::Ok)
            a.Button = QMessageBox::Ok;
        a.Accepted = a.Button != QMessageBox::NoButton;
    }
    return a;
}

QStringList TScriptedAnswers::Messages() const
{
    QStringList out;
    for (const TPrompt& p : Prompts)
        if (p.Kind == TPromptKind::Message)
            out << p.Text;
    return out;
}

int TScriptedAnswers::Count(TPromptKind kind) const
{
    int n = 0;
    for (const TPrompt& p : Prompts)
        n += p.Kind == kind ? 1 : 0;
    return n;
}

// open() blocks while its dialog is up, so the work is done by a timer tick every 10 ms in the
// dialog's event loop. With two drivers and three dialogs, the third finds next at 2, is rejected
// undriven, and the result is 3.
int DriveModal(const std::function<void()>& open, const QList<std::function<void(QDialog*)>>& drivers, int timeoutMs)
{
    int seen = 0;
    int next = 0;
    // Guarded pointers turn null when a dialog is deleted, so a new dialog that lands on the same
    // address is not mistaken for one already driven.
    QList<QPointer<QWidget>> handled;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Not inside the wait for a database call the dialog made (its loop lets timers
        // through): the driver would run on top of that call, which waits for it to end.
        if (DatabaseCall::Busy())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog) {
            // The time limit applies only to modal windows that are not a QDialog, and is counted
            // from the start of the whole call, not from when the window appeared.
            if (modal && clock.elapsed() > timeoutMs)
                modal->close();
            return;
        }
        for (const QPointer<QWidget>& h : handled)
            if (h == dialog) {
                // Driven already and still open: close it so the test goes on.
                dialog->reject();
                return;
            }
        handled << dialog;
        ++seen;
        // The driver may close or even delete the dialog, so it is touched afterwards only through
        // this guard. It is rejected here only while it is still the active modal; if another
        // modal window lies on top, a later tick deals with it.
        QPointer<QDialog> guard(dialog);
        if (next < drivers.size())
            drivers[next++](dialog);
        if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard)
            guard->reject();
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

// The casts are tried in turn and the first that fits decides how the text is applied. QFAIL
// records the failure and leaves this helper, so w is not null below.
void FillChild(QWidget* form, const QString& name, const QString& text)
{
    QWidget* w = form->findChild<QWidget*>(name);
    if (!w) {
        QFAIL(qPrintable(QStringLiteral("no child '%1' in '%2'").arg(name, form->objectName())));
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        // setText() emits only textChanged; textEdited is sent by hand so that slots waiting for a
        // user's typing run as well.
        emit e->textEdited(text);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(text);
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The match is on the whole item text and is case-sensitive. An existing item wins over
        // free text even in an editable box.
        const int i = c->findText(text);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(text);
        else
            QFAIL(qPrintable(QStringLiteral("'%1' has no item '%2'").arg(name, text)));
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        // Text that is not a number becomes 0, and the spin box then clamps the value to its own
        // range.
        s->setValue(text.toInt());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
        b->setChecked(text == QLatin1String("1"));
    } else {
        QFAIL(qPrintable(QStringLiteral("'%1' cannot be filled").arg(name)));
    }
}

void PressButton(QWidget* form, const QString& name)
{
    auto* b = form->findChild<QAbstractButton*>(name);
    if (!b) {
        QFAIL(qPrintable(QStringLiteral("no button '%1' in '%2'").arg(name, form->objectName())));
    }
    // click() on a disabled button does nothing, so without this check the test would go on as if
    // the button had worked.
    QVERIFY2(b->isEnabled(), qPrintable(QStringLiteral("button '%1' is disabled").arg(name)));
    // Connected slots run before click() returns; a button that opens a modal dialog therefore has
    // to be pressed from within the open step of DriveModal.
    b->click();
}

QStringList ControlsWithoutAccessibleName(QWidget* form)
{
    QStringList missing;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the control would show if the form did, so the form itself
        // need not be on screen.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(form) || w->isWindow())
            continue;
        // A tab bar is read by its current tab; without tabs there is nothing to read.
        if (auto* bar = qobject_cast<QTabBar*>(w); bar && bar->count() == 0)
            continue;
        if (w->inherits("QAbstractScrollArea") && qobject_cast<QWidget*>(w->parent())
            && w->parent()->inherits("QAbstractSpinBox"))
            continue;
        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
        QString name = ai ? ai->text(QAccessible::Name) : QString();
        // A drop-down list without a label or a name of its own is read by the item it
        // shows, which says nothing of what it chooses.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->accessibleName().isEmpty()) {
            const QList<QLabel*> labels = form->findChildren<QLabel*>();
            if (std::none_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == combo; }))
                name.clear();
        }
        // A control without an object name is reported by its class name, so that the result never
        // holds a blank entry.
        if (name.trimmed().isEmpty())
            missing << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    return missing;
}

QStringList MenuItemsWithoutOwnLetter(const QList<QMenu*>& menus)
{
    QStringList wrong;
    // Works as a queue: sub-menus are added at the end and checked in their turn. A hidden item is
    // skipped before its sub-menu is queued, so that sub-menu is not checked through it.
    QList<QMenu*> todo = menus;
    while (!todo.isEmpty()) {
        QMenu* menu = todo.takeFirst();
        // Starts afresh for each menu, so a letter may recur in a sub-menu. Within one menu,
        // "&Open" followed by "&Options" reports only the second, since both give Alt+O; "Copy"
        // with no ampersand is reported as well.
        QSet<int> seen;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            if (a->menu())
                todo << a->menu();
            const QKeySequence letter = QKeySequence::mnemonic(a->text());
            if (letter.isEmpty() || seen.contains(letter[0].toCombined()))
                wrong << menu->title() + ": " + a->text();
            else
                seen.insert(letter[0].toCombined());
        }
    }
    return wrong;
}

void WindowKey(QWidget* anyInWindow, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // windowHandle() is null until the native window exists, so the window must have been shown
    // first; the same holds for WindowClick.
    QTest::keyClick(anyInWindow->window()->windowHandle(), key, modifiers);
}

void WindowClick(QWidget* widget, QPoint at)
{
    QWidget* top = widget->window();
    // The point (-1, -1) stands for the centre. A 100 by 20 widget at (30, 40) in its window has
    // its centre at (49, 9), so the click lands at (79, 49) in window coordinates.
    const QPoint local = at == QPoint(-1, -1) ? widget->rect().center() : at;
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, local));
}
