#include "desktop/tasks/UTaskRunner.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

TTaskRunner::~TTaskRunner()
{
    // Only reachable while Run is on the stack when the program is torn down from inside
    // the run; the cancel function makes the work end after its current record.
    Stop();
}

bool TTaskRunner::Run(const std::function<void()>& work, const std::function<void()>& cancel)
{
    if (FRunning)
        return false;
    FRunning = true;
    FStopRequested = false;
    FWorkEnded = false;
    FCancel = cancel;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        FWorkEnded = true;
        QMetaObject::invokeMethod(&loop, [this] {
            if (OnWorkEnded)
                OnWorkEnded();
        }, Qt::QueuedConnection);
        // Queued behind every event the work posted to this thread, so the window has
        // shown all of them when Run returns.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    FCancel = nullptr;
    FRunning = false;
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void TTaskRunner::Stop()
{
    if (!FRunning)
        return;
    FStopRequested = true;
    if (FCancel)
        FCancel();
}
