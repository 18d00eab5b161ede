// The desktop program started with arguments: the command-line path, exactly as the
// console program, without any QApplication (no display is needed).
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {
struct TRun {
    int ExitCode = -1;
    QString Output;
};

// Runs the program in a private home, with the X11 platform and no display: making a
// QApplication would end the program at once.
TRun RunProgram(const QString& exe, const QStringList& args, const QString& home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    if (!p.waitForFinished(30000))
        qFatal("%s did not end", qPrintable(exe));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The program and its arguments made to run with its log file on a full disk: in a mount
// namespace of its own, where a small tmpfs is mounted on `folder` and filled, when this
// user may do that (root); else with a file-size limit that the log, filled up to it
// beforehand, already reaches (SIGXFSZ ignored, so a write past it fails with EFBIG). The
// log is `folder`/run.log; the run's other files stay far below the limit.
QStringList FullLogCommand(const QString& folder, const QStringList& command)
{
    static const bool mountable =
        QProcess::execute("/usr/bin/unshare",
                          {"--mount", "--propagation", "private", "/bin/sh", "-c",
                           "mount -t tmpfs -o size=8k tmpfs \"$0\"", QDir::tempPath()}) == 0;
    if (mountable)
        return QStringList{"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                           "mount -t tmpfs -o size=8k tmpfs \"$0\" && { cat /dev/zero > \"$0/fill\" 2>/dev/null; exec \"$@\"; }",
                           folder}
            + command;
    const int limit = 65536;
    QFile log(folder + "/run.log");
    if (log.open(QIODevice::WriteOnly))
        log.write(QByteArray(limit, '\n'));
    return QStringList{"/bin/sh", "-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=" + QString::number(limit) + " \"$@\"",
                       "sh"}
        + command;
}
}  // namespace

class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void argumentsRunTheCommandLineAsTheConsoleProgramDoes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("withType");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("rows");
        QTest::newRow("good script") << "insert into t(a) values (1);\ninsert into t(a) values (2);\n" << true << 0 << "2";
        QTest::newRow("failing script") << "insert into missing(a) values (1);\n" << true << 1 << "0";
        QTest::newRow("no database type") << "insert into t(a) values (1);\n" << false << 2 << "0";
    }
    void argumentsRunTheCommandLineAsTheConsoleProgramDoes()
    {
        QFETCH(QString, script);
        QFETCH(bool, withType);
        QFETCH(int, exitCode);
        QFETCH(QString, rows);
        QStringList dataFiles;
        for (const QString& exe : {QStringLiteral(VK_DESKTOP_EXE), QStringLiteral(VK_CONSOLE_EXE)}) {
            QTemporaryDir dir;
            const QString db = dir.filePath("t.db");
            CreateSqliteDb(db, {"create table t(a integer)"});
            const QString sql = dir.filePath("run.sql");
            QFile f(sql);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(script.toUtf8());
            f.close();
            QStringList args{"sqlite_database=" + db, "sql=" + sql, "logfile=" + dir.filePath("run.log")};
            if (withType)
                args.prepend("source_db_type=SQLite");
            const TRun run = RunProgram(exe, args, dir.path());
            QVERIFY2(run.ExitCode == exitCode, qPrintable(exe + ": " + QString::number(run.ExitCode) + " " + run.Output));
            QCOMPARE(run.Output, QString());
            QCOMPARE(SqliteValue(db, "select count(*) from t"), rows);
            if (exitCode != 2)
                QVERIFY(!ReadAll(dir.filePath("run.log")).isEmpty());
            // The same files in the shared application data folder ("exception.log" ...).
            dataFiles << QDir(dir.filePath(".config/Vendrakolith")).entryList(QDir::Files).join(",");
        }
        QCOMPARE(dataFiles[0], dataFiles[1]);
    }

    // A log that cannot take the run's lines (a full disk) does not stop the run, but the run
    // does not end as if all were well: one line on standard error, status 1, also when the
    // run had failed anyway.
    void aLogOnAFullDiskFailsTheRunAndSaysSo_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("rows");
        QTest::newRow("clean run") << "insert into t(a) values (1);\n" << "1";
        QTest::newRow("failing run") << "insert into missing(a) values (1);\n" << "0";
    }
    void aLogOnAFullDiskFailsTheRunAndSaysSo()
    {
        QFETCH(QString, script);
        QFETCH(QString, rows);
        for (const QString& exe : {QStringLiteral(VK_DESKTOP_EXE), QStringLiteral(VK_CONSOLE_EXE)}) {
            QTemporaryDir dir;
            const QString db = dir.filePath("t.db");
            CreateSqliteDb(db, {"create table t(a integer)"});
            const QString sql = dir.filePath("run.sql");
            QFile f(sql);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(script.toUtf8());
            f.close();
            QVERIFY(QDir(dir.path()).mkdir("logs"));
            const QString log = dir.filePath("logs/run.log");
            const QStringList command = FullLogCommand(
                dir.filePath("logs"), {exe, "source_db_type=SQLite", "sqlite_database=" + db, "sql=" + sql, "logfile=" + log});
            const TRun run = RunProgram(command.first(), command.mid(1), dir.path());
            QVERIFY2(run.ExitCode == 1, qPrintable(exe + ": " + QString::number(run.ExitCode) + " " + run.Output));
            const QRegularExpression said("^" + QRegularExpression::escape(QFileInfo(exe).fileName()) +
                                          ": [1-9][0-9]* lines? of this run could not be written to the log file " +
                                          QRegularExpression::escape(log) +
                                          ": (No space left on device|File too large)\\.\n$");
            QVERIFY2(said.match(run.Output).hasMatch(), qPrintable(exe + ": " + run.Output));
            QCOMPARE(SqliteValue(db, "select count(*) from t"), rows);
        }
    }
};

VK_QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
