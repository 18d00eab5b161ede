// The system's text is UTF-8 in std::string; the desktop converts at its edge, here only.
#pragma once
#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

inline QString QStr(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A tool tip that shows `text` as it is: a tip that looks like markup is read as markup.
inline QString PlainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

inline std::string StdStr(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
