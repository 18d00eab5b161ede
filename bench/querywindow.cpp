// The query window's "View/Edit Data" on a large SQLite table: the window opens the
// table's select-all statement and shows it in its grid, then the grid is scrolled to the
// last row the way a user drags its scroll bar to the bottom, block by block.
//
//   vk_bench_querywindow first FILE TABLE     until the first rows are painted
//   vk_bench_querywindow cold FILE TABLE      the same without what the program prepares
//                                             at idle (a click before it was idle)
//   vk_bench_querywindow count FILE TABLE     and on until the record count is shown
//   vk_bench_querywindow scroll FILE TABLE    and on to the last row
//   vk_bench_querywindow keys FILE TABLE      and then Down pressed 1,000 times in the grid,
//                                             each press timed to its rows painted: the
//                                             worst, the 99th percentile and the median
//   vk_bench_querywindow main                 the main window until its first paint, and
//                                             when and how long it then prepares the
//                                             query windows (HOME is a scratch folder)
// The program's own main window is logged on to the file, the table chosen in its tree and
// its View/Edit Data command triggered, as a user does.
// Prints to stderr the time to the first rows and how many rows had been read then, for
// count the time to the count's status text, and for scroll the time to the end and the
// rows reached; prints the last row's id to stdout.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/UAppDataFolder.h"
#include "core/USysUtils.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "database/dac/UEditableQuery.h"
#include "desktop/app/UMainForm.h"
#include "desktop/app/UVendrakolith.h"
#include "desktop/query/USqlForm.h"
#include "engine/UVendrakolithApp.h"

namespace {

// The end of the first event of one type that an object handles once `ready` says so: the
// grid's first paint with rows, or a window's first paint (its backing store's first
// update). Without an object, the first such event of any object `ready` accepts.
class TFirstEventDone : public QObject {
public:
    TFirstEventDone(QObject* watched, QEvent::Type type, const QElapsedTimer& clock,
                    std::function<bool(QObject*)> ready = [](QObject*) { return true; })
        : FType(type), FClock(clock), FReady(std::move(ready))
    {
        if (watched)
            watched->installEventFilter(this);
        else
            qApp->installEventFilter(this);
    }
    double Ms = -1;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Ms >= 0 || FInside || event->type() != FType || !FReady(watched))
            return false;
        FInside = true;
        QCoreApplication::sendEvent(watched, event);
        FInside = false;
        Ms = static_cast<double>(FClock.nsecsElapsed()) / 1e6;
        return true;
    }

private:
    const QEvent::Type FType;
    const QElapsedTimer& FClock;
    const std::function<bool(QObject*)> FReady;
    bool FInside = false;
};

// The main window made and shown, to its first paint; then the wait for the query windows
// it prepares once idle, and how long that held the event loop.
int MainWindow(QApplication& app)
{
    QElapsedTimer clock;
    clock.start();
    TMainForm main;
    main.Logon = [] { return false; };
    TFirstEventDone painted(&main, QEvent::UpdateRequest, clock);
    main.show();
    while (painted.Ms < 0 && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The longest gap between two ticks of a 5 ms timer while the query windows are made.
    QTimer tick;
    QElapsedTimer gap;
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        longest = std::max(longest, static_cast<double>(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    gap.start();
    tick.start(5);
    while (!TSqlForm::Spare() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::fprintf(stderr, "main window painted after %.1f ms; query windows prepared %.1f ms later, holding the "
                 "event loop %.1f ms at most\n", painted.Ms, static_cast<double>(clock.nsecsElapsed()) / 1e6 - painted.Ms,
                 longest);
    return TSqlForm::Spare() && painted.Ms >= 0 ? 0 : 1;
}

// The main window shown and logged on to the SQLite file, to its first paint after that.
bool ShowLoggedOn(TMainForm& main, const std::string& file)
{
    main.Logon = [&file] {
        TTarrowind* app = TTarrowind::GetTarrowind();
        SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), "SQLite");
        TDBLogon* logon = app->DBObjectFactory()->GetLogon();
        return logon->LogonByParams({"sqlite_database=" + file}) && logon->IsConnected();
    };
    QElapsedTimer clock;
    clock.start();
    main.show();
    while (main.actLogon->isEnabled() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    return !main.actLogon->isEnabled();
}

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Whether `watched` is the viewport of a query window's grid with rows to show.
bool IsGridWithRows(QObject* watched)
{
    auto* view = qobject_cast<QTableView*>(watched->parent());
    if (!view || view->viewport() != watched || !view->model() || view->model()->rowCount() == 0)
        return false;
    for (QObject* up = view->parent(); up; up = up->parent())
        if (auto* form = qobject_cast<TSqlForm*>(up))
            return form->grdData == view;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's settings start empty and stay out of the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    SetCommandLine(TStringList{"Vendrakolith"});
    TVendrakolith::GetInstance();
    if (argc == 2 && std::string(argv[1]) == "main")
        return MainWindow(app);
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "first" && mode != "cold" && mode != "count" && mode != "scroll" && mode != "keys") {
        std::fprintf(stderr, "usage: vk_bench_querywindow first|cold|count|scroll|keys FILE TABLE | main\n");
        return 2;
    }
    const bool scroll = mode == "scroll";
    const bool keys = mode == "keys";
    WriteAppSetting("ShowTaskListOnLaunch", "0");
    TMainForm main;
    if (!ShowLoggedOn(main, argv[2])) {
        std::fprintf(stderr, "cannot log on to %s\n", argv[2]);
        return 1;
    }
    QTreeWidgetItem* table = FindItem(main.tvDB, QString::fromLocal8Bit(argv[3]));
    if (!table) {
        std::fprintf(stderr, "no table %s in the tree\n", argv[3]);
        return 1;
    }
    main.tvDB->setCurrentItem(table);
    // A user asks for the data once the program is idle, after it has prepared its first
    // query window; "cold" is a click before that.
    if (mode != "cold") {
        QElapsedTimer prepare;
        prepare.start();
        while (!TSqlForm::Spare() && prepare.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    } else if (TSqlForm::Spare()) {
        std::fprintf(stderr, "the query window was prepared before the cold click\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    TFirstEventDone painted(nullptr, QEvent::Paint, clock, IsGridWithRows);
    main.actEditData->trigger();
    // As the program's event loop does after the View/Edit Data command.
    auto* form = main.pgcChild->currentWidget() ? main.pgcChild->currentWidget()->findChild<TSqlForm*>() : nullptr;
    while (form && painted.Ms < 0 && clock.elapsed() < 30000 && form->DataSet()->Active())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!form || !form->DataSet()->Active() || form->grdData->model()->rowCount() == 0 || painted.Ms < 0) {
        std::fprintf(stderr, "no rows: %s\n", form ? qPrintable(form->memInfo->toPlainText()) : "no query window");
        return 1;
    }
    QTableView* grid = form->grdData;
    std::fprintf(stderr, "first rows shown after %.1f ms, %lld rows read, %s\n", painted.Ms,
                 static_cast<long long>(form->DataSet()->RowsFetched()), qPrintable(form->lblStatus->text()));
    if (mode == "count" || scroll || keys) {
        // The count is asked right after the first rows are painted.
        while (form->lblStatus->text() == QLatin1String("Counting records...") && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::fprintf(stderr, "record count shown after %.1f ms: %s\n", static_cast<double>(clock.nsecsElapsed()) / 1e6,
                     qPrintable(form->lblStatus->text()));
    }
    if (scroll) {
        QScrollBar* bar = grid->verticalScrollBar();
        clock.restart();
        int steps = 0;
        // Each drag to the bottom brings the next block, as the view asks its model for more.
        while (grid->model()->canFetchMore(QModelIndex())) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            ++steps;
        }
        bar->setValue(bar->maximum());
        grid->viewport()->repaint();
        std::fprintf(stderr, "scrolled to the end in %lld ms, %d steps, %d rows in the grid\n",
                     static_cast<long long>(clock.elapsed()), steps, grid->model()->rowCount());
    }
    if (keys) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QApplication::processEvents();
        std::vector<double> ms;
        for (int i = 0; i < 1000; ++i) {
            QElapsedTimer press;
            press.start();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(grid, &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(grid, &up);
            QApplication::processEvents();
            grid->viewport()->repaint();
            ms.push_back(static_cast<double>(press.nsecsElapsed()) / 1e6);
            if (std::getenv("VK_BENCH_SLOW") && ms.back() > 20)
                std::fprintf(stderr, "press %d: %.1f ms, %d rows\n", i + 1, ms.back(), grid->model()->rowCount());
        }
        const auto worst = std::max_element(ms.begin(), ms.end());
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::fprintf(stderr, "Down x1000: worst %.1f ms (press %d), 99th percentile %.1f ms, median %.2f ms, row %d\n",
                     *worst, static_cast<int>(worst - ms.begin()) + 1, sorted[989], sorted[500],
                     grid->currentIndex().row() + 1);
    }
    const int last = grid->model()->rowCount() - 1;
    std::printf("%s\n", qPrintable(grid->model()->index(last, 0).data().toString()));
    TSqlForm::FreeSpare();
    return 0;
}
