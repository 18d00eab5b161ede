// The field editor on one large value: the view it opens in, time from the call to that
// view's first paint, in the hex view the time from a Ctrl+End pressed at once to the last
// rows painted, time per scroll step while paging through it, and memory.
//   vk_bench_fieldeditor make DB MEGABYTES [SHAPE]   a SQLite file with one row of that size
//   vk_bench_fieldeditor open DB                     opens the editor on it, prints the figures
// Shapes: random (a BLOB), and text values whose content picks a view: newlines, line
// (one line), lines (lines of 80), html-tables (nested), html-line (one line of words),
// html-word (one word), rtf-par, rtf-bold (runs in one paragraph), rtf-long (the most text,
// longest paragraphs and words the rich view takes; of one size), rtf-braces, xml-line,
// json-line. Each mode runs in its own process so that the peak memory is that of one open.
#include "desktop/app/UGUIAgent.h"
#include "desktop/data/UDataSource.h"
#include "desktop/fieldeditor/UDBViewFormSelector.h"
#include "desktop/fieldeditor/UFieldEditForm.h"
#include "desktop/fieldeditor/UFieldEditor.h"
#include "desktop/fieldeditor/UDBViewForm.h"
#include "desktop/fieldeditor/UHexDBViewForm.h"
#include "desktop/fieldeditor/widgets/UHexView.h"

#include <QStatusBar>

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

// The first paint of a widget inside the editor's current view.
class TFirstPaint : public QObject {
public:
    QElapsedTimer* Clock;
    TFieldEditor* Editor;
    qint64 At = -1;
    long RssKb = -1;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && At < 0 && o->isWidgetType()) {
            TDBViewForm* view = Editor->EditForm()->CurrentView();
            if (view && Editor->EditForm()->isVisible() && (view == o || view->isAncestorOf(static_cast<QWidget*>(o)))) {
                At = Clock->elapsed();
                RssKb = StatusKb("VmRSS:");
            }
        }
        return false;
    }
};

std::string Repeat(const std::string& piece, size_t bytes)
{
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

// A text value of about `bytes` in the shape.
std::string Shaped(const std::string& shape, size_t bytes)
{
    if (shape == "newlines") return std::string(bytes, '\n');
    if (shape == "line") return std::string(bytes, 'x');
    if (shape == "lines") return Repeat(std::string(79, 'x') + "\n", bytes);
    if (shape == "html-tables") return "<html><body>" + Repeat("<table><tr><td>", bytes);
    if (shape == "html-line") return "<html><body><p>" + Repeat("<b>ab</b> cd ", bytes);
    if (shape == "html-word") return "<html><body><p>" + std::string(bytes, 'w');
    if (shape == "rtf-par") return "{\\rtf1\\ansi " + Repeat("\\par ", bytes) + "}";
    if (shape == "rtf-bold") return "{\\rtf1\\ansi " + Repeat("\\b a\\b0 ", bytes) + "}";
    // The most text the rich view takes, in paragraphs and words as long as it takes; the
    // same for every size asked.
    if (shape == "rtf-long") return "{\\rtf1\\ansi " + Repeat(Repeat(std::string(2047, 'x') + " ", 48 * 2048) + "\\par\n", 900000) + "}";
    if (shape == "rtf-braces") return "{\\rtf1\\ansi " + std::string(bytes, '{');
    if (shape == "xml-line") return "<?xml version=\"1.0\"?><a>" + std::string(bytes, 'x') + "</a>";
    if (shape == "json-line") return "[\"" + std::string(bytes, 'j') + "\"]";
    return {};
}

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
        const std::string shape = argc >= 5 ? argv[4] : "random";
        const size_t bytes = static_cast<size_t>(std::stoll(argv[3])) * 1024 * 1024;
        if (shape == "random") {
            c.ExecSQL("create table t (id integer primary key, b blob)");
            c.ExecSQL("insert into t values (1, randomblob(" + std::to_string(bytes) + "))");
            return 0;
        }
        const std::string value = Shaped(shape, bytes);
        if (value.empty()) {
            std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
            return 2;
        }
        c.ExecSQL("create table t (id integer primary key, b text)");
        TUniQuery q(&c);
        q.SetSQL("insert into t values (1, :v)");
        q.ParamByName("v").SetAsString(value);
        q.ExecSQL();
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
    paint.Editor = &editor;
    app.installEventFilter(&paint);
    QString shownIn, status;
    double perStepMs = 0, endMs = 0;
    int64_t rows = 0;
    QTimer::singleShot(0, [&] {
        // Paging through the value as a user holding Page Down would, each step painted.
        while (paint.At < 0)
            QCoreApplication::processEvents();
        shownIn = editor.EditForm()->CurrentView()->Caption();
        status = editor.EditForm()->findChild<QStatusBar*>()->currentMessage();
        if (editor.EditForm()->CurrentView()->Kind() != TViewKind::Hex) {
            editor.EditForm()->reject();
            return;
        }
        rows = hex->Layout().RowCount();
        // Ctrl+End at once after the first paint: the rows at the end wait for any walk of
        // the value the engine needs to reach them.
        QElapsedTimer jump;
        jump.start();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(hex, &end);
        hex->viewport()->repaint();
        while (!hex->Source()->Ready((rows - 1) * THexLayout::BytesPerRow, THexLayout::BytesPerRow))
            QCoreApplication::processEvents();
        hex->viewport()->repaint();
        endMs = static_cast<double>(jump.nsecsElapsed()) / 1e6;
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
    std::printf("view=%s size_mb=%.1f first_paint_ms=%lld end_ms=%.1f scroll_step_ms=%.3f rows=%lld rss_before_mb=%.1f peak_mb=%.1f "
                "peak_over_before_mb=%.1f rss_at_first_paint_mb=%.1f  (%s)\n",
                qPrintable(shownIn), static_cast<double>(ds.FieldByName("b").DataSize()) / 1048576.0, static_cast<long long>(paint.At),
                endMs, perStepMs, static_cast<long long>(rows), baseKb / 1024.0, StatusKb("VmHWM:") / 1024.0,
                (StatusKb("VmHWM:") - baseKb) / 1024.0, paint.RssKb / 1024.0, qPrintable(status));
    source.SetDataSet(nullptr);
    return 0;
}
