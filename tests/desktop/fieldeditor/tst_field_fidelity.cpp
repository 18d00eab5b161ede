// The field editor's views change nothing the user did not change: Save writes the stored
// bytes, and a view that cannot hold a value exactly does not write it back. Every check
// reads the database or the saved file afterwards.
#include "desktop/app/UQtText.h"
#include "desktop/data/UDataSource.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UAlterImageDBViewForm.h"
#include "desktop/fieldeditor/UDBViewFormSelector.h"
#include "desktop/fieldeditor/UFieldEditor.h"
#include "desktop/fieldeditor/UMemoDBViewForm.h"
#include "desktop/fieldeditor/USimpleRichDBViewForm.h"
#include "desktop/fieldeditor/USourceDBViewForm.h"
#include "desktop/fieldeditor/widgets/URtf.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>

#include <Qsci/qsciscintilla.h>

#include "database/dac/UEditableQuery.h"

namespace {

QImage Sample()
{
    // Detail a lossy or a different encoder would change.
    QImage img(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    return img;
}

QByteArray Encode(const QImage& img, const char* format, int compression = -1)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, format);
    if (compression >= 0) w.setCompression(compression);
    if (!w.write(img)) qWarning("cannot write %s: %s", format, qPrintable(w.errorString()));
    return bytes;
}

quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG as another program writes one: stored without compression, with a comment and
// its time of last change, a chunk Qt neither keeps nor writes.
QByteArray PngWithChunks()
{
    QImage img = Sample();
    img.setText("Comment", "kept by the database");
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, "png");
    w.setQuality(100);
    w.write(img);
    const QByteArray body = QByteArray("tIME") + QByteArray::fromHex("07EA0C1102030400").left(7);
    QByteArray chunk;
    for (int shift : {24, 16, 8, 0}) chunk += static_cast<char>((body.size() - 4) >> shift);
    chunk += body;
    const quint32 crc = Crc32(body);
    for (int shift : {24, 16, 8, 0}) chunk += static_cast<char>(crc >> shift);
    png.insert(8 + 25, chunk);  // after the signature and the header chunk
    return png;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class TstFieldFidelity : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    TUniConnection FConn;

    struct TData {
        TEditableQuery DataSet;
        TDataSource Source;
        TData(TUniConnection* c, const std::string& sql) : DataSet(c)
        {
            DataSet.SQL = sql;
            DataSet.Open();
            Source.SetDataSet(&DataSet);
        }
        ~TData() { Source.SetDataSet(nullptr); }
    };

    void Store(const std::string& table, const QByteArray& value, const char* type = "blob")
    {
        FConn.ExecSQL("create table " + table + " (id integer primary key, v " + type + ")");
        TUniQuery q(&FConn);
        q.SetSQL("insert into " + table + " values (1, :v)");
        if (QByteArray(type) == "blob")
            q.ParamByName("v").SetAsBlob(value.toStdString());
        else
            q.ParamByName("v").SetAsString(value.toStdString());
        q.ExecSQL();
    }

    // Opens the value in the named view, types at its end and closes, saving when asked.
    // Returns the view's read-only notice ("" when it edits the value).
    QString TypeAtTheEnd(const std::string& table, const QString& view, const QString& keys)
    {
        TData d(&FConn, "select * from " + table);
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        answers.Button(QMessageBox::Yes);
        QString notice;
        DriveModal([&] { EditField(editor, &d.Source, "v", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == view) pages->setCurrentIndex(i);
            QCOMPARE(pages->tabText(pages->currentIndex()), view);
            TDBViewForm* v = editor.Selector()->CurrentView();
            QWidget* input = nullptr;
            if (auto* memo = qobject_cast<TMemoDBViewForm*>(v)) {
                memo->Memo()->moveCursor(QTextCursor::End);
                input = memo->Memo();
            } else if (auto* rich = qobject_cast<TSimpleRichDBViewForm*>(v)) {
                rich->RichMemo()->moveCursor(QTextCursor::Start);
                input = rich->RichMemo();
            } else if (auto* source = qobject_cast<TSourceDBViewForm*>(v)) {
                source->Editor()->setCursorPosition(source->Editor()->lines(), 0);
                input = source->Editor();
            }
            QVERIFY(input);
            input->setFocus();
            for (const QChar c : keys)
                QTest::keyClick(dlg->windowHandle(), c.toLatin1());
            if (v->ReadOnlyNotice() && v->ReadOnlyNotice()->isVisibleTo(v)) notice = v->ReadOnlyNotice()->text();
        });
        return notice;
    }

    QByteArray Stored(const std::string& table)
    {
        TUniQuery q(&FConn);
        q.SetSQL("select v from " + table);
        q.Open();
        return QByteArray::fromStdString(q.Fields(0).AsBytes());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FConn.ProviderName = "SQLite";
        FConn.Database = StdStr(FDir.filePath("fidelity.db"));
        FConn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        FConn.Connect();
    }

    // The search bar, open on a value the Text view edits, offers no replace once the next
    // record's value opens read-only there.
    void replaceIsOfferedOnlyWhileTheTextCanChange()
    {
        Store("two_texts", "plain text\n");
        // Latin-1, not UTF-8; its last byte reads as a character cut short
        FConn.ExecSQL("insert into two_texts values (2, x'636166e9')");
        TData d(&FConn, "select * from two_texts order by id");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        DriveModal([&] { EditField(editor, &d.Source, "v", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            const auto showText = [&] {
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->tabText(i) == "Text") pages->setCurrentIndex(i);
            };
            showText();
            auto* memo = qobject_cast<TMemoDBViewForm*>(editor.Selector()->CurrentView());
            QVERIFY(memo);
            memo->ReplaceAction()->trigger();
            auto* replace = Child<QPushButton>(memo, "btnReplace");
            QVERIFY(replace->isEnabled());
            Child<QAction>(dlg, "actNext")->trigger();  // opens in the view its content asks for
            showText();
            QCOMPARE(editor.Selector()->CurrentView(), memo);
            QVERIFY(memo->Memo()->isReadOnly());
            QVERIFY(!replace->isEnabled());
            QVERIFY(!Child<QPushButton>(memo, "btnReplaceAll")->isEnabled());
        });
    }

    // The picture view's Save writes the stored bytes when the file is of the picture's own
    // type: a JPEG is not encoded again, an LZW TIFF not written uncompressed, a PNG keeps
    // its text chunk. Another type the user names is converted, and the message says so.
    void savingAPictureWritesItsStoredBytes_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("jpeg") << Encode(Sample(), "jpeg") << "photo.jpg";
        QTest::newRow("lzw tiff") << Encode(Sample(), "tiff", 1) << "scan.TIF";
        QTest::newRow("png with a text chunk") << PngWithChunks() << "note.png";
        QTest::newRow("no extension") << Encode(Sample(), "jpeg") << "picture";
    }

    void savingAPictureWritesItsStoredBytes()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, fileName);
        QVERIFY(!value.isEmpty());
        const std::string table = "pic_" + std::to_string(QTest::currentDataTag()[0]) +
                                  std::to_string(qHash(QString::fromLatin1(QTest::currentDataTag())) % 100000);
        Store(table, value);
        TData d(&FConn, "select * from " + table);
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        const QString path = FDir.filePath(fileName);
        answers.Path(path).Button(QMessageBox::Ok);
        DriveModal([&] { EditField(editor, &d.Source, "v", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Image"));
            Child<QAction>(dlg, "acSave")->trigger();
        });
        QCOMPARE(ReadFile(path), value);
        QCOMPARE(answers.Messages(), QStringList{"File " + QDir::toNativeSeparators(path) + " saved."});
        QCOMPARE(Stored(table), value);
    }

    void aPictureSavedAsAnotherTypeIsConvertedAndSaysSo()
    {
        const QByteArray png = Encode(Sample(), "png");
        Store("pic_convert", png);
        TData d(&FConn, "select * from pic_convert");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        const QString path = FDir.filePath("converted.jpg");
        answers.Path(path).Button(QMessageBox::Ok);
        DriveModal([&] { EditField(editor, &d.Source, "v", false); },
                   [&](QDialog* dlg) { Child<QAction>(dlg, "acSave")->trigger(); });
        QCOMPARE(QImageReader::imageFormat(path), QByteArray("jpeg"));
        QCOMPARE(answers.Messages(), QStringList{"File " + QDir::toNativeSeparators(path) +
                                                 " saved as JPEG, converted from the stored PNG picture."});
        QCOMPARE(Stored("pic_convert"), png);
    }

    // A text view writes back only what the user typed: the value's CR LF line ends stay,
    // and so do a no-break space and a byte-order mark. A value it cannot hold as it is
    // (invalid UTF-8, mixed line ends) opens read-only with a line saying why, and typing
    // stores nothing.
    void theTextViewsChangeOnlyWhatWasTyped_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("stored");  // after typing "!!"; empty: unchanged
        QTest::addColumn<QString>("notice");
        const QByteArray crlf = "first line\r\nsecond line\r\n";
        QTest::newRow("text, CR LF") << "Text" << crlf << crlf + "!!" << "";
        QTest::newRow("text, no-break space") << "Text" << QByteArray("a\xC2\xA0" "b\n") << QByteArray("a\xC2\xA0" "b\n!!")
                                              << "";
        const QByteArray bom = "\xEF\xBB\xBF" "marked\r\n";
        QTest::newRow("text, byte-order mark") << "Text" << bom << bom + "!!" << "";
        QTest::newRow("text, invalid UTF-8") << "Text" << QByteArray("caf\xE9 au lait\n") << QByteArray()
                                             << "Read-only in this view: the value is not valid UTF-8 text, and "
                                                "writing it back would replace its invalid bytes.";
        QTest::newRow("text, mixed line ends") << "Text" << QByteArray("one\r\ntwo\nthree") << QByteArray()
                                               << "Read-only in this view: its lines end partly in CR LF and partly "
                                                  "in LF, and this view would give them all one kind.";
        QTest::newRow("text, lone CR") << "Text" << QByteArray("old\rmac") << QByteArray()
                                       << "Read-only in this view: its lines end in lone CR characters, which this "
                                          "view would turn into LF.";
        QTest::newRow("xml, CR LF") << "Xml" << QByteArray("<?xml version=\"1.0\"?>\r\n<a/>\r\n")
                                    << QByteArray("<?xml version=\"1.0\"?>\r\n<a/>\r\n!!") << "";
        const QByteArray xmlBom = "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>\n";
        QTest::newRow("xml, byte-order mark") << "Xml" << xmlBom << xmlBom + "!!" << "";
        QTest::newRow("xml, invalid UTF-8") << "Xml" << QByteArray("<?xml version=\"1.0\"?><a>\xFF</a>") << QByteArray()
                                            << "Read-only in this view: the value is not valid UTF-8 text, and "
                                               "writing it back would replace its invalid bytes.";
    }

    void theTextViewsChangeOnlyWhatWasTyped()
    {
        QFETCH(QString, view);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, stored);
        QFETCH(QString, notice);
        static int n = 0;
        const std::string table = "text_" + std::to_string(++n);
        Store(table, value, "text");
        QCOMPARE(TypeAtTheEnd(table, view, "!!"), notice);
        QCOMPARE(Stored(table), stored.isEmpty() ? value : stored);
    }

    // The text view's Save and Load change line ends as they always did, and now say so.
    void theTextViewSaysWhenItChangesLineEnds()
    {
        Store("lines_note", "a\r\nb", "text");
        QFile file(FDir.filePath("crlf.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x\r\ny\r\n");
        file.close();
        TData d(&FConn, "select * from lines_note");
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        answers.Path(FDir.filePath("saved.txt")).Button(QMessageBox::Ok).Path(FDir.filePath("crlf.txt"))
            .Button(QMessageBox::Yes);
        QStringList status;
        DriveModal([&] { EditField(editor, &d.Source, "v", false); }, [&](QDialog* dlg) {
            auto* bar = Child<QStatusBar>(dlg, "StatusBar1");
            Child<QAction>(dlg, "acSave")->trigger();
            status << bar->currentMessage();
            Child<QAction>(dlg, "acLoad")->trigger();
            status << bar->currentMessage();
        });
        QCOMPARE(ReadFile(FDir.filePath("saved.txt")), QByteArray("a\nb\n"));
        QCOMPARE(status, (QStringList{"4 bytes   The file was written with LF line ends.",
                                      "4 bytes   The file's text was stored with LF line ends."}));
        QCOMPARE(Stored("lines_note"), QByteArray("x\ny\n"));
    }

    // Opens the stored document in the Rich view, runs `step` on it with the view shown,
    // closes and answers "Save Changes?" with `save`. The prompts asked are returned.
    QStringList InRichView(const std::string& table, const std::function<void(QDialog*, TSimpleRichDBViewForm*)>& step,
                           QMessageBox::StandardButton save = QMessageBox::Yes)
    {
        TData d(&FConn, "select * from " + table);
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        TScriptedAnswers answers;
        answers.Button(save);
        DriveModal([&] { EditField(editor, &d.Source, "v", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Rich"));
            auto* rich = qobject_cast<TSimpleRichDBViewForm*>(editor.Selector()->CurrentView());
            QVERIFY(rich);
            step(dlg, rich);
        });
        return answers.Messages();
    }

    // Typed as the window system delivers keys: to the dialog's window, the caret at the start.
    static void TypeAtTheStart(QDialog* dlg, TSimpleRichDBViewForm* rich, const QByteArray& keys)
    {
        rich->RichMemo()->setFocus();
        rich->RichMemo()->moveCursor(QTextCursor::Start);
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        for (const char key : keys)
            QTest::keyClick(dlg->windowHandle(), key);
    }

    static QByteArray Fixture(const QString& name)
    {
        QFile f(QStringLiteral(VK_FIXTURES_DIR) + "/rtf/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // What a word processor writes opens editable, and a word typed into it is saved with
    // the document's and the runs' languages and the paragraphs' spacing as they were.
    void wordProcessorDocumentsStayEditableAndKeepLanguageAndSpacing_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("dropped");  // the drop line's list, empty when none shows
        QTest::addColumn<QStringList>("kept");  // patterns the saved document matches
        QTest::newRow("WordPad") << "wordpad.rtf" << ""
                                 << QStringList{R"(^\{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033\\uc1\n)",
                                                R"(\}\n\\viewkind4\n)",
                                                R"(\\pard\\plain\\sa200\\sl276\\slmult1 \{[^ ]*\\lang9 Oh Meeting notes\})",
                                                R"(\\par\n\\pard\\plain\\sa200\\sl276\\slmult1 \{[^ ]*\\lang9 The budget)",
                                                R"(\\pard\\plain\\sb120\\sa120 \{[^ ]*\\fs20\\lang1031 Gr\\u252)"};
        QTest::newRow("WordPad, Cyrillic") << "wordpad-cyrillic.rtf" << ""
                                           << QStringList{R"(\\deff0\\nouicompat\\deflang1049\\uc1\n)",
                                                          R"(\\pard\\plain\\sa200\\sl276\\slmult1 \{[^ ]*\\lang1049 Oh \\u1055\\'3f\\u1088\\'3f)",
                                                          R"(\{[^ ]*\\lang1033 Kyiv\})"};
        QTest::newRow("Word") << "word.rtf"
                              << "styles, paragraph layout, page layout, fonts and languages of other scripts, document "
                                 "settings and document information, which"
                              << QStringList{R"(^\{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1033\\uc1\n)",
                                             R"(\\viewkind1\n)",
                                             R"(\\pard\\plain\\sa160\\sl259\\slmult1 \{[^ ]*\\lang1033\\langfe1033\\langnp1033\\langfenp1033 Oh Quarterly report\})",
                                             R"(\\pard\\plain\\sb240\\sa120\\sl360\\slmult1 \{[^ ]*\\lang1036\\langfe1033\\langnp1036\\langfenp1033 Les chiffres sont bons.\})"};
    }
    void wordProcessorDocumentsStayEditableAndKeepLanguageAndSpacing()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, dropped);
        QFETCH(QStringList, kept);
        const std::string table = "rich_" + QFileInfo(fixture).baseName().replace('-', '_').toStdString();
        Store(table, Fixture(fixture));
        const QStringList prompts = InRichView(table, [&](QDialog* dlg, TSimpleRichDBViewForm* rich) {
            QVERIFY(!rich->RichMemo()->isReadOnly());
            QVERIFY(!rich->ReadOnlyNotice() || !rich->ReadOnlyNotice()->isVisibleTo(rich));
            QCOMPARE(rich->DropNotice()->isVisibleTo(rich), !dropped.isEmpty());
            if (!dropped.isEmpty())
                QVERIFY2(rich->DropNotice()->text().contains("leaves out the document's " + dropped),
                         qPrintable(rich->DropNotice()->text()));
            TypeAtTheStart(dlg, rich, "Oh ");
        });
        QCOMPARE(prompts, QStringList{"Save Changes?"});
        const QByteArray saved = Stored(table);
        for (const QString& pattern : kept)
            QVERIFY2(QRegularExpression(pattern).match(QString::fromLatin1(saved)).hasMatch(),
                     qPrintable(pattern + " in\n" + saved));
        // And what was written is read back whole, with nothing it would lose.
        QTextDocument back;
        QStringList unkept;
        ReadRtf(saved, back, &unkept);
        QCOMPARE(unkept, QStringList());
        QVERIFY2(back.toPlainText().startsWith("Oh "), qPrintable(back.toPlainText()));
    }

    // A document with parts the view does not keep opens editable with a line naming them;
    // its bytes stay as they were until an edit is saved.
    void aDocumentWithPartsNotKeptStaysAsItIsUntilAnEditIsSaved()
    {
        const QByteArray pandoc = Fixture("pandoc-table.rtf");
        Store("rich_pandoc", pandoc);
        const QString line = "Saving an edit here leaves out the document's tables and paragraph layout, which this "
                             "view does not keep.";
        // Looked at, and the caret moved about: no question, nothing written.
        QCOMPARE(InRichView("rich_pandoc", [&](QDialog* dlg, TSimpleRichDBViewForm* rich) {
            QVERIFY(!rich->RichMemo()->isReadOnly());
            QVERIFY(rich->DropNotice()->isVisibleTo(rich));
            QCOMPARE(rich->DropNotice()->text(), line);
            rich->RichMemo()->setFocus();
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            QTest::keyClick(dlg->windowHandle(), Qt::Key_End);
            QTest::keyClick(dlg->windowHandle(), Qt::Key_Down);
        }), QStringList());
        QCOMPARE(Stored("rich_pandoc"), pandoc);
        // Changed, and the change not saved.
        QCOMPARE(InRichView("rich_pandoc", [&](QDialog* dlg, TSimpleRichDBViewForm* rich) {
            TypeAtTheStart(dlg, rich, "Oh ");
        }, QMessageBox::No), QStringList{"Save Changes?"});
        QCOMPARE(Stored("rich_pandoc"), pandoc);
        // Changed and saved: the document as the view holds it, the table's text kept.
        InRichView("rich_pandoc", [&](QDialog* dlg, TSimpleRichDBViewForm* rich) { TypeAtTheStart(dlg, rich, "Oh "); });
        QTextDocument back;
        ReadRtf(Stored("rich_pandoc"), back);
        QVERIFY2(back.toPlainText().startsWith("Oh Quarterly figures\n"), qPrintable(back.toPlainText()));
        QVERIFY(back.toPlainText().contains("Region"));
    }

    // Text in a code page the view does not read is not stored back garbled: read-only.
    void aDocumentInADoubleByteCodePageOpensReadOnly()
    {
        const QByteArray sjis = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0\\par}";
        Store("rich_sjis", sjis);
        QCOMPARE(InRichView("rich_sjis", [&](QDialog* dlg, TSimpleRichDBViewForm* rich) {
            QVERIFY(rich->RichMemo()->isReadOnly());
            QVERIFY(rich->ReadOnlyNotice() && rich->ReadOnlyNotice()->isVisibleTo(rich));
            QVERIFY2(rich->ReadOnlyNotice()->text().contains("characters in a double-byte code page"),
                     qPrintable(rich->ReadOnlyNotice()->text()));
            TypeAtTheStart(dlg, rich, "Oh ");
        }), QStringList());
        QCOMPARE(Stored("rich_sjis"), sjis);
    }

    // A plain document takes the typed word and keeps its 12 pt size and its font.
    void aPlainDocumentKeepsItsSizeAndFont()
    {
        const QByteArray plain = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0 Twelve {\\b point}\\par}";
        Store("rich_plain", plain);
        QCOMPARE(TypeAtTheEnd("rich_plain", "Rich", "Oh "), QString());
        QTextDocument back;
        QStringList unkept;
        ReadRtf(Stored("rich_plain"), back, &unkept);
        QCOMPARE(back.toPlainText(), QStringLiteral("Oh Twelve point\n"));
        QCOMPARE(unkept, QStringList());
        for (auto it = back.begin().begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QCOMPARE(f.fontPointSize(), 12.0);
            QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("Helvetica"));
        }
    }

    // A picture Qt cannot decode (cut short, or larger than it will allocate) says so in the
    // view, and Save still writes its bytes; converting it is refused with a reason.
    void anUndecodablePictureSaysWhyAndStillSaves_data()
    {
        QTest::addColumn<QByteArray>("value");
        const QByteArray png = Encode(Sample(), "png");
        QTest::newRow("cut short") << png.left(png.size() / 2);
        QImage huge(30000, 12000, QImage::Format_Mono);
        huge.fill(0);
        QTest::newRow("too large") << Encode(huge, "png");
    }

    void anUndecodablePictureSaysWhyAndStillSaves()
    {
        QFETCH(QByteArray, value);
        const std::string table = std::string("broken_") + (QTest::currentDataTag()[0] == 'c' ? "cut" : "huge");
        Store(table, value);
        TData d(&FConn, "select * from " + table);
        QWidget owner;
        TBlobFieldEditor editor(&owner);
        auto* view = editor.Selector()->ViewOfClass<TAlterImageDBViewForm>();
        TScriptedAnswers answers;
        const QString same = FDir.filePath(QString::fromStdString(table) + ".png");
        answers.Path(same).Button(QMessageBox::Ok).Path(FDir.filePath("other.jpg")).Button(QMessageBox::Ok);
        QString notice;
        DriveModal([&] { EditField(editor, &d.Source, "v", false); }, [&](QDialog* dlg) {
            auto* pages = Child<QTabWidget>(dlg, "pgcData");
            pages->setCurrentIndex(editor.Selector()->IndexOfView<TAlterImageDBViewForm>());
            QVERIFY(!view->ImageLoaded());
            QVERIFY(view->Notice()->isVisible());
            notice = view->Notice()->text();
            Child<QAction>(dlg, "acSave")->trigger();
            Child<QAction>(dlg, "acSave")->trigger();  // as a JPEG: refused
        });
        QVERIFY2(notice.startsWith("No picture to show: the PNG picture cannot be decoded"), qPrintable(notice));
        QCOMPARE(ReadFile(same), value);
        QCOMPARE(answers.Messages().value(0), "File " + QDir::toNativeSeparators(same) + " saved.");
        QVERIFY2(answers.Messages().value(1).startsWith("The PNG picture cannot be decoded, so it cannot be saved as JPEG"),
                 qPrintable(answers.Messages().join(" | ")));
        QVERIFY(!QFile::exists(FDir.filePath("other.jpg")));
    }
};

VK_QTEST_MAIN(TstFieldFidelity)
#include "tst_field_fidelity.moc"
