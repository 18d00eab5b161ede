// The exception report: the error memory log that tells whether anything went wrong since
// the last report, and the report dialog with the message, a picture of our own window and
// the debug log. Nothing leaves the machine until the user presses Send Report; where no
// web site is set the report can be saved to a file instead.
#pragma once
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPair>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The report's name=value fields in order. Setting a name replaces its value or appends
// it; an empty value removes the entry.
class TReportFields {
public:
    void Set(const QString& name, const QString& value);
    QString Value(const QString& name) const;
    bool Has(const QString& name) const;
    const QList<QPair<QString, QString>>& Items() const { return FItems; }

private:
    QList<QPair<QString, QString>> FItems;
};

// The line shown for a message: "Assertion failure", "Memory Error", "Database Error" or
// the message itself.
QString ReportHeadline(const QString& message);
// The "info" field: the message and the application object's system information.
QString ReportInfoText(const QString& message, const QString& systemInfo);
// The password and other secrets of the current logon (its SSH tunnel included).
QStringList ConnectionSecrets();
// The text with every secret replaced by "********".
QString HideSecrets(QString text, const QStringList& secrets);

// The body of the report's POST. A field whose name contains "screenshot" names a file:
// then multipart/form-data with the other fields first and the file last (under the
// field's name, its base name as file name); otherwise an URL-encoded form.
struct TReportBody {
    QByteArray ContentType;
    QByteArray Body;
};
TReportBody BuildReportBody(const TReportFields& fields, const QByteArray& boundary);

// Writes a JPEG picture (quality 70) of the active window of this program, else of its
// main window; never of the screen around it, nor of `exclude`. False when no window of
// ours is there or the file cannot be written.
bool SaveScreenshot(const QString& fileName, const QWidget* exclude = nullptr);

class TExceptionReportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TExceptionReportDlg(QWidget* parent = nullptr);
    QPlainTextEdit* memMessage;
    QLabel* LblNotify;  // the web site's home page; hidden without a site
    QCheckBox* ChkScreenshot;
    QLabel* ImgScreenshot;
    QCheckBox* ChkLog;
    QPlainTextEdit* MemLog;
    QLabel* lblSendError;
    QPushButton* OKBtn;  // "Send Report", or "Save Report..." without a web site
    QPushButton* CancelBtn;

    TReportFields ReportFields;
    QString ScreenshotFile;
    QString ReportMessage;
    int TimeoutMs = 30000;

    void SetMessage(const QString& text);
    // Loads the picture; an empty path (no picture could be taken) leaves it out.
    void SetScreenshotFile(const QString& path);
    // The debug log as read for this report (`raw`), and as shown and sent (`shown`,
    // secrets hidden). After a successful send the debug log loses what was sent.
    void SetLogText(const QString& raw, const QString& shown);
    QString LogText() const { return FShownLog; }
    // Sets the fields and shows the dialog without waiting for it.
    void ShowReport();
    // Posts the report to the web site; true when the server took it. A failure keeps the
    // report open and shows why.
    bool SendReport();
    // Writes the report as text (and the picture beside it) where the user chooses.
    bool SaveReport();
    void OKBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateFieldsFromChecks();
    // The picture scaled proportionally into its box.
    void FitPicture();
    QPixmap FPicture;
    void ShowSendError(const QString& text);
    QString FRawLog;
    QString FShownLog;
};

// When the report is shown, and the one dialog of the run (no instances).
class TExceptionStat {
public:
    // The error memory log on "Global" (threshold error, 1024 characters) while the
    // windows run.
    static void Start();
    static void Stop();
    static bool HasLog();
    static void ClearLog();
    // The report under the title when error lines were logged since the last report.
    static void HandleReport(const QString& title);
    static void ShowReport(const QString& message);
    // The dialog of this run, nullptr before the first report.
    static TExceptionReportDlg* ReportDialog();
    // Frees the dialog (the application is going).
    static void FreeDialog();
};
