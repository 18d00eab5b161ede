// The field editor on one large BLOB: time from the call to the hex view's first paint,
// time per scroll step while paging through it, and memory.
//   vk_bench_fieldeditor make DB MEGABYTES   a SQLite file with one row of that size
//   vk_bench_fieldeditor open DB             opens the editor on it, prints the figures
// Each mode runs in its own process so that the peak memory is that of one open.
#include "desktop/app/UGUIAgent.h"
#include "desktop/data/UDataSource.h"
#include "desktop/fieldeditor/UDBViewFormSelector.h"
#include "desktop/fieldeditor/UFieldEditForm.h"
#include "desktop/fieldeditor/UFieldEditor.h"
#include "desktop/fieldeditor/UHexDBViewForm.h"
#include "desktop/fieldeditor/widgets/UHexView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

#include "database/dac/UEditableQuery.h"

namespace {

long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

class TFirstPaint : public QObject {
public:
    QElapsedTimer* Clock;
    qint64 At = -1;
    long RssKb = -1;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && At < 0) {
            At = Clock->elapsed();
            RssKb = StatusKb("VmRSS:");
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "make") {
        TUniConnection c;
        c.ProviderName = "SQLite";
        c.Database = argv[2];
        c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        c.Connect();
        c.ExecSQL("drop table if exists t");
        c.ExecSQL("create table t (id integer primary key, b blob)");
        c.ExecSQL("insert into t values (1, randomblob(" + std::to_string(std::stoll(argv[3]) * 1024 * 1024) + "))");
        return 0;
    }
    if (argc < 3 || std::string(argv[1]) != "open") {
        std::fprintf(stderr, "usage: vk_bench_fieldeditor make DB MB | open DB\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TUniConnection c;
    c.ProviderName = "SQLite";
    c.Database = argv[2];
    c.Connect();
    TEditableQuery ds(&c);
    ds.SQL = "select * from t";
    ds.Open();
    TDataSource source;
    source.SetDataSet(&ds);
    QWidget owner;
    TBlobFieldEditor editor(&owner);
    auto* hex = editor.Selector()->ViewOfClass<TAlterBlobHexDBViewForm>()->HexEditor();
    const long baseKb = StatusKb("VmRSS:");

    QElapsedTimer clock;
    TFirstPaint paint;
    paint.Clock = &clock;
    hex->viewport()->installEventFilter(&paint);
    double perStepMs = 0;
    int64_t rows = 0;
    QTimer::singleShot(0, [&] {
        // Paging through the value as a user holding Page Down would, each step painted.
        while (paint.At < 0)
            QCoreApplication::processEvents();
        rows = hex->Layout().RowCount();
        QElapsedTimer scroll;
        scroll.start();
        const int steps = 2000;
        for (int i = 0; i < steps; ++i) {
            QKeyEvent key(QEvent::KeyPress, i % 4 == 3 ? Qt::Key_End : Qt::Key_PageDown,
                          i % 4 == 3 ? Qt::ControlModifier : Qt::NoModifier);
            QApplication::sendEvent(hex, &key);
            hex->viewport()->repaint();
        }
        perStepMs = static_cast<double>(scroll.nsecsElapsed()) / 1e6 / steps;
        editor.EditForm()->reject();
    });
    clock.start();
    EditField(editor, &source, "b", false);
    std::printf("size_mb=%.1f first_paint_ms=%lld scroll_step_ms=%.3f rows=%lld rss_before_mb=%.1f peak_mb=%.1f "
                "peak_over_before_mb=%.1f rss_at_first_paint_mb=%.1f\n",
                static_cast<double>(ds.FieldByName("b").DataSize()) / 1048576.0, static_cast<long long>(paint.At),
                perStepMs, static_cast<long long>(rows), baseKb / 1024.0, StatusKb("VmHWM:") / 1024.0,
                (StatusKb("VmHWM:") - baseKb) / 1024.0, paint.RssKb / 1024.0);
    source.SetDataSet(nullptr);
    return 0;
}
