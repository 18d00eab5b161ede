/*
 * Runs a piece of work on a thread of its own while the calling GUI thread first waits on a
 * condition variable and then, if the work is slower, turns a local event loop. The worker stores
 * its exception and a done flag under a mutex, then wakes both kinds of wait. While the loop
 * turns, an application-wide filter swallows input and turns Escape into a request to cancel, as
 * does the stop action. Both paths join the thread before a stored exception is thrown again in
 * the caller.
 */
#include "desktop/data/UStatementRun.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace StatementRun {

namespace {

bool gRunning = false;

// Lets paint, timer and window-manager events through and keeps every input from the
// program but Escape and the stop button, so nothing else reaches the busy connection.
class TInputGate : public QObject {
public:
    TInputGate(QAction* stop, std::function<void()> onStop) : FStop(stop), FOnStop(std::move(onStop)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A held Escape sends repeated presses; the repeats are swallowed without asking
            // again.
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
                FOnStop();
            return true;
        }
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* button = qobject_cast<QToolButton*>(watched);
            // True swallows the event. It passes only when the watched object is a tool button
            // whose default action is the stop action, so with a null stop all mouse button events
            // are taken.
            return !(FStop && button && button->defaultAction() == FStop);
        }
        case QEvent::Close:
            // A window closed now would free what the running call uses.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    QAction* FStop;
    std::function<void()> FOnStop;
};

}  // namespace

bool Running()
{
    return gRunning;
}

void Run(const std::function<void()>& work, const std::function<void()>& cancel, QAction* stop)
{
    struct TState {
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
        // Queued to the loop's own thread: a quit posted before exec begins waits there and ends
        // the loop once it turns, so the wake-up is not lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The join comes first: after it the worker no longer touches the state or the loop, both on
    // this stack, and the error can be read without the lock.
    const auto finish = [&] {
        worker.join();
        if (state.Error)
            std::rethrow_exception(state.Error);
    };
    {
        // Well under what a person notices as a window that does not answer.
        std::unique_lock<std::mutex> lock(state.Lock);
        if (state.Ended.wait_for(lock, std::chrono::milliseconds(40), [&] { return state.Done; })) {
            lock.unlock();
            finish();
            return;
        }
    }

    bool stopping = false;
    const auto askToStop = [&] {
        stopping = true;
        cancel();
    };
    TInputGate gate(stop, askToStop);
    qApp->installEventFilter(&gate);
    QTimer again;
    again.setInterval(250);
    // Repeats the request each 250 ms, but only once the user has asked to stop.
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (stopping)
            cancel();
    });
    again.start();
    QMetaObject::Connection stopClicked;
    if (stop) {
        stop->setEnabled(true);
        stopClicked = QObject::connect(stop, &QAction::triggered, askToStop);
    }
    gRunning = true;
    bool done = false;
    {
        const std::lock_guard<std::mutex> lock(state.Lock);
        done = state.Done;
    }
    if (!done)
        loop.exec();
    gRunning = false;
    if (stop) {
        QObject::disconnect(stopClicked);
        stop->setEnabled(false);
    }
    again.stop();
    qApp->removeEventFilter(&gate);
    finish();
}

}  // namespace StatementRun
