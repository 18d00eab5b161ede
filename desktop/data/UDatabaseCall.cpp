#include "desktop/data/UDatabaseCall.h"

#include "database/dac/UUniDAC.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace DatabaseCall {

namespace {

struct TLater {
    QPointer<QObject> Context;
    std::function<void()> Run;
};

struct TState {
    bool Busy = false;      // a call is under way
    bool Shown = false;     // ... and has outlasted the quick wait: the controls are off
    std::function<void()> Stop;  // asks the call under way to end
    QList<QPointer<QWidget>> Widgets;
    QList<QPointer<QAction>> Actions;
    QList<QPointer<QWidget>> WidgetsOff;  // what this call disabled, to enable again
    QList<QPointer<QAction>> ActionsOff;
    std::vector<TLater> Idle;
};

TState& State()
{
    static TState state;
    return state;
}

// Escape in the call's window ends the call wherever the focus is: before a widget's own
// Escape (the grid's, a cell editor's, a dialog's) takes it. No other input is touched.
class TEscapeStops : public QObject {
public:
    explicit TEscapeStops(QWidget* window) : FWindow(window ? window->window() : nullptr) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
            !InWindow(watched))
            return false;
        // Taken as the focus widget's own key, so no shortcut claims it; then stopped here.
        event->accept();
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            StopCall();
        return true;
    }

private:
    bool InWindow(QObject* watched) const
    {
        if (!FWindow)
            return true;
        if (auto* w = qobject_cast<QWidget*>(watched))
            return Within(w->window());
        if (auto* handle = qobject_cast<QWindow*>(watched)) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == handle)
                    return Within(top);
        }
        return false;
    }
    // The call's window, or a dialog opened over it (the field editor's, for its views).
    bool Within(QWidget* top) const
    {
        for (QWidget* w = top; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            if (w == FWindow)
                return true;
        return false;
    }

    QPointer<QWidget> FWindow;
};

// While the call waits: the controls that reach the connection are off, Stop is on and has
// the focus the user had in a control now off, the cursor says the program works.
class TBusyShown {
public:
    TBusyShown(const TCall& call, const std::function<void()>& stop) : FEscape(call.Window), FStop(call.Stop)
    {
        TState& s = State();
        s.Shown = true;
        FFocus = QApplication::focusWidget();
        for (const QPointer<QWidget>& w : s.Widgets)
            if (w && w->isEnabled()) {
                w->setEnabled(false);
                s.WidgetsOff << w;
            }
        for (const QPointer<QAction>& a : s.Actions)
            if (a && a->isEnabled() && a != call.Stop) {
                a->setEnabled(false);
                s.ActionsOff << a;
            }
        if (FStop && call.Cancel) {
            FStop->setEnabled(true);
            FClicked = QObject::connect(FStop, &QAction::triggered, stop);
            if (FFocus && !FFocus->isEnabled())
                for (QObject* o : FStop->associatedObjects())
                    if (auto* button = qobject_cast<QToolButton*>(o); button && button->isVisible()) {
                        button->setFocus(Qt::OtherFocusReason);
                        FStopButton = button;
                        break;
                    }
        }
        if (call.Cancel)
            qApp->installEventFilter(&FEscape);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }

    ~TBusyShown()
    {
        TState& s = State();
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(&FEscape);
        for (const QPointer<QWidget>& w : std::exchange(s.WidgetsOff, {}))
            if (w)
                w->setEnabled(true);
        for (const QPointer<QAction>& a : std::exchange(s.ActionsOff, {}))
            if (a)
                a->setEnabled(true);
        s.Shown = false;
        // Back where the user was, unless the user has gone elsewhere meanwhile; before
        // Stop goes off, which would pass its focus on.
        QWidget* now = QApplication::focusWidget();
        if (FFocus && FFocus->isEnabled() && FFocus->isVisible() &&
            (!now || now == FStopButton || !now->isEnabled()))
            FFocus->setFocus(Qt::OtherFocusReason);
        if (FStop) {
            QObject::disconnect(FClicked);
            FStop->setEnabled(false);
        }
    }

    TBusyShown(const TBusyShown&) = delete;
    TBusyShown& operator=(const TBusyShown&) = delete;

private:
    TEscapeStops FEscape;
    QPointer<QAction> FStop;
    QPointer<QWidget> FFocus;
    QPointer<QWidget> FStopButton;
    QMetaObject::Connection FClicked;
};

void RunIdle()
{
    for (TLater& later : std::exchange(State().Idle, {}))
        if (later.Context)
            QMetaObject::invokeMethod(later.Context, std::move(later.Run), Qt::QueuedConnection);
}

}  // namespace

bool EventsAtOnce()
{
    static const bool atOnce = qEnvironmentVariable("VK_DB_CALL_EVENTS_AT_ONCE") == QLatin1String("1");
    return atOnce;
}

bool Busy()
{
    return State().Busy;
}

void StopCall()
{
    if (State().Stop)
        State().Stop();
}

void WhenIdle(QObject* context, std::function<void()> later)
{
    State().Idle.push_back({context, std::move(later)});
    if (!Busy())
        RunIdle();
}

void DisableWhileBusy(QWidget* control)
{
    TState& s = State();
    s.Widgets.removeAll(nullptr);
    s.Widgets << control;
    if (s.Shown && control->isEnabled()) {
        control->setEnabled(false);
        s.WidgetsOff << control;
    }
}

void DisableWhileBusy(QAction* action)
{
    TState& s = State();
    s.Actions.removeAll(nullptr);
    s.Actions << action;
    if (s.Shown && action->isEnabled()) {
        action->setEnabled(false);
        s.ActionsOff << action;
    }
}

void Run(const std::function<void()>& work, const TCall& call)
{
    if (QThread::currentThread() != qApp->thread()) {
        work();  // inside another call's work, which holds the connection already
        return;
    }
    TState& s = State();
    if (s.Busy)
        throw EDatabaseError("Another database call is under way; it must end first.");
    s.Busy = true;
    struct TIdleAgain {
        ~TIdleAgain()
        {
            State().Busy = false;
            State().Stop = nullptr;
            RunIdle();
        }
    } idleAgain;

    struct TWorker {
        std::mutex Lock;
        std::condition_variable Ended;
        bool Done = false;
        std::exception_ptr Error;
    } state;
    QEventLoop loop;
    std::thread worker([&] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(state.Lock);
            state.Error = error;
            state.Done = true;
        }
        state.Ended.notify_all();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const auto finish = [&] {
        worker.join();
        if (state.Error)
            std::rethrow_exception(state.Error);
    };
    if (!EventsAtOnce()) {
        // Well under what a person notices as a window that does not answer.
        std::unique_lock<std::mutex> lock(state.Lock);
        if (state.Ended.wait_for(lock, std::chrono::milliseconds(40), [&] { return state.Done; })) {
            lock.unlock();
            finish();
            return;
        }
    }

    bool stopping = false;
    s.Stop = [&] {
        if (!call.Cancel)
            return;
        stopping = true;
        call.Cancel();
    };
    QTimer again;
    again.setInterval(250);
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (stopping)
            call.Cancel();
    });
    again.start();
    if (call.Waiting)
        call.Waiting();
    {
        const TBusyShown shown(call, s.Stop);
        bool done = false;
        {
            const std::lock_guard<std::mutex> lock(state.Lock);
            done = state.Done;
        }
        // Even when done: the queued quit comes after what the wait let in.
        if (!done || EventsAtOnce())
            loop.exec();
    }
    again.stop();
    finish();
}

}  // namespace DatabaseCall
