// The one road of the windows' database calls: one at a time, what they name disabled only
// while a call waits, Escape in the call's window ending it, and work held for a timer
// done once the call is over.
#include "desktop/data/UDatabaseCall.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Work that waits until it is cancelled (or a long while has gone by).
struct TWaitingWork {
    std::atomic<bool> Cancelled = false;
    void operator()() const
    {
        for (int i = 0; i < 1000 && !Cancelled; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Cancelled)
            throw std::runtime_error("cancelled");
    }
};

}  // namespace

class TstDatabaseCall : public QObject {
    Q_OBJECT
private slots:
    // While a call waits, a second one on the GUI thread is refused, and work held with
    // WhenIdle runs after the call, in order; an error of the call is raised again.
    void oneCallAtATimeAndWhatWaitsComesAfter()
    {
        QStringList order;
        QString refused;
        QTimer::singleShot(60, this, [&] {
            try {
                DatabaseCall::Run([] {}, {});
            } catch (const std::exception& e) {
                refused = QString::fromUtf8(e.what());
            }
            DatabaseCall::WhenIdle(this, [&] { order << "first"; });
            DatabaseCall::WhenIdle(this, [&] { order << "second"; });
            order << "asked";
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, DatabaseCall::Run([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            throw std::runtime_error("the call's own error");
        }, {}));
        QVERIFY(!DatabaseCall::Busy());
        QVERIFY2(refused.contains("under way"), qPrintable(refused));
        QCOMPARE(order, QStringList{"asked"});
        QTRY_COMPARE(order, (QStringList{"asked", "first", "second"}));
    }

    // The controls named are off only while a call waits: a quick call leaves them alone,
    // and one that was off before stays off after.
    void controlsAreOffOnlyWhileACallWaits()
    {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* run = new QPushButton("Run", &form);
        auto* other = new QPushButton("Other", &form);
        auto* offBefore = new QPushButton("Off", &form);
        auto* stop = new QAction("Stop", &form);
        stop->setEnabled(false);
        layout->addWidget(run);
        layout->addWidget(other);
        layout->addWidget(offBefore);
        offBefore->setEnabled(false);
        DatabaseCall::DisableWhileBusy(run);
        DatabaseCall::DisableWhileBusy(offBefore);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        if (!DatabaseCall::EventsAtOnce()) {
            bool offInQuick = false;
            DatabaseCall::Run([&] {}, {});
            QTimer::singleShot(0, this, [&] { offInQuick = !run->isEnabled(); });
            QCoreApplication::processEvents();
            QVERIFY(!offInQuick);
        }

        bool runOff = false, otherOn = false, stopOn = false;
        TWaitingWork work;
        DatabaseCall::TCall call;
        call.Cancel = [&] { work.Cancelled = true; };
        call.Stop = stop;
        QTimer::singleShot(150, this, [&] {
            runOff = !run->isEnabled();
            otherOn = other->isEnabled();
            stopOn = stop->isEnabled();
            stop->trigger();
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, DatabaseCall::Run(std::ref(work), call));
        QVERIFY(runOff && otherOn && stopOn);
        QVERIFY(run->isEnabled());
        QVERIFY(!offBefore->isEnabled());
        QVERIFY(!stop->isEnabled());
    }

    // Escape ends the call from any widget of its window, a line edit's own Escape
    // included; in another window it is that window's key.
    void escapeInTheCallsWindowEndsIt()
    {
        QWidget form, elsewhere;
        auto* edit = new QLineEdit(&form);
        auto* otherEdit = new QLineEdit(&elsewhere);
        form.show();
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form) && QTest::qWaitForWindowExposed(&elsewhere));
        TWaitingWork work;
        DatabaseCall::TCall call;
        call.Cancel = [&] { work.Cancelled = true; };
        call.Window = &form;
        bool stoppedFromElsewhere = true;
        QTimer::singleShot(150, this, [&] {
            elsewhere.activateWindow();
            otherEdit->setFocus();
            if (QTest::qWaitForWindowActive(&elsewhere))
                WindowKey(otherEdit, Qt::Key_Escape);
            stoppedFromElsewhere = work.Cancelled;
            form.activateWindow();
            edit->setFocus();
            if (QTest::qWaitForWindowActive(&form))
                WindowKey(edit, Qt::Key_Escape);
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, DatabaseCall::Run(std::ref(work), call));
        QVERIFY(!stoppedFromElsewhere);
    }
};

VK_QTEST_MAIN(TstDatabaseCall)
#include "tst_database_call.moc"
