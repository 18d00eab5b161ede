/*
 * Gives tests SQLite files to work on, a way to hold such a file locked, and a log on to it
 * through the application's own factories. The database helpers talk to the SQLite library
 * directly, so they set up and check data independently of the code under test. A folder watch
 * built on inotify reports which files were opened.
 */
#include "DesktopFixtures.h"

#include "core/USysUtils.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UVendrakolith.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <sqlite3.h>

#include <sys/inotify.h>
#include <unistd.h>

void CreateSqliteDb(const QString& path, const QStringList& statements)
{
    // An old file would keep its tables and make the create statements fail.
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot create %s", qPrintable(path));
    for (const QString& sql : statements) {
        char* err = nullptr;
        // qFatal ends the whole test program, as nothing after a half-made database would mean
        // much.
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), err ? err : "");
    }
    sqlite3_close(db);
}

TSqliteWriteLock::TSqliteWriteLock(const QString& path)
{
    // "begin immediate" takes the write lock at once, where a plain "begin" would wait for the
    // first write. Held() stays false if either step fails, for example when another connection is
    // already writing.
    FHeld = sqlite3_open(path.toUtf8().constData(), &FDb) == SQLITE_OK
            && sqlite3_exec(FDb, "begin immediate", nullptr, nullptr, nullptr) == SQLITE_OK;
}

TSqliteWriteLock::~TSqliteWriteLock()
{
    sqlite3_close(FDb);  // rolls back a lock still held
}

void TSqliteWriteLock::Release()
{
    if (FHeld)
        sqlite3_exec(FDb, "rollback", nullptr, nullptr, nullptr);
    FHeld = false;
}

QByteArray SolidPng(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

QString SqliteValue(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // No row, a failed query and a NULL column all end as an empty string, so a caller cannot
        // tell them apart.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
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

TOpenWatch::TOpenWatch(const QString& dir)
{
    // Non-blocking, so that Opened() can read until nothing is left and return instead of waiting
    // for the next event.
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd >= 0)
        inotify_add_watch(FFd, QFile::encodeName(dir).constData(), IN_OPEN | IN_ACCESS);
}

TOpenWatch::~TOpenWatch()
{
    if (FFd >= 0)
        close(FFd);
}

// Reading uses the events up: a second call gives only what happened since the first.
QStringList TOpenWatch::Opened()
{
    QStringList names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = read(FFd, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            if (e->len)
                names << QString::fromLocal8Bit(e->name);
            // Events vary in length: the fixed part is followed by len bytes of padded name.
            // Stepping by anything else would misread the next event.
            p += sizeof(inotify_event) + e->len;
        }
    names.removeDuplicates();
    return names;
}
