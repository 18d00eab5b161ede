/*
 * Gives each test program a home folder of its own and runs its test object, returning the result
 * that becomes the exit code.
 */
#include "DesktopTest.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

TTestHome::TTestHome() : FOldHome(qgetenv("HOME")), FOldXdg(qgetenv("XDG_CONFIG_HOME"))
{
    if (!FDir.isValid())
        qFatal("cannot make a temporary home folder");
    qputenv("HOME", FDir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", ConfigPath().toLocal8Bit());
    // Qt wants a private runtime folder and warns on every start without one.
    const QString runtime = FDir.path() + "/.runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

TTestHome::~TTestHome()
{
    qputenv("HOME", FOldHome);
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed again.
    if (FOldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", FOldXdg);
}

int VkRunQtTest(int argc, char** argv, QObject& test)
{
    return QTest::qExec(&test, argc, argv);
}
