// The program's version numbers and web site as the about box, the update check and the
// exception report use them.
#pragma once
#include <QString>
#include <QUrl>

struct TVersionNumbers {
    QString Major, Minor, Release, Build;  // Build has six digits
};

// This build's numbers.
TVersionNumbers BuildVersion();
// Major.Minor.Release.Build, as sent to the web site.
QString FullVersionText();
// Major.Minor, the version the update check compares.
QString ShortVersionText();
// "Version %s.%s (Release %s Build %s)".
QString VersionLabelText();
// "Copyright © " + the current year.
QString CopyrightText();

// A version text read as dot-separated decimal numbers ("0.10" is newer than "0.9"),
// whatever the locale. False when the text is not of that form.
bool ParseVersion(const QString& text, QList<qulonglong>& numbers);
// -1, 0 or 1 as `a` is older than, equal to or newer than `b` (missing parts count as 0);
// both must parse.
int CompareVersions(const QList<qulonglong>& a, const QList<qulonglong>& b);

