// The query window's "View/Edit Data" on a large SQLite table: the window opens the
// table's select-all statement and shows it in its grid, then the grid is scrolled to the
// last row the way a user drags its scroll bar to the bottom, block by block.
//
//   vk_bench_querywindow first FILE TABLE     until the first rows are painted
//   vk_bench_querywindow cold FILE TABLE      the same without what the program prepares
//                                             at idle (a click before it was idle)
//   vk_bench_querywindow count FILE TABLE     and on until the record count is shown
//   vk_bench_querywindow scroll FILE TABLE    and on to the last row
//   vk_bench_querywindow main                 the main window until its first paint, and
//                                             when and how long it then prepares the
//                                             query windows (HOME is a scratch folder)
// The window opens in a tab of a stand-in for the main window, through the program's own
// tab pager.
// Prints to stderr the time to the first rows and how many rows had been read then, for
// count the time to the count's status text, and for scroll the time to the end and the
// rows reached; prints the last row's id to stdout.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "database/dac/UEditableQuery.h"
#include "database/dac/UUniDAC.h"
#include "desktop/app/UMDIPager.h"
#include "desktop/app/UMainForm.h"
#include "desktop/query/USqlForm.h"

namespace {

// The end of the first event of one type that an object handles once `ready` says so: the
// grid's first paint with rows, or a window's first paint (its backing store's first
// update).
class TFirstEventDone : public QObject {
public:
    TFirstEventDone(QObject* watched, QEvent::Type type, const QElapsedTimer& clock,
                    std::function<bool()> ready = [] { return true; })
        : FType(type), FClock(clock), FReady(std::move(ready))
    {
        watched->installEventFilter(this);
    }
    double Ms = -1;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Ms >= 0 || FInside || event->type() != FType || !FReady())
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
    const std::function<bool()> FReady;
    bool FInside = false;
};

// The main window made and shown, to its first paint; then the wait for the query windows
// it prepares once idle, and how long that held the event loop.
int MainWindow(QApplication& app)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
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

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "main")
        return MainWindow(app);
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "first" && mode != "cold" && mode != "count" && mode != "scroll") {
        std::fprintf(stderr, "usage: vk_bench_querywindow first|cold|count|scroll FILE TABLE | main\n");
        return 2;
    }
    const bool scroll = mode == "scroll";
    TUniConnection connection;
    connection.ProviderName = "SQLite";
    connection.Database = argv[2];
    connection.Connect();

    // The running program has painted its main window before a user asks for a table's
    // data: the fonts, the style and its standard icons (the main window's tool bar) are
    // loaded by then, and not timed here; the main window's tabs stand in for it. Once it
    // is idle it prepares the query windows, as the program does a moment after showing.
    QTabWidget pages;
    pages.resize(1000, 700);
    {
        QToolButton warm;
        warm.setText(QStringLiteral("warm"));
        warm.setIcon(warm.style()->standardIcon(QStyle::SP_DialogOpenButton));
        warm.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        warm.show();
        warm.repaint();
        pages.show();
        pages.repaint();
        QApplication::processEvents();
    }
    if (mode != "cold") {
        QElapsedTimer prepare;
        prepare.start();
        TSqlForm::PrepareAhead(pages.contentsRect().size());
        const double warm = static_cast<double>(prepare.nsecsElapsed()) / 1e6;
        prepare.restart();
        while (!TSqlForm::Spare() && prepare.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::fprintf(stderr, "prepared at idle: %.1f ms, then the spare window %.1f ms\n", warm,
                     static_cast<double>(prepare.nsecsElapsed()) / 1e6);
    }
    TMDIPager pager(&pages, &pages);
    QElapsedTimer clock;
    clock.start();
    // As the main window's View/Edit Data: a new tab holding the window, shown, its select
    // run.
    TSqlForm& form = *static_cast<TSqlForm*>(pager.AddForm(
        [&connection](QWidget* sheet) { return TSqlForm::Open(sheet, &connection); }, QStringLiteral("Edit t")));
    QTableView* grid = form.grdData;
    TFirstEventDone painted(grid->viewport(), QEvent::Paint, clock,
                            [grid] { return grid->model()->rowCount() > 0; });
    form.show();
    form.SetSql(std::string("select * from \"") + argv[3] + "\"");
    form.Run();
    // As the program's event loop does after the View/Edit Data command.
    while (painted.Ms < 0 && clock.elapsed() < 30000 && form.DataSet()->Active())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::fprintf(stderr, "first rows shown after %.1f ms, %lld rows read, %s\n", painted.Ms,
                 static_cast<long long>(form.DataSet()->RowsFetched()), qPrintable(form.lblStatus->text()));
    if (!form.DataSet()->Active() || grid->model()->rowCount() == 0 || painted.Ms < 0) {
        std::fprintf(stderr, "no rows: %s\n", qPrintable(form.memInfo->toPlainText()));
        return 1;
    }
    if (mode == "count" || scroll) {
        // The count is asked right after the first rows are painted.
        while (form.lblStatus->text() == QLatin1String("Counting records...") && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::fprintf(stderr, "record count shown after %.1f ms: %s\n", static_cast<double>(clock.nsecsElapsed()) / 1e6,
                     qPrintable(form.lblStatus->text()));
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
    const int last = grid->model()->rowCount() - 1;
    std::printf("%s\n", qPrintable(grid->model()->index(last, 0).data().toString()));
    TSqlForm::FreeSpare();
    return 0;
}
