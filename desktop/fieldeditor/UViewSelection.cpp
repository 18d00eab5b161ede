#include "desktop/fieldeditor/UViewSelection.h"

#include <QHash>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsFolded(std::string_view s, std::string_view prefix, char (*fold)(char))
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (fold(s[i]) != prefix[i])
            return false;
    return true;
}

// Blanks and control characters off both ends.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool IsRtfContent(std::string_view head)
{
    return head.size() >= 10 && head.substr(0, 10).find("rtf") != std::string_view::npos;
}

bool IsJsonContent(std::string_view head)
{
    if (head.empty())
        return false;
    if (head[0] == '[')
        return true;
    return head[0] == '{' && head.substr(0, 10).find("rtf") == std::string_view::npos;
}

bool IsHtmlContent(std::string_view head)
{
    if (head.size() < 20)
        return false;
    const std::string_view first = head.substr(0, 20);
    return StartsFolded(first, "<html", Lower) || StartsFolded(first, "<!DOCTYPE HTML", Upper);
}

bool IsXmlContent(std::string_view head, std::string_view tail, int64_t size)
{
    if (size < 5 || head.size() < 5)
        return false;
    if (StartsFolded(head, "<?xml", Lower))
        return true;
    std::string_view t = Trim(tail);
    const size_t cr = t.rfind('\r');
    std::string_view last = Trim(cr == std::string_view::npos ? t : t.substr(cr + 1));
    return last.size() >= 2 && last.substr(0, 2) == "</" && last.back() == '>';
}

TViewKind SelectBlobView(TFieldType type, const TValueProbe& v)
{
    if (v.Null)
        return TViewKind::Hex;
    switch (type) {
    case ftBlob:
    case ftOraBlob:
        if (v.IsPicture && v.IsPicture())
            return TViewKind::Image;
        return IsRtfContent(v.Head) ? TViewKind::Rich : TViewKind::Hex;
    case ftMemo:
    case ftOraClob:
    case ftWideMemo:
        if (IsRtfContent(v.Head))
            return TViewKind::Rich;
        if (IsXmlContent(v.Head, v.Tail ? v.Tail() : std::string(), v.Size))
            return TViewKind::Xml;
        if (IsJsonContent(v.Head))
            return TViewKind::Json;
        if (IsHtmlContent(v.Head))
            return TViewKind::Html;
        return TViewKind::Text;
    case ftFmtMemo:
        return TViewKind::Rich;
    case ftGraphic:
        return TViewKind::Image;
    default:
        return TViewKind::Hex;
    }
}

// ---- what a view can hold

namespace {

// What each engine lays out within about a second on the test machine, with room to spare
// (bench/fieldeditor.sh measures them).
constexpr size_t TextMaxBytes = 16u << 20;      // the document keeps two bytes a character
constexpr size_t TextMaxLines = 150000;         // a block costs about 5 us and 450 bytes
constexpr size_t TextMaxLine = 500000;
constexpr size_t SourceMaxBytes = 32u << 20;
constexpr size_t SourceMaxLine = 200000;
constexpr size_t HtmlMaxBytes = 1u << 20;
constexpr size_t HtmlMaxWord = 32768;
constexpr size_t HtmlMaxTableDepth = 12;        // each level about doubles the layout's time
constexpr size_t RichMaxBytes = 16u << 20;
constexpr size_t RichMaxParagraphs = 150000;
constexpr size_t RichMaxControlWords = 1000000;
constexpr size_t RichMaxParagraphWords = 40000;  // format runs of one paragraph: laid out together
// Characters of one paragraph, and of one word in it (Qt breaks a line at neither end of a
// word, and the cost of breaking grows with the word times the text before it).
constexpr size_t RichMaxParagraph = 100000;
constexpr size_t RichMaxWord = 2048;
constexpr size_t RichMaxText = 1000000;  // all of it is laid out before the first paint

std::string Grouped(size_t n)
{
    // Appended, not inserted: GCC 12 takes the inserts for an overflow in Release builds.
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string Bytes(size_t n) { return Grouped(n) + (n == 1 ? " byte" : " bytes"); }

struct TLines {
    size_t Count = 0;    // line ends: LF, CR LF or a lone CR
    size_t Longest = 0;  // bytes, without the end
};

TLines MeasureLines(std::string_view v)
{
    TLines l;
    size_t start = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c != '\n' && c != '\r')
            continue;
        l.Longest = std::max(l.Longest, i - start);
        ++l.Count;
        if (c == '\r' && i + 1 < v.size() && v[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    l.Longest = std::max(l.Longest, v.size() - start);
    return l;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The size no value of the kind may pass; SIZE_MAX for none.
size_t MaxBytes(TViewKind kind)
{
    switch (kind) {
    case TViewKind::Text: return TextMaxBytes;
    case TViewKind::Xml:
    case TViewKind::Json: return SourceMaxBytes;
    case TViewKind::Html: return HtmlMaxBytes;
    case TViewKind::Rich: return RichMaxBytes;
    case TViewKind::Image:
    case TViewKind::Hex: break;
    }
    return SIZE_MAX;
}

// Reading HTML as Qt's rich-text reader does, as far as the nesting of tables goes. It takes
// every '<' for a tag and skips blanks after it (any Unicode one); "<!--" runs to "-->" or
// the end, any other "<!" to '>'. A name or word runs to a blank, '>', '<', '=' or "/>",
// or is quoted, with its entities decoded; an open tag's attributes are such words, then
// the tag runs to '>'. A close tag closes the nearest open element of its name.
// Qt builds a table for a cell, row, caption or section found outside one too: each of them
// opened where nothing that holds it is open counts as a table, and Qt's closing of a cell
// by the next cell or row is followed. Where Qt may close less than this reading, it counts more;
// where its reading of quotes may differ, every later tag counts as open. Only an estimate
// of what Qt builds: WhatLayoutCannotHold has the last word on the document Qt read.
class THtmlTags {
public:
    explicit THtmlTags(const QString& html) : FText(html), FLen(html.size()) {}

    // The deepest nesting of tables, explicit or made for a cell, at a cell: Qt builds no
    // table without one.
    size_t DeepestTables()
    {
        while (FPos < FLen) {
            if (FText[FPos++] != u'<')
                continue;
            SkipBlanks();
            if (!FSure) {
                // Where the reading may differ from Qt's, every tag opens and none closes.
                if (At(0, u'/'))
                    ++FPos;
                Open(NaiveName());
            } else if (At(0, u'!')) {
                ++FPos;
                SkipDeclaration();
                continue;
            } else if (At(0, u'/')) {
                ++FPos;
                const QString name = Word(false).toLower().trimmed();
                if (FSure) {
                    SkipPast(u'>');
                    Close(name);
                }
            } else {
                const QString name = Word(false).toLower();
                SkipAttributes();
                if (FSure) {
                    SkipPast(u'>');
                    Open(name);
                }
            }
        }
        return FDeepest;
    }

private:
    enum class TPart { None, Table, Section, Row, Cell };  // Section: caption, thead, tbody, tfoot
    struct TOpen {
        QString Name;
        TPart Part;
        bool Counted;  // a table level
    };
    const QString& FText;
    const qsizetype FLen;
    qsizetype FPos = 0;
    std::vector<TOpen> FOpen;
    std::vector<size_t> FParts;                     // where in FOpen the parts of tables are
    QHash<QString, std::vector<size_t>> FByName;    // where in FOpen each name is open
    size_t FTables = 0;
    size_t FDeepest = 0;
    bool FSure = true;

    static TPart PartOf(const QString& name)
    {
        if (name == u"table")
            return TPart::Table;
        if (name == u"caption" || name == u"thead" || name == u"tbody" || name == u"tfoot")
            return TPart::Section;
        if (name == u"tr")
            return TPart::Row;
        if (name == u"td" || name == u"th")
            return TPart::Cell;
        return TPart::None;
    }
    // The innermost open part of a table, None when no table is open.
    TPart Innermost() const { return FParts.empty() ? TPart::None : FOpen[FParts.back()].Part; }
    void Pop()
    {
        const TOpen& top = FOpen.back();
        if (top.Counted)
            --FTables;
        if (top.Part != TPart::None)
            FParts.pop_back();
        FByName[top.Name].pop_back();
        FOpen.pop_back();
    }
    // Pops down to and including the innermost part of the kinds given.
    void PopPart(std::initializer_list<TPart> parts)
    {
        while (!FOpen.empty() && std::find(parts.begin(), parts.end(), FOpen.back().Part) == parts.end())
            Pop();
        if (!FOpen.empty())
            Pop();
    }
    void Open(const QString& name)
    {
        const TPart part = PartOf(name);
        if (part == TPart::Cell)
            while (Innermost() == TPart::Cell)
                PopPart({TPart::Cell});
        if (part == TPart::Row)
            while (Innermost() == TPart::Cell || Innermost() == TPart::Row)
                PopPart({TPart::Cell, TPart::Row});
        // Only a table holds a section, a table or a section a row, a row a cell: anything else
        // is given a table of its own.
        const TPart in = Innermost();
        bool counted = false;
        switch (part) {
        case TPart::None: break;
        case TPart::Table: counted = true; break;
        case TPart::Section: counted = in != TPart::Table; break;
        case TPart::Row: counted = in != TPart::Table && in != TPart::Section; break;
        case TPart::Cell: counted = in != TPart::Row; break;
        }
        if (counted && part != TPart::Table) {
            // The table Qt makes, and the row a cell needs, have no name a close tag gives.
            Push(QString(), TPart::Table, true);
            if (part == TPart::Cell)
                Push(QString(), TPart::Row, false);
            counted = false;
        }
        Push(name, part, counted);
    }
    void Push(const QString& name, TPart part, bool counted)
    {
        if (part != TPart::None)
            FParts.push_back(FOpen.size());
        FByName[name].push_back(FOpen.size());
        FOpen.push_back({name, part, counted});
        FTables += counted ? 1 : 0;
        if (part == TPart::Cell)
            FDeepest = std::max(FDeepest, FTables);
    }
    // Closes the nearest open element of the name; an element other than a table's part is
    // closed only where no table's part is open inside it.
    void Close(const QString& name)
    {
        const auto open = FByName.constFind(name);
        if (!FSure || name.isEmpty() || open == FByName.cend() || open->empty())
            return;
        const size_t at = open->back();
        if (PartOf(name) == TPart::None && !FParts.empty() && FParts.back() > at)
            return;
        while (FOpen.size() > at)
            Pop();
    }

    bool At(qsizetype ahead, char16_t c) const { return FPos + ahead < FLen && FText[FPos + ahead] == c; }
    void SkipBlanks()
    {
        while (FPos < FLen && FText[FPos].isSpace())
            ++FPos;
    }
    void SkipPast(char16_t c)
    {
        while (FPos < FLen && FText[FPos++] != c) {
        }
    }
    void SkipDeclaration()
    {
        if (At(0, u'-') && At(1, u'-')) {
            const qsizetype end = FText.indexOf(u"-->", FPos + 2);
            FPos = end < 0 ? FLen : end + 3;
        } else {
            SkipPast(u'>');
        }
    }
    // An entity as Qt reads it: at most eight characters to ';'. A named one stands for no
    // letter, so only numbers are decoded; otherwise the '&' stands for itself.
    QString Entity()
    {
        const qsizetype start = FPos;
        qsizetype end = start;
        while (end < FLen && FText[end] != u';' && !FText[end].isSpace() && end - start < 8)
            ++end;
        if (end < FLen && FText[end] == u';' && end > start) {
            QStringView name = QStringView(FText).mid(start, end - start);
            if (name.size() > 1 && name[0] == u'#') {
                name = name.mid(1);
                int base = 10;
                if (name[0] == u'x' || name[0] == u'X') {
                    name = name.mid(1);
                    base = 16;
                }
                bool ok = false;
                const uint code = name.toUInt(&ok, base);
                if (ok) {
                    FPos = end + 1;
                    return code > 0x10FFFF ? QString(QChar(QChar::ReplacementCharacter))
                                           : QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                }
            }
        }
        return QStringLiteral("&");
    }
    // A quote is read as Qt reads it only around a value that a blank, '>' or '/' follows.
    QString Word(bool value)
    {
        QString word;
        if (At(0, u'"') || At(0, u'\'')) {
            const qsizetype start = FPos;
            const QChar quote = FText[FPos++];
            bool closed = false;
            while (FPos < FLen) {
                const QChar c = FText[FPos++];
                if (c == quote) {
                    closed = true;
                    break;
                }
                word += c == u'&' ? Entity() : QString(c);
            }
            if (!value || !closed || !(FPos == FLen || FText[FPos].isSpace() || At(0, u'>') || At(0, u'/'))) {
                FSure = false;
                FPos = start + 1;  // read again, every tag in it
                return QString();
            }
            return word;
        }
        while (FPos < FLen) {
            const QChar c = FText[FPos];
            if (c == u'>' || c == u'<' || c == u'=' || c.isSpace() || (c == u'/' && At(1, u'>')))
                break;
            ++FPos;
            word += c == u'&' ? Entity() : QString(c);
        }
        return word;
    }
    // A name read without quotes.
    QString NaiveName()
    {
        QString word;
        while (FPos < FLen) {
            const QChar c = FText[FPos];
            if (c == u'>' || c == u'<' || c == u'=' || c == u'/' || c.isSpace())
                break;
            ++FPos;
            if (c != u'"' && c != u'\'')
                word += c == u'&' ? Entity() : QString(c);
        }
        return word.toLower();
    }
    void SkipAttributes()
    {
        while (FPos < FLen) {
            SkipBlanks();
            if (At(0, u'>') || At(0, u'/'))
                return;
            if (Word(false).isEmpty() || !FSure)
                return;
            SkipBlanks();
            if (At(0, u'=')) {
                ++FPos;
                SkipBlanks();
                Word(true);
            }
        }
    }
};

std::string HtmlProblem(std::string_view v)
{
    size_t word = 0, longest = 0;
    for (const char c : v) {
        word = IsBlank(c) ? 0 : word + 1;
        longest = std::max(longest, word);
    }
    // The view shows the value decoded as UTF-8: the tags are read from that text.
    const QString text = QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    const size_t deepest = THtmlTags(text).DeepestTables();
    if (deepest > HtmlMaxTableDepth)
        return "tables nested " + Grouped(deepest) + " deep";
    if (longest > HtmlMaxWord)
        return "a word of " + Bytes(longest);
    return {};
}

struct TRichText {
    size_t Paragraph = 0;  // the longest, in characters
    size_t Word = 0;
    size_t All = 0;
};

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Scripts Qt may break a line anywhere in, no blank needed.
bool BreaksAnywhere(unsigned code)
{
    return (code >= 0x2E80 && code <= 0xA4CF) || (code >= 0xAC00 && code <= 0xD7AF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFEF);
}

// The paragraphs and words of the text the RTF reader shows: destinations it skips (the font
// table, pictures, {\* ...}) hold none, an escaped character is one, and a \uN's stand-in
// characters none.
TRichText MeasureRichText(std::string_view v)
{
    static const std::array<std::string_view, 24> Skipped = {
        "fonttbl", "colortbl", "info", "stylesheet", "pict", "header", "footer", "headerl", "headerr", "footerl",
        "footerr", "object", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
        "listtable", "listoverridetable", "rsidtbl", "generator", "fldinst", "filetbl", "revtbl"};
    TRichText most;
    size_t paragraph = 0, word = 0;
    size_t depth = 0, skipFrom = SIZE_MAX;
    std::vector<std::pair<size_t, long>> uc;  // \uc set at a depth, innermost last; 1 outside
    const auto character = [&](bool breaks) {
        if (skipFrom != SIZE_MAX)
            return;
        ++most.All;
        most.Paragraph = std::max(most.Paragraph, ++paragraph);
        word = breaks ? 0 : word + 1;
        most.Word = std::max(most.Word, word);
    };
    const auto endParagraph = [&] {
        if (skipFrom == SIZE_MAX)
            paragraph = word = 0;
    };
    size_t i = 0;
    // One element of text or markup at i; false at a brace, which ends a \uN's stand-ins.
    const auto skipOne = [&] {
        if (v[i] == '{' || v[i] == '}')
            return false;
        if (v[i] != '\\') {
            ++i;
            return true;
        }
        ++i;
        if (i < v.size() && v[i] == '\'') {
            i = std::min(v.size(), i + 3);
        } else if (i < v.size() && IsAlpha(v[i])) {
            while (i < v.size() && IsAlpha(v[i]))
                ++i;
            while (i < v.size() && (v[i] == '-' || IsDigit(v[i])))
                ++i;
            if (i < v.size() && v[i] == ' ')
                ++i;
        } else if (i < v.size())
            ++i;
        return true;
    };
    while (i < v.size()) {
        const char c = v[i];
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            if (depth == skipFrom)
                skipFrom = SIZE_MAX;
            while (!uc.empty() && uc.back().first >= depth)
                uc.pop_back();
            depth -= depth > 0;
            ++i;
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else if (c != '\\') {
            character(c == ' ' || c == '\t');
            ++i;
        } else if (i + 1 < v.size() && IsAlpha(v[i + 1])) {
            const size_t start = ++i;
            while (i < v.size() && IsAlpha(v[i]))
                ++i;
            const std::string_view name = v.substr(start, i - start);
            const size_t numStart = i;
            if (i < v.size() && v[i] == '-')
                ++i;
            while (i < v.size() && IsDigit(v[i]) && i - numStart < 10)
                ++i;
            const std::string_view digits = v.substr(numStart, i - numStart);
            const long param = digits.empty() || digits == "-" ? 0 : std::stol(std::string(digits));
            while (i < v.size() && IsDigit(v[i]))
                ++i;
            if (i < v.size() && v[i] == ' ')
                ++i;
            if (name == "par") {
                endParagraph();
            } else if (name == "tab" || name == "line") {
                character(true);
            } else if (name == "uc") {
                if (skipFrom == SIZE_MAX)
                    uc.emplace_back(depth, param);
            } else if (name == "u" && !digits.empty()) {
                const unsigned code = static_cast<unsigned>(param < 0 ? param + 65536 : param) & 0xFFFF;
                character(code == ' ' || BreaksAnywhere(code));
                long standIns = uc.empty() ? 1 : uc.back().second;
                while (standIns-- > 0 && i < v.size() && skipOne()) {
                }
            } else if (name == "emdash" || name == "endash" || name == "bullet" || name == "lquote" ||
                       name == "rquote" || name == "ldblquote" || name == "rdblquote") {
                character(false);
            } else if (skipFrom == SIZE_MAX && std::find(Skipped.begin(), Skipped.end(), name) != Skipped.end()) {
                skipFrom = depth;
            }
        } else {
            ++i;
            const char symbol = i < v.size() ? v[i] : '\0';
            ++i;
            if (symbol == '*') {
                if (skipFrom == SIZE_MAX)
                    skipFrom = depth;
            } else if (symbol == '\'') {
                const std::string_view hex = v.substr(std::min(i, v.size()), 2);
                i += 2;
                character(hex == "20" || hex == "09");
            } else if (symbol == '\r' || symbol == '\n') {
                endParagraph();
            } else if (symbol != '-' && symbol != '\0') {
                character(false);  // \\ \{ \} \~ \_
            }
        }
    }
    return most;
}

std::string RichProblem(std::string_view v)
{
    size_t paragraphs = 0, words = 0, inParagraph = 0, mostInParagraph = 0;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        if (v[i] != '\\')
            continue;
        const char next = v[i + 1];
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            ++i;  // \\ \{ \} and other symbols
            continue;
        }
        ++words;
        mostInParagraph = std::max(mostInParagraph, ++inParagraph);
        if (v.compare(i + 1, 3, "par") == 0 && (i + 4 >= v.size() || !std::isalpha(static_cast<unsigned char>(v[i + 4])))) {
            ++paragraphs;
            inParagraph = 0;
        }
    }
    if (paragraphs > RichMaxParagraphs)
        return Grouped(paragraphs) + " paragraphs";
    if (words > RichMaxControlWords)
        return Grouped(words) + " control words";
    if (mostInParagraph > RichMaxParagraphWords)
        return "a paragraph of " + Grouped(mostInParagraph) + " control words";
    const TRichText text = MeasureRichText(v);
    if (text.Paragraph > RichMaxParagraph)
        return "a paragraph of " + Grouped(text.Paragraph) + " characters";
    if (text.Word > RichMaxWord)
        return "a word of " + Grouped(text.Word) + " characters";
    if (text.All > RichMaxText)
        return Grouped(text.All) + " characters of text";
    return {};
}

std::string EditorProblem(std::string_view v, size_t maxLines, size_t maxLine)
{
    const TLines l = MeasureLines(v);
    if (l.Longest > maxLine)
        return "a line of " + Bytes(l.Longest);
    if (l.Count > maxLines)
        return Grouped(l.Count) + " lines";
    return {};
}

}  // namespace

std::string WhatViewCannotHold(TViewKind kind, std::string_view value)
{
    if (value.size() > MaxBytes(kind))
        return Bytes(value.size());
    switch (kind) {
    case TViewKind::Text: return EditorProblem(value, TextMaxLines, TextMaxLine);
    case TViewKind::Xml:
    case TViewKind::Json: return EditorProblem(value, SIZE_MAX, SourceMaxLine);
    case TViewKind::Html: return HtmlProblem(value);
    case TViewKind::Rich: return RichProblem(value);
    case TViewKind::Image:
    case TViewKind::Hex: break;  // the picture reader has its own allocation limit; hex reads ranges
    }
    return {};
}

std::string WhatLayoutCannotHold(const QTextDocument& document)
{
    size_t deepest = 0;
    std::vector<std::pair<const QTextFrame*, size_t>> frames{{document.rootFrame(), 0}};
    while (!frames.empty()) {
        const auto [frame, outer] = frames.back();
        frames.pop_back();
        const size_t depth = outer + (qobject_cast<const QTextTable*>(frame) ? 1 : 0);
        deepest = std::max(deepest, depth);
        for (const QTextFrame* child : frame->childFrames())
            frames.emplace_back(child, depth);
    }
    return deepest > HtmlMaxTableDepth ? "tables nested " + Grouped(deepest) + " deep" : std::string();
}

TViewKind ViewThatHolds(TViewKind wanted, std::string_view value, std::string& why)
{
    return ViewThatHolds(wanted, static_cast<int64_t>(value.size()), [value] { return value; }, why);
}

TViewKind ViewThatHolds(TViewKind wanted, int64_t size, const std::function<std::string_view()>& value,
                        std::string& why)
{
    const size_t bytes = static_cast<size_t>(std::max<int64_t>(size, 0));
    auto problem = [&](TViewKind kind) {
        return bytes > MaxBytes(kind) ? Bytes(bytes) : WhatViewCannotHold(kind, value());
    };
    why = problem(wanted);
    if (why.empty())
        return wanted;
    if (wanted != TViewKind::Text && problem(TViewKind::Text).empty())
        return TViewKind::Text;
    return TViewKind::Hex;
}

// ---- font text

namespace {

struct TNamedColour {
    const char* Name;
    QRgb Rgb;
};
// The class library's named colours, as its colour-to-text form writes them.
constexpr std::array<TNamedColour, 16> NamedColours{{
    {"clBlack", 0x000000}, {"clMaroon", 0x800000}, {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},  {"clPurple", 0x800080}, {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},   {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF}, {"clWhite", 0xFFFFFF},
}};

}  // namespace

QString ColourToString(const QColor& colour)
{
    const QRgb rgb = colour.rgb() & 0xFFFFFF;
    for (const auto& c : NamedColours)
        if (c.Rgb == rgb)
            return QString::fromLatin1(c.Name);
    // The library's hexadecimal form is the BGR integer.
    const uint bgr = static_cast<uint>(colour.blue()) << 16 | static_cast<uint>(colour.green()) << 8 |
                     static_cast<uint>(colour.red());
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColour(const QString& text, QColor& colour)
{
    for (const auto& c : NamedColours)
        if (text.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            colour = QColor::fromRgb(c.Rgb);
            return true;
        }
    if (text.startsWith('$')) {
        bool ok = false;
        const uint bgr = text.mid(1).toUInt(&ok, 16);
        if (!ok)
            return false;
        colour = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        return true;
    }
    bool ok = false;
    const uint bgr = text.toUInt(&ok);
    if (!ok)
        return false;
    colour = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return true;
}

QString FontToString(const QFont& font, const QColor* colour)
{
    QString styles;
    if (font.bold())
        styles += "|Bold";
    if (font.italic())
        styles += "|Italic";
    if (font.underline())
        styles += "|Underline";
    if (font.strikeOut())
        styles += "|Strikeout";
    styles.remove(0, styles.isEmpty() ? 0 : 1);
    // Qt fonts have no character set; the stored form keeps the field with the default one.
    // In one pass: chained arg() would take a "%1" in the family's name for a place of its own.
    QString text = QStringLiteral("%1, \"%2\", %3, [%4]")
                       .arg(QStringLiteral("0"), font.family(), QString::number(font.pointSize()), styles);
    if (colour)
        text += QStringLiteral(", [%1]").arg(ColourToString(*colour));
    return text;
}

void StringToFont(const QString& text, QFont& font, QColor* colour)
{
    // By position, as written; a part that does not read stops here silently.
    qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return;
    bool ok = false;
    text.left(comma).trimmed().toInt(&ok);  // the character set: Qt chooses by itself
    if (!ok)
        return;
    QString rest = text.mid(comma + 1);
    if (!rest.startsWith(QLatin1String(" \"")))
        return;
    const qsizetype nameEnd = rest.indexOf(QLatin1String("\","), 2);
    if (nameEnd < 0)
        return;
    font.setFamily(rest.mid(2, nameEnd - 2));
    rest = rest.mid(nameEnd + 2);
    if (!rest.startsWith(' '))
        return;
    comma = rest.indexOf(',');
    const int size = rest.mid(1, comma < 0 ? -1 : comma - 1).toInt(&ok);
    if (!ok)
        return;
    if (size > 0)
        font.setPointSize(size);
    if (comma < 0)
        return;
    rest = rest.mid(comma + 1);
    if (!rest.startsWith(QLatin1String(" [")))
        return;
    const qsizetype close = rest.indexOf(']');
    if (close < 0)
        return;
    const QString styles = "|" + rest.mid(2, close - 2);
    font.setBold(styles.contains(QLatin1String("|Bold")));
    font.setItalic(styles.contains(QLatin1String("|Italic")));
    font.setUnderline(styles.contains(QLatin1String("|Underline")));
    font.setStrikeOut(styles.contains(QLatin1String("|Strikeout")));
    if (!colour)
        return;
    rest = rest.mid(close + 1);
    const qsizetype open = rest.indexOf(QLatin1String(" ["));
    const qsizetype end = rest.lastIndexOf(']');
    if (open < 0 || end < open)
        return;
    QColor c;
    if (StringToColour(rest.mid(open + 2, end - open - 2), c))
        *colour = c;
}
