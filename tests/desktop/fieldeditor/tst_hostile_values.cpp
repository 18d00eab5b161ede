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
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"

#include "database/dac/UEditableQuery.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool HasRed(const QImage& shot)
{
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(255, 0, 0))
                return true;
    return false;
}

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
    void OpenValue(const QByteArray& value, const std::function<void(QDialog*, TBlobFieldEditor&)>& driver,
                   const QString& column = "b")
    {
        const int id = ++FNextId;
        TUniQuery ins(&FConn);
        ins.SetSQL("insert into v (id, " + StdStr(column) + ") values (:id, :v)");
        ins.ParamByName("id").SetAsLargeInt(id);
        const std::string bytes(value.constData(), static_cast<size_t>(value.size()));
        if (column == "b")
            ins.ParamByName("v").SetAsBlob(bytes);
        else
            ins.ParamByName("v").SetAsString(bytes);
        ins.ExecSQL();
        TEditableQuery ds(&FConn);
        ds.SQL = "select * from v where id = " + std::to_string(id);
        ds.Open();
        TDataSource source;
        source.SetDataSet(&ds);
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        DriveModal([&] { EditField(editor, &source, column, false); },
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
        FConn.ExecSQL("create table v (id integer primary key, b blob, t text)");
        for (const char* name : {"secret.png", "rel.png", "bg.png", "svgimg.png"}) {
            QFile f(FUserDir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(SolidPng({40, 30}));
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
        const QByteArray readsFile = svgHead + "<image width='40' height='30' xlink:href='" + dir + "/svgimg.png'/></svg>";
        QTest::newRow("svg image in a data: svg")
            << svgHead + "<image width='40' height='30' xlink:href='data:image/svg+xml;base64," + readsFile.toBase64() + "'/></svg>"
            << "Image";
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

    // Each value would freeze or crash the view its content picks (Qt's rich-text layout on
    // nested tables or a long word, the editors on a long line or many lines): it opens in
    // the text or hex view instead, and the status bar says why.
    void aValueTooHeavyForItsViewOpensInOneThatHoldsIt_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shownIn");
        QTest::addColumn<QString>("why");
        QTest::newRow("html, 4,000 nested tables")
            << "<html><body>" + QByteArray("<table><tr><td>").repeated(4000) << "Text"
            << "shown in Text: the Html view cannot lay out tables nested 4,000 deep in time";
        QTest::newRow("html, one long word") << "<html><body>" + QByteArray(40000, 'w') << "Text" << "a word of 40,012 bytes";
        QTest::newRow("text, many lines") << "many\n" + QByteArray(150000, '\n') << "Hex" << "150,001 lines";
        QTest::newRow("xml, one long line") << "<?xml version='1.0'?><a>" + QByteArray(600000, 'x') + "</a>" << "Hex"
                                            << "the Xml view cannot lay out a line of 600,028 bytes";
        QTest::newRow("json, one long line") << "[\"" + QByteArray(300000, 'j') + "\"]" << "Text" << "a line of 300,004 bytes";
        QTest::newRow("rtf, many paragraphs") << "{\\rtf1 " + QByteArray("\\par ").repeated(150001) + "}" << "Hex"
                                              << "150,001 paragraphs";
        QTest::newRow("rtf, runs in one paragraph") << "{\\rtf1 " + QByteArray("\\b a\\b0 ").repeated(20001) + "}"
                                                    << "Text" << "a paragraph of 40,003 control words";
        QTest::newRow("rtf, one paragraph of 1 MB") << "{\\rtf1\\ansi " + QByteArray(1000000, 'x') + "}" << "Hex"
                                                    << "the Rich view cannot lay out a paragraph of 1,000,000 characters";
    }
    void aValueTooHeavyForItsViewOpensInOneThatHoldsIt()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shownIn);
        QFETCH(QString, why);
        OpenValue(value, [&](QDialog* dlg, TBlobFieldEditor&) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), shownIn);
            const QString status = Child<QStatusBar>(dlg, "StatusBar1")->currentMessage();
            QVERIFY2(status.startsWith(QLocale().toString(value.size()) + " bytes; shown in " + shownIn + ": "), qPrintable(status));
            QVERIFY2(status.contains(why), qPrintable(status));
            dlg->grab();
        }, "t");
    }

    // Qt's reader makes tables the check of the value does not foresee (a cell after a row's
    // end nests a table in the cell): the view counts them in what Qt read before laying it
    // out, and shows why instead of freezing.
    void tablesOnlyQtsReaderMakesAreNotLaidOut()
    {
        const QByteArray value = "<html><body>" + QByteArray("<td></tr><td>x").repeated(40);
        OpenValue(value, [&](QDialog* dlg, TBlobFieldEditor& editor) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Html"));
            const QString shown = editor.Selector()->ViewOfClass<THtmlDBViewForm>()->Browser()->toPlainText();
            QCOMPARE(shown, QStringLiteral("Not shown: the Html view cannot lay out tables nested 41 deep in time."));
            dlg->grab();
        }, "t");
    }

    // Choosing the view by hand is checked the same way.
    void choosingAViewThatCannotHoldTheValueOpensAnother()
    {
        const QByteArray value = "<html><body>" + QByteArray("<table><tr><td>").repeated(4000);
        OpenValue(value, [&](QDialog* dlg, TBlobFieldEditor& editor) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Hex"));  // a blob of no picture
            pages->setCurrentIndex(editor.Selector()->IndexOfKind(TViewKind::Html));
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Text"));
            QVERIFY(Child<QStatusBar>(dlg, "StatusBar1")->currentMessage().contains("tables nested 4,000 deep"));
            pages->setCurrentIndex(editor.Selector()->IndexOfKind(TViewKind::Hex));
            QCOMPARE(Child<QStatusBar>(dlg, "StatusBar1")->currentMessage(), QLocale().toString(value.size()) + " bytes");
        });
    }

    // The string editor has the text view alone: a value it cannot lay out whole shows its
    // head, read-only, with the line saying why.
    void theStringEditorShowsTheHeadOfAValueItCannotHold()
    {
        FConn.ExecSQL("create table s (id integer primary key, name varchar(20))");
        TUniQuery ins(&FConn);
        ins.SetSQL("insert into s values (1, :v)");
        ins.ParamByName("v").SetAsString("head\n" + std::string(200000, '\n'));
        ins.ExecSQL();
        TEditableQuery ds(&FConn);
        ds.SQL = "select * from s";
        ds.Open();
        TDataSource source;
        source.SetDataSet(&ds);
        QWidget owner;
        TStringEditor editor(&owner);
        DriveModal([&] { EditField(editor, &source, "name", false); }, [&](QDialog* dlg) {
            auto* memo = dlg->findChild<QPlainTextEdit*>("DBMemo");
            QVERIFY(memo);
            QVERIFY(memo->isReadOnly());
            QVERIFY(memo->toPlainText().startsWith("head\n"));
            QCOMPARE(memo->toPlainText().size(), 65536);
            auto* notice = dlg->findChild<QLabel*>("lblReadOnlyNotice");
            QVERIFY(notice && notice->isVisible());
            QCOMPARE(notice->text(), QStringLiteral("Read-only in this view: only the first 65,536 bytes are shown, since the "
                                                    "whole value holds 200,001 lines, more than this view lays out in time."));
        });
        source.SetDataSet(nullptr);
        TUniQuery len(&FConn);
        len.SetSQL("select length(name) from s");
        len.Open();
        QCOMPARE(QString::fromStdString(len.Fields(0).AsString()), QStringLiteral("200005"));  // not cut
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
