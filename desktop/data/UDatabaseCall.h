// The one road of every database call a window waits on (a statement, the record count,
// the last rows, a block of rows or of a value, a post, a delete, a table's change): the
// call runs on a thread of its own, one at a time, and the GUI thread goes on with its
// events meanwhile. While a call waits, the program is busy: what would reach the
// connection is disabled (each window names its own), Stop is enabled, and Escape from
// any widget of the window the call is for, or a click on Stop, asks the server to end it.
#pragma once
#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;

namespace DatabaseCall {

struct TCall {
    // Ends the call on the server; called on the GUI thread, and again now and then
    // until the call ends (it may be between two statements when first asked). Empty:
    // the call cannot be stopped (a write already done being read back).
    std::function<void()> Cancel;
    QAction* Stop = nullptr;    // enabled while the call waits
    QWidget* Window = nullptr;  // Escape in its window stops the call; none: any window
    // Called once the call has outlasted the quick wait, before any event is let through.
    std::function<void()> Waiting;
};

// Runs `work` off the GUI thread and returns when it has ended, raising again what it
// raised. A call that ends within a few milliseconds returns without letting any event
// through, so a quick one paints nothing in between and disables nothing. Called off
// the GUI thread (inside another call's work) it runs `work` there and then. Called on
// the GUI thread while another call waits, it raises: whatever could start one is
// disabled meanwhile, and what comes by a timer waits with WhenIdle.
void Run(const std::function<void()>& work, const TCall& call);

// Whether a call is under way.
bool Busy();
// Asks the call under way to end, as Stop does; nothing when none is.
void StopCall();
// Runs `later` on the GUI thread once no call is under way (queued, also when none is
// now); dropped when `context` is gone by then.
void WhenIdle(QObject* context, std::function<void()> later);
// What must not run while a call waits: disabled for as long as the program is busy,
// then enabled again if it was before. A control is forgotten when it is destroyed.
void DisableWhileBusy(QWidget* control);
void DisableWhileBusy(QAction* action);

// Whether every call lets events through before it returns, however quick (a slow
// machine's case, for the tests): set by VK_DB_CALL_EVENTS_AT_ONCE=1, read once.
bool EventsAtOnce();

}  // namespace DatabaseCall
