// The field editor on values written by someone else, offscreen with the real views: a value
// reads no file of the user's, opens in bounded time in a view that can hold it, and a
// message that quotes it shows it as text.
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/data/UDataSource.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UAlterImageDBViewForm.h"
#include "desktop/fieldeditor/UDBViewFormSelector.h"
#include "desktop/fieldeditor/UFieldEditForm.h"
#include "desktop/fieldeditor/UFieldEditor.h"
#include "desktop/fieldeditor/UHtmlDBViewForm.h"
#include "desktop/fieldeditor/widgets/UImageBox.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include "database/dac/UEditableQuery.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray RedPng()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

bool HasRed(const QImage& shot)
{
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(255, 0, 0))
                return true;
    return false;
}

// Names of the files in a folder that anyone opened while it lived.
class TOpenWatch {
public:
    explicit TOpenWatch(const QString& dir)
    {
        FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FFd >= 0)
            inotify_add_watch(FFd, QFile::encodeName(dir).constData(), IN_OPEN | IN_ACCESS);
    }
    ~TOpenWatch() { close(FFd); }
    bool Ok() const { return FFd >= 0; }
    QStringList Opened()
    {
        QStringList names;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = read(FFd, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len)
                    names << QString::fromLocal8Bit(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        names.removeDuplicates();
        return names;
    }

private:
    int FFd = -1;
};

// While it lives, a reader blocked on the FIFO is let go (a writer opens and closes it), so
// a view that opens it ends the test with a finding instead of hanging it.
class TFifoRelease {
public:
    explicit TFifoRelease(const QByteArray& path)
        : FThread([this, path] {
              for (int i = 0; i < 300 && !FStop; ++i) {
                  const int fd = open(path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~TFifoRelease()
    {
        FStop = true;
        FThread.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

}  // namespace

class TstHostileValues : public QObject {
    Q_OBJECT

    QTemporaryDir FDbDir;   // the database: opened by the test itself
    QTemporaryDir FUserDir; // the user's files, which no view may open
    TUniConnection FConn;
    int FNextId = 0;

    // Stores `value` in a new row and opens the field editor on it; `driver` sees the dialog.
    void OpenValue(const QByteArray& value, const std::function<void(QDialog*, TBlobFieldEditor&)>& driver)
    {
        const int id = ++FNextId;
        TUniQuery ins(&FConn);
        ins.SetSQL("insert into v (id, b) values (:id, :b)");
        ins.ParamByName("id").SetAsLargeInt(id);
        ins.ParamByName("b").SetAsBlob(std::string(value.constData(), static_cast<size_t>(value.size())));
        ins.ExecSQL();
        TEditableQuery ds(&FConn);
        ds.SQL = "select * from v where id = " + std::to_string(id);
        ds.Open();
        TDataSource source;
        source.SetDataSet(&ds);
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        DriveModal([&] { EditField(editor, &source, "b", false); },
                   [&](QDialog* dlg) { driver(dlg, editor); });
        source.SetDataSet(nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDbDir.isValid() && FUserDir.isValid());
        FConn.ProviderName = "SQLite";
        FConn.Database = StdStr(FDbDir.filePath("hostile.db"));
        FConn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        FConn.Connect();
        FConn.ExecSQL("create table v (id integer primary key, b blob)");
        for (const char* name : {"secret.png", "rel.png", "bg.png", "svgimg.png"}) {
            QFile f(FUserDir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(RedPng());
        }
        QFile css(FUserDir.filePath("style.css"));
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write("body { background-image: url(bg.png); color: red; }");
        css.close();
        QCOMPARE(mkfifo(QFile::encodeName(FUserDir.filePath("fifo.png")).constData(), 0600), 0);
        // Relative names are taken from the working folder when nothing else says.
        QVERIFY(QDir::setCurrent(FUserDir.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(QDir::tempPath()); }

    void aValueReadsNoFileItNames_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("view");
        const QByteArray dir = QFile::encodeName(FUserDir.path());
        QTest::newRow("img absolute") << "<html><body><img src='" + dir + "/secret.png'></body></html>" << "Html";
        QTest::newRow("img relative") << QByteArray("<html><body><img src='rel.png'></body></html>") << "Html";
        QTest::newRow("img file url") << "<html><body><img src='file://" + dir + "/secret.png'></body></html>" << "Html";
        QTest::newRow("img fifo") << "<html><body><img src='" + dir + "/fifo.png'>x</body></html>" << "Html";
        QTest::newRow("link stylesheet")
            << QByteArray("<html><head><link rel='stylesheet' type='text/css' href='style.css'></head><body>x</body></html>") << "Html";
        QTest::newRow("css url") << "<html><body style=\"background-image: url('" + dir + "/bg.png')\">x</body></html>"
                                 << "Html";
        QTest::newRow("table background") << QByteArray("<html><body><table background='bg.png'><tr><td>x</td></tr></table></body></html>")
                                          << "Html";
        const QByteArray svgHead = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                                   "width='40' height='30'>";
        QTest::newRow("svg image absolute") << svgHead + "<image x='0' y='0' width='40' height='30' xlink:href='" + dir +
                                                   "/svgimg.png'/></svg>"
                                            << "Image";
        QTest::newRow("svg image relative")
            << svgHead + "<image x='0' y='0' width='40' height='30' href='svgimg.png'/></svg>" << "Image";
        QTest::newRow("svg style sheet instruction")
            << "<?xml-stylesheet type=\"text/css\" href=\"" + dir + "/style.css\"?>" + svgHead + "<rect width='9' height='9'/></svg>"
            << "Image";
    }

    // A test that fails here either saw a file opened or the user's red picture drawn.
    void aValueReadsNoFileItNames()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, view);
        TOpenWatch watch(FUserDir.path());
        QVERIFY(watch.Ok());
        TFifoRelease release(QFile::encodeName(FUserDir.filePath("fifo.png")));
        QImage shot;
        OpenValue(value, [&](QDialog* dlg, TBlobFieldEditor& editor) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == view)
                    pages->setCurrentIndex(i);
            QCOMPARE(pages->tabText(pages->currentIndex()), view);
            dlg->resize(500, 400);
            shot = dlg->grab().toImage();  // laid out and painted: whatever it refers to is asked for
            if (view == "Html")
                QVERIFY(editor.Selector()->ViewOfClass<THtmlDBViewForm>()->Browser()->ResourceRequests() > 0);
        });
        QCOMPARE(watch.Opened(), QStringList());
        QVERIFY(!HasRed(shot));
    }

    // A picture that is all its own is still drawn.
    void aSelfContainedSvgIsDrawn()
    {
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                               "width='40' height='30'><defs><linearGradient id='g'><stop offset='0' stop-color='red'/>"
                               "</linearGradient></defs><rect width='40' height='30' style='fill:url(#g)'/>"
                               "<use xlink:href='#g'/></svg>";
        OpenValue(svg, [&](QDialog* dlg, TBlobFieldEditor& editor) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Image"));
            QVERIFY(editor.Selector()->ViewOfClass<TAlterImageDBViewForm>()->ImageLoaded());
        });
    }

    // The server's text in a message box: its markup is shown, not obeyed.
    void aMessageShowsItsTextAsText()
    {
        const QString text = QStringLiteral("<b>Session expired</b> <a href='http://x.invalid/'>click here</a> <img src='/etc/x.png'>");
        QString shownFormat;
        QString shownText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            shownFormat = label && label->textFormat() == Qt::PlainText ? "plain" : "not plain";
            shownText = label ? label->text() : QString();
            box->done(QMessageBox::Ok);
        });
        TGUIAgent::Get()->ShowMessage(text, QMessageBox::Critical, QString(), nullptr);
        QCOMPARE(shownFormat, QStringLiteral("plain"));
        QCOMPARE(shownText, text);
    }
};

VK_QTEST_MAIN(TstHostileValues)
#include "tst_hostile_values.moc"
