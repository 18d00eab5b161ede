#include "desktop/app/UUIHelpers.h"

#include "core/UException.h"
#include "desktop/app/UQtText.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QWidget>

namespace {
int gWaitDepth = 0;
bool gBusy = false;
}  // namespace

QObject* FindComponentOrRaise(const QObject* owner, const QString& name)
{
    if (owner) {
        if (QObject* found = owner->findChild<QObject*>(name))
            return found;
    }
    const QString ownerName = owner ? owner->objectName() : QString();
    throw Exception(StdStr("Can not find '" + name + "' in '" + ownerName + "'"));
}

void FocusIfPossible(QWidget* control)
{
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
    const QFontMetrics fm(combo->font());
    int widest = combo->view()->minimumWidth();
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(widest + fm.horizontalAdvance(QStringLiteral("ok")));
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
    return IsFlagOne(text) ? QStringLiteral("-1") : QStringLiteral("0");
}

void BeginWaitCursor()
{
    ++gWaitDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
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

bool RunBusy(const std::function<void()>& operation)
{
    if (gBusy)
        return false;
    gBusy = true;
    struct TEnd {
        ~TEnd() { gBusy = false; }
    } end;
    TWaitCursor cursor;
    operation();
    return true;
}

bool BusyOperationRunning()
{
    return gBusy;
}

TBusyControls::TBusyControls(const QList<QWidget*>& off, const QList<QWidget*>& on, std::function<void()> atEnd)
    : FAtEnd(std::move(atEnd))
{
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
    for (const QPointer<QWidget>& w : FEnabled)
        if (w)
            w->setEnabled(false);
    for (const QPointer<QWidget>& w : FDisabled)
        if (w)
            w->setEnabled(true);
    if (FAtEnd)
        FAtEnd();
}
