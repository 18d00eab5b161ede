// The field data editor on SQLite, offscreen: loading and saving files, "Save Changes?",
// moving between rows, the read-only caption and the kinds of dialog.
#include "desktop/app/UQtText.h"
#include "desktop/data/UDataSource.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/data/UDatabaseCall.h"
#include "desktop/fieldeditor/UAlterImageDBViewForm.h"
#include "desktop/fieldeditor/UDBViewFormSelector.h"
#include "desktop/fieldeditor/UFieldEditForm.h"
#include "desktop/fieldeditor/UFieldEditor.h"
#include "desktop/fieldeditor/UHexDBViewForm.h"
#include "desktop/fieldeditor/UHtmlDBViewForm.h"
#include "desktop/fieldeditor/UMemoDBViewForm.h"
#include "desktop/fieldeditor/USimpleRichDBViewForm.h"
#include "desktop/fieldeditor/USourceDBViewForm.h"
#include "desktop/fieldeditor/widgets/UHexView.h"
#include "desktop/fieldeditor/widgets/UImageBox.h"
#include "desktop/fieldeditor/widgets/URtf.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QMenu>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <Qsci/qsciscintilla.h>

#include <sys/stat.h>

#include "database/dac/UEditableQuery.h"

namespace {

// Encodes a plain blue picture in memory. Its size of 40 x 30 is what theHtmlViewLoadsNoResource
// looks for, and callers that call this twice rely on getting the same bytes for the same format.
QByteArray Picture(const char* format)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return bytes;
}

// A file that cannot be opened gives a marker text instead of nothing, so it cannot pass for an
// empty file in a comparison.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// QVERIFY returns from this helper only: the test is marked as failed, but the caller goes on. The
// file is closed when `f` goes out of scope, so the bytes are on disk when the caller continues.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The bytes the hex view shows, read back from its rows.
QByteArray HexShown(const THexView& hex)
{
    QByteArray out;
    const THexLayout& l = hex.Layout();
    for (int64_t r = 0; r < l.RowCount(); ++r) {
        const QString row = hex.RowText(r);
        // Cuts the offset on the left and the text column on the right, both of which could hold
        // characters that read as hex digits.
        const QString cells = row.mid(l.HexColumn(), l.TextColumn() - l.HexColumn());
        // Empty parts are skipped because a short last row is padded with blanks. The value 00 01
        // 02 03 gives just the cells "00", "01", "02" and "03".
        for (const QString& cell : cells.split(' ', Qt::SkipEmptyParts))
            out += static_cast<char>(cell.toInt(nullptr, 16));
    }
    return out;
}

}  // namespace

// The tests share one SQLite file and one connection. Those that change the rows of table t put
// the old values back at their end, because others count on them, such as the blob 00 01 02 03 in
// row 1. Special cases use tables of their own.
class TstFieldEditor : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // Declared after FDir and so destroyed before it: the database is closed before its directory
    // is removed.
    TUniConnection FConn;
    QByteArray FBinary;

    // Reads with a query of its own, so it returns what the database holds and not what the
    // editor's dataset has in memory. Only the first field of the first row counts, and both no
    // row and NULL give "<null>".
    std::string Stored(const std::string& sql)
    {
        TUniQuery q(&FConn);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() || q.Fields(0).IsNull() ? std::string("<null>") : q.Fields(0).AsString();
    }

    // An open dataset with the source that the editor binds to. It stands on the first row after
    // opening, which is why tests of row 1 do not move it.
    struct TData {
        TEditableQuery DataSet;
        TDataSource Source;
        TData(TUniConnection* c, const std::string& sql) : DataSet(c)
        {
            DataSet.SQL = sql;
            // The 5000 bytes of row 3 lie above this limit, the four bytes of row 1 below it, so
            // the tests meet both ways of getting a value.
            DataSet.LargeValueLimit = 1024;  // the values of the test are re-read by key
            DataSet.Open();
            Source.SetDataSet(&DataSet);
        }
        // Takes the dataset off the source while both are still whole. The members are destroyed
        // after this, the source first.
        ~TData() { Source.SetDataSet(nullptr); }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FConn.ProviderName = "SQLite";
        FConn.Database = StdStr(FDir.filePath("fe.db"));
        // The temporary directory is new and holds no fe.db yet, so connecting has to create it.
        FConn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        FConn.Connect();
        FConn.ExecSQL("create table t (id integer primary key, name varchar(40), memo text, b blob)");
        // The memo texts of the three rows are plain text, XML and JSON, for which the editor
        // picks three different views. The blobs are a short one, a NULL and one too large for the
        // dataset to keep whole.
        FConn.ExecSQL("insert into t values (1, 'first', 'line one', x'00010203')");
        FConn.ExecSQL("insert into t values (2, 'second', '<?xml version=\"1.0\"?><a/>', null)");
        FConn.ExecSQL("insert into t values (3, 'third', '{\"k\": 1}', randomblob(5000))");
        // 131 is odd, so each full run of 256 bytes holds every byte value once, zeros and line
        // ends among them. The shifted part changes the pattern from one run to the next, so a
        // block shown or saved in the wrong place would be noticed.
        for (int i = 0; i < 70000; ++i)
            FBinary += static_cast<char>((i * 131) ^ (i >> 8));
        WriteFile(FDir.filePath("binary.bin"), FBinary);
    }

    void loadsAFileIntoABlobAndSavesItBackByteIdentical()
    {
        TData d(&FConn, "select * from t order by id");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        // The answers are used up in this order: the file to load, the file to save, the "saved"
        // message, and "Save Changes?" on closing.
        answers.Path(FDir.filePath("binary.bin")).Path(FDir.filePath("back.bin")).Button(QMessageBox::Ok)
            .Button(QMessageBox::Yes);
        QByteArray shown;
        // EditField returns only when the dialog has closed. The callback does not close it
        // itself, so the question about the changes comes after its last line.
        DriveModal([&] { QVERIFY(EditField(editor, &d.Source, "b", false)); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Hex"));  // 4 bytes of no kind
            QCOMPARE(pages->count(), 7);
            auto* status = Child<QStatusBar>(dlg, "StatusBar1");
            QCOMPARE(status->currentMessage(), QStringLiteral("4 bytes"));
            Child<QAction>(dlg, "acLoad")->trigger();
            // The size is written with the digit grouping of the locale, so the expected text is
            // built the same way instead of being spelled out.
            QCOMPARE(status->currentMessage(), QLocale().toString(70000) + " bytes");
            auto* hex = editor.Selector()->ViewOfClass<TAlterBlobHexDBViewForm>()->HexEditor();
            shown = HexShown(*hex);  // the file's bytes, not the old value followed by them
            // The value is saved while it is only loaded and not yet stored, so back.bin shows
            // what the editor holds, not what the database has.
            Child<QAction>(dlg, "acSave")->trigger();
        });
        QCOMPARE(shown, FBinary);
        QCOMPARE(ReadFile(FDir.filePath("back.bin")), FBinary);
        QCOMPARE(answers.Messages().value(0), "File " + QDir::toNativeSeparators(FDir.filePath("back.bin")) + " saved.");
        QCOMPARE(answers.Messages().value(1), QStringLiteral("Save Changes?"));
        // Prompts counts the file dialogs too, so the question is number 3 there, while in
        // Messages, which holds the message boxes only, it is number 1.
        QCOMPARE(answers.Prompts.value(3).Title, QStringLiteral("Save"));
        QVERIFY(Stored("select b from t where id = 1") == FBinary.toStdString());
        // No answer is left over, so each of the four dialogs really came up.
        QCOMPARE(answers.Pending(), 0);
        FConn.ExecSQL("update t set b = x'00010203' where id = 1");
    }

    void theHexViewShowsAStoredValueReadByKeyExactly()
    {
        TData d(&FConn, "select * from t order by id");
        d.DataSet.SetRecNo(3);  // 5000 random bytes, of which the dataset keeps only the head
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        QByteArray shown;
        DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Hex"));
            QCOMPARE(Child<QStatusBar>(dlg, "StatusBar1")->currentMessage(), QLocale().toString(5000) + " bytes");
            shown = HexShown(*editor.Selector()->ViewOfClass<TAlterBlobHexDBViewForm>()->HexEditor());
        });
        // Checked before the contents, so a view that showed only the head kept by the dataset
        // would fail here with its size.
        QCOMPARE(shown.size(), 5000);
        QVERIFY(shown.toStdString() == Stored("select b from t where id = 3"));
    }

    // Far into a value the rows come a moment after the jump, read in short steps between
    // events: the key press returns at once, the rows then show the stored bytes, and
    // closing the editor before they come stops the steps and lets the database file go.
    // Once the view has been open a moment, the walk to the end is done by itself: the
    // jump paints the last rows at once, and closing lets the file go as well.
    void theHexViewJumpsToTheEndOfALargeValueWithoutWaitingForIt()
    {
        // 24000000 bytes make 1500000 rows of 16. The last row, number 1499999, starts at byte
        // 23999984, far from what the view shows on opening.
        FConn.ExecSQL("insert into t values (4, 'large', null, randomblob(24000000))");
        const std::string stored = Stored("select b from t where id = 4");
        enum class TJump { WaitForRows, CloseBefore, AfterAMoment };
        // Each round opens a new dataset and a new editor, so no block read in one round can make
        // the rows of the next ready.
        for (const TJump jump : {TJump::WaitForRows, TJump::CloseBefore, TJump::AfterAMoment}) {
            TData d(&FConn, "select * from t order by id");
            d.DataSet.SetRecNo(4);
            QWidget owner;
            TBlobFieldEditor editor(&owner);
            DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog* dlg) {
                THexView* hex = editor.Selector()->ViewOfClass<TAlterBlobHexDBViewForm>()->HexEditor();
                hex->setFocus();
                if (jump == TJump::AfterAMoment)
                    QTest::qWait(2000);  // the user looks at the first rows; the walk runs meanwhile
                QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
                const int64_t last = hex->Layout().RowCount() - 1;
                hex->viewport()->repaint();  // painting waits for nothing
                // Asked right after the jump, so only the round that waited before it may have the
                // last row already. In the others, true would mean that the key press or the paint
                // had waited for the read.
                QCOMPARE(hex->Source()->Ready(last * 16, 16), jump == TJump::AfterAMoment);
                if (jump != TJump::CloseBefore) {
                    QTRY_VERIFY_WITH_TIMEOUT(hex->Source()->Ready(last * 16, 16), 20000);
                    // The expected row is laid out by the same layout from the complete value, so
                    // only the bytes can differ, not the format.
                    QCOMPARE(hex->RowText(last), hex->Layout().RowText(TStringByteSource(stored), last));
                }
                dlg->reject();
            });
            TUniConnection other;
            other.ProviderName = "SQLite";
            other.Database = FConn.Database;
            // With no waiting time a lock that is still held makes the update below fail at once,
            // instead of being hidden by a retry.
            other.SpecificOptions.SetValue("BusyTimeout", "0");
            other.Connect();
            QTest::qWait(50);  // a step left behind would run now
            other.ExecSQL("update t set name = 'written' where id = 4");  // nothing holds the file
        }
        FConn.ExecSQL("delete from t where id = 4");
    }

    // A text larger than the dataset keeps is read again for the Text view, on SQLite
    // straight from the file, which holds a read of it: closing the editor lets the file go,
    // as the hex view does, and another connection writes at once.
    void theTextViewLetsTheDatabaseFileGoWhenClosed()
    {
        FConn.ExecSQL("create table long_text (id integer primary key, body text)");
        // 40000 zero bytes give 80000 hex digits, and each of the 40000 pairs becomes "line" and a
        // line end: 200000 characters, far above the 1024 that the dataset keeps.
        FConn.ExecSQL("insert into long_text values (1, replace(hex(zeroblob(40000)), '00', 'line' || char(10)))");
        TData d(&FConn, "select * from long_text");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        DriveModal([&] { EditField(editor, &d.Source, "body", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Text"));
            auto* memo = qobject_cast<TMemoDBViewForm*>(editor.Selector()->CurrentView());
            QVERIFY(memo);
            QVERIFY(memo->Memo()->toPlainText().startsWith("line\nline\n"));
            memo->Memo()->setFocus();
            // The key goes to the window, which hands it to the widget with the focus. The focus
            // is therefore set first, so that Escape takes the path it takes when typed in the
            // text.
            QTest::keyClick(dlg->windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(!dlg->isVisible());
        });
        TUniConnection other;
        other.ProviderName = "SQLite";
        other.Database = FConn.Database;
        other.SpecificOptions.SetValue("BusyTimeout", "0");
        other.Connect();
        // A lock still held arrives as an exception. Caught here, it becomes a test failure with
        // the database's own words.
        try {
            other.ExecSQL("update long_text set body = 'written' where id = 1");  // nothing holds the file
        } catch (const EDatabaseError& e) {
            QFAIL(e.what());
        }
        QCOMPARE(Stored("select body from long_text"), std::string("written"));
        FConn.ExecSQL("drop table long_text");
    }

    // On a server, a block of the value that is not in memory is read off the GUI thread:
    // while another session's lock holds the read, the window's events go on and the rows
    // show as being read; the stored bytes come once the lock goes, and Escape stops a read
    // with the server's word, leaving the editor open and the value read again once the
    // view moves.
    void theHexViewReadsAServersBlocksOffTheGuiThread()
    {
        REQUIRE_SERVICE("PG_PORT");
        const auto env = [](const char* name) { return qEnvironmentVariable(name).toStdString(); };
        // `conn` belongs to the editor. `admin` is the other session: it makes the table, reads
        // the expected bytes and holds the lock.
        TUniConnection conn, admin;
        for (TUniConnection* c : {&conn, &admin}) {
            c->ProviderName = "PostgreSQL";
            c->Server = env("PG_HOST");
            c->Port = std::stoi(env("PG_PORT"));
            c->Username = env("PG_USER");
            c->Password = env("PG_PASSWORD");
            c->Database = env("PG_DB");
            c->Connect();
        }
        admin.ExecSQL("drop table if exists vk_hex");
        admin.ExecSQL("create table vk_hex (id integer primary key, b bytea)");
        // Byte i is i * 7 modulo 256, written as two hex digits: 00, 07, 0e and so on. The 1048576
        // bytes make 65536 rows of 16 in the view.
        admin.ExecSQL("insert into vk_hex select 1, decode(string_agg(lpad(to_hex((i * 7) % 256), 2, '0'), ''), 'hex') "
                      "from generate_series(0, 1048575) i");
        conn.ExecSQL("set lock_timeout = '5s'");  // a read on the GUI thread fails here, not hangs
        std::string stored;
        {
            // Read in a block of its own, so the query is gone before `admin` begins the
            // transaction with the lock.
            TUniQuery q(&admin);
            q.SetSQL("select b from vk_hex");
            q.Open();
            stored = q.Fields(0).AsString();
        }
        TData d(&conn, "select * from vk_hex");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        bool readWasRunning = false, stillOpen = false;
        DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog* dlg) {
            THexView* hex = editor.Selector()->ViewOfClass<TAlterBlobHexDBViewForm>()->HexEditor();
            hex->setFocus();
            const int64_t last = hex->Layout().RowCount() - 1;
            admin.StartTransaction();
            // In this mode the lock also stops plain selects of other sessions, so the editor's
            // next read of the table has to wait.
            admin.ExecSQL("lock table vk_hex in access exclusive mode");
            // The lock is let go by a timer of the GUI thread. A read that blocked this thread
            // would keep the timer from firing and so wait for a lock that nobody releases, until
            // lock_timeout ends it.
            QTimer::singleShot(500, [&] {
                // Sampled before the rollback: true shows both that the event loop was running and
                // that the read was still under way at that moment.
                readWasRunning = DatabaseCall::Busy();
                admin.Rollback();
            });
            QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
            hex->viewport()->repaint();
            // The paint has returned although the lock is held, and the rows are not there yet.
            QVERIFY(!hex->Source()->Ready(last * 16, 16));
            QTRY_VERIFY_WITH_TIMEOUT(hex->Source()->Ready(last * 16, 16), 20000);
            QVERIFY(readWasRunning);
            QCOMPARE(hex->RowText(last), hex->Layout().RowText(TStringByteSource(stored), last));

            // Another block, held again by the lock, stopped with Escape.
            const int64_t middle = last / 2;
            // `middle` is row 32767 and starts at byte 524272, half the value away from the rows
            // just read.
            admin.StartTransaction();
            admin.ExecSQL("lock table vk_hex in access exclusive mode");
            // Sent by a timer because by then the test is waiting in the event loop below. The
            // lock stays held, so it is the key and not the lock's end that stops the read.
            QTimer::singleShot(300, [&] { QTest::keyClick(hex, Qt::Key_Escape); });
            hex->SetTopRow(middle);
            hex->viewport()->repaint();
            QTRY_VERIFY_WITH_TIMEOUT(answers.Messages().size() == 1, 20000);
            // The stopped rows say so, and are not read again while the view stands still
            // (the lock would catch the window again at the next paint)...
            QVERIFY(!hex->Source()->Ready(middle * 16, 16));
            QCOMPARE(hex->Source()->Waiting(middle * 16, 16), IByteSource::TWait::Stopped);
            // Gives the event loop time for a new read to start, if the view were to ask for one
            // by itself. None may be running afterwards.
            QTest::qWait(100);
            QVERIFY(!DatabaseCall::Busy());
            admin.Rollback();
            // ...but once the view moves, they are: the value's bytes, not blank rows.
            hex->SetTopRow(middle + 1);
            hex->viewport()->repaint();
            QTRY_VERIFY_WITH_TIMEOUT(hex->Source()->Ready((middle + 1) * 16, 16), 20000);
            QCOMPARE(hex->RowText(middle + 1), hex->Layout().RowText(TStringByteSource(stored), middle + 1));
            // Still the one message: reading the rows again after the stop brought no second
            // error.
            QCOMPARE(answers.Messages().size(), qsizetype(1));
            // Taken before reject() and checked once the dialog is gone, to show that Escape
            // stopped the read and did not close the editor.
            stillOpen = dlg->isVisible();
            dlg->reject();
        });
        QVERIFY(stillOpen);
        // PostgreSQL reports a statement stopped on request as "canceling statement due to user
        // request", and the message has to carry that text.
        QVERIFY2(answers.Messages()[0].contains("cancel"), qPrintable(answers.Messages()[0]));
        admin.ExecSQL("drop table vk_hex");
    }

    void aPictureIsStoredAsItsFileOnYesAndNotOnNo()
    {
        const QByteArray png = Picture("PNG");
        WriteFile(FDir.filePath("pic.png"), png);
        // "No" comes first, while the row still holds its four bytes. The round with "Yes" then
        // leaves the picture stored for the opening below.
        for (const bool yes : {false, true}) {
            TData d(&FConn, "select * from t order by id");
            QWidget owner;
            TBlobFieldEditor editor(&owner);
            TScriptedAnswers answers;
            answers.Path(FDir.filePath("pic.png")).Button(yes ? QMessageBox::Yes : QMessageBox::No);
            DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog* dlg) {
                auto* pages = Child<QTabWidget>(dlg, "pgcData");
                // The file goes into the view on the current page, so the image page has to be
                // chosen before acLoad.
                pages->setCurrentIndex(editor.Selector()->IndexOfView<TAlterImageDBViewForm>());
                Child<QAction>(dlg, "acLoad")->trigger();
                QVERIFY(editor.Selector()->ViewOfClass<TAlterImageDBViewForm>()->ImageLoaded());
            });
            QCOMPARE(answers.Messages(), QStringList{"Save Changes?"});
            // The length is given because the text begins with a zero byte, at which a plain C
            // string would end.
            QVERIFY(Stored("select b from t where id = 1") == (yes ? png.toStdString() : std::string("\0\1\2\3", 4)));
        }
        // The stored picture opens on the image view next time.
        TData d(&FConn, "select * from t order by id");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Image"));
        });
        FConn.ExecSQL("update t set b = x'00010203' where id = 1");
    }

    // File > Load of an empty file or one that is no picture, in the image view: refused with
    // the file's name, and the value's own picture stays shown (the view was blanked, with a
    // notice that the value was no picture, though it was one).
    void aFileThatIsNoPictureLeavesTheStoredPictureShown()
    {
        FConn.ExecSQL("update t set b = x'" + Picture("PNG").toHex().toStdString() + "' where id = 1");
        WriteFile(FDir.filePath("empty.bin"), QByteArray());
        // The 15 counts the two leading control bytes and the 13 characters after them. Without it
        // the text would end at the first byte and the file would be as empty as the other one.
        WriteFile(FDir.filePath("junk.bin"), QByteArray("\x00\x01not a picture", 15));
        for (const char* file : {"empty.bin", "junk.bin"}) {
            TData d(&FConn, "select * from t order by id");
            QWidget owner;
            TBlobFieldEditor editor(&owner);
            TScriptedAnswers answers;
            answers.Path(FDir.filePath(file));
            QString error;
            bool shown = false;
            DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog*) {
                auto* image = editor.Selector()->ViewOfClass<TAlterImageDBViewForm>();
                QVERIFY(image->ImageLoaded());
                // The view's method is called directly instead of through acLoad, so that its
                // exception arrives here and its text can be compared.
                try {
                    image->LoadFromFile();
                } catch (const std::exception& e) {
                    error = QString::fromStdString(e.what());
                }
                // All three are needed: the view still counts a picture as loaded, the box still
                // has its pixels, and no notice covers it.
                shown = image->ImageLoaded() && !image->ImageBox()->Image().isNull() && image->Notice()->isHidden();
            });
            QCOMPARE(error, "\"" + FDir.filePath(file) + "\" is not a picture");
            QVERIFY2(shown, file);
            QCOMPARE(answers.Messages(), QStringList());  // nothing changed, nothing to save
        }
        // The refused files must not have reached the record either.
        QVERIFY(Stored("select b from t where id = 1") == Picture("PNG").toStdString());
        FConn.ExecSQL("update t set b = x'00010203' where id = 1");
    }

    // File > Load of a file larger than the view lays out in time: the value goes into the
    // field whole and is shown where it fits, as a stored value of that size opens, instead
    // of the window hanging while the view lays it out (minutes for the rich view).
    void aLoadedFileTheViewCannotLayOutIsShownWhereItFits_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<QString>("shownIn");
        QTest::newRow("text") << "Text" << 17 << "Hex";
        QTest::newRow("rich") << "Rich" << 17 << "Hex";
        // The Html view gives up at a far smaller size than the other two, and 2 MB still fits the
        // Text view, so the value moves there and not to Hex.
        QTest::newRow("html") << "Html" << 2 << "Text";
    }
    void aLoadedFileTheViewCannotLayOutIsShownWhereItFits()
    {
        QFETCH(QString, view);
        QFETCH(int, megabytes);
        QFETCH(QString, shownIn);
        QByteArray lines;
        // The shift binds tighter than the comparison, so the loop runs up to megabytes * 1048576:
        // 17 gives 17825792 bytes. Only whole lines are added, so the file ends slightly above
        // that.
        while (lines.size() < megabytes << 20)
            lines += "a line of plain text, one of very many in a large file\n";
        WriteFile(FDir.filePath("large.txt"), lines);
        FConn.ExecSQL("update t set b = x'00010203' where id = 1");  // as the other rows found it
        TData d(&FConn, "select * from t order by id");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        answers.Path(FDir.filePath("large.txt")).Button(QMessageBox::Yes);
        QString tab, status;
        DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            // The data rows name the views by their tab. If no tab matched, the page would stay as
            // it was, and the check after the loop would fail.
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == view)
                    pages->setCurrentIndex(i);
            QCOMPARE(pages->tabText(pages->currentIndex()), view);
            Child<QAction>(dlg, "acLoad")->trigger();
            // The load itself may change the page, so the tab and the status are taken right after
            // it, while the dialog is open.
            tab = pages->tabText(pages->currentIndex());
            status = Child<QStatusBar>(dlg, "StatusBar1")->currentMessage();
        });
        QCOMPARE(tab, shownIn);
        QVERIFY2(status.contains("shown in " + shownIn + ": the " + view + " view cannot lay out"), qPrintable(status));
        QCOMPARE(answers.Messages(), QStringList{"Save Changes?"});
        // The move to another view must not shorten or convert the value: the stored bytes are
        // those of the file.
        QVERIFY(Stored("select b from t where id = 1") == lines.toStdString());
        FConn.ExecSQL("update t set b = x'00010203' where id = 1");
    }

    // The string editor, whose text view is its only one, shows the head of such a file
    // read-only and stores the whole file.
    void theStringEditorShowsTheHeadOfALargeLoadedFile()
    {
        QByteArray lines;
        while (lines.size() < 17 << 20)
            lines += "a line of plain text, one of very many in a large file\n";
        WriteFile(FDir.filePath("large.txt"), lines);
        TData d(&FConn, "select * from t order by id");
        QWidget owner;
        TStringEditor editor(&owner);
        TScriptedAnswers answers;
        answers.Path(FDir.filePath("large.txt")).Button(QMessageBox::Yes);
        // Start values that fail the checks below, should the callback end before it reaches them.
        qsizetype shown = -1;
        bool readOnly = false;
        DriveModal([&] { EditField(editor, &d.Source, "memo", false); }, [&](QDialog* dlg) {
            Child<QAction>(dlg, "acLoad")->trigger();
            auto* text = editor.Selector()->ViewOfClass<TMemoDBViewForm>();
            shown = text->Memo()->toPlainText().size();
            // isVisibleTo asks whether the notice would show within its view, whatever the state
            // of the windows around it. The pointer is tested first because a view may have no
            // notice.
            readOnly = text->Memo()->isReadOnly() && text->ReadOnlyNotice() && text->ReadOnlyNotice()->isVisibleTo(text);
        });
        // The lower bound matters too: an empty text would also be below 65536.
        QVERIFY2(shown > 0 && shown <= 65536, qPrintable(QString::number(shown)));
        QVERIFY(readOnly);
        // The text shown is only the head, so storing what the view displays would cut the value.
        // The whole file has to arrive.
        QVERIFY(Stored("select memo from t where id = 1") == lines.toStdString());
        FConn.ExecSQL("update t set memo = 'line one' where id = 1");
    }

    // File > Load of a file that cannot be read (gone since it was chosen) or is no regular
    // file (a FIFO held the window until something wrote to it): a message naming it, the
    // value still shown and the record as it was, so closing asks nothing.
    void aFileThatCannotBeReadLeavesTheRecordAsItWas_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        // Two rows for each of the three views. "%1" is left in the expected message and filled in
        // by the test, since the temporary path is known only when it runs.
        for (const char* view : {"Hex", "Xml", "Text"}) {
            QTest::addRow("%s, gone", view) << view << "gone.bin" << "Unable to open file \"%1\"";
            QTest::addRow("%s, fifo", view) << view << "pipe" << "Unable to open file \"%1\": it is not a regular file";
        }
    }
    void aFileThatCannotBeReadLeavesTheRecordAsItWas()
    {
        QFETCH(QString, view);
        QFETCH(QString, file);
        QFETCH(QString, error);
        const QString path = FDir.filePath(file);
        // The pipe is made once and shared by the three rows that use it, because mkfifo fails on
        // a path that already exists.
        if (file == "pipe" && !QFileInfo::exists(path))
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        TData d(&FConn, "select * from t order by id");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        answers.Path(path);
        QString message;
        int state = -1;
        QByteArray shown;
        DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == view)
                    pages->setCurrentIndex(i);
            // LoadFromFile is called on the view itself so that the exception can be caught here.
            // The path comes from `answers`, as if chosen in the file dialog.
            try {
                editor.Selector()->CurrentView()->LoadFromFile();
            } catch (const std::exception& e) {
                message = QString::fromStdString(e.what());
            }
            // Read while the dialog is still open: the refused load must not have put the record
            // into edit state, or closing would ask about changes.
            state = int(d.DataSet.State());
            shown = HexShown(*editor.Selector()->ViewOfClass<TAlterBlobHexDBViewForm>()->HexEditor());
        });
        QCOMPARE(message, error.arg(path));
        QCOMPARE(state, int(dsBrowse));
        // Only in the Hex rows is the hex view the one on the current page, so its contents are
        // compared only there.
        if (view == "Hex")
            QCOMPARE(shown, QByteArray("\x00\x01\x02\x03", 4));
        QCOMPARE(answers.Messages(), QStringList());
    }

    void priorAndNextMoveAndChooseTheViewPerRecord()
    {
        TData d(&FConn, "select id, memo from t order by id");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        // Two answers for three moves: the last one leaves a record that was not changed and must
        // ask nothing.
        answers.Button(QMessageBox::Yes).Button(QMessageBox::Yes);
        QStringList seen;
        DriveModal([&] { EditField(editor, &d.Source, "memo", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            auto* prior = Child<QAction>(dlg, "actPrior");
            auto* next = Child<QAction>(dlg, "actNext");
            QVERIFY(!prior->isEnabled());
            QVERIFY(next->isEnabled());
            seen << pages->tabText(pages->currentIndex());
            // The text view's search commands; no other view has them.
            QVERIFY(Child<QToolButton>(dlg, "btnSearchFind")->isEnabled());
            auto* memo = editor.Selector()->ViewOfClass<TMemoDBViewForm>()->Memo();
            // The text is typed over a selection with real key presses, so the view sees an edit
            // by the user and not a text set by the program.
            memo->selectAll();
            QTest::keyClicks(memo, "changed");
            next->trigger();  // applies the text, asks, posts, moves
            seen << pages->tabText(pages->currentIndex());
            QVERIFY(!Child<QToolButton>(dlg, "btnSearchFind")->isEnabled());
            QCOMPARE(Child<QToolButton>(dlg, "btnSearchFind")->actions().size(), 1);  // no menu of old ones
            QVERIFY(prior->isEnabled());
            // Moving on has put the editor on the second record and on the Xml view, so the typing
            // goes there, at the end of the first line.
            QsciScintilla* xml = editor.Selector()->ViewOfClass<TXmlDBViewForm>()->Editor();
            xml->setCursorPosition(0, xml->text(0).size());
            QTest::keyClicks(xml, "<b/>");
            next->trigger();
            seen << pages->tabText(pages->currentIndex());
            QVERIFY(!next->isEnabled());
            prior->trigger();
            // Back on the second of three records, after two steps forward and one back.
            QCOMPARE(d.DataSet.RecNo(), 2);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Column: memo"));
        });
        QCOMPARE(seen, (QStringList{"Text", "Xml", "JSON"}));
        QCOMPARE(answers.Messages(), (QStringList{"Save Changes?", "Save Changes?"}));
        QCOMPARE(Stored("select memo from t where id = 1"), std::string("changed"));
        // With two root elements this is no longer well-formed XML. It is stored as typed all the
        // same: the view does not refuse it.
        QCOMPARE(Stored("select memo from t where id = 2"), std::string("<?xml version=\"1.0\"?><a/><b/>"));
        FConn.ExecSQL("update t set memo = 'line one' where id = 1");
        FConn.ExecSQL("update t set memo = '<?xml version=\"1.0\"?><a/>' where id = 2");
    }

    void readOnlyCaptionAndViews()
    {
        TData d(&FConn, "select * from t order by id");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        DriveModal([&] { EditField(editor, &d.Source, "memo", true); }, [&](QDialog* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Column: memo  (ReadOnly)"));
            QVERIFY(!Child<QAction>(dlg, "acLoad")->isEnabled());
            // Every view that edits is bound read-only, each while it is shown.
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            // Counted so that the loop cannot pass without checking anything: if the casts stopped
            // matching the views, the total of four would be missed.
            int editors = 0;
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                TDBViewForm* v = editor.Selector()->View(i);
                QWidget* edit = nullptr;
                if (auto* m = dynamic_cast<TMemoDBViewForm*>(v))
                    edit = m->Memo();
                else if (auto* r = dynamic_cast<TSimpleRichDBViewForm*>(v))
                    edit = r->RichMemo();
                if (edit) {
                    ++editors;
                    // The memo and the rich editor have no common class with isReadOnly(), so the
                    // Qt property of that name is read through the plain QWidget pointer.
                    QVERIFY2(edit->property("readOnly").toBool(), qPrintable(v->Caption()));
                } else if (auto* src = dynamic_cast<TSourceDBViewForm*>(v)) {
                    ++editors;
                    QVERIFY2(src->Editor()->isReadOnly(), qPrintable(v->Caption()));
                }
            }
            QCOMPARE(editors, 4);
        });
        // Showing each of the views in turn must not have started an edit of the record.
        QCOMPARE(d.DataSet.State(), dsBrowse);
    }

    void aStringFieldOpensWithoutTabs()
    {
        TData d(&FConn, "select * from t order by id");
        QWidget owner;
        // The editor is chosen by the type of the field, as a grid would do: the varchar column
        // has to lead to the string editor.
        auto editor = CreateFieldEditor(FieldEditorKindOf(d.DataSet.FieldByName("name").DataType), &owner);
        QVERIFY(dynamic_cast<TStringEditor*>(editor.get()));
        DriveModal([&] { EditField(*editor, &d.Source, "name", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->count(), 1);
            // There is only one view to choose, so the row of tabs is hidden.
            QVERIFY(pages->tabBar()->isHidden());
            QCOMPARE(editor->Selector()->ViewOfClass<TMemoDBViewForm>()->Memo()->toPlainText(), QStringLiteral("first"));
            QVERIFY2(ControlsWithoutAccessibleName(dlg).isEmpty(), qPrintable(ControlsWithoutAccessibleName(dlg).join(", ")));
        });
        QCOMPARE(FieldEditorKindOf(ftVarBytes), TFieldEditorKind::Binary);
        // A type without an editor is a result of its own, which callers have to expect.
        QCOMPARE(FieldEditorKindOf(ftInteger), TFieldEditorKind::None);
    }

    void pendingEditsAreAskedAboutNotDropped()
    {
        TData d(&FConn, "select * from t order by id");
        // The record is in edit state with a changed value before the editor opens, as after
        // typing in a grid.
        d.DataSet.Edit();
        d.DataSet.FieldByName("name").SetAsString("edited before");
        QWidget owner;
        TStringEditor editor(&owner);
        TScriptedAnswers answers;
        answers.Button(QMessageBox::Yes);
        // The callback does nothing, so the question can only come from the edit made before.
        DriveModal([&] { EditField(editor, &d.Source, "name", false); }, [](QDialog*) {});
        QCOMPARE(answers.Messages(), QStringList{"Save Changes?"});
        QCOMPARE(Stored("select name from t where id = 1"), std::string("edited before"));
        FConn.ExecSQL("update t set name = 'first' where id = 1");
    }

    void aFailedPostKeepsTheDialogAndTheEdits()
    {
        // "ok" meets the condition, while the twelve characters of "far too long" break it, so the
        // post fails in the database and not in the editor.
        FConn.ExecSQL("create table strict_t (id integer primary key, s text check (length(s) < 5))");
        FConn.ExecSQL("insert into strict_t values (1, 'ok')");
        TData d(&FConn, "select * from strict_t");
        QWidget owner;
        TStringEditor editor(&owner);
        TScriptedAnswers answers;
        // Yes to the first close, Ok to the message with the error, and No to the second close.
        answers.Button(QMessageBox::Yes).Button(QMessageBox::Ok).Button(QMessageBox::No);
        bool openAfterFailure = false;
        DriveModal([&] { EditField(editor, &d.Source, "s", false); }, [&](QDialog* dlg) {
            auto* memo = editor.Selector()->ViewOfClass<TMemoDBViewForm>()->Memo();
            memo->selectAll();
            QTest::keyClicks(memo, "far too long");
            dlg->reject();  // Yes: the post fails
            // reject() does not close unconditionally: it asks first, and a failed post keeps the
            // dialog open with the typed text in it.
            openAfterFailure = dlg->isVisible();
            QCOMPARE(memo->toPlainText(), QStringLiteral("far too long"));
            dlg->reject();  // No: the edit goes
        });
        QVERIFY(openAfterFailure);
        QCOMPARE(answers.Messages().size(), 3);
        // The second message carries the database's reason: SQLite names the CHECK constraint in
        // it.
        QVERIFY2(answers.Messages().value(1).contains("CHECK", Qt::CaseInsensitive), qPrintable(answers.Messages().value(1)));
        QCOMPARE(Stored("select s from strict_t"), std::string("ok"));
    }

    void theTextViewFindsReplacesAndWritesLfLines()
    {
        FConn.ExecSQL("create table lines_t (id integer primary key, body text)");
        // The stored value has CR LF between its lines and no line end after the last, which the
        // file and the stored result below treat differently.
        FConn.ExecSQL("insert into lines_t values (1, 'alpha beta' || char(13, 10) || 'alpha gamma')");
        WriteFile(FDir.filePath("crlf.txt"), "one\r\ntwo\r\n");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        // Taken before the first opening and used in both: the views live as long as the editor,
        // not as long as one dialog.
        auto* view = editor.Selector()->ViewOfClass<TMemoDBViewForm>();
        {
            // The first dataset and its answers end with this block, so the second half reads the
            // value from the database again.
            TData d(&FConn, "select * from lines_t");
            TScriptedAnswers answers;
            answers.Path(FDir.filePath("saved.txt")).Button(QMessageBox::Ok).Button(QMessageBox::Ok)
                .Button(QMessageBox::Yes);
            DriveModal([&] { EditField(editor, &d.Source, "body", false); }, [&](QDialog* dlg) {
                // Saved before anything is replaced, so the file has the original words.
                Child<QAction>(dlg, "acSave")->trigger();
                Child<QToolButton>(dlg, "btnSearchFind")->click();
                FillChild(view, "edtFindText", "alpha");
                QVERIFY(view->FindNext());
                QCOMPARE(view->Memo()->textCursor().selectionStart(), 0);
                QVERIFY(view->FindNext());
                // "alpha beta" has ten characters and the line break counts as one in the editor,
                // so the second "alpha" starts at 11, although the stored value has two characters
                // there.
                QCOMPARE(view->Memo()->textCursor().selectionStart(), 11);
                // The search stops at the end of the text and does not start over. This call gives
                // the "not found" message expected below.
                QVERIFY(!view->FindNext());
                Child<QToolButton>(dlg, "btnSearchReplace")->click();
                FillChild(view, "edtReplaceText", "omega");
                // Both occurrences are replaced although the cursor already stands on the second,
                // so the whole text is covered and not just the rest of it.
                QCOMPARE(view->ReplaceAll(), 2);
            });
            // The file gets a line end after its last line, which the stored value does not have.
            QCOMPARE(ReadFile(FDir.filePath("saved.txt")), QByteArray("alpha beta\nalpha gamma\n"));
            QCOMPARE(answers.Messages(),
                     (QStringList{"File " + QDir::toNativeSeparators(FDir.filePath("saved.txt")) + " saved.",
                                  "Search string 'alpha' not found", "Save Changes?"}));
            // Saved with LF line ends, as text files are; stored with the value's own CR LF.
            QCOMPARE(Stored("select body from lines_t"), std::string("omega beta\r\nomega gamma"));
        }
        TData d(&FConn, "select * from lines_t");
        TScriptedAnswers answers;
        answers.Path(FDir.filePath("crlf.txt")).Button(QMessageBox::Yes);
        DriveModal([&] { EditField(editor, &d.Source, "body", false); }, [&](QDialog* dlg) {
            Child<QAction>(dlg, "acLoad")->trigger();
            QCOMPARE(view->Memo()->toPlainText(), QStringLiteral("one\ntwo\n"));
        });
        QCOMPARE(answers.Messages(), QStringList{"Save Changes?"});
        // A loaded file replaces the value, and its CR LF become LF. Only an edit of an existing
        // value keeps the line ends which that value had.
        QCOMPARE(Stored("select body from lines_t"), std::string("one\ntwo\n"));
    }

    // Replace in the search bar replaces the occurrence found and finds the next: each
    // press one, until there is none; a read-only text is left as it is.
    void theTextViewReplacesOneOccurrenceAtATime_data()
    {
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("replaced");
        // The text has matches at 0, 11 and 17 in any case, but just the one at 11 when the case
        // counts.
        QTest::newRow("any case") << false << false << "x beta x x" << 3;
        QTest::newRow("match case") << true << false << "Alpha beta x ALPHA" << 1;
        QTest::newRow("read-only") << false << true << "Alpha beta alpha ALPHA" << 0;
    }
    void theTextViewReplacesOneOccurrenceAtATime()
    {
        QFETCH(bool, matchCase);
        QFETCH(bool, readOnly);
        QFETCH(QString, after);
        QFETCH(int, replaced);
        TMemoDBViewForm view;
        view.Memo()->setPlainText("Alpha beta alpha ALPHA");
        view.Memo()->setReadOnly(readOnly);
        view.FindAction()->trigger();
        auto* replace = Child<QPushButton>(&view, "btnReplace");
        // The find action alone shows only the search row. The replace row appears with the
        // replace action.
        QVERIFY(replace->isHidden());
        view.ReplaceAction()->trigger();
        QVERIFY(!replace->isHidden());
        FillChild(&view, "edtFindText", "alpha");
        // The new text does not contain the one searched for, so a replaced place is not found
        // again and the loop below comes to an end.
        FillChild(&view, "edtReplaceText", "x");
        Child<QCheckBox>(&view, "chkMatchCase")->setChecked(matchCase);
        TScriptedAnswers answers;
        QCOMPARE(replace->isEnabled(), !readOnly);
        QCOMPARE(Child<QPushButton>(&view, "btnReplaceAll")->isEnabled(), !readOnly);
        // "any case" ends with 5 presses and "match case" with 3.
        int presses = 0;
        // The buttons are disabled for a read-only text, so the methods behind them are called
        // directly. They have to refuse by themselves.
        if (readOnly) {
            QVERIFY(!view.Replace());
            QCOMPARE(view.ReplaceAll(), 0);
        } else {
            // The limit of 10 lets a Replace that never runs out fail the test instead of hanging
            // it.
            while (answers.Messages().isEmpty() && presses < 10) {
                replace->click();
                ++presses;
            }
            QCOMPARE(answers.Messages(), QStringList{"Search string 'alpha' not found"});
        }
        QCOMPARE(view.Memo()->toPlainText(), after);
        // One press finds the first; then one per occurrence, the last finding no more;
        // one more tells there is none.
        QCOMPARE(presses, readOnly ? 0 : replaced + 2);
    }

    // The rich view writes the document again only when its content changed: moving about
    // and copying leave another writer's RTF as it is.
    void theRichViewStoresOnlyARealChange()
    {
        // Written by hand in a short form, so a document written again by the view would most
        // likely differ in its bytes, even if it looks the same.
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b world\\b0\\par}";
        FConn.ExecSQL("create table rich_t (id integer primary key, doc blob)");
        FConn.ExecSQL("insert into rich_t values (1, cast('" + rtf + "' as blob))");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        QTextEdit* rich = editor.Selector()->ViewOfClass<TSimpleRichDBViewForm>()->RichMemo();
        {
            TData d(&FConn, "select * from rich_t");
            TScriptedAnswers answers;
            DriveModal([&] { EditField(editor, &d.Source, "doc", false); }, [&](QDialog* dlg) {
                auto* pages = Child<QTabWidget>(dlg, "pgcData");
                QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Rich"));
                // The final \par leaves an empty last paragraph, which shows as the line end after
                // the text.
                QCOMPARE(rich->toPlainText(), QStringLiteral("Hello world\n"));
                for (const QKeySequence& keys : {QKeySequence(Qt::Key_End), QKeySequence(Qt::Key_Left),
                                                 QKeySequence(QKeySequence::SelectAll), QKeySequence(QKeySequence::Copy)})
                    QTest::keySequence(rich, keys);
            });
            QCOMPARE(answers.Prompts.size(), 0);
            // Byte for byte the old document, and no question was asked: the selection and the
            // cursor moves did not count as changes.
            QCOMPARE(Stored("select doc from rich_t"), rtf);
        }
        TData d(&FConn, "select * from rich_t");
        TScriptedAnswers answers;
        answers.Button(QMessageBox::Yes);
        DriveModal([&] { EditField(editor, &d.Source, "doc", false); }, [&](QDialog*) {
            rich->moveCursor(QTextCursor::Start);
            QTest::keyClicks(rich, "Oh, ");
        });
        QCOMPARE(answers.Messages(), QStringList{"Save Changes?"});
        // After a real change the RTF is the view's own, so its bytes cannot be foretold. It is
        // read back into a document and compared as text.
        QTextDocument back;
        ReadRtf(QByteArray::fromStdString(Stored("select doc from rich_t")), back);
        QCOMPARE(back.toPlainText(), QStringLiteral("Oh, Hello world\n"));
    }

    // An HTML value names a picture beside it: the view shows the page but fetches nothing.
    void theHtmlViewLoadsNoResource()
    {
        // The picture really exists next to the value. If it does not show, that is because the
        // view did not fetch it and not because it was missing.
        WriteFile(FDir.filePath("near.png"), Picture("PNG"));
        const QString url = QUrl::fromLocalFile(FDir.filePath("near.png")).toString();
        FConn.ExecSQL("create table page_t (id integer primary key, page text)");
        FConn.ExecSQL(StdStr("insert into page_t values (1, '<html><body><p>Look:</p><img src=\"" + url +
                             "\"><link rel=\"stylesheet\" href=\"http://127.0.0.1:9/x.css\"></body></html>')"));
        TData d(&FConn, "select * from page_t");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        auto* html = editor.Selector()->ViewOfClass<THtmlDBViewForm>();
        DriveModal([&] { EditField(editor, &d.Source, "page", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Html"));
            QVERIFY(html->Browser()->toPlainText().contains("Look:"));
            html->Browser()->grab();  // laid out and painted: the picture is asked for
            // Without a request the two checks below would prove nothing: they would also hold for
            // a picture that was never asked for.
            QVERIFY(html->Browser()->ResourceRequests() > 0);
            const QVariant got = html->Browser()->document()->resource(QTextDocument::ImageResource, QUrl(url));
            QVERIFY(got.toByteArray().isEmpty());
            QVERIFY(qvariant_cast<QImage>(got).size() != QSize(40, 30));  // a placeholder, not the file
        });
    }

    void theHexViewScrollsByKeys()
    {
        THexView hex;
        hex.resize(420, 200);
        hex.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hex));
        // 16005 bytes are 1000 full rows and a last one of five bytes.
        hex.Open(std::make_unique<TStringByteSource>(std::string(16 * 1000 + 5, 'x')));  // 1001 rows
        const int page = hex.VisibleRows();
        // Keeps the sums below meaningful: with a page of one row, PageDown could not be told from
        // Down.
        QVERIFY(page > 1 && page < 100);
        QTest::keyClick(&hex, Qt::Key_Down);
        QCOMPARE(hex.TopRow(), 1);
        QTest::keyClick(&hex, Qt::Key_PageDown);
        QCOMPARE(hex.TopRow(), 1 + page);
        QTest::keyClick(&hex, Qt::Key_End, Qt::ControlModifier);
        // The last row has index 1000 and stands at the bottom, so the top one is 1001 - page.
        QCOMPARE(hex.TopRow(), 1001 - page);
        QCOMPARE(hex.verticalScrollBar()->value(), 1001 - page);
        // Row 1000 starts at byte 16000, which is 3E80 in hex, and holds the five remaining "x",
        // each 78.
        QVERIFY(hex.RowText(hex.TopRow() + page - 1).startsWith("00003E80  78 78 78 78 78  "));
        QTest::keyClick(&hex, Qt::Key_PageUp);
        QCOMPARE(hex.TopRow(), 1001 - 2 * page);
        // Without Ctrl, End moves sideways only.
        QTest::keyClick(&hex, Qt::Key_End);
        QCOMPARE(hex.horizontalScrollBar()->value(), hex.horizontalScrollBar()->maximum());
        // Makes sure that the window is too narrow for a row. Otherwise the comparison above would
        // be 0 with 0.
        QVERIFY(hex.horizontalScrollBar()->maximum() > 0);
        QTest::keyClick(&hex, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(hex.TopRow(), 0);
    }

    // The rule between the hex and the text columns falls in the blanks between them, on
    // fonts whose advance is not a whole pixel too, where it once crossed the last digit.
    void theHexViewsRuleStandsBetweenTheColumns()
    {
        for (const qreal points : {9.0, 10.0, 10.5, 11.0, 13.0}) {
            THexView hex;
            QFont f(QStringLiteral("DejaVu Sans Mono"));
            f.setPointSizeF(points);
            hex.setFont(f);
            hex.resize(900, 120);
            hex.show();
            QVERIFY(QTest::qWaitForWindowExposed(&hex));
            // 16 bytes fill exactly one row, so there is text right up to both sides of the rule.
            hex.Open(std::make_unique<TStringByteSource>(std::string(16, 'W')));  // "57 ... 57  WWW..."
            const QImage shot = hex.viewport()->grab().toImage();
            const int band = hex.fontMetrics().height();
            // Tells whether column x has a dark pixel within the height of the row. The rule is
            // drawn lighter than the limit of 110, so it does not count as text itself.
            const auto inked = [&](int x) {
                for (int y = 0; y < band; ++y)
                    if (qGray(shot.pixel(x, y)) < 110)
                        return true;
                return false;
            };
            // The rules are all that is drawn below the one row: the text column's is the right one.
            const int below = shot.height() - 4;
            // The background colour, taken near the right edge and below the text.
            const QRgb base = shot.pixel(shot.width() - 2, below);
            int rule = -1;
            // The scan goes on to the right edge, so the last hit, the rule before the text
            // column, is the one kept.
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, below) != base)
                    rule = x;
            QVERIFY(rule > 0);
            const int charW = hex.fontMetrics().horizontalAdvance(QLatin1Char('0'));
            // The rule and the pixel on each side of it have to be free of text.
            for (int x = rule - 1; x <= rule + 1; ++x)
                QVERIFY2(!inked(x), qPrintable(QStringLiteral("text under the rule at %1 pt").arg(points)));
            bool left = false, right = false;
            // Starts at 2, since the nearest pixels were checked above, and goes two characters
            // far. There must be text on both sides: a rule somewhere in an empty area would pass
            // the first check too.
            for (int d = 2; d <= 2 * charW; ++d) {
                left = left || inked(rule - d);
                right = right || inked(rule + d);
            }
            QVERIFY2(left && right, qPrintable(QStringLiteral("the rule is not between the columns at %1 pt").arg(points)));
        }
    }

    // A picture larger than the view is drawn whole, keeping its shape, in the middle of
    // the view, and follows the view's size; without the fit it is shown at 100% to scroll.
    void fitShowsALargePictureWholeInTheView()
    {
        TImageBox box;
        box.resize(400, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QImage picture(2000, 1000, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The right half is blue, so a picture that was cut off instead of scaled down would show
        // no blue in the view.
        for (int y = 0; y < 1000; ++y)
            for (int x = 1000; x < 2000; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
        box.SetImage(picture);
        QVERIFY(box.FitToWindow());
        // 2000 x 1000 is scaled by 0.2, the smaller of 400/2000 and 300/1000.
        QCOMPARE(box.ShownSize(), QSize(400, 200));
        QCOMPARE(box.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(box.verticalScrollBar()->maximum(), 0);
        const QImage shown = box.viewport()->grab().toImage();
        // The picture covers rows 50 to 249 of the view and changes colour at column 200, so the
        // three points lie in the red half, in the blue half and in the margin above.
        QCOMPARE(QColor(shown.pixel(100, 150)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(300, 150)), QColor(Qt::blue));
        QCOMPARE(QColor(shown.pixel(200, 20)), QColor(0xA0, 0xA0, 0xA4));  // above the picture
        box.resize(200, 300);
        // The size follows the resize without a new call of SetImage: 200/2000 gives 200 x 100.
        QCOMPARE(box.ShownSize(), QSize(200, 100));
        box.SetFitToWindow(false);
        QCOMPARE(box.ShownSize(), QSize(2000, 1000));
        // What does not fit into the width: 2000 less 200.
        QCOMPARE(box.horizontalScrollBar()->maximum(), 1800);

        // The image view picks the fit by the picture's shape: a wide one fills the width.
        TAlterImageDBViewForm view;
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.ImageBox()->SetImage(picture);
        view.ResetFit();
        view.AutoFit();
        // The form's other parts may take some of its 400 x 400, so the expected size is worked
        // out from the area the picture box really has.
        const QSize area = view.ImageBox()->viewport()->size();
        QCOMPARE(view.ImageBox()->ShownSize(), QSize(area.width(), area.width() / 2));
    }

    void everyViewCanBeReadByAScreenReader()
    {
        TData d(&FConn, "select * from t order by id");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        // The gaps are collected over all pages, so that one run names them all, each with its
        // page.
        QStringList missing;
        DriveModal([&] { EditField(editor, &d.Source, "b", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                // Null for a view without a replace command. Where there is one, triggering it
                // brings up the search bar, so that its controls are checked as well.
                if (QAction* replace = editor.Selector()->View(i)->ReplaceAction())
                    replace->trigger();  // the search bar with both its rows
                for (const QString& name : ControlsWithoutAccessibleName(dlg))
                    missing << pages->tabText(i) + ": " + name;
                // Tool bars are looked through separately, and only those visible on the current
                // page count.
                for (QToolBar* bar : dlg->findChildren<QToolBar*>())
                    if (bar->isVisible() && bar->accessibleName().isEmpty())
                        missing << pages->tabText(i) + ": " + bar->objectName();
            }
            QCOMPARE(editor.Selector()->ViewOfClass<TJsonDBViewForm>()->Editor()->accessibleName(), QStringLiteral("JSON"));
            QCOMPARE(MenuItemsWithoutOwnLetter(dlg->findChildren<QMenu*>()), QStringList());
        });
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    void aViewThatCannotBeMadeIsSkipped()
    {
        QTabWidget pages;
        TStringDBViewFormSelector s;
        s.SetPageControl(&pages);
        // The return type is written out because a lambda that only throws would otherwise be
        // deduced to return void.
        s.AddForm(0, [](QWidget*) -> TDBViewForm* { throw std::runtime_error("no view"); });
        s.AddForm(0, [](QWidget* p) { return new TMemoDBViewForm(p); });
        // The failed view keeps its place, so the index of a view still matches that of its tab.
        // View() gives null for it, and its tab is hidden.
        QCOMPARE(s.Count(), 2);
        QVERIFY(!s.View(0));
        QVERIFY(!pages.isTabVisible(0));
        QCOMPARE(s.IndexOfView<TMemoDBViewForm>(), 1);
        pages.setCurrentIndex(0);
        // The current view can be null, and callers have to allow for that.
        QVERIFY(!s.CurrentView());
    }
};

VK_QTEST_MAIN(TstFieldEditor)
#include "tst_field_editor.moc"
