// The desktop's own settings in conf.ini (section App): every key, its default and the rule
// its text is read by, here only, so that no form reads a key by its text.
// (Splitter places live in section Windows, see UWindowState.h.)
#pragma once
#include <QDate>
#include <QString>
#include <QUrl>

#include <optional>

namespace SettingKey {
inline constexpr char HelpSite[] = "HelpSite";
inline constexpr char SupportEmail[] = "SupportEmail";
inline constexpr char AzureHostSuffix[] = "AzureHostSuffix";
inline constexpr char ShowTaskListOnLaunch[] = "ShowTaskListOnLaunch";
inline constexpr char NotNotifyUpdate[] = "NotNotifyUpdate";
inline constexpr char CheckUpdateDate[] = "CheckUpdateDate";
inline constexpr char LastDBType[] = "LastDBType";
inline constexpr char Font[] = "Font";
}  // namespace SettingKey

// HelpSite, e.g. "https://example.org": the base of Help, Homepage, the logon and task
// forms' help, the update check and the exception report. An https address with a host,
// or plain http to a loopback address (a server on this machine, as the tests run); never
// one with a user name or password in it. Invalid when empty or otherwise.
QUrl WebSiteUrl();
// The site with `path` after its own path (its trailing '/' dropped), no query or fragment;
// invalid when the site is.
QUrl UrlUnder(QUrl site, const QString& path);
// UrlUnder(WebSiteUrl(), path).
QUrl WebPageUrl(const QString& path);
// WebSite + "/vendrakolith/help.html", invalid without a web site.
QUrl HelpPageUrl();
// WebSite + "/vendrakolith/", invalid without a web site.
QUrl HomePageUrl();

// SupportEmail; "" when not set or not an address.
QString SupportEmail();

// AzureHostSuffix, the host-name ending of Azure SQL servers; ".database.windows.net" when empty.
QString AzureHostSuffix();

// ShowTaskListOnLaunch: whether the task list opens after the first logon; true unless false.
bool ShowTaskListOnLaunch();
void SetShowTaskListOnLaunch(bool show);

// NotNotifyUpdate: no value before the first update check; a text that is not a Boolean is false.
std::optional<bool> NotNotifyUpdate();
void SetNotNotifyUpdate(bool off);
// The first run's value, "False" as earlier versions wrote it.
void MarkFirstUpdateCheck();
// CheckUpdateDate, "yyyyMMdd" of the last check; "" when none.
QString CheckUpdateDate();
void SetCheckUpdateDate(const QDate& day);

// LastDBType: the logon type item of the last successful connect; "" when none.
QString LastDBType();
void SetLastDBType(const QString& item);

// Font: the text view's font and colour in FontToString's form; "" for the default font.
QString TextViewFont();
void SetTextViewFont(const QString& font);
