/*
 * Checks that UTF-8 text survives the trip through QString and back, and that tests run with a
 * home folder other than root's.
 */
#include "desktop/app/UQtText.h"
#include "support/DesktopTest.h"

#include <QDir>

class TstQtText : public QObject
{
    Q_OBJECT
private slots:
    void roundTripsUtf8_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii") << QByteArray("blob.bin");
        QTest::newRow("umlauts and cjk") << QByteArray("Gr\xc3\xbc\xc3\x9f\x65 \xe6\x96\x87\xe4\xbb\xb6");
        // Four UTF-8 bytes become two UTF-16 units, a surrogate pair.
        QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x98\x80");
        // The explicit length keeps the bytes after the NUL, where the constructor would otherwise
        // stop.
        QTest::newRow("embedded NUL") << QByteArray("a\0b", 3);
    }
    void roundTripsUtf8()
    {
        QFETCH(QByteArray, utf8);
        const std::string s(utf8.constData(), static_cast<size_t>(utf8.size()));
        QCOMPARE(StdStr(QStr(s)), s);
        // Qt's own decoder gives the expected length, since two matching mistakes could still
        // round-trip.
        QCOMPARE(QStr(s).size(), QString::fromUtf8(utf8).size());
    }
    void testHomeIsPrivate()
    {
        QVERIFY(qgetenv("HOME") != QByteArray("/root"));
        QVERIFY(QDir(QString::fromLocal8Bit(qgetenv("HOME"))).exists());
        QVERIFY(qgetenv("XDG_CONFIG_HOME").startsWith(qgetenv("HOME")));
    }
};

VK_QTEST_MAIN(TstQtText)
#include "tst_qt_text.moc"
