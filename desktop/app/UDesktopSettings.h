// Deployment settings of the desktop (conf.ini, section App): where Help and Homepage point
// and the support address. None is built in; an empty or non-https web site gives none.
#pragma once
#include <QString>
#include <QUrl>

// Key HelpSite (shared with the logon dialogs' help pages), e.g. "https://example.org"; an invalid URL when empty or not https.
QUrl WebSiteUrl();
// The site with `path` after its own path (its trailing '/' dropped), no query or fragment;
// invalid when the site is.
QUrl UrlUnder(QUrl site, const QString& path);
// WebSite + "/vendrakolith/help.html", invalid without a web site.
QUrl HelpPageUrl();
// WebSite + "/vendrakolith/", invalid without a web site.
QUrl HomePageUrl();
// Key SupportEmail; "" when not set or not an address.
QString SupportEmail();
