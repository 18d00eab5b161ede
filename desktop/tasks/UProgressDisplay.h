// The progress display of the import, export and merge dialogs: a monitor that paints the
// bar and three labels, and the outputer that follows a run's status events and drives it.
// A run goes on a worker thread (TTaskRunner); the outputer's events arrive there and are
// handed to the dialog's thread, where every widget is touched.
#pragma once
#include "engine/UOutputer.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QObject;
class QPlainTextEdit;
class QProgressBar;

// Bar position (0..100) for a count: 0 when negative; n*100/total rounded up when the
// total is not 0 and not below n; otherwise full.
int ProgressBarPosition(int64_t count, int64_t total);
// "n records / total records    Elapsed: hh:mm:ss    Remaining: hh:mm:ss"; the remaining
// part only when remainingMs is 0 or more.
std::string ProgressStatusText(int64_t count, const std::string& totalText, const std::string& unitName,
                               double elapsedMs, double remainingMs);
// "%d %s,    Elapsed: %s" (long form with milliseconds) + ".    " + the failures, if any:
// "%d %s can not convert.".
std::string ProgressSummaryText(int64_t done, int64_t errors, const std::string& unitName, double elapsedMs,
                                const std::string& ending = std::string());

// The desktop's progress monitor. Touches its widgets only on their thread.
class TGUIProgressMonitor : public TProgressMonitor {
public:
    void Bind(QProgressBar* bar, QLabel* statusLabel, QLabel* messageLabel, QLabel* percentLabel);
    void SetTotal(int64_t total) override;
    // Redraws at most once per RefreshIntervalMs.
    void Progress(int64_t done) override;
    void Finish(int64_t finalCount) override;
    void Reset() override;
    void SetMessage(const std::string& text) override;
    void SetStatus(const std::string& text) override;

    int64_t MonitorTotal = 0;
    int64_t LastRefreshTick = 0;
    int64_t RefreshIntervalMs = 1000;

private:
    void SetBarPosition(int64_t count);
    void SetPercent(int64_t count);
    QPointer<QProgressBar> FBar;
    QPointer<QLabel> FStatusLabel, FMessageLabel, FPercentLabel;
};

class TProgressConvertOutputer : public TConvertOutputer {
public:
    TProgressConvertOutputer();
    ~TProgressConvertOutputer() override;
    // The bar, the status label (also "Preparing ......"), the message label, the percent
    // label and the log memo. Their owner receives the handed-over events.
    void Bind(QProgressBar* bar, QLabel* first, QLabel* second, QLabel* third, QPlainTextEdit* memo);
    void Reset() override;
    void Output(const std::string& text) override;
    TGUIProgressMonitor& Monitor() { return *FMonitor; }

    // Runs on the run's thread when the run starts (after the converter cleared its cancel
    // flag): a Stop asked for during the prepare phase is passed on here.
    std::function<void()> OnRunStart;

protected:
    void DoError(TConvertStatus* sender) override;
    void DoWarning(TConvertStatus* sender) override;
    void DoStart(TConvertStatus* sender) override;
    void DoFinish(TConvertStatus* sender) override;
    void DoProgress(TConvertStatus* sender) override;
    void DoPrepareBegin(TConvertStatus* sender) override;
    void DoPrepareEnd(TConvertStatus* sender) override;

private:
    // Runs fn on the widgets' thread: at once when called there, else queued (in order).
    void Post(std::function<void()> fn);
    std::unique_ptr<TGUIProgressMonitor> FMonitor;
    QPointer<QPlainTextEdit> FLogMemo;
    QPointer<QLabel> FMessageLabel;
    QPointer<QObject> FContext;
    double FLastProgressPost = 0;
    int FWaitCursors = 0;
};
