// Small fixtures of the desktop tests: a SQLite database made by the test, and the
// application object of the desktop program with a log on through the logon object.
#pragma once
#include <QString>
#include <QStringList>

class TMainForm;

// Creates (or replaces) a SQLite database file with the statements run in order.
void CreateSqliteDb(const QString& path, const QStringList& statements);

// The first column of the first row of the query, as text ("" when none).
QString SqliteValue(const QString& path, const QString& sql);

// The desktop program's application object, made once per test program (no arguments:
// the interactive path).
void EnsureDesktopApp();
// Logs the application's factories on to the SQLite file through the logon object
// itself (no dialog); true when connected.
bool LogonSqlite(const QString& path);
