/*
 * Reads and writes the desktop's settings through the application's setting store, turning raw
 * text into checked values. Nothing is cached here, so each read sees the latest text. The page
 * addresses all go through WebSiteUrl, whose invalid result passes through UrlUnder unchanged in
 * meaning, so callers need to test only the final URL.
 */
#include "desktop/app/UDesktopSettings.h"

#include "core/UAppDataFolder.h"
#include "desktop/app/UQtText.h"

#include <QHostAddress>
#include <QRegularExpression>

static QString Read(const char* key)
{
    return QStr(ReadAppSetting(key));
}

static void Write(const char* key, const QString& value)
{
    WriteAppSetting(key, StdStr(value));
}

static bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl WebSiteUrl()
{
    const QString text = Read(SettingKey::HelpSite).trimmed();
    const QUrl url(text, QUrl::StrictMode);
    // A bare "example.org" parses as a path without a host, so it is refused here.
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return QUrl();
    // QUrl keeps the scheme in lower case, so "HTTPS" in the setting matches too.
    if (url.scheme() == QLatin1String("https"))
        return url;
    // Only a local server may be spoken to in the clear: nothing then crosses a network.
    if (url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host()))
        return url;
    return QUrl();
}

// The site is taken by value, so the caller's URL is not changed. The path must start with '/',
// because the base loses its own: "/a//" with "/vendrakolith/" gives "/a/vendrakolith/".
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

QUrl WebPageUrl(const QString& path)
{
    return UrlUnder(WebSiteUrl(), path);
}

QUrl HelpPageUrl()
{
    return WebPageUrl(QStringLiteral("/vendrakolith/help.html"));
}

QUrl HomePageUrl()
{
    return WebPageUrl(QStringLiteral("/vendrakolith/"));
}

QString SupportEmail()
{
    const QString text = Read(SettingKey::SupportEmail).trimmed();
    // The anchors make the whole text match: exactly one '@', something on both sides, and no
    // space, '?', '&', '/' or ':'.
    static const QRegularExpression address(QStringLiteral("^[^@\\s?&/:]+@[^@\\s?&/:]+$"));
    return address.match(text).hasMatch() ? text : QString();
}

QString AzureHostSuffix()
{
    // Trimmed first, so a value of only spaces also gives the default.
    const QString suffix = Read(SettingKey::AzureHostSuffix).trimmed();
    return suffix.isEmpty() ? QStringLiteral(".database.windows.net") : suffix;
}

bool ShowTaskListOnLaunch()
{
    return ReadBoolText(ReadAppSetting(SettingKey::ShowTaskListOnLaunch), true);
}

void SetShowTaskListOnLaunch(bool show)
{
    WriteAppSetting(SettingKey::ShowTaskListOnLaunch, BoolToText(show));
}

std::optional<bool> NotNotifyUpdate()
{
    const std::string value = ReadAppSetting(SettingKey::NotNotifyUpdate);
    // Kept apart from false, so a caller can tell a first run from a stored answer.
    if (value.empty())
        return std::nullopt;
    return ReadBoolText(value, false);
}

void SetNotNotifyUpdate(bool off)
{
    WriteAppSetting(SettingKey::NotNotifyUpdate, BoolToText(off));
}

// After this NotNotifyUpdate returns false instead of no value.
void MarkFirstUpdateCheck()
{
    WriteAppSetting(SettingKey::NotNotifyUpdate, "False");
}

QString CheckUpdateDate()
{
    return Read(SettingKey::CheckUpdateDate);
}

void SetCheckUpdateDate(const QDate& day)
{
    // An invalid date gives an empty text, which reads back as no check made.
    Write(SettingKey::CheckUpdateDate, day.toString(QStringLiteral("yyyyMMdd")));
}

QString LastDBType()
{
    return Read(SettingKey::LastDBType);
}

void SetLastDBType(const QString& item)
{
    Write(SettingKey::LastDBType, item);
}

QString TextViewFont()
{
    return Read(SettingKey::Font);
}

void SetTextViewFont(const QString& font)
{
    Write(SettingKey::Font, font);
}
