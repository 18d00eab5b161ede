/*
 * Implements the helpers that dialogs share for links, lookup, focus, combo boxes, flag texts and
 * busy states. Link labels all end in OpenUrlOnActivate, which attaches an event filter that asks
 * for its URL when the control is activated. The wait cursor and TBusyControls both work in pairs,
 * so what a start changes, the matching end puts back.
 */
#include "desktop/app/UUIHelpers.h"

#include "core/UException.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"

#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QWidget>

namespace {
// Counts the override cursors pushed by BeginWaitCursor and not yet popped, since Qt's cursor
// stack may also hold entries from other code.
int gWaitDepth = 0;

// Lives as a child of the control it watches, so it goes with it.
class TUrlOpener : public QObject {
public:
    TUrlOpener(QWidget* control, std::function<QUrl()> target)
        : QObject(control), FTarget(std::move(target))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool click = event->type() == QEvent::MouseButtonRelease
                           && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        bool key = false;
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            key = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
        }
        if (click || key) {
            const QUrl url = FTarget();
            if (!url.isEmpty()) {
                TGUIAgent::Get()->OpenUrl(url);
                // Returning true consumes the event, so the control does not also act on it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<QUrl()> FTarget;
};
}  // namespace

void OpenUrlOnActivate(QWidget* control, std::function<QUrl()> target)
{
    // No pointer is kept because the control owns the opener as its parent and deletes it.
    new TUrlOpener(control, std::move(target));
}

void MakeLinkLabel(QLabel* label, const QString& accessibleName, std::function<QUrl()> target)
{
    label->setTextFormat(Qt::PlainText);
    // A dotted frame shows a keyboard user where the focus is; the clear one keeps the
    // label's size the same with and without it.
    label->setStyleSheet(QStringLiteral("QLabel { color: blue; text-decoration: underline;"
                                        " border: 1px solid transparent; }"
                                        " QLabel:focus { border: 1px dotted blue; }"));
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    label->setAccessibleName(accessibleName);
    OpenUrlOnActivate(label, std::move(target));
}

void MakeLinkLabel(QLabel* label, const QString& accessibleName)
{
    // The text is read at activation, so a later setText changes the link too. The bare label
    // pointer suffices because the opener holding this lambda is deleted with the label.
    MakeLinkLabel(label, accessibleName, [label] { return QUrl(label->text()); });
}

QObject* FindComponentOrRaise(const QObject* owner, const QString& name)
{
    if (owner) {
        if (QObject* found = owner->findChild<QObject*>(name))
            return found;
    }
    const QString ownerName = owner ? owner->objectName() : QString();
    // A null owner ends here as well, with an empty owner name in the message. The typed overload
    // also gets here for a component of another class, by searching again with a suffix added to
    // the name.
    throw Exception(StdStr("Can not find '" + name + "' in '" + ownerName + "'"));
}

void FocusIfPossible(QWidget* control)
{
    // A widget is not visible until its window is shown, so a call from a dialog's constructor
    // does nothing.
    if (control && control->isEnabled() && control->isVisible())
        control->setFocus();
}

void SelectComboItem(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void FitComboDropDownWidth(QComboBox* combo)
{
    // The list's own width is the one it had before the first fit: taking the fitted one
    // again would add "ok" on every call, and a list refilled on each change of the
    // database type would grow off the screen.
    QAbstractItemView* list = combo->view();
    // With an own width of 100, a widest item of 140 and 14 for "ok", the first call sets 154. The
    // next starts again from the stored 100 and gives 154, not 168.
    const char* const own = "vkUnfittedMinimumWidth";
    QVariant base = list->property(own);
    if (!base.isValid()) {
        base = list->minimumWidth();
        list->setProperty(own, base);
    }
    const QFontMetrics fm(combo->font());
    int widest = base.toInt();
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    list->setMinimumWidth(widest + fm.horizontalAdvance(QStringLiteral("ok")));
}

bool IsFlagOne(const QString& text)
{
    return text == QLatin1String("1");
}

QString NormalizeFlagText(const QString& text)
{
    return text == QLatin1String("1") || text == QLatin1String("-1") || text == QLatin1String("True")
               ? QStringLiteral("1")
               : QStringLiteral("0");
}

QString FlagToBoolText(const QString& text)
{
    // "-1" gives "0" here, so raw texts need NormalizeFlagText first: "True" becomes "1", then
    // "-1".
    return IsFlagOne(text) ? QStringLiteral("-1") : QStringLiteral("0");
}

void BeginWaitCursor()
{
    ++gWaitDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the cursor and pending repaints appear before the caller blocks the event loop. Timers
    // and posted events can run here too, so the caller's state must be consistent before the
    // call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EndWaitCursor()
{
    if (gWaitDepth == 0)
        return;  // an unpaired end must not take away another's cursor
    --gWaitDepth;
    QApplication::restoreOverrideCursor();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int WaitCursorDepth()
{
    return gWaitDepth;
}

TBusyControls::TBusyControls(const QList<QWidget*>& off, const QList<QWidget*>& on, std::function<void()> atEnd)
    : FAtEnd(std::move(atEnd))
{
    // A widget inside an already disabled parent reads as disabled, so it is skipped and not
    // recorded.
    for (QWidget* w : off)
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            FDisabled << w;
        }
    for (QWidget* w : on)
        if (w && !w->isEnabled()) {
            w->setEnabled(true);
            FEnabled << w;
        }
}

TBusyControls::~TBusyControls()
{
    // Undone in reverse order, which matters for a widget in both lists: if enabled at first, it
    // was disabled and then enabled again, so it must be disabled and then enabled here to end as
    // it began.
    for (const QPointer<QWidget>& w : FEnabled)
        if (w)
            w->setEnabled(false);
    for (const QPointer<QWidget>& w : FDisabled)
        if (w)
            w->setEnabled(true);
    // Runs last so that it can set control states of its own over the restored ones. It must not
    // throw, since an exception leaving a destructor ends the program.
    if (FAtEnd)
        FAtEnd();
}
