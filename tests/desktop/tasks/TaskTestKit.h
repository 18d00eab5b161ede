// Small fixtures of the task-form tests: folders of files, row counts and stored values of a
// SQLite table, and file reading.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace TaskTestKit {

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// count files "<i>.dat" (i from 1) holding "file <i>" in the folder.
inline void MakeNumberedFiles(const QString& folder, int count, const QString& ext = "dat")
{
    QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i)
        WriteFile(folder + "/" + QString::number(i) + "." + ext, "file " + QByteArray::number(i));
}

// The rows of a one-column-result query, each value as text.
inline QStringList Query(const QString& db, const QString& sql)
{
    QStringList out;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return {"<cannot open>"};
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
            out << QString::fromUtf8(p ? QByteArray(p, sqlite3_column_bytes(st, 0)) : QByteArray());
        }
    } else {
        out << QString("<error: %1>").arg(sqlite3_errmsg(h));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

inline int Count(const QString& db, const QString& table)
{
    return Query(db, "select count(*) from " + table).value(0).toInt();
}

}  // namespace TaskTestKit
