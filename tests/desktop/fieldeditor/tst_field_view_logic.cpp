// What the field editor decides without a window: the first view of a value, the stored
// font text, the hex view's rows and our RTF reader and writer.
#include "desktop/fieldeditor/UAlterImageDBViewForm.h"
#include "desktop/fieldeditor/UViewSelection.h"
#include "desktop/fieldeditor/widgets/UHexView.h"
#include "desktop/fieldeditor/widgets/URtf.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Feeds literal values and small documents to the field editor's decision code and compares the
// outcome exactly, with no window open. Select turns a type and its bytes into the probe that
// SelectBlobView judges. Describe flattens a document into one string, so the RTF tests can
// compare runs and formats rather than text alone. The table-driven tests take their cases from a
// _data slot, and the expected numbers sit right at or just past the limits. The metatype
// declaration lets a view kind be a column of those tables.
Q_DECLARE_METATYPE(TViewKind)

namespace {

// A null pointer stands for a NULL field, which differs from an empty value: the probe then keeps
// its default size, head, tail and picture check, and only Null is set.
TViewKind Select(TFieldType type, const QByteArray* value)
{
    TValueProbe p;
    p.Null = value == nullptr;
    if (value) {
        const std::string all(value->constData(), static_cast<size_t>(value->size()));
        p.Size = value->size();
        p.Head = all.substr(0, PictureHeadBytes);
        // The lambda takes its own copy of the bytes. The string it copies dies with this block,
        // while SelectBlobView may call the lambda after it, so a capture by reference would
        // dangle. A value no longer than the tail length is returned whole.
        p.Tail = [all] { return all.size() > XmlTailBytes ? all.substr(all.size() - XmlTailBytes) : all; };
        // The cheap look at the bytes comes first and the decoder runs only if it succeeds. Both
        // must agree, so a value that merely begins like a picture but does not decode is not one.
        p.IsPicture = [all] { return LooksLikePicture(all) && !QImage::fromData(QByteArray::fromStdString(all)).isNull(); };
    }
    return SelectBlobView(type, p);
}

// Text and the formats of each character run, for comparing documents.
QString Describe(const QTextDocument& doc)
{
    // Each paragraph adds [P], followed by one brace group for each run: style letters, first font
    // family, colour, text. A bold Arial run without a colour becomes {b|Arial||bold}, and an
    // empty paragraph leaves [P] alone.
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out += "[P]";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The text is filled in last, so a percent sign and digit inside it cannot be taken
            // for a place that a later argument fills. The colour is written only where the run
            // sets one, which keeps a default foreground apart from an explicit black.
            out += QStringLiteral("{%1%2%3%4|%5|%6|%7}")
                       .arg(f.fontWeight() >= QFont::Bold ? "b" : "")
                       .arg(f.fontItalic() ? "i" : "")
                       .arg(f.fontUnderline() ? "u" : "")
                       .arg(f.fontStrikeOut() ? "s" : "")
                       .arg(f.fontFamilies().toStringList().value(0))
                       .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : "")
                       .arg(it.fragment().text());
        }
    }
    return out;
}

}  // namespace

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once for each
// row, with the row's values fetched by column name. Names in QFETCH must therefore match those in
// addColumn, and the types must match too.
class TstFieldViewLogic : public QObject {
    Q_OBJECT
private slots:
    void selectsTheFirstView_data()
    {
        // Field types travel as int and are cast back in the test, so only the view kind needs
        // registering as a metatype.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("null");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<TViewKind>("view");
        const QByteArray rtf = "{\\rtf1\\ansi hello}";
        QTest::newRow("null blob") << int(ftBlob) << true << QByteArray() << TViewKind::Hex;
        QTest::newRow("null memo") << int(ftMemo) << true << QByteArray() << TViewKind::Hex;
        QTest::newRow("png blob") << int(ftBlob) << false << SolidPng({8, 8}) << TViewKind::Image;
        QTest::newRow("png ora blob") << int(ftOraBlob) << false << SolidPng({8, 8}) << TViewKind::Image;
        // The size of 14 is given because the literal holds zero bytes; without it the array would
        // end at the first one and lose the rest of the header.
        QTest::newRow("rtf blob") << int(ftBlob) << false << rtf << TViewKind::Rich;
        QTest::newRow("zip blob") << int(ftBlob) << false << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00rest", 14)
                                  << TViewKind::Hex;
        // Thirty bytes keep the PNG signature but cut the file off inside its first chunk. The
        // head looks like a picture, decoding fails, and the value must fall to the hex view
        // instead of an empty image.
        QTest::newRow("png header, broken picture") << int(ftBlob) << false << SolidPng({8, 8}).left(30) << TViewKind::Hex;
        QTest::newRow("xml declaration in capitals") << int(ftMemo) << false << QByteArray("<?XML version=\"1.0\"?><a/>")
                                                     << TViewKind::Xml;
        QTest::newRow("closing tag on the last CR line")
            << int(ftMemo) << false << QByteArray("<a>\r\n <b/>\r\n</a>\r\n") << TViewKind::Xml;
        // The next three rows pin how the end of a value counts as XML when lines end in LF alone.
        // A short value that is all tail stays text although it closes a tag, while the 300-byte
        // one with its closing tag near the end is XML.
        QTest::newRow("LF lines, whole tail a closing tag")
            << int(ftMemo) << false << QByteArray("<a>\n</a>") << TViewKind::Text;
        QTest::newRow("LF lines, tail not a tag")
            << int(ftMemo) << false << QByteArray("some text\n</a>\nmore") << TViewKind::Text;
        QTest::newRow("LF lines, long, tail starts with </")
            << int(ftMemo) << false << QByteArray(200, 'x') + QByteArray("\n") + QByteArray("</") + QByteArray(96, 'y') + ">"
            << TViewKind::Xml;
        // RTF also opens with a brace, so it has to be recognised before JSON is considered; in
        // the other order this memo would open as JSON.
        QTest::newRow("memo rtf, not json") << int(ftMemo) << false << rtf << TViewKind::Rich;
        QTest::newRow("memo json object") << int(ftMemo) << false << QByteArray("{\"a\": 1}") << TViewKind::Json;
        QTest::newRow("memo json array") << int(ftMemo) << false << QByteArray("[1,2]") << TViewKind::Json;
        // JSON and XML are looked for at the very first byte. A leading blank here, or a byte
        // order mark in the next row, leaves the value as plain text.
        QTest::newRow("memo blank then brace") << int(ftMemo) << false << QByteArray(" {\"a\": 1}") << TViewKind::Text;
        QTest::newRow("memo BOM then xml") << int(ftMemo) << false << QByteArray("\xEF\xBB\xBF<?xml?><a>x") << TViewKind::Text;
        // The pair around 20 bytes fixes the shortest value taken for HTML. This one is 18 bytes
        // plus the y, so 19, and stays text; the next is exactly 20 and becomes HTML, with its tag
        // in capitals.
        QTest::newRow("html of 19 bytes") << int(ftMemo) << false << QByteArray("<html><body>x</bo>") + "y"
                                          << TViewKind::Text;
        QTest::newRow("html of 20 bytes") << int(ftMemo) << false << QByteArray("<HTML><body>x</body>") << TViewKind::Html;
        QTest::newRow("doctype in lower case")
            << int(ftMemo) << false << QByteArray("<!doctype html><p>hello</p>") << TViewKind::Html;
        QTest::newRow("plain memo") << int(ftMemo) << false << QByteArray("just text") << TViewKind::Text;
        QTest::newRow("wide memo like memo") << int(ftWideMemo) << false << QByteArray("{\"a\": 1}") << TViewKind::Json;
        QTest::newRow("ora clob like memo") << int(ftOraClob) << false << QByteArray("<?xml?><a/>") << TViewKind::Xml;
        // For formatted memos and graphics the field type decides and the content is not
        // consulted: plain words still open as rich text, and bytes that are no picture still open
        // in the image view.
        QTest::newRow("fmt memo always rich") << int(ftFmtMemo) << false << QByteArray("plain") << TViewKind::Rich;
        QTest::newRow("graphic always image") << int(ftGraphic) << false << QByteArray("not a picture")
                                              << TViewKind::Image;
        QTest::newRow("integer") << int(ftInteger) << false << QByteArray("42") << TViewKind::Hex;
    }
    void selectsTheFirstView()
    {
        QFETCH(int, type);
        QFETCH(bool, null);
        QFETCH(QByteArray, value);
        QFETCH(TViewKind, view);
        QCOMPARE(Select(static_cast<TFieldType>(type), null ? nullptr : &value), view);
    }

    void contentTestsAtTheirLimits()
    {
        // The RTF test needs ten bytes, is case-sensitive and looks for its mark within those ten.
        // A mark that begins at the eleventh byte does not count.
        QVERIFY(!IsRtfContent("{\\rtf1abc"));   // 9 bytes
        QVERIFY(IsRtfContent("{\\rtf1abcd"));   // 10
        QVERIFY(!IsRtfContent("{\\RTF1abcdefg"));
        QVERIFY(!IsRtfContent("0123456789rtf"));  // beyond the first ten
        QVERIFY(!IsXmlContent("<a/", "<a/", 3));
        // The letters rt inside a JSON key must not make the value look like RTF, and an empty
        // value is not JSON.
        QVERIFY(IsJsonContent("{ \"rt\": 1 }"));
        QVERIFY(!IsJsonContent(""));
    }

    void fontTextBothWays()
    {
        QFont f("Sans");
        f.setPointSize(10);
        f.setBold(true);
        f.setItalic(true);
        const QColor black(Qt::black);
        // The colour is an optional last part: passing no colour leaves it out altogether. An
        // empty style list is still written as a pair of brackets, so the parts keep their
        // positions.
        QCOMPARE(FontToString(f, &black), QStringLiteral("0, \"Sans\", 10, [Bold|Italic], [clBlack]"));
        QFont plain("Sans");
        plain.setPointSize(10);
        QCOMPARE(FontToString(plain, &black), QStringLiteral("0, \"Sans\", 10, [], [clBlack]"));
        QCOMPARE(FontToString(plain), QStringLiteral("0, \"Sans\", 10, []"));
        QFont percent("Mono %1");  // a name is text, not a place for the size
        percent.setPointSize(10);
        QCOMPARE(FontToString(percent), QStringLiteral("0, \"Mono %1\", 10, []"));

        // The target starts with a different family, size, underline and colour so that reading
        // has to replace them. Underline is absent from the text and must end up off: the style
        // list sets the whole style rather than adding to it.
        QFont back("Serif");
        back.setPointSize(7);
        back.setUnderline(true);
        QColor colour(Qt::red);
        StringToFont("0, \"Sans\", 10, [Bold|Italic], [clBlack]", back, &colour);
        QCOMPARE(back.family(), QStringLiteral("Sans"));
        QCOMPARE(back.pointSize(), 10);
        QVERIFY(back.bold() && back.italic() && !back.underline() && !back.strikeOut());
        QCOMPARE(colour, QColor(Qt::black));

        // This colour has no clXxx name to fall back on in the expectations, so the test checks
        // that writing and reading agree instead of pinning the text form.
        const QColor odd(0x12, 0x34, 0x56);
        QColor read;
        QVERIFY(StringToColour(ColourToString(odd), read));
        QCOMPARE(read, odd);
    }

    void fontTextStopsAtTheFirstBadPart()
    {
        QFont f("Serif");
        f.setPointSize(7);
        // Parts are applied from left to right and reading stops at the word where a size is due.
        // The family has already changed by then, while the size stays 7 and the bold that follows
        // is not reached.
        StringToFont("0, \"Mono\", ten, [Bold]", f);
        QCOMPARE(f.family(), QStringLiteral("Mono"));  // read before the error
        QCOMPARE(f.pointSize(), 7);
        QVERIFY(!f.bold());
        QFont g("Serif");
        StringToFont("", g);
        QCOMPARE(g.family(), QStringLiteral("Serif"));
    }

    void hexRowsShowExactlyTheBytes()
    {
        // Byte i holds i times 7, so the 37 bytes run from 00 to FC and fill two rows of 16 and a
        // third of 5. The values pass through both printable and unprintable characters.
        std::string bytes;
        for (int i = 0; i < 37; ++i)
            bytes += static_cast<char>(i * 7);
        const TStringByteSource src(bytes);
        const THexLayout layout(src.Size());
        QCOMPARE(layout.RowCount(), 3);
        QCOMPARE(layout.RowText(src, 0),
                 QStringLiteral("00000000  00 07 0E 15 1C 23 2A 31  38 3F 46 4D 54 5B 62 69  .....#*18?FMT[bi"));
        // Row 2 starts at offset 32, hex 20, with 32 × 7 = 224, hex E0. The 36 spaces replace the
        // eleven missing bytes, so the character column starts at position 60 as it does in a full
        // row.
        QCOMPARE(layout.RowText(src, 2), QStringLiteral("00000020  E0 E7 EE F5 FC") + QString(36, ' ') + ".....");
        // A row past the end gives an empty string, so a caller may ask for one more than there
        // are.
        QCOMPARE(layout.RowText(src, 3), QString());
        QCOMPARE(THexLayout(0).RowCount(), 0);
        // Offsets take at least eight hex digits and grow when needed: 2 to the 33rd is 200000000
        // in hex, which has nine.
        QCOMPARE(THexLayout(int64_t(1) << 33).OffsetDigits(), 9);
        // The arguments are the current top row, the row to show and the rows visible. Row 5 lies
        // above, so it becomes the top. Row 40 lies below, so the view moves just enough to put it
        // last: 40 - 20 + 1 = 21. Row 15 is already among rows 10 to 29 and nothing moves.
        QCOMPARE(THexLayout::TopToShow(10, 5, 20), 5);
        QCOMPARE(THexLayout::TopToShow(10, 40, 20), 21);
        QCOMPARE(THexLayout::TopToShow(10, 15, 20), 10);
    }

    void rtfRoundTrips_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("paragraphs") << "<p>one</p><p>two</p><p></p><p>four</p>";
        QTest::newRow("styles") << "<p>a <b>bold</b> <i>italic</i> <u>under</u> <s>gone</s> <b><i>both</i></b></p>";
        QTest::newRow("fonts") << "<p><span style=\"font-family:'DejaVu Serif'\">serif</span> "
                                  "<span style=\"font-family:'DejaVu Sans Mono'\">mono</span></p>";
        QTest::newRow("colours") << "<p><span style=\"color:#ff0000\">red</span> <span style=\"color:#0000ff\">blue</span></p>";
        QTest::newRow("unicode") << QString::fromUtf8("<p>Grüße, Ωμέγα, 日本語, € and {braces} \\ back</p>");
        QTest::newRow("line breaks and tabs") << "<p>first line<br/>second line\tafter a tab</p>";
    }
    void rtfRoundTrips()
    {
        QFETCH(QString, html);
        QTextDocument doc;
        doc.setHtml(html);
        const QByteArray rtf = WriteRtf(doc);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        // The writer must give pure ASCII, with other characters escaped, so that the result does
        // not depend on the code page a reader assumes. The cast matters where char is signed: a
        // high byte would be negative and pass the comparison.
        for (char c : rtf)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80, rtf.constData());
        QTextDocument back;
        ReadRtf(rtf, back);
        QCOMPARE(back.toPlainText(), doc.toPlainText());
        // Same runs, styles, fonts and colours (families of runs without one are the default).
        QTextDocument again;
        // Full descriptions are compared between the first and second reading, not with the HTML
        // document, because a run without a family there gains the default one when written. After
        // one trip the document must be stable; the counts of style marks then tie it back to the
        // original.
        ReadRtf(WriteRtf(back), again);
        QCOMPARE(Describe(again), Describe(back));
        QCOMPARE(Describe(back).count("{b"), Describe(doc).count("{b"));
        for (const char* mark : {"i|", "u|", "s|"})
            QCOMPARE(Describe(back).count(mark), Describe(doc).count(mark));
    }

    void readsRtfOfOtherWriters()
    {
        // The sample carries what other programs add: a group nested in a font entry, an unknown
        // optional destination, document information and a code page. None of that may leak into
        // the text or into the font name Times.
        const QByteArray rtf =
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman{\\*\\panose 0}Times;}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Somebody;}{\\info{\\title T}}"
            "\\viewkind4\\uc1\\pard\\f0\\fs20 Caf\\'e9 \\b bold\\b0  \\cf1 red\\cf0\\par\r\n"
            "\\f1 x\\u8364?y \\{z\\} \\line next\\par\r\n}";
        QTextDocument doc;
        ReadRtf(rtf, doc);
        QCOMPARE(doc.toPlainText(), QString::fromUtf8("Café bold red\nx€y {z} \nnext\n"));
        // The two \par words give two paragraphs plus the empty one after the last, while \line
        // shows up as a line feed in the plain text only.
        QCOMPARE(doc.blockCount(), 3);  // \line breaks the line, not the paragraph
        const QString d = Describe(doc);
        QVERIFY2(d.contains("{b|Arial||bold}"), qPrintable(d));
        QVERIFY2(d.contains("{|Arial|#ff0000|red}"), qPrintable(d));
        QVERIFY2(d.contains("{|Times||x"), qPrintable(d));
    }

    // Spacing belongs to the paragraph it is in effect at the end of, until \pard or the end
    // of its group; a language to its run, until \plain; the document's words to the
    // document read last.
    void rtfKeepsLanguageAndSpacingWhereTheyApply()
    {
        QTextDocument doc;
        // The group around a ends its spacing, so b has none. The spacing set before c also holds
        // for d, since \par does not reset it. In the last paragraph \plain drops the language
        // between e and f.
        ReadRtf("{\\rtf1\\ansi\\deflang1031\\viewkind4 {\\pard\\sb60\\sa180 a\\par}b\\par"
                "\\pard\\sl-300 c\\par d\\par\\pard\\sl276\\slmult1\\lang1036 e\\plain f\\par}", doc);
        const QByteArray out = WriteRtf(doc);
        for (const char* kept : {"\\deflang1031\\uc1\n", "\n\\viewkind4\n", "\\pard\\plain\\sb60\\sa180 {", "\\pard\\plain {\\f0\\fs24 b}",
                                 "\\pard\\plain\\sl-300 {\\f0\\fs24 c}", "\\pard\\plain\\sl-300 {\\f0\\fs24 d}",
                                 "\\pard\\plain\\sl276\\slmult1 {\\f0\\fs24\\lang1036 e}{\\f0\\fs24 f}"})
            QVERIFY2(out.contains(kept), qPrintable(kept + QByteArray(" in\n") + out));
        // A twip is 1/1440 inch, so 180 / 1440 × 96 gives 12.
        QCOMPARE(doc.begin().blockFormat().bottomMargin(), 12.0);  // 180 twips at 96 dots an inch
        // Paragraphs count from 0: a, b, c, d, then e and f together in number 4. \slmult1 makes
        // its line spacing a multiple of the line height instead of a fixed distance.
        QCOMPARE(doc.findBlockByNumber(4).blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        // Reading again into the same document must replace the words kept from the first text;
        // otherwise the old language and view would be written out with the new content.
        ReadRtf("{\\rtf1 plain\\par}", doc);
        const QByteArray plain = WriteRtf(doc);
        QVERIFY2(!plain.contains("\\deflang") && !plain.contains("\\viewkind") && !plain.contains("\\sa"), plain.constData());
    }

    // Escaped bytes are read in the code page of their font's character set, or else the
    // document's; a double-byte one is said to be read wrongly, unless the text is in \u.
    void rtfReadsTheCodePageOfItsFonts_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("undecoded");
        const QByteArray fonts = "{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}{\\f1\\fnil\\fcharset0 Calibri;}"
                                 "{\\f2\\fnil\\fcharset161 Arial;}{\\f3\\fnil\\fcharset128 MS Gothic;}}";
        QTest::newRow("document's") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}") << QString::fromUtf8("При") << false;
        // The same kind of escape is read three ways here, following the font in effect. \plain
        // goes back to the font named by \deff0, which is Cyrillic, so the last byte is и again
        // and not the Greek letter.
        QTest::newRow("fonts'") << "{\\rtf1\\ansi\\ansicpg1252\\deff0" + fonts + "\\f0 \\'cf\\'f0\\'e8 \\f1 caf\\'e9 \\f2 \\'e1\\plain \\'e8}"
                                << QString::fromUtf8("При café αи") << false;
        // Each of the two bytes becomes a character of its own. The second is a no-break space in
        // Windows-1252, which toPlainText turns into an ordinary blank.
        QTest::newRow("double-byte") << "{\\rtf1\\ansi\\ansicpg932" + fonts + "\\f3 \\'82\\'a0}" << QString::fromUtf8("‚ ") << true;  // as Windows-1252
        QTest::newRow("double-byte in unicode") << "{\\rtf1\\ansi\\ansicpg932\\uc2" + fonts + "\\f3 \\u12354\\'82\\'a0}" << QString::fromUtf8("あ") << false;
    }
    void rtfReadsTheCodePageOfItsFonts()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(bool, undecoded);
        QTextDocument doc;
        QStringList unkept;
        // Starting from the opposite of the expected answer makes the test fail if ReadRtf leaves
        // the flag untouched in either case.
        bool wrong = !undecoded;
        ReadRtf(rtf, doc, &unkept, &wrong);
        QCOMPARE(doc.toPlainText(), text);
        QCOMPARE(wrong, undecoded);
        QCOMPARE(unkept, QStringList());
    }

    // Groups that change nothing are counted, not kept; each still ends where it closes.
    void rtfGroupsRestoreTheFormatOfTheirParent()
    {
        QTextDocument doc;
        // Bold ends with the group around b and c, so d, e and f share one run across the empty
        // groups between them; c has both styles because a group starts from its parent's format.
        ReadRtf("{\\rtf1 a{{\\b b{\\i c}}d}e{{{{{{{{}}}}}}}}f\\par{{{{g}}}}}", doc);
        QCOMPARE(doc.toPlainText(), QStringLiteral("abcdef\ng"));
        QCOMPARE(Describe(doc), QStringLiteral("[P]{|||a}{b|||b}{bi|||c}{|||def}[P]{|||g}"));
        // A reader that called itself for every brace could exhaust the stack at 200,000 levels.
        // The y after the last close must be plain, which shows that the count comes out even
        // again.
        const QByteArray deep = "{\\rtf1 " + QByteArray(200000, '{') + "\\b x" + QByteArray(200000, '}') + "y}";
        ReadRtf(deep, doc);
        QCOMPARE(Describe(doc), QStringLiteral("[P]{b|||x}{|||y}"));
    }

    // A picture in a data: reference is drawn too, however it is spelled: an SVG in it is
    // held to what the outer one is, to any depth the check looks into.
    void svgDataReferences_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("selfContained");
        const QByteArray head = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4' height='4'>";
        const QByteArray reading = head + "<image width='4' height='4' xlink:href='/home/user/secret.png'/></svg>";
        const QByteArray sealed = head + "<rect width='4' height='4' fill='red'/></svg>";
        // These builders nest: base64 wraps a whole SVG as the picture of another, so
        // base64(base64(x)) puts x two levels down.
        const auto image = [&](const QByteArray& href) { return head + "<image width='4' height='4' href=\"" + href + "\"/></svg>"; };
        const auto base64 = [&](const QByteArray& svg) { return image("data:image/svg+xml;base64," + svg.toBase64()); };
        QTest::newRow("svg in base64 reads a file") << base64(reading) << false;
        // The declared type does not decide: the bytes are an SVG, so they are checked as one
        // although the reference says png.
        QTest::newRow("svg typed as png reads a file") << image("data:image/png;base64," + reading.toBase64()) << false;
        QTest::newRow("svg percent-encoded reads a file") << image("data:image/svg+xml," + reading.toPercentEncoding()) << false;
        // Here the word base64 comes after the first comma, yet the content must still be found
        // and checked.
        QTest::newRow("svg after a later base64,") << image("data:x,base64," + reading.toBase64()) << false;
        QTest::newRow("svg two deep reads a file") << base64(base64(reading)) << false;
        QTest::newRow("compressed svg") << image("data:image/svg+xml;base64," + QByteArray::fromHex("1f8b0800000000000003").toBase64()) << false;
        QTest::newRow("picture named after #") << image("#secret.png") << false;
        QTest::newRow("svg self-contained") << base64(sealed) << true;
        QTest::newRow("svg three deep, self-contained") << base64(base64(base64(sealed))) << true;
        QTest::newRow("png") << image("data:image/png;base64," + SolidPng({2, 2}).toBase64()) << true;
        // Nine wrappings of a drawing that refers to nothing outside. Three deep is accepted
        // above, but beyond the depth that is looked into the answer is no, because the inside was
        // not seen.
        QByteArray deep = sealed;
        for (int i = 0; i < 9; ++i)
            deep = base64(deep);
        QTest::newRow("deeper than looked into") << deep << false;
    }
    void svgDataReferences()
    {
        QFETCH(QByteArray, svg);
        QFETCH(bool, selfContained);
        QCOMPARE(SvgIsSelfContained(svg), selfContained);
    }

    void whatAViewCannotHold_data()
    {
        QTest::addColumn<TViewKind>("kind");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<TViewKind>("shownIn");
        auto repeat = [](const QByteArray& piece, int n) { return piece.repeated(n); };
        const QByteArray html = "<html><body>";
        // The limit on lines is pinned from both sides: 150,001 do not fit, and 150,000 in the
        // next row do. A lone CR ends a line as well, but CR LF counts once.
        QTest::newRow("text, many lines") << TViewKind::Text << QByteArray(150001, '\n') << "150,001 lines" << TViewKind::Hex;
        QTest::newRow("text, CR LF counted once") << TViewKind::Text << repeat("\r\n", 150000) << "" << TViewKind::Text;
        QTest::newRow("text, lone CR ends a line") << TViewKind::Text << repeat("x\r", 150001) << "150,001 lines" << TViewKind::Hex;
        QTest::newRow("text, long last line") << TViewKind::Text << "a\n" + QByteArray(500001, 'x') << "a line of 500,001 bytes" << TViewKind::Hex;
        QTest::newRow("text, long line that fits") << TViewKind::Text << QByteArray(500000, 'x') << "" << TViewKind::Text;
        // The seven bytes of the declaration count towards the line. XML allows shorter lines than
        // plain text does, so this value can still go to the text view instead of hex.
        QTest::newRow("xml, long line") << TViewKind::Xml << "<?xml?>" + QByteArray(300000, 'x') << "a line of 300,007 bytes" << TViewKind::Text;
        QTest::newRow("json, many lines") << TViewKind::Json << QByteArray(1000000, '\n') << "" << TViewKind::Json;
        QTest::newRow("html, tables nested") << TViewKind::Html << html + repeat("<table><tr><td>", 13) << "tables nested 13 deep" << TViewKind::Text;
        QTest::newRow("html, tables nested, upper case") << TViewKind::Html << html + repeat("<TABLE border=1><tr><td>", 4000) << "tables nested 4,000 deep" << TViewKind::Text;
        QTest::newRow("html, twelve deep") << TViewKind::Html << html + repeat("<table><tr><td>", 12) << "" << TViewKind::Html;
        // Spellings Qt's reader builds tables from as well: an entity in the name, any Unicode
        // blank after it, blanks before it, quotes; and closes it does not take for one.
        QTest::newRow("html, entity in the name") << TViewKind::Html << html + repeat("<t&#97;ble><tr><td>", 40) << "tables nested 40 deep" << TViewKind::Text;
        QTest::newRow("html, vertical tab after the name") << TViewKind::Html << html + repeat("<table\x0b><tr><td>", 40) << "tables nested 40 deep" << TViewKind::Text;
        QTest::newRow("html, no-break space after the name") << TViewKind::Html << html + repeat("<table\u00a0><tr><td>", 40) << "tables nested 40 deep" << TViewKind::Text;
        QTest::newRow("html, blank before the name") << TViewKind::Html << html + repeat("<\n&#x54;ABLE\t><tr><td>", 40) << "tables nested 40 deep" << TViewKind::Text;
        QTest::newRow("html, quoted name") << TViewKind::Html << html + repeat("<\"table\"><tr><td>", 40) << "tables nested 40 deep" << TViewKind::Text;
        QTest::newRow("html, close tag in a comment") << TViewKind::Html << html + repeat("<table><tr><td><!-- </table> -->", 13) << "tables nested 13 deep" << TViewKind::Text;
        QTest::newRow("html, close tag in a value") << TViewKind::Html << html + repeat("<table><tr><td><a title='</table>'>", 13) << "tables nested 13 deep" << TViewKind::Text;
        QTest::newRow("html, tables closed by other spellings") << TViewKind::Html << html + repeat("<table\x0b><tr><td></t&#97;ble>\n", 2000) << "" << TViewKind::Html;
        // Depth counts tables open at the same time, not tables in total, so 2,000 closed ones in
        // a row are fine.
        QTest::newRow("html, closed tables side by side") << TViewKind::Html << html + repeat("<table><tr><td>x</td></tr></table>\n", 2000) << "" << TViewKind::Html;
        QTest::newRow("html, not a table") << TViewKind::Html << html + repeat("<tablex><thead>", 20) << "" << TViewKind::Html;
        // A word runs from blank to blank in the source, tags included: 12 bytes of opening tags
        // and 32,769 letters make 32,781.
        QTest::newRow("html, long word") << TViewKind::Html << html + QByteArray(32769, 'x') << "a word of 32,781 bytes" << TViewKind::Text;
        QTest::newRow("html, large") << TViewKind::Html << html + repeat("<b>a</b>\n", 120000) << "1,080,012 bytes" << TViewKind::Text;
        // The text view cannot take over here: the source is a single line of about 750,000 bytes,
        // beyond the 500,000 it holds, so the choice goes on to hex.
        QTest::newRow("rich, many paragraphs") << TViewKind::Rich << "{\\rtf1 " + repeat("\\par ", 150001) + "}" << "150,001 paragraphs" << TViewKind::Hex;
        QTest::newRow("rich, pard is no paragraph") << TViewKind::Rich << "{\\rtf1 " + repeat("\\pard\\par\n", 100000) + "}" << "" << TViewKind::Rich;
        // Two control words in each of 20,001 pieces, and the \rtf1 at the start, make 40,003. The
        // count starts afresh at \par, which is why the next row fits with more of them.
        QTest::newRow("rich, runs in one paragraph") << TViewKind::Rich << "{\\rtf1 " + repeat("\\b a\\b0 ", 20001) + "}" << "a paragraph of 40,003 control words" << TViewKind::Text;
        QTest::newRow("rich, runs in paragraphs") << TViewKind::Rich << "{\\rtf1 " + repeat("\\b a\\b0\\par\n", 30000) + "}" << "" << TViewKind::Rich;
        // Text: Qt breaks a paragraph into lines at blanks only, in time that grows with the
        // paragraph and the longest word in it, and lays out all paragraphs at once.
        QTest::newRow("rich, one paragraph of 1 MB") << TViewKind::Rich << "{\\rtf1\\ansi " + QByteArray(1000000, 'x') + "}" << "a paragraph of 1,000,000 characters" << TViewKind::Hex;
        QTest::newRow("rich, long paragraph of words") << TViewKind::Rich << "{\\rtf1 " + repeat("word ", 20001) + "}" << "a paragraph of 100,005 characters" << TViewKind::Text;
        QTest::newRow("rich, paragraphs of words") << TViewKind::Rich << "{\\rtf1 " + repeat(repeat("word ", 1000) + "\\par\n", 200) + "}" << "" << TViewKind::Rich;
        QTest::newRow("rich, much text in short paragraphs") << TViewKind::Rich << "{\\rtf1 " + repeat(repeat("word ", 20) + "\\par\n", 10001) + "}" << "1,000,100 characters of text" << TViewKind::Text;
        QTest::newRow("rich, long word") << TViewKind::Rich << "{\\rtf1 " + QByteArray(2049, 'x') + "}" << "a word of 2,049 characters" << TViewKind::Text;
        // A line feed in RTF source is not text, so the x before it joins the 2,048 escaped
        // characters into one word of 2,049.
        QTest::newRow("rich, escaped characters") << TViewKind::Rich << "{\\rtf1 x\n" + repeat("\\'e9", 2048) + "}" << "a word of 2,049 characters" << TViewKind::Text;
        QTest::newRow("rich, unicode stand-ins are no text") << TViewKind::Rich << "{\\rtf1 " + repeat("\\u233\\'e9", 2000) + "}" << "" << TViewKind::Rich;
        QTest::newRow("rich, ideographs break anywhere") << TViewKind::Rich << "{\\rtf1\\uc0 " + repeat("\\u12354 ", 3000) + "}" << "" << TViewKind::Rich;
        QTest::newRow("rich, a picture holds no text") << TViewKind::Rich << "{\\rtf1 x{\\pict\\pngblip " + QByteArray(300000, 'a') + "}y}" << "" << TViewKind::Rich;
        QTest::newRow("rich, an optional destination holds no text") << TViewKind::Rich << "{\\rtf1 x{\\*\\bkmkstart " + QByteArray(300000, 'a') + "}y}" << "" << TViewKind::Rich;
        QTest::newRow("hex holds anything") << TViewKind::Hex << QByteArray(150001, '\n') << "" << TViewKind::Hex;
    }
    void whatAViewCannotHold()
    {
        QFETCH(TViewKind, kind);
        QFETCH(QByteArray, value);
        QFETCH(QString, problem);
        QFETCH(TViewKind, shownIn);
        const std::string_view v(value.constData(), static_cast<size_t>(value.size()));
        QCOMPARE(QString::fromStdString(WhatViewCannotHold(kind, v)), problem);
        std::string why;
        // The reason must be that of the view asked for, even where the text view was tried next
        // and refused for a reason of its own.
        QCOMPARE(ViewThatHolds(kind, v, why), shownIn);
        QCOMPARE(QString::fromStdString(why), problem);
    }

    // The size alone decides where it can: a value too large for the view and for the text
    // view is not read for the choice.
    void aValueIsReadForTheChoiceOnlyWhereItsSizeDoesNotDecide()
    {
        int reads = 0;
        // The count shows whether the value was fetched. The sizes given below are what the choice
        // goes by, so the two bytes returned need not match them.
        const auto value = [&] { ++reads; return std::string_view("{}"); };
        std::string why;
        QCOMPARE(ViewThatHolds(TViewKind::Json, int64_t(40) << 20, value, why), TViewKind::Hex);
        QCOMPARE(reads, 0);
        QCOMPARE(QString::fromStdString(why), QStringLiteral("41,943,040 bytes"));
        // The size already rules out HTML, but the text view also limits lines and their length,
        // so the value has to be read once.
        QCOMPARE(ViewThatHolds(TViewKind::Html, int64_t(2) << 20, value, why), TViewKind::Text);
        QCOMPARE(reads, 1);
        QCOMPARE(QString::fromStdString(why), QStringLiteral("2,097,152 bytes"));
    }

    void unrtfReadsOurText()
    {
        const QString unrtf = QStandardPaths::findExecutable("unrtf");
        if (unrtf.isEmpty()) {
            // Where this variable is set a missing tool is a failure, so the check cannot be
            // skipped unnoticed; elsewhere the test is skipped.
            if (qEnvironmentVariableIsSet("VK_REQUIRE_SERVICES"))
                QFAIL("unrtf is not installed (scripts/install-deps.sh)");
            QSKIP("unrtf is not installed");
        }
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8("<p>Hello <b>bold</b> world</p><p>Second <i>para</i> with ümlaut</p>"));
        QTemporaryDir dir;
        QFile f(dir.filePath("doc.rtf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(WriteRtf(doc));
        // Closing flushes the buffered text, so that the other process finds the complete file.
        // The directory is removed when the test returns.
        f.close();
        QProcess p;
        p.start(unrtf, {"--html", "--nopict", f.fileName()});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QTextDocument read;
        read.setHtml(QString::fromUtf8(p.readAllStandardOutput()));
        // Line by line and trimmed, because the tool is free in its blanks and empty lines.
        // value() gives an empty string for a missing line, so short output fails the comparison
        // instead of reading past the list.
        const QStringList lines = read.toPlainText().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0).trimmed(), QStringLiteral("Hello bold world"));
        QCOMPARE(lines.value(1).trimmed(), QString::fromUtf8("Second para with ümlaut"));
    }
};

// The test class is declared in this source file rather than in a header, so its moc output has to
// be included here, after the class.
VK_QTEST_MAIN(TstFieldViewLogic)
#include "tst_field_view_logic.moc"
