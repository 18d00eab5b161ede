#include "DesktopFixtures.h"

#include "core/USysUtils.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UVendrakolith.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

void CreateSqliteDb(const QString& path, const QStringList& statements)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot create %s", qPrintable(path));
    for (const QString& sql : statements) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), err ? err : "");
    }
    sqlite3_close(db);
}

void EnsureDesktopApp()
{
    SetCommandLine(TStringList{"Vendrakolith"});
    TVendrakolith::GetInstance();
}

bool LogonSqlite(const QString& path)
{
    TTarrowind* app = TTarrowind::GetTarrowind();
    SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), "SQLite");
    TDBLogon* logon = app->DBObjectFactory()->GetLogon();
    return logon->LogonByParams({"sqlite_database=" + StdStr(path)}) && logon->IsConnected();
}
