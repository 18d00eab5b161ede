// The progress display's rules: the bar position, the growing total, an unknown total, the
// summary with and without failures, and a run's events reaching the widgets from a worker
// thread in order, the error line and "Error, please see log." included.
#include "desktop/tasks/UProgressDisplay.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/tasks/UTaskRunner.h"
#include "engine/UIterativeConverter.h"
#include "support/DesktopTest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <functional>
#include <future>
#include <thread>

namespace {
// A converter over n items; the items listed in Failing fail.
class TCountingConverter : public TIterativeConverter {
public:
    int64_t Count = 0;
    std::vector<int64_t> Failing;

protected:
    void CountTotal() override { Status->Total = Count; }
    bool HasNext() override { return FIndex < Count; }
    void Next() override { ++FIndex; }
    void ConvertOneRecord() override
    {
        for (int64_t f : Failing)
            if (f == FIndex) {
                Status->Errors += 1;
                RecordError("item " + std::to_string(f), "refused");
            }
    }

private:
    int64_t FIndex = 0;
};

// Holds its run after the prepare phase until released.
class THeldConverter : public TCountingConverter {
public:
    std::promise<void> Release;

protected:
    void CountTotal() override
    {
        Release.get_future().wait();
        TCountingConverter::CountTotal();
    }
};

// Calls a function before each queued call reaches the object it watches.
class TBeforeReport : public QObject {
public:
    explicit TBeforeReport(std::function<void()> fn) : FFn(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            FFn();
        return false;
    }

private:
    std::function<void()> FFn;
};

struct TDisplay {
    QProgressBar Bar;
    QLabel Status, Message, Percent;
    QPlainTextEdit Memo;
    TProgressConvertOutputer Outputer;
    TDisplay() { Outputer.Bind(&Bar, &Status, &Message, &Percent, &Memo); }
};
}  // namespace

class TstProgress : public QObject {
    Q_OBJECT
private slots:
    void barPosition_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("position");
        QTest::newRow("negative") << qint64(-1) << qint64(10) << 0;
        QTest::newRow("rounded up") << qint64(1) << qint64(3) << 34;
        QTest::newRow("all") << qint64(250) << qint64(250) << 100;
        QTest::newRow("unknown total") << qint64(5) << qint64(0) << 100;
        QTest::newRow("beyond total") << qint64(11) << qint64(10) << 100;
    }
    void barPosition()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, total);
        QFETCH(int, position);
        QCOMPARE(ProgressBarPosition(count, total), position);
    }

    void summaryNamesFailuresOnlyWhenThereAreAny()
    {
        QCOMPARE(QString::fromStdString(ProgressSummaryText(250, 0, "records", 1500)),
                 QString("250 records,    Elapsed: 00:00:01.500.    "));
        QCOMPARE(QString::fromStdString(ProgressSummaryText(8, 2, "records", 0)),
                 QString("8 records,    Elapsed: 00:00:00.000.    2 records can not convert."));
    }

    void countsAboveTheTotalGrowItAndAnUnknownTotalShowsTheCount()
    {
        TDisplay d;
        TGUIProgressMonitor& m = d.Outputer.Monitor();
        m.RefreshIntervalMs = 0;
        m.SetTotal(100);
        m.Progress(150);
        QCOMPARE(m.MonitorTotal, qint64(152));
        QVERIFY2(d.Status.text().startsWith("150 records / 152 records    Elapsed: "), qPrintable(d.Status.text()));
        QCOMPARE(d.Percent.text(), QString("99 %"));
        m.SetTotal(0);
        m.Progress(7);
        QVERIFY2(d.Status.text().startsWith("7 records / > 7 records"), qPrintable(d.Status.text()));
        QCOMPARE(d.Bar.value(), 100);
    }

    void aRunOnAWorkerReachesTheWidgetsWithItsErrors()
    {
        TDisplay d;
        TCountingConverter c;
        c.Count = 40;
        c.Failing = {3, 9};
        d.Outputer.SetStatus(c.GetStatus());
        d.Outputer.Attach();
        TTaskRunner runner;
        QVERIFY(runner.Run([&] { c.Run(); }, [&] { c.Cancel(); }));
        QVERIFY2(d.Status.text().startsWith("38 records,    Elapsed: "), qPrintable(d.Status.text()));
        QVERIFY2(d.Status.text().endsWith("2 records can not convert."), qPrintable(d.Status.text()));
        QCOMPARE(d.Message.text(), QString("Error, please see log.    "));
        const QString memo = d.Memo.toPlainText();
        QVERIFY2(memo.startsWith("item 3") && memo.contains("refused") && memo.indexOf("item 9") > memo.indexOf("item 3"),
                 qPrintable(memo));
        QVERIFY(memo.section('\n', -1).startsWith("38 records,"));
        QCOMPARE(d.Bar.value(), 95);  // 38 of 40 done
    }

    // The rest of the run's reports arrive while the window takes the end of the prepare
    // phase: the wait cursor's own event processing hands them over first, and the summary
    // they bring must not be cleared by what remains of that report.
    void theSummaryOutlivesTheEndOfThePreparePhase()
    {
        TDisplay d;
        THeldConverter c;
        c.Count = 3;
        d.Outputer.SetStatus(c.GetStatus());
        d.Outputer.Attach();
        const int cursorsBefore = WaitCursorDepth();
        std::thread worker([&] { c.Run(); });
        // Just before the window takes the report after "Preparing ......", the worker
        // posts everything else and ends.
        TBeforeReport filter([&] {
            if (d.Status.text() != QLatin1String("Preparing ......") || !worker.joinable())
                return;
            c.Release.set_value();
            worker.join();
        });
        d.Memo.installEventFilter(&filter);
        struct TJoin {
            std::thread& Worker;
            THeldConverter& Converter;
            ~TJoin()
            {
                if (Worker.joinable()) {  // a failed check: the worker was never let go
                    Converter.Release.set_value();
                    Worker.join();
                }
            }
        } join{worker, c};
        QTRY_VERIFY(!worker.joinable());
        QTRY_VERIFY2(d.Memo.toPlainText().startsWith("3 records,"), qPrintable(d.Memo.toPlainText()));
        QVERIFY2(d.Status.text().startsWith("3 records,    Elapsed: "), qPrintable(d.Status.text()));
        QCOMPARE(WaitCursorDepth(), cursorsBefore);
    }
};

VK_QTEST_MAIN(TstProgress)
#include "tst_progress.moc"
