/*
 * Turns the status events of a run into a bar position, label texts and log lines. The outputer
 * copies what it needs from the status object on the run's thread, then posts a function that
 * updates the monitor and the widgets on their own thread. Progress is thinned out twice, once
 * before posting and once before redrawing, while start, finish and log lines are always posted.
 * Bind supplies the widgets; without them the calls still work and simply show nothing.
 */
#include "desktop/tasks/UProgressDisplay.h"

#include "core/UTimeUtils.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "engine/UIterativeConverter.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThread>

#include <cmath>

#include <fmt/format.h>

namespace {
int64_t NowMs()
{
    // Whole milliseconds of a monotonic clock, so a change of the system time does not distort the
    // differences taken from it.
    return static_cast<int64_t>(MonotonicTickMs());
}

// How often a worker hands progress to the window; the monitor redraws less often still.
constexpr double ProgressPostIntervalMs = 200;
}  // namespace

int ProgressBarPosition(int64_t count, int64_t total)
{
    if (count < 0)
        return 0;
    // Adding total - 1 rounds up, so the bar moves with the first item: 1 of 1000 gives (100 +
    // 999) / 1000 = 1, and 0 still gives 0.
    if (total != 0 && total >= count)
        return static_cast<int>((count * 100 + total - 1) / total);
    return 100;
}

std::string ProgressStatusText(int64_t count, const std::string& totalText, const std::string& unitName,
                               double elapsedMs, double remainingMs)
{
    std::string text = fmt::format("{} {} / {} {}    Elapsed: {}", count, unitName, totalText, unitName,
                                   FormatElapsedTime(elapsedMs, false));
    if (remainingMs >= 0)
        text += "    Remaining: " + FormatElapsedTime(remainingMs, false);
    return text;
}

std::string ProgressSummaryText(int64_t done, int64_t errors, const std::string& unitName, double elapsedMs,
                                const std::string& ending)
{
    std::string text = fmt::format("{} {},    Elapsed: {}", done, unitName, FormatElapsedTime(elapsedMs, true));
    text += ".    ";
    if (errors > 0)
        text += fmt::format("{} {} can not convert.", errors, unitName);
    // The text so far already ends in four blanks unless the failure sentence was added, so only
    // then does the ending need its own gap.
    if (!ending.empty())
        text += (errors > 0 ? "    " : "") + ending;
    return text;
}

// ------------------------------------------------------------------ monitor

void TGUIProgressMonitor::Bind(QProgressBar* bar, QLabel* statusLabel, QLabel* messageLabel, QLabel* percentLabel)
{
    // These are QPointers: they become null when Qt deletes the widget, which is why each use
    // tests them first.
    FBar = bar;
    FStatusLabel = statusLabel;
    FMessageLabel = messageLabel;
    FPercentLabel = percentLabel;
    // The run's texts name tables, files and the database's errors.
    for (QLabel* l : {FStatusLabel, FMessageLabel})
        if (l)
            l->setTextFormat(Qt::PlainText);
    if (FMessageLabel) {
        QPalette p = FMessageLabel->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        FMessageLabel->setPalette(p);
    }
    UnitName = "records";
    Reset();
    // Binding counts as a redraw, so Progress draws nothing until RefreshIntervalMs has passed.
    LastRefreshTick = NowMs();
}

void TGUIProgressMonitor::SetTotal(int64_t total)
{
    // Progress may have raised MonitorTotal above the run's own figure. The next report sets it
    // back here, and Progress raises it again if the count is still higher.
    if (total == MonitorTotal)
        return;
    MonitorTotal = total;
    // The maximum is 100 for every total, since the bar is given percentages and not counts.
    if (FBar)
        FBar->setMaximum(100);
}

void TGUIProgressMonitor::SetBarPosition(int64_t count)
{
    if (FBar)
        FBar->setValue(ProgressBarPosition(count, MonitorTotal));
}

void TGUIProgressMonitor::SetPercent(int64_t count)
{
    // Rounds to the nearest percent, unlike the bar: 1 of 1000 reads 0 % here while the bar stands
    // at 1.
    if (FPercentLabel && MonitorTotal > 0)
        FPercentLabel->setText(QString::asprintf("%.0f %%", static_cast<double>(count) * 100.0 / MonitorTotal));
}

void TGUIProgressMonitor::Progress(int64_t done)
{
    const int64_t now = NowMs();
    // A report that comes too early is dropped, not kept for later. Finish has no such limit, so
    // the last count is drawn in any case.
    if (now - LastRefreshTick < RefreshIntervalMs)
        return;
    LastRefreshTick = now;
    SetBarPosition(done);
    std::string totalText;
    double remaining = -1;
    const double elapsed = static_cast<double>(now - StartTick);
    // Without a total the text reads like "350 records / > 350 records". A remaining time of 0 is
    // still printed; only a negative one is left out.
    if (MonitorTotal <= 0) {
        totalText = "> " + std::to_string(done);
        remaining = 0;
    } else {
        // The total was too low, so it is put 1 % above the count: 1200 done of 1000 makes it
        // 1212, and the label shows 99 %.
        if (done > MonitorTotal)
            MonitorTotal = std::llround(static_cast<double>(done) * 1.01);
        SetPercent(done);
        totalText = std::to_string(MonitorTotal);
        remaining = EstimateRemainingTime(elapsed, done, MonitorTotal);
    }
    SetStatus(ProgressStatusText(done, totalText, UnitName, elapsed, remaining));
}

void TGUIProgressMonitor::Finish(int64_t finalCount)
{
    SetBarPosition(finalCount);
    if (MonitorTotal > 0) {
        // Here the total becomes the exact count, without the 1 % margin of Progress, so the label
        // ends at 100 %.
        if (finalCount > MonitorTotal)
            MonitorTotal = finalCount;
        SetPercent(finalCount);
    }
    const double elapsed = static_cast<double>(NowMs() - StartTick);
    // An estimate is given only when the run ended short of its total, for example at 40 of 100.
    const double remaining =
        finalCount < MonitorTotal ? static_cast<double>(EstimateRemainingTime(elapsed, finalCount, MonitorTotal)) : -1;
    SetStatus(ProgressStatusText(finalCount, std::to_string(MonitorTotal), UnitName, elapsed, remaining));
}

void TGUIProgressMonitor::Reset()
{
    // Clears only what is shown. MonitorTotal and StartTick keep the values of the last run until
    // DoStart sets them.
    if (FBar)
        FBar->setValue(0);
    if (FStatusLabel) {
        FStatusLabel->clear();
        FStatusLabel->setToolTip(QString());
    }
    if (FPercentLabel)
        FPercentLabel->setText(QStringLiteral("0 %"));
    if (FMessageLabel) {
        FMessageLabel->clear();
        FMessageLabel->setToolTip(QString());
    }
}

void TGUIProgressMonitor::SetMessage(const std::string& text)
{
    if (FMessageLabel) {
        FMessageLabel->setText(QStr(text));
        FMessageLabel->setToolTip(PlainToolTip(QStr(text)));
    }
}

void TGUIProgressMonitor::SetStatus(const std::string& text)
{
    if (FStatusLabel) {
        FStatusLabel->setText(QStr(text));
        FStatusLabel->setToolTip(PlainToolTip(QStr(text)));
    }
}

// ------------------------------------------------------------------ outputer

TProgressConvertOutputer::TProgressConvertOutputer() : FMonitor(std::make_unique<TGUIProgressMonitor>())
{
    UnitName = "records";
}

TProgressConvertOutputer::~TProgressConvertOutputer()
{
    // A run that ended by an exception between the two prepare events left the cursor on.
    while (FWaitCursors > 0) {
        --FWaitCursors;
        EndWaitCursor();
    }
}

void TProgressConvertOutputer::Bind(QProgressBar* bar, QLabel* first, QLabel* second, QLabel* third,
                                    QPlainTextEdit* memo)
{
    FMonitor->Bind(bar, first, second, third);
    FLogMemo = memo;
    // The same label that the monitor knows as its status label; the monitor's own FMessageLabel
    // is the second one.
    FMessageLabel = first;
    FContext = memo ? static_cast<QObject*>(memo) : static_cast<QObject*>(first);
}

void TProgressConvertOutputer::Post(std::function<void()> fn)
{
    // The caller does not wait for a queued call, so fn must hold copies of its data. The
    // functions posted here also capture this, so the outputer has to outlive them; Qt drops those
    // still queued when the context object is destroyed.
    QObject* context = FContext.data();
    if (!context || QThread::currentThread() == context->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void TProgressConvertOutputer::Reset()
{
    Post([this] {
        if (FLogMemo)
            FLogMemo->clear();
        FMonitor->Reset();
    });
}

void TProgressConvertOutputer::Output(const std::string& text)
{
    Post([this, text] {
        if (FLogMemo)
            FLogMemo->appendPlainText(QStr(text));
    });
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::DoError(TConvertStatus* sender)
{
    Output(sender->LastError);
}

void TProgressConvertOutputer::DoWarning(TConvertStatus* sender)
{
    Output(sender->LastWarning);
}

void TProgressConvertOutputer::DoStart(TConvertStatus* sender)
{
    if (OnRunStart)
        OnRunStart();
    const int64_t total = sender->Total;
    const std::string unit = UnitName;
    // Forgets the last run's post time, so that it cannot hold back the first report of this run.
    FLastProgressPost = 0;
    Post([this, total, unit] {
        if (!unit.empty())
            FMonitor->UnitName = unit;
        // Taken when the posted call runs, so the live elapsed time counts from here, while the
        // final summary uses the run's own GetElapsed.
        FMonitor->StartTick = NowMs();
        FMonitor->SetTotal(total);
        FMonitor->Progress(0);
    });
}

void TProgressConvertOutputer::DoProgress(TConvertStatus* sender)
{
    const double now = MonotonicTickMs();
    const bool onWidgetThread = !FContext || QThread::currentThread() == FContext->thread();
    // Keeps a fast run from flooding the event queue: after a post at 1000 ms, a report at 1150 is
    // dropped and one at 1200 goes through. On the widgets' thread nothing is queued, and the
    // monitor's own limit is enough.
    if (!onWidgetThread && now - FLastProgressPost < ProgressPostIntervalMs)
        return;
    FLastProgressPost = now;
    const int64_t total = sender->Total;
    const int64_t done = sender->Done;
    Post([this, total, done] {
        FMonitor->SetTotal(total);
        FMonitor->Progress(done);
    });
}

void TProgressConvertOutputer::DoFinish(TConvertStatus* sender)
{
    const int64_t total = sender->Total;
    const int64_t done = sender->Done;
    const std::string summary =
        ProgressSummaryText(done, sender->Errors, UnitName, sender->GetElapsed(), sender->Ending);
    const bool failed = !sender->LastError.empty();
    const std::string ending = sender->Ending;
    Post([this, total, done, summary, failed, ending] {
        FMonitor->SetTotal(total);
        FMonitor->Finish(done);
        // Must follow Finish, which writes a status line of its own that the summary replaces.
        FMonitor->SetStatus(summary);
        // An error takes precedence over the ending text; with neither, the message label is left
        // alone.
        if (failed)
            FMonitor->SetMessage("Error, please see log.    ");
        else if (!ending.empty())
            FMonitor->SetMessage(ending);
    });
    Output(summary);
}

void TProgressConvertOutputer::DoPrepareBegin(TConvertStatus*)
{
    Post([this] {
        if (FMessageLabel)
            FMessageLabel->setText(QStringLiteral("Preparing ......"));
        // Last, as at the end of the prepare phase.
        ++FWaitCursors;
        BeginWaitCursor();
    });
}

void TProgressConvertOutputer::DoPrepareEnd(TConvertStatus*)
{
    Post([this] {
        // The label first: the cursor's change processes events, which may hand over the
        // run's later reports (its summary among them), and those must come after this.
        if (FMessageLabel)
            FMessageLabel->clear();
        // An end event without its begin is ignored, which keeps the cursor calls paired.
        if (FWaitCursors > 0) {
            --FWaitCursors;
            EndWaitCursor();
        }
    });
}
