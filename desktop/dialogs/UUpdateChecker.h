// Asks the web site which version is the latest: once a day at start-up unless the user
// declined the reminders, and whenever the user asks.
#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

class TUpdateChecker {
public:
    static TUpdateChecker& GetInstance();

    bool UpdateAvailable = false;
    bool NotNotifyUpdate = false;
    bool FirstRun = false;
    QString CurrentVersion;
    QString LatestVersion;
    // Why the last check got no answer (no connection, TLS refused, no answer in time, a
    // status other than 200); empty when the server answered.
    QString CheckError;
    // Limit of one request (ms).
    int TimeoutMs = 10000;

    // Reads (and on the first run writes) NotNotifyUpdate; whether the automatic check is due.
    bool ShouldCheck(const QDateTime& now = QDateTime::currentDateTime());
    // More than a day between midnight of CheckUpdateDate and now; a missing date is never
    // due, an unreadable one always (the check then writes a good one).
    static bool IsCheckDue(const QString& checkUpdateDate, const QDateTime& now);
    // Asks the server; false when no web site is set (nothing asked, nothing written).
    bool DoCheck();
    // DoCheck when ShouldCheck; whether the server was asked.
    bool CheckIfDue();
    // The version-check address with its query.
    static QUrl CheckUrl();
};

class TNotifyUpdateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNotifyUpdateDlg(QWidget* parent = nullptr);
    QLabel* lblHeader;
    QLabel* lblNotify;
    QLabel* lblLink;
    QCheckBox* chkNotShow;
    QPushButton* btnClose;

    void ShowAvailable();
    void ShowLatest();
    // The automatic check at start-up: a notice only when an update is available.
    static void NotifyIfDue(QWidget* parent);
    // The check on demand: always a notice (or a message when no web site is set).
    static void CheckNow(QWidget* parent);
};
