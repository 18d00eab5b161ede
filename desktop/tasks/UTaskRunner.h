// Runs one import, export or merge on a worker thread while the dialog's thread keeps its
// event loop going: the window repaints, Stop is handled, and the run's status events reach
// the window as queued calls (TProgressConvertOutputer). One run at a time.
#pragma once
#include <atomic>
#include <functional>

class TTaskRunner {
public:
    TTaskRunner() = default;
    // Waits for a run still going (asking it to stop first).
    ~TTaskRunner();
    TTaskRunner(const TTaskRunner&) = delete;
    TTaskRunner& operator=(const TTaskRunner&) = delete;

    // Runs work on a new thread and returns when it has ended, processing events
    // meanwhile. An exception of the work is raised here again. While a run is active
    // another call does nothing and returns false.
    bool Run(const std::function<void()>& work, const std::function<void()>& cancel);
    bool Running() const { return FRunning; }
    // Asks the running work to stop (its cancel function); nothing when none runs.
    void Stop();
    // Whether Stop was asked during the current run.
    bool StopRequested() const { return FStopRequested; }
    // Whether the work of the current run has ended; Run may still be on the stack, under
    // a modal dialog opened meanwhile.
    bool WorkEnded() const { return FWorkEnded; }
    // Called on the caller's thread once the work has ended, also while a modal dialog
    // opened during the run is still open.
    std::function<void()> OnWorkEnded;

private:
    std::atomic<bool> FRunning = false;
    std::atomic<bool> FStopRequested = false;
    std::atomic<bool> FWorkEnded = false;
    std::function<void()> FCancel;
};
