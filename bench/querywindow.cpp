// The query window's "View/Edit Data" on a large SQLite table: the window opens the
// table's select-all statement and shows it in its grid, then the grid is scrolled to the
// last row the way a user drags its scroll bar to the bottom, block by block.
//
//   vk_bench_querywindow first FILE TABLE     until the first rows are painted
//   vk_bench_querywindow scroll FILE TABLE    and on to the last row
// Prints to stderr the time to the first rows and how many rows had been read then, and
// for scroll the time to the end and the rows reached; prints the last row's id to stdout.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <string>

#include "database/dac/UEditableQuery.h"
#include "database/dac/UUniDAC.h"
#include "desktop/query/USqlForm.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4 || (std::string(argv[1]) != "first" && std::string(argv[1]) != "scroll")) {
        std::fprintf(stderr, "usage: vk_bench_querywindow first|scroll FILE TABLE\n");
        return 2;
    }
    const bool scroll = std::string(argv[1]) == "scroll";
    TUniConnection connection;
    connection.ProviderName = "SQLite";
    connection.Database = argv[2];
    connection.Connect();

    // The running program has painted its main window before a user asks for a table's
    // data: the fonts and the style are loaded by then, and not timed here.
    {
        QLabel warm(QStringLiteral("warm"));
        warm.show();
        warm.repaint();
        QApplication::processEvents();
    }
    QElapsedTimer clock;
    clock.start();
    TSqlForm form(nullptr, &connection);
    form.resize(1000, 700);
    form.show();
    form.SetSql(std::string("select * from \"") + argv[3] + "\"");
    form.Run();
    QTableView* grid = form.grdData;
    grid->viewport()->repaint();
    QApplication::processEvents();
    const double first = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::fprintf(stderr, "first rows shown after %.1f ms, %lld rows read, %s\n", first,
                 static_cast<long long>(form.DataSet()->RowsFetched()), qPrintable(form.lblStatus->text()));
    if (!form.DataSet()->Active() || grid->model()->rowCount() == 0) {
        std::fprintf(stderr, "no rows: %s\n", qPrintable(form.memInfo->toPlainText()));
        return 1;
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
    return 0;
}
