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

inline std::string StdStr(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
