// A database call that may take long, run on a thread of its own while the window keeps
// painting and answering the window manager. Meanwhile the program takes no other input
// (the connection serves one call at a time): only Escape and a click on the stop button,
// which ask the database to stop the call. The call's own error then ends it as usual.
#pragma once
#include <functional>

class QAction;

namespace StatementRun {

// Runs `work` off the GUI thread and returns when it has ended, raising again what it
// raised. `cancel` is called on the GUI thread on Escape or `stop`, and again now and
// then until `work` ends, since a call may be between two statements when first asked.
// `stop` is enabled for the run only. A call that ends within a few milliseconds returns
// without letting any event through, so a quick query paints nothing in between.
void Run(const std::function<void()>& work, const std::function<void()>& cancel, QAction* stop);

// Whether a run is going on (its events are being let through).
bool Running();

}  // namespace StatementRun
