#include "desktop/app/UDesktopSettings.h"

#include "core/UAppDataFolder.h"
#include "desktop/app/UQtText.h"

#include <QRegularExpression>

QUrl WebSiteUrl()
{
    const QString text = QStr(ReadAppSetting("HelpSite")).trimmed();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QUrl();
    return url;
}

QUrl UrlUnder(QUrl site, const QString& path)
{
    if (!site.isValid())
        return QUrl();
    QString base = site.path();
    while (base.endsWith('/'))
        base.chop(1);
    site.setPath(base + path);
    site.setQuery(QString());
    site.setFragment(QString());
    return site;
}

static QUrl UnderWebSite(const QString& path)
{
    return UrlUnder(WebSiteUrl(), path);
}

QUrl HelpPageUrl()
{
    return UnderWebSite(QStringLiteral("/vendrakolith/help.html"));
}

QUrl HomePageUrl()
{
    return UnderWebSite(QStringLiteral("/vendrakolith/"));
}

QString SupportEmail()
{
    const QString text = QStr(ReadAppSetting("SupportEmail")).trimmed();
    static const QRegularExpression address(QStringLiteral("^[^@\\s?&/:]+@[^@\\s?&/:]+$"));
    return address.match(text).hasMatch() ? text : QString();
}
