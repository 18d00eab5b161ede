/*
 * Turns the build's version constants into the texts shown and sent, and reads and compares
 * version texts. The display functions all start from BuildVersion, so they agree with each other.
 * ParseVersion has to succeed on both texts before CompareVersions is given their lists.
 */
#include "desktop/dialogs/UVersion.h"

#include "core/UAppDataFolder.h"
#include "desktop/app/UQtText.h"
#include "desktop/dialogs/UVersionInfo.h"

#include <QDate>

TVersionNumbers BuildVersion()
{
    return {QStringLiteral(VK_VERSION_MAJOR), QStringLiteral(VK_VERSION_MINOR), QStringLiteral(VK_VERSION_RELEASE),
            QStringLiteral(VK_VERSION_BUILD)};
}

QString FullVersionText()
{
    const TVersionNumbers v = BuildVersion();
    return v.Major + '.' + v.Minor + '.' + v.Release + '.' + v.Build;
}

QString ShortVersionText()
{
    const TVersionNumbers v = BuildVersion();
    return v.Major + '.' + v.Minor;
}

QString VersionLabelText()
{
    const TVersionNumbers v = BuildVersion();
    return QStringLiteral("Version %1.%2 (Release %3 Build %4)").arg(v.Major, v.Minor, v.Release, v.Build);
}

QString CopyrightText()
{
    return QStringLiteral("Copyright \u00A9 ") + QString::number(QDate::currentDate().year());
}

bool ParseVersion(const QString& text, QList<qulonglong>& numbers)
{
    numbers.clear();
    const QStringList parts = text.split('.');
    for (const QString& part : parts) {
        // Eighteen digits always fit into 64 bits, so toULongLong cannot overflow. Empty parts
        // refuse "", "1." and "1..2"; after a refusal the list may hold the parts read so far.
        if (part.isEmpty() || part.size() > 18)
            return false;
        for (QChar c : part)
            if (c < '0' || c > '9')  // ASCII digits only: no sign, blank or other script
                return false;
        numbers << part.toULongLong();
    }
    return !numbers.isEmpty();
}

int CompareVersions(const QList<qulonglong>& a, const QList<qulonglong>& b)
{
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The shorter list is filled up with zeros, so 1.2 equals 1.2.0 and is older than 1.2.1.
        const qulonglong x = i < a.size() ? a[i] : 0;
        const qulonglong y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

