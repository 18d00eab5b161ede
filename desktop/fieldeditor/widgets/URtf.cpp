/*
 * Reads RTF into a QTextDocument and writes such a document back as RTF. The reader goes over the
 * bytes once with a stack of group states, collects text until the formatting or the group
 * changes, and then inserts it in the format in effect. Words Qt has no property for are stored as
 * user properties, which the writer turns back into the same words. Words the reader does not
 * model are named in a list for the caller, and text in a code page it cannot decode sets a flag.
 * The writer goes over the document twice, first to gather fonts and colours, then to write the
 * paragraphs that refer to them by index.
 */
#include "desktop/fieldeditor/widgets/URtf.h"

#include <QColor>
#include <QFontDatabase>
#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>
#include <vector>

namespace {

// What the document keeps of RTF's words that Qt has no property of its own for: the
// document's on its root frame, a paragraph's on its block, a run's on its characters, each
// as the word's value, so that writing gives back what was read.
enum TRtfProperty {
    // Run clears the range from DocNoUiCompat to DocViewKind in a loop, so the document's own
    // properties must stay together, with these two at the ends.
    DocNoUiCompat = QTextFormat::UserProperty + 0x5200,  // \nouicompat, a flag
    DocLanguage,        // \deflang
    DocLanguageFE,      // \deflangfe
    DocViewKind,        // \viewkind
    SpaceBefore,        // \sb, twips
    SpaceAfter,         // \sa, twips
    LineSpacing,        // \sl, twips (negative: exactly)
    LineMultiple,       // \slmult
    Language,           // \lang
    LanguageFE,         // \langfe
    LanguageNP,         // \langnp
    LanguageFENP,       // \langfenp
};

// One table serves both directions: PropertyOf finds the property when reading, WriteWords the
// word when writing. A word added to a table also has to be in KeptWords, or it is reported as
// lost although it is kept.
struct TRtfWord {
    const char* Name;
    int Property;
};
constexpr TRtfWord DocumentWords[] = {{"deflang", DocLanguage}, {"deflangfe", DocLanguageFE}};
constexpr TRtfWord ParagraphWords[] = {
    {"sb", SpaceBefore}, {"sa", SpaceAfter}, {"sl", LineSpacing}, {"slmult", LineMultiple}};
constexpr TRtfWord RunWords[] = {
    {"lang", Language}, {"langfe", LanguageFE}, {"langnp", LanguageNP}, {"langfenp", LanguageFENP}};

template <size_t N>
int PropertyOf(const TRtfWord (&words)[N], const QByteArray& word)
{
    // Whole words are compared, so "sl" does not match "slmult". The user properties are all
    // positive, which leaves -1 free for "not in this table".
    for (const TRtfWord& w : words)
        if (word == w.Name)
            return w.Property;
    return -1;
}

template <size_t N>
void WriteWords(QByteArray& out, const TRtfWord (&words)[N], const QTextFormat& format)
{
    // A property that was never set writes nothing, while one set to 0 is written, so \sa0 comes
    // back as \sa0.
    for (const TRtfWord& w : words)
        if (format.hasProperty(w.Property))
            out += QByteArray("\\") + w.Name + QByteArray::number(format.intProperty(w.Property));
}

// The spacing as Qt lays it out: twips at the screen's usual 96 dots an inch.
void ShowSpacing(QTextBlockFormat& f)
{
    // 1440 twips an inch over 96 pixels an inch: \sb240 becomes a margin of 16 pixels. A word that
    // was not given reads as 0.
    constexpr double TwipsPerPixel = 15.0;
    f.setTopMargin(f.intProperty(SpaceBefore) / TwipsPerPixel);
    f.setBottomMargin(f.intProperty(SpaceAfter) / TwipsPerPixel);
    // The sign and \slmult choose the mode: \sl360\slmult1 gives 150 percent, \sl300 alone at
    // least 20 pixels, and \sl-300 exactly 20.
    const int sl = f.intProperty(LineSpacing);
    if (sl == 0)
        f.setLineHeight(0, QTextBlockFormat::SingleHeight);
    else if (f.intProperty(LineMultiple) != 0 && sl > 0)
        f.setLineHeight(sl * 100.0 / 240, QTextBlockFormat::ProportionalHeight);  // 240 is one line
    else if (sl > 0)
        f.setLineHeight(sl / TwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else
        f.setLineHeight(-static_cast<double>(sl) / TwipsPerPixel, QTextBlockFormat::FixedHeight);
}

// The code page of a font's \fcharset: 0 for the document's (\ansicpg), -1 for one this
// reader does not decode (double-byte scripts).
int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 1: return 0;     // the default character set
    case 2: return 1252;  // a symbol font: its bytes are read as they always were
    case 77: return 10000;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return -1;
    }
}

// Only single-byte code pages: a double-byte character written as two \' escapes, or as
// one escape and a plain character, would need the reader to pair them.
QStringDecoder DecoderOf(int codePage)
{
    // The encodings are asked for by name, and not every Qt build knows all of them, so the result
    // can be invalid for these pages too.
    if ((codePage >= 1250 && codePage <= 1258) || codePage == 874)
        return QStringDecoder(("windows-" + QByteArray::number(codePage)).constData());
    if (codePage == 437 || codePage == 850)
        return QStringDecoder(("IBM" + QByteArray::number(codePage)).constData());
    if (codePage == 10000)
        return QStringDecoder("macintosh");
    // An invalid decoder is the sign for FlushAnsi to set the undecoded flag and fall back to
    // windows-1252. A charset mapped to -1 ends up here.
    return QStringDecoder();
}

// ------------------------------------------------------------------ reading

struct TGroupState {
    // A group works on its own copy of the state, so what it changes ends at its closing brace.
    QTextCharFormat Format;
    QTextBlockFormat Paragraph;  // the words of ParagraphWords given since \pard
    int UnicodeSkip = 1;
    int Font = -1;              // the \f in effect; -1 after \plain: the default font
    bool Skip = false;          // a destination we do not show
    bool TableRoot = false;     // the group that opened the table, not one of its entries
    enum { None, FontTable, ColourTable } Table = None;
    // For "{{{a}}}" the count reaches 3 on the outer state. The letter makes State() take one off
    // and push a real copy; the first closing brace pops that copy and the other two count down to
    // 0.
    int Repeat = 0;             // groups opened inside it that changed nothing yet
};

// What the reader models, or may drop because the writer writes the same again or because
// it shows nothing.
const QList<QByteArray>& KeptWords()
{
    // A word that Word() handles must be listed here as well, or the caller is told that it will
    // be lost.
    static const QList<QByteArray> Words = {
        "rtf", "ansi", "ansicpg", "deff", "uc", "u", "fonttbl", "colortbl", "f", "fnil", "froman", "fswiss",
        "fmodern", "fscript", "fdecor", "ftech", "fbidi", "fprq", "red", "green", "blue", "par", "line", "tab",
        "b", "i", "ul", "ulnone", "strike", "plain", "fs", "cf", "pard", "emdash", "endash", "bullet", "lquote",
        "rquote", "ldblquote", "rdblquote", "fcharset", "viewkind", "nouicompat", "deflang", "deflangfe", "sb", "sa", "sl",
        "slmult", "lang", "langfe", "langnp", "langfenp",
        // Revision-save numbers: which editing session wrote what, nothing shown.
        "rsid", "rsidroot", "rsidtbl", "insrsid", "charrsid", "pararsid", "sectrsid", "delrsid", "tblrsid", "styrsid"};
    return Words;
}

// Words that only say again what \pard, \plain and \sectd set (left-aligned, no indent,
// left to right, outside tables): the writer's own reset keeps them.
bool IsDefaultAgain(const QByteArray& word, bool hasParam, int param)
{
    // These are harmless only with an explicit 0: \li0 is dropped silently, whereas \li720 is
    // reported.
    static const QList<QByteArray> ZeroWords = {"li", "ri", "fi", "lin", "rin", "itap"};
    return word == "ql" || word == "ltrpar" || word == "ltrch" || word == "ltrsect" ||
           (hasParam && param == 0 && ZeroWords.contains(word));
}

class TRtfReader {
public:
    // The bytes and the document are held by reference and must outlive Run. Either output pointer
    // may be null, and the list is added to, not emptied.
    TRtfReader(const QByteArray& rtf, QTextDocument& doc, QStringList* unkept, bool* undecoded)
        : FIn(rtf), FDoc(doc), FCursor(&doc), FUnkept(unkept), FUndecoded(undecoded)
    {
    }

    void Run()
    {
        FDoc.clear();
        FCursor = QTextCursor(&FDoc);
        FDocFormat = FDoc.rootFrame()->frameFormat();
        for (int p = DocNoUiCompat; p <= DocViewKind; ++p)
            FDocFormat.clearProperty(p);  // the last document's
        // One change for the whole read: the document is laid out once, not after each
        // insertion (which lays out the growing paragraph again each time).
        const bool undo = FDoc.isUndoRedoEnabled();
        // Qt drops the undo history when undo is switched off, so a read cannot be undone; the
        // former setting returns at the end.
        FDoc.setUndoRedoEnabled(false);
        FCursor.beginEditBlock();
        // This bottom state is never popped, so surplus closing braces do no harm and State()
        // always finds an element.
        FStack.push_back(TGroupState{});
        FBase = FCursor.charFormat();
        FBase.setFontPointSize(12);  // RTF's size where a document names none
        FStack.back().Format = FBase;
        while (FPos < FIn.size()) {
            const char c = FIn[FPos];
            if (c == '{') {
                ++FPos;
                FlushText();
                // A group that only repeats its parent is counted, not copied, so a run of
                // braces costs no memory.
                if (FStack.back().Table == TGroupState::None) {
                    ++FStack.back().Repeat;
                    continue;
                }
                // Inside a table groups are really copied, because the table's own group, an entry
                // in it and a group within an entry are treated differently.
                TGroupState s = FStack.back();
                s.TableRoot = false;
                if (FStack.back().Table != TGroupState::None) {
                    if (FStack.back().TableRoot) {
                        s.Skip = false;  // an entry of the table, read by the table
                    } else {
                        s.Table = TGroupState::None;  // something inside an entry (\panose)
                        s.Skip = true;
                    }
                }
                FStack.push_back(s);
            } else if (c == '}') {
                ++FPos;
                // Text collected so far belongs to the group being closed and must be inserted
                // while that group's format is still on the stack.
                FlushText();
                // Ends an entry that has no closing semicolon. After a semicolon FFontIndex is
                // already -1, so nothing is stored twice.
                if (FStack.back().Table == TGroupState::FontTable)
                    EndFontEntry();
                // Counted groups were opened after the state on top was pushed, so they close
                // first.
                if (FStack.back().Repeat > 0)
                    --FStack.back().Repeat;
                else if (FStack.size() > 1)
                    FStack.pop_back();
            } else if (c == '\\') {
                ++FPos;
                ControlSymbolOrWord();
            } else if (c == '\r' || c == '\n') {
                // A bare line end only breaks up the source; it is neither text nor a paragraph.
                ++FPos;
            } else {
                ++FPos;
                // A raw byte from 0x80 up goes the same way as a \' escape, through the font's
                // code page.
                Text(QChar::fromLatin1(c), static_cast<unsigned char>(c) >= 0x80);
            }
        }
        FlushText();
        EndParagraph();
        FDoc.rootFrame()->setFrameFormat(FDocFormat);
        FCursor.endEditBlock();
        FDoc.setUndoRedoEnabled(undo);
    }

private:
    // The innermost group's state, for reading or changing.
    TGroupState& State()
    {
        // Turns one counted group into a real state before it can be changed. After that the count
        // is 0, so further calls within the group push nothing, and a reference held across
        // FlushText, as in Word(), stays valid.
        if (FStack.back().Repeat > 0) {
            --FStack.back().Repeat;
            TGroupState inner = FStack.back();
            inner.Repeat = 0;
            FStack.push_back(inner);
        }
        return FStack.back();
    }

    void Text(QChar ch, bool ansiByte = false)
    {
        // The tables come before the Skip test, since their characters are names and separators
        // and never reach the document.
        TGroupState& s = State();
        if (s.Table == TGroupState::FontTable) {
            if (ch != ';')
                FFontName += ch;
            else
                EndFontEntry();
            return;
        }
        if (s.Table == TGroupState::ColourTable) {
            if (ch == ';') {
                // A semicolon with no colour words before it stores an invalid colour:
                // ";\red255\green0\blue0;" gives entry 0 invalid and entry 1 red, and \cf counts
                // the same way.
                FColours.push_back(FColourSet ? QColor(FRed, FGreen, FBlue) : QColor());
                FRed = FGreen = FBlue = 0;
                FColourSet = false;
            }
            return;
        }
        if (s.Skip)
            return;
        if (ansiByte) {
            FAnsi += static_cast<char>(ch.toLatin1());
            return;
        }
        // Bytes still waiting come before this character, so they have to be decoded first to keep
        // the order.
        FlushAnsi();
        FText += ch;
    }

    // The bytes of \' escapes in the code page of the font they are in.
    void FlushAnsi()
    {
        if (FAnsi.isEmpty())
            return;
        // The font in effect now decides the code page, so bytes must be flushed before \f or
        // \plain changes it; Word() does that. A font the table does not name gives 0, which means
        // the document's code page.
        const int font = State().Font >= 0 ? State().Font : FDefaultFont;
        int codePage = FFontCodePages.value(font, 0);
        if (codePage == 0)
            codePage = FCodePage;
        QStringDecoder decode = DecoderOf(codePage);
        if (!decode.isValid()) {
            if (FUndecoded)
                *FUndecoded = true;
            decode = QStringDecoder("windows-1252");
        }
        FText += decode.isValid() ? decode(FAnsi) : QString::fromLatin1(FAnsi);
        FAnsi.clear();
    }

    void FlushText()
    {
        FlushAnsi();
        if (FText.isEmpty())
            return;
        QTextCharFormat format = State().Format;
        // The default font is looked up only on insertion, because \deff stands ahead of the font
        // table that names it.
        if (!format.hasProperty(QTextFormat::FontFamilies) && FFonts.contains(FDefaultFont))
            format.setFontFamilies({FFonts.value(FDefaultFont)});
        FCursor.insertText(FText, format);
        FText.clear();
    }

    void EndFontEntry()
    {
        if (FFontIndex >= 0) {
            FFonts.insert(FFontIndex, FFontName.trimmed());
            // An entry without \fcharset uses the document's code page, one with 204 uses 1251,
            // and one with an unlisted charset gets -1.
            FFontCodePages.insert(FFontIndex, FFontCharset < 0 ? 0 : CodePageOfCharset(FFontCharset));
            FFontIndex = -1;
        }
        FFontName.clear();
        FFontCharset = -1;
    }

    void ControlSymbolOrWord()
    {
        if (FPos >= FIn.size())
            return;
        const char c = FIn[FPos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++FPos;
            switch (c) {
            case '\'': {
                bool ok = false;
                // \'e9 gives 0xE9, which waits in FAnsi for decoding; a pair that is not
                // hexadecimal is dropped. FPos may pass the end of the input here, which the loops
                // allow for by testing it against the size.
                const int v = FIn.mid(FPos, 2).toInt(&ok, 16);
                FPos += 2;
                if (ok)
                    Text(QChar::fromLatin1(static_cast<char>(v)), v >= 0x80);
                break;
            }
            case '*':
                // Within a group already skipped, the mark is not noted again, so only the
                // outermost lost destination is reported.
                if (!State().Skip)
                    FStarDestination = true;
                State().Skip = true;
                break;
            case '~': Text(QChar(0xA0)); break;
            case '_': Text(QChar(0x2011)); break;
            case '-': Unkept("-"); break;  // optional hyphen
            // A backslash before a line end is a paragraph end. Of a CR LF pair the backslash
            // takes the first, and Run passes over the second, so one paragraph results.
            case '\r':
            case '\n': Paragraph(); break;
            default: Text(QChar::fromLatin1(c)); break;  // \\ \{ \}
            }
            return;
        }
        const qsizetype start = FPos;
        while (FPos < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FPos])))
            ++FPos;
        const QByteArray word = FIn.mid(start, FPos - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = FPos;
        if (FPos < FIn.size() && (FIn[FPos] == '-' || std::isdigit(static_cast<unsigned char>(FIn[FPos])))) {
            ++FPos;
            while (FPos < FIn.size() && std::isdigit(static_cast<unsigned char>(FIn[FPos])))
                ++FPos;
            // A number too large for an int, or a lone minus sign, leaves hasParam false and param
            // 0, and the word then acts as if it had no number.
            param = FIn.mid(numStart, FPos - numStart).toInt(&hasParam);
        }
        // One blank after a word belongs to the word; a second one is text.
        if (FPos < FIn.size() && FIn[FPos] == ' ')
            ++FPos;
        Word(word, hasParam, param);
    }

    void Unkept(const QByteArray& word)
    {
        const QString name = "\\" + QString::fromLatin1(word);
        if (FUnkept && !FUnkept->contains(name))
            FUnkept->append(name);
    }

    void Word(const QByteArray& w, bool hasParam, int param)
    {
        // The order of the tests below matters: starred and skipped destinations first, then
        // tables, then words that count even in skipped groups, and formatting last.
        TGroupState& s = State();
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || param != 0;
        if (FStarDestination) {
            // An optional destination: skipped, and lost on writing unless it only names
            // the program that wrote the document or its revision numbers.
            FStarDestination = false;
            if (w != "generator" && !KeptWords().contains(w))
                Unkept(w);
            return;
        }
        if (!s.Skip && !KeptWords().contains(w) && w != "generator" && !IsDefaultAgain(w, hasParam, param))
            Unkept(w);
        static const QList<QByteArray> SkippedDestinations = {
            "info", "stylesheet", "pict", "header", "footer", "headerl", "headerr", "footerl", "footerr",
            "object", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
            "listtable", "listoverridetable", "rsidtbl", "generator", "fldinst", "filetbl", "revtbl"};
        if (w == "fonttbl") {
            FlushText();
            s.Table = TGroupState::FontTable;
            s.TableRoot = true;
            return;
        }
        if (w == "colortbl") {
            FlushText();
            s.Table = TGroupState::ColourTable;
            s.TableRoot = true;
            return;
        }
        if (SkippedDestinations.contains(w)) {
            s.Skip = true;
            return;
        }
        if (s.Table == TGroupState::FontTable) {
            if (w == "f") {
                // Stores the entry before this one, for a table that lists its fonts without a
                // group for each.
                EndFontEntry();
                FFontIndex = param;
            } else if (w == "fcharset") {
                FFontCharset = param;
            }
            return;
        }
        if (s.Table == TGroupState::ColourTable) {
            // FColourSet tells an explicit black, with all three parts 0, from an entry without
            // any colour.
            if (w == "red")
                FRed = param, FColourSet = true;
            else if (w == "green")
                FGreen = param, FColourSet = true;
            else if (w == "blue")
                FBlue = param, FColourSet = true;
            return;
        }
        if (w == "u" && hasParam) {
            if (!s.Skip) {
                const char16_t code = static_cast<char16_t>(param < 0 ? param + 65536 : param);
                Text(QChar(code));
            }
            // The fallback is passed over in skipped groups too, so reading goes on at the right
            // place.
            SkipFallback(s.UnicodeSkip);
            return;
        }
        if (w == "uc") {
            // Held in the group's state, so the count returns to the outer value when the group
            // closes.
            s.UnicodeSkip = param;
            return;
        }
        if (w == "deff") {
            FDefaultFont = param;
            return;
        }
        if (w == "ansicpg") {
            FCodePage = param;
            return;
        }
        if (s.Skip)
            return;
        // These go to FDocFormat and touch no characters, so the pending text need not be flushed.
        if (const int p = PropertyOf(DocumentWords, w); p >= 0 || w == "viewkind" || w == "nouicompat") {
            if (w == "nouicompat")
                FDocFormat.setProperty(DocNoUiCompat, true);
            else
                FDocFormat.setProperty(p >= 0 ? p : int(DocViewKind), param);
            return;
        }
        // Pending text must be inserted in the old format before any word below changes it.
        FlushText();
        QTextCharFormat& f = s.Format;
        if (const int p = PropertyOf(ParagraphWords, w); p >= 0) {
            // Only the word's value is noted; EndParagraph turns it into Qt margins and line
            // height.
            s.Paragraph.setProperty(p, hasParam ? param : 0);
            return;
        }
        if (const int p = PropertyOf(RunWords, w); p >= 0) {
            f.setProperty(p, hasParam ? param : 0);
            return;
        }
        if (w == "pard")
            s.Paragraph = QTextBlockFormat();
        else if (w == "par")
            Paragraph();
        else if (w == "line")
            Text(QChar(QChar::LineSeparator));
        else if (w == "tab")
            Text('\t');
        else if (w == "b")
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        else if (w == "i")
            f.setFontItalic(on);
        else if (w == "ul")
            f.setFontUnderline(on);
        else if (w == "ulnone")
            f.setFontUnderline(false);
        else if (w == "strike")
            f.setFontStrikeOut(on);
        else if (w == "plain") {
            f = FBase;
            s.Font = -1;
        } else if (w == "f") {
            // A font missing from the table leaves the family as it was, but its number still
            // takes effect for choosing the code page.
            if (FFonts.contains(param))
                f.setFontFamilies({FFonts.value(param)});
            s.Font = param;
        } else if (w == "fs") {
            // Sizes are in half points, so \fs21 is 10.5; zero or less is ignored.
            if (param > 0)
                f.setFontPointSize(param / 2.0);
        } else if (w == "cf") {
            // \cf0, an index outside the table and an entry without a colour all return to the
            // default foreground.
            if (param > 0 && param < FColours.size() && FColours[param].isValid())
                f.setForeground(FColours[param]);
            else
                f.clearForeground();
        } else if (w == "emdash")
            Text(QChar(0x2014));
        else if (w == "endash")
            Text(QChar(0x2013));
        else if (w == "bullet")
            Text(QChar(0x2022));
        else if (w == "lquote")
            Text(QChar(0x2018));
        else if (w == "rquote")
            Text(QChar(0x2019));
        else if (w == "ldblquote")
            Text(QChar(0x201C));
        else if (w == "rdblquote")
            Text(QChar(0x201D));
    }

    // The characters after \uN that readers without Unicode show instead.
    void SkipFallback(int count)
    {
        // Counts characters, not bytes: \'3f is one and takes four bytes, a whole control word is
        // one, and line ends count for nothing. A brace ends the fallback early, so the group
        // structure is left intact for Run.
        while (count > 0 && FPos < FIn.size()) {
            const char c = FIn[FPos];
            if (c == '{' || c == '}')
                return;
            if (c == '\\') {
                if (FPos + 1 < FIn.size() && FIn[FPos + 1] == '\'')
                    FPos += 4;
                else {
                    ++FPos;
                    while (FPos < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FPos])))
                        ++FPos;
                    while (FPos < FIn.size() && (FIn[FPos] == '-' || std::isdigit(static_cast<unsigned char>(FIn[FPos]))))
                        ++FPos;
                    if (FPos < FIn.size() && FIn[FPos] == ' ')
                        ++FPos;
                }
            } else if (c == '\r' || c == '\n') {
                ++FPos;
                continue;
            } else
                ++FPos;
            --count;
        }
    }

    void Paragraph()
    {
        FlushText();
        if (State().Skip || State().Table != TGroupState::None)
            return;
        // The current block gets its layout before the next one is opened. The new block starts
        // plain, since its own layout is known only at its end, but takes over the character
        // format.
        EndParagraph();
        FCursor.insertBlock(QTextBlockFormat(), State().Format);
    }

    // A paragraph takes the layout in effect where it ends.
    void EndParagraph()
    {
        // ShowSpacing works on a copy, so the group's state holds just the words as given, without
        // the margins derived from them.
        QTextBlockFormat f = State().Paragraph;
        ShowSpacing(f);
        FCursor.setBlockFormat(f);
    }

    const QByteArray& FIn;
    qsizetype FPos = 0;
    QTextDocument& FDoc;
    QTextCursor FCursor;
    std::vector<TGroupState> FStack;
    // Text waiting for insertion, with the bytes in FAnsi always following it; FlushAnsi moves
    // them to its end.
    QString FText;
    QByteArray FAnsi;
    QHash<int, QString> FFonts;
    // The number of the font entry being read, or -1 when none is open.
    int FFontIndex = -1;
    int FFontCharset = -1;
    QHash<int, int> FFontCodePages;  // 0: the document's
    int FCodePage = 1252;
    QString FFontName;
    // In table order, so the position is the number \cf uses.
    QList<QColor> FColours;
    int FRed = 0, FGreen = 0, FBlue = 0;
    bool FColourSet = false;
    QStringList* FUnkept;
    bool* FUndecoded;
    QTextCharFormat FBase;
    QTextFrameFormat FDocFormat;  // set once, at the end: each change of it is kept by the document
    int FDefaultFont = 0;
    // Set by \* until the next control word, which names the destination to skip.
    bool FStarDestination = false;
};

// ------------------------------------------------------------------ writing

void Escape(QByteArray& out, const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t')
            out += "\\tab ";
        else if (u == QChar::LineSeparator || u == '\n')
            out += "\\line ";
        else if (u == 0xA0)
            out += "\\~";
        else if (u >= 0x20 && u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x20)
            continue;
        else
            // The fallback as an escaped "?": some readers take a plain one as part of a word.
            out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + "\\'3f";
    }
}

QString FamilyOf(const QTextCharFormat& f, const QString& fallback)
{
    // Both passes of WriteRtf ask here with the same fallback, so the family found in the second
    // is already in the list of the first.
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? fallback : families.first();
}

}  // namespace

void ReadRtf(const QByteArray& rtf, QTextDocument& document, QStringList* unkept, bool* undecoded)
{
    if (undecoded)
        *undecoded = false;
    TRtfReader(rtf, document, unkept, undecoded).Run();
    // Filling the document marks it as modified, though nothing has been edited yet.
    document.setModified(false);
}

QByteArray WriteRtf(const QTextDocument& document)
{
    const QString defaultFamily = document.defaultFont().family();
    // A font sized in pixels reports no positive point size; 10 points stand in for it.
    const double defaultSize = document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 10;
    // The default family comes first, so it is \f0, which the header names with \deff0.
    QStringList fonts{defaultFamily};
    QList<QColor> colours;
    // First pass: the tables.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString family = FamilyOf(f, defaultFamily);
            if (!fonts.contains(family))
                fonts << family;
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                if (!colours.contains(c))
                    colours << c;
            }
        }
    const QTextFrameFormat doc = document.rootFrame()->frameFormat();
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0";
    if (doc.boolProperty(DocNoUiCompat))
        out += "\\nouicompat";
    WriteWords(out, DocumentWords, doc);
    out += "\\uc1\n{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil ";
        Escape(out, fonts[i]);
        out += ";}";
    }
    out += "}\n";
    if (!colours.isEmpty()) {
        // The semicolon right after the word is entry 0, the default colour; the listed colours
        // therefore start at 1, which is why \cf below adds 1 to the index.
        out += "{\\colortbl;";
        for (const QColor& c : colours)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ';';
        out += "}\n";
    }
    if (doc.hasProperty(DocViewKind))
        out += "\\viewkind" + QByteArray::number(doc.intProperty(DocViewKind)) + '\n';
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // Each paragraph starts from the defaults, so only its own words need writing and nothing
        // carries over from the one before.
        out += "\\pard\\plain";
        WriteWords(out, ParagraphWords, b.blockFormat());
        out += ' ';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            QByteArray codes = "\\f" + QByteArray::number(fonts.indexOf(FamilyOf(f, defaultFamily)));
            const double size = f.fontPointSize() > 0 ? f.fontPointSize() : defaultSize;
            // Half points again, rounded: 10.5 points become \fs21.
            codes += "\\fs" + QByteArray::number(static_cast<int>(std::lround(size * 2)));
            if (f.fontWeight() >= QFont::Bold)
                codes += "\\b";
            if (f.fontItalic())
                codes += "\\i";
            if (f.fontUnderline())
                codes += "\\ul";
            if (f.fontStrikeOut())
                codes += "\\strike";
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                codes += "\\cf" + QByteArray::number(colours.indexOf(f.foreground().color()) + 1);
            WriteWords(codes, RunWords, f);
            // A group for each fragment ends its codes with it, so no word is needed to switch
            // bold or colour off.
            out += '{' + codes + ' ';
            Escape(out, frag.text());
            out += '}';
        }
        // The last paragraph gets no \par, since the reader opens a new block at each one and
        // would add an empty paragraph on every round trip.
        if (b.next().isValid())
            out += "\\par\n";
        else
            out += '\n';
    }
    out += "}\n";
    return out;
}
