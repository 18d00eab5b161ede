#include "desktop/fieldeditor/UViewSelection.h"

#include <QStringList>

#include <algorithm>
#include <array>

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
    QString text = QStringLiteral("%1, \"%2\", %3, [%4]").arg(0).arg(font.family()).arg(font.pointSize()).arg(styles);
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
