// Small fixtures of the desktop tests: a SQLite database made by the test, and the
// application object of the desktop program with a log on through the logon object.
#pragma once
#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

class TMainForm;
struct sqlite3;

// Creates (or replaces) a SQLite database file with the statements run in order.
void CreateSqliteDb(const QString& path, const QStringList& statements);

// The first column of the first row of the query, as text ("" when none).
QString SqliteValue(const QString& path, const QString& sql);

// A second connection to a SQLite file that holds its write lock, so a run writing to the
// file waits at its first write however fast the machine; Release() lets it go on. Gone
// out of scope, it rolls back a lock still held and closes.
class TSqliteWriteLock {
public:
    explicit TSqliteWriteLock(const QString& path);
    ~TSqliteWriteLock();
    TSqliteWriteLock(const TSqliteWriteLock&) = delete;
    TSqliteWriteLock& operator=(const TSqliteWriteLock&) = delete;
    bool Held() const { return FHeld; }
    void Release();

private:
    sqlite3* FDb = nullptr;
    bool FHeld = false;
};

// Names of the files in a folder that anyone opened or read while it lived (inotify).
class TOpenWatch {
public:
    explicit TOpenWatch(const QString& dir);
    ~TOpenWatch();
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;
    bool Ok() const { return FFd >= 0; }
    QStringList Opened();

private:
    int FFd = -1;
};

// A PNG of one colour, as a picture value or a picture file.
QByteArray SolidPng(QSize size, QColor colour = Qt::red);

// The desktop program's application object, made once per test program (no arguments:
// the interactive path).
void EnsureDesktopApp();
// Logs the application's factories on to the SQLite file through the logon object
// itself (no dialog); true when connected.
bool LogonSqlite(const QString& path);
