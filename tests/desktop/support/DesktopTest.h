// Shared start-up of the desktop's Qt Test programs: offscreen, and a private HOME and
// XDG_CONFIG_HOME so that no test reads or writes the settings of the user or another test.
#pragma once
#include "desktop/app/UGUIAgent.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// Points HOME and XDG_CONFIG_HOME into a fresh temporary folder for as long as it lives.
class TTestHome
{
public:
    TTestHome();
    ~TTestHome();
    QString Path() const { return FDir.path(); }
    // The application data folder the program will use under this home.
    QString ConfigPath() const { return FDir.path() + "/.config"; }

private:
    QTemporaryDir FDir;
    QByteArray FOldHome, FOldXdg;
};

int VkRunQtTest(int argc, char** argv, QObject& test);

// Ends the test when the service setting (PG_PORT, MARIA_PORT...) that scripts/services.sh
// writes is not set: skipped, or failed where the services are required (VK_REQUIRE_SERVICES=1).
#define REQUIRE_SERVICE(var)                                                                          \
    do {                                                                                              \
        if (qEnvironmentVariableIsEmpty(var)) {                                                       \
            const QString setting = QString::fromLatin1(var);                                         \
            if (qgetenv("VK_REQUIRE_SERVICES") == "1")                                                \
                QFAIL(qPrintable("service setting " + setting + " is not set (start scripts/services.sh)")); \
            QSKIP(qPrintable("service setting " + setting + " is not set"));                          \
        }                                                                                             \
    } while (0)

// Use in place of QTEST_MAIN. The application is the desktop program's own, so an
// exception escaping an event handler reaches the UI agent as in the program.
#define VK_QTEST_MAIN(TestClass)                                              \
    int main(int argc, char** argv)                                           \
    {                                                                         \
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty()       \
                                       ? QByteArray("offscreen")              \
                                       : qgetenv("QT_QPA_PLATFORM"));         \
        TTestHome home;                                                       \
        TVkApplication app(argc, argv);                                       \
        TestClass tc;                                                         \
        return VkRunQtTest(argc, argv, tc);                                   \
    }
