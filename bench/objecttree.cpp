// How long the object tree holds the window when a database has 10,000 tables: the time of
// the tree's Load (schemas, folders, tables, views) and of a Refresh, each run on the GUI
// thread as the main window does, with the tree shown. The longest gap between two ticks
// of a 10 ms timer while the load is queued is what a user sees as the window freezing.
//
//   vk_bench_objecttree sqlite FILE [TABLES]      (makes FILE when it does not exist)
//   vk_bench_objecttree postgres [TABLES]         (PG_HOST, PG_PORT, PG_USER, PG_PASSWORD, PG_DB)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/UDBLogon.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "database/dac/UUniDAC.h"
#include "desktop/tree/UDBObjectView.h"

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void MakeSqlite(const std::string& file, int tables)
{
    if (QFileInfo::exists(QString::fromStdString(file)))
        return;
    TUniConnection c;
    c.ProviderName = "SQLite";
    c.Database = file;
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
    c.ExecSQL("begin");
    for (int i = 1; i <= tables; ++i)
        c.ExecSQL("create table t" + std::to_string(i) + "(id integer primary key, body blob)");
    for (int i = 1; i <= 10; ++i)
        c.ExecSQL("create view v" + std::to_string(i) + " as select id from t" + std::to_string(i));
    c.ExecSQL("commit");
}

void MakePostgres(TUniConnection& c, int tables)
{
    c.ExecSQL("drop schema if exists bench_tree cascade");
    c.ExecSQL("create schema bench_tree");
    // In steps of 500: one transaction holding a lock per new table runs out of lock slots.
    for (int from = 1; from <= tables; from += 500)
        c.ExecSQL("do $$ begin for i in " + std::to_string(from) + ".." + std::to_string(std::min(tables, from + 499)) +
                  " loop execute format('create table bench_tree.t%s(id int primary key, body bytea)', i); end loop; end $$");
    c.ExecSQL("do $$ begin for i in 1..10 loop execute format('create view bench_tree.v%s as select id from "
              "bench_tree.t%s', i, i); end loop; end $$");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vk_bench_objecttree sqlite FILE [TABLES] | postgres [TABLES]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const bool sqlite = kind == "sqlite";
    const int tables = std::atoi(argc > (sqlite ? 3 : 2) ? argv[sqlite ? 3 : 2] : "10000");

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("Schema");
    auto* box = new QComboBox;
    auto* tree = new QTreeWidget;
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addWidget(tree);
    QMenu popup, database;
    window.resize(300, 700);
    window.show();

    TMultipleProxyDBObjectFactory factory;
    TStringList params;
    if (sqlite) {
        MakeSqlite(argv[2], tables);
        factory.SetDBTypeName("SQLite");
        params = {"sqlite_database=" + std::string(argv[2])};
    } else {
        factory.SetDBTypeName("PostgreSQL");
        params = {"postgres_server=" + Env("PG_HOST"), "postgres_port=" + Env("PG_PORT"),
                  "postgres_username=" + Env("PG_USER"), "postgres_password=" + Env("PG_PASSWORD"),
                  "postgres_database=" + Env("PG_DB")};
    }
    factory.GetLogon()->LogonByParams(params);
    if (!sqlite)
        MakePostgres(*factory.GetConnection(), tables);

    TDBObjectView view({tree, label, box, &popup, &database});
    qint64 load = 0, refresh = 0, switchSchema = 0, longestGap = 0;
    QElapsedTimer clock, tick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, tick.restart());
    });
    QTimer::singleShot(50, [&] {
        clock.start();
        view.Load(&factory);
        load = clock.elapsed();
        if (!sqlite) {
            // The schema of the 10,000 tables, as the user picks it in the box.
            clock.restart();
            box->setCurrentText("bench_tree");
            switchSchema = clock.elapsed();
        }
        clock.restart();
        view.Refresh();
        refresh = clock.elapsed();
        QTimer::singleShot(200, &app, &QApplication::quit);
    });
    tick.start();
    ticker.start();
    app.exec();

    int shown = 0;
    for (int i = 0; tree->topLevelItem(0) && i < tree->topLevelItem(0)->childCount(); ++i)
        shown += tree->topLevelItem(0)->child(i)->childCount();
    std::printf("%s: %d objects in the tree; load %lld ms%s, refresh %lld ms, longest freeze %lld ms\n",
                kind.c_str(), shown, static_cast<long long>(load),
                sqlite ? "" : (", schema switch " + std::to_string(switchSchema) + " ms").c_str(),
                static_cast<long long>(refresh), static_cast<long long>(longestGap));
    if (!sqlite)
        for (int from = 1; from <= tables; from += 500)
            factory.GetConnection()->ExecSQL("do $$ begin for i in " + std::to_string(from) + ".." +
                                             std::to_string(std::min(tables, from + 499)) +
                                             " loop execute format('drop table bench_tree.t%s cascade', i); end loop; end $$");
    factory.GetLogon()->Disconnect();
    return 0;
}
