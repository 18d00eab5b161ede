/*
 * Asks the web site for the latest version, compares it with this build's and tells the user the
 * outcome. NotifyIfDue goes through CheckIfDue and ShouldCheck, while CheckNow calls DoCheck
 * directly. DoCheck leaves its results in the single TUpdateChecker, where the notice dialog reads
 * them, so it has to run before ShowAvailable or ShowLatest. The request holds up the caller until
 * the answer arrives or TimeoutMs runs out.
 */
#include "desktop/dialogs/UUpdateChecker.h"

#include "core/UAppDataFolder.h"
#include "core/ULog.h"
#include "core/USysUtils.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/dialogs/UVersion.h"
#include "desktop/dialogs/UWebRequest.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

TUpdateChecker& TUpdateChecker::GetInstance()
{
    // Made at the first call and kept until the program ends, so the automatic check and the one
    // on demand share the same result fields.
    static TUpdateChecker checker;
    return checker;
}

bool TUpdateChecker::ShouldCheck(const QDateTime& now)
{
    // The leading :: is needed because the member of the same name hides the settings function. An
    // empty optional means that no choice is stored yet, which is what counts as the first run.
    const std::optional<bool> off = ::NotNotifyUpdate();
    FirstRun = !off;
    if (FirstRun) {
        // The first run is due without looking at the date: none may be stored yet, and IsCheckDue
        // never takes a missing date as due.
        MarkFirstUpdateCheck();
        NotNotifyUpdate = false;
        return true;
    }
    NotNotifyUpdate = *off;
    if (NotNotifyUpdate)
        return false;
    return IsCheckDue(CheckUpdateDate(), now);
}

bool TUpdateChecker::IsCheckDue(const QString& checkUpdateDate, const QDateTime& now)
{
    if (checkUpdateDate.isEmpty())
        return false;
    // Text of another length than 8 becomes a null date without being parsed, and so ends in the
    // warning below.
    const QDate day = checkUpdateDate.size() == 8 ? QDate::fromString(checkUpdateDate, QStringLiteral("yyyyMMdd")) : QDate();
    if (!day.isValid()) {
        TLog::GetGlobalLogger()->Warn("CheckUpdateDate \"" + StdStr(checkUpdateDate) + "\" is no date; checking now");
        return true;
    }
    const QDateTime last(day, QTime(0, 0));
    // The span counts from midnight of the stored day, not from the hour of the check: after a
    // check on the 10th at 23:00 the next is due just after 00:00 on the 11th. The absolute value
    // also makes a date more than a day in the future due, as after the clock was set back;
    // otherwise checks would stop until that day.
    return std::llabs(last.msecsTo(now)) > 24LL * 60 * 60 * 1000;
}

QUrl TUpdateChecker::CheckUrl()
{
    QUrl url = WebPageUrl(QStringLiteral("/versioncheck.php"));
    if (!url.isValid())
        return url;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("product"), QStringLiteral("Vendrakolith"));
    query.addQueryItem(QStringLiteral("os"), QStr(GetPlatformName()));
    // The server is told all four version numbers, although DoCheck compares only with
    // Major.Minor.
    query.addQueryItem(QStringLiteral("version"), FullVersionText());
    url.setQuery(query);
    return url;
}

bool TUpdateChecker::DoCheck()
{
    CurrentVersion = ShortVersionText();
    const QUrl url = CheckUrl();
    if (!url.isValid()) {
        // Without a site the results are reset too, so an answer from an earlier check cannot
        // linger as an available update.
        UpdateAvailable = false;
        LatestVersion = CurrentVersion;
        CheckError.clear();
        return false;
    }
    const TWebReply reply = WebGet(url, TimeoutMs);
    // The trimming matters because ParseVersion refuses blanks and line ends, so "2.10\n" would
    // not parse. After a failure the current version stands in, which compares as equal and leaves
    // UpdateAvailable false.
    LatestVersion = reply.Ok ? QString::fromUtf8(reply.Body).trimmed() : CurrentVersion;
    CheckError = reply.Ok ? QString() : reply.Error.isEmpty() ? QStringLiteral("no answer") : reply.Error;
    if (!reply.Ok)
        TLog::GetGlobalLogger()->Info("Update check: " + StdStr(reply.Error));
    QList<qulonglong> latest, current;
    // CompareVersions needs two parsed lists, and the && chain reaches it only then. With 2.9
    // running, an answer of "2.10" counts as newer because 10 is greater than 9; an answer that is
    // no version counts as no update.
    UpdateAvailable = ParseVersion(LatestVersion, latest) && ParseVersion(CurrentVersion, current)
                      && CompareVersions(latest, current) > 0;
    // The date is written after a failed request as well, so an unreachable server is not asked
    // again by the automatic check until the next day.
    SetCheckUpdateDate(QDate::currentDate());
    return true;
}

bool TUpdateChecker::CheckIfDue()
{
    // The site is tested first because ShouldCheck marks the first run as done; without a site
    // that mark must not be set.
    if (!WebSiteUrl().isValid() || !ShouldCheck())
        return false;
    return DoCheck();
}

// --- the notice ------------------------------------------------------------------------

TNotifyUpdateDlg::TNotifyUpdateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NotifyUpdateDlg"));
    setMinimumSize(460, 163);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));  // cream
    setPalette(pal);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    auto label = [bevel](const char* name) {
        auto* l = new QLabel(bevel);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);  // texts from the server stay text
        l->setWordWrap(true);
        return l;
    };
    lblHeader = label("lblHeader");
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    lblNotify = label("lblNotify");
    lblLink = label("lblLink");
    MakeLinkLabel(lblLink, QStringLiteral("Link"));
    auto* bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->addWidget(lblHeader);
    bevelLayout->addWidget(lblNotify);
    bevelLayout->addWidget(lblLink);
    bevelLayout->addStretch(1);

    chkNotShow = new QCheckBox(QStringLiteral("Do not remind me again"), this);
    chkNotShow->setObjectName(QStringLiteral("chkNotShow"));
    // No stored choice shows as unchecked.
    chkNotShow->setChecked(::NotNotifyUpdate().value_or(false));
    // clicked is sent for the user's clicks and not for setChecked, so merely showing the stored
    // choice writes nothing. A click is stored at once, however the notice is closed afterwards.
    connect(chkNotShow, &QCheckBox::clicked, this,
            [](bool checked) { SetNotNotifyUpdate(checked); });
    auto* buttons = new QDialogButtonBox(this);
    btnClose = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkNotShow);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bevel, 1);
    layout->addLayout(bottom);
    // Return, at once, closes the notice rather than opening the link that comes first.
    btnClose->setFocus();
}

void TNotifyUpdateDlg::ShowAvailable()
{
    lblHeader->setText(QStringLiteral("Updates are available for Vendrakolith, version ")
                       + TUpdateChecker::GetInstance().LatestVersion);
    lblNotify->setText(QStringLiteral("Please download and install latest version from "));
    lblLink->setText(WebPageUrl(QStringLiteral("/vendrakolith/")).toString());
    exec();
}

void TNotifyUpdateDlg::ShowLatest()
{
    lblHeader->setText(QStringLiteral("This is the latest version (") + TUpdateChecker::GetInstance().CurrentVersion
                       + QStringLiteral(") of ") + QStringLiteral("Vendrakolith"));
    lblNotify->setText(QStringLiteral("You can see update news on this page: "));
    QUrl news = WebPageUrl(QStringLiteral("/update_news.php"));
    news.setQuery(QStringLiteral("product=Vendrakolith"));
    lblLink->setText(news.toString());
    exec();
}

void TNotifyUpdateDlg::NotifyIfDue(QWidget* parent)
{
    TUpdateChecker& checker = TUpdateChecker::GetInstance();
    // CheckIfDue comes first so that UpdateAvailable is fresh when it is read. A failed automatic
    // check ends here without a message.
    if (!checker.CheckIfDue() || !checker.UpdateAvailable)
        return;
    TNotifyUpdateDlg dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Upgrade Notify"));
    dlg.ShowAvailable();
}

void TNotifyUpdateDlg::CheckNow(QWidget* parent)
{
    TUpdateChecker& checker = TUpdateChecker::GetInstance();
    // Neither the declined reminders nor the date of the last check matter here, since DoCheck is
    // called without ShouldCheck.
    if (!checker.DoCheck()) {
        TGUIAgent::Get()->ShowMessage(QStringLiteral("No web site is set for the update check (HelpSite in conf.ini)."),
                                      QMessageBox::Information, QStringLiteral("Check Update"), parent);
        return;
    }
    // A failed check proves nothing about the version: never "This is the latest version".
    if (!checker.CheckError.isEmpty()) {
        TGUIAgent::Get()->ShowMessage(QStringLiteral("Could not check for the latest version: ") + checker.CheckError,
                                      QMessageBox::Warning, QStringLiteral("Check Update"), parent);
        return;
    }
    TNotifyUpdateDlg dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Check Update"));
    if (checker.UpdateAvailable)
        dlg.ShowAvailable();
    else
        dlg.ShowLatest();
}
