/*
 * Turns errors gathered from the global log into a report that the user can send to a web page or,
 * when that page has no valid address, save as a text file. A memory appender on the logger tells
 * whether there is anything to report. For each report a picture is taken first, then the one
 * shared dialog is placed, given its message, picture and log, and told to show itself. The dialog
 * holds the report as name and value pairs, brought in line with its check boxes before sending or
 * saving, and connection secrets are masked in the texts put there.
 */
#include "desktop/dialogs/UExceptionReport.h"

#include "core/UAppDataFolder.h"
#include "core/ULog.h"
#include "core/USysUtils.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "database/ULogonOption.h"
#include "database/dac/UUniDAC.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/dialogs/UVersion.h"
#include "desktop/dialogs/UWebRequest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

// --- fields and body -------------------------------------------------------------------

void TReportFields::Set(const QString& name, const QString& value)
{
    // Keeps one entry for a name: an existing one is changed in place, so the fields stay in the
    // order they were first set. An empty value removes the entry, which is how an unticked log or
    // screenshot leaves the report.
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        if (FItems[i].first != name)
            continue;
        if (value.isEmpty())
            FItems.removeAt(i);
        else
            FItems[i].second = value;
        return;
    }
    if (!value.isEmpty())
        FItems.append({name, value});
}

// An absent name gives a null string. Set stores no empty value, so an empty result means that the
// field is not there.
QString TReportFields::Value(const QString& name) const
{
    for (const auto& item : FItems)
        if (item.first == name)
            return item.second;
    return QString();
}

bool TReportFields::Has(const QString& name) const
{
    for (const auto& item : FItems)
        if (item.first == name)
            return true;
    return false;
}

// The first match wins and the case of letters counts. The first two tests look at the start of
// the message, the third anywhere in it: "Access violation at 0" gives "Memory Error", while "Disk
// full" matches nothing and comes back unchanged.
QString ReportHeadline(const QString& message)
{
    if (message.startsWith(QLatin1String("Assertion failure")))
        return QStringLiteral("Assertion failure");
    if (message.startsWith(QLatin1String("Access violation")))
        return QStringLiteral("Memory Error");
    if (message.contains(QLatin1String("UniDAC")))
        return QStringLiteral("Database Error");
    return message;
}

QString ReportInfoText(const QString& message, const QString& systemInfo)
{
    return QStringLiteral("Exception: ") + message + QStringLiteral("\r\n\r\nSystem Info: ") + systemInfo
           + QStringLiteral("\r\n");
}

// Collects the passwords of the current logon from its options, its SSH options and the connection
// itself. A null anywhere along the way skips what hangs on it, and empty or repeated values are
// dropped.
QStringList ConnectionSecrets()
{
    QStringList secrets;
    auto add = [&secrets](const std::string& s) {
        if (!s.empty() && !secrets.contains(QStr(s)))
            secrets << QStr(s);
    };
    try {
        TDBObjectFactory* factory = TTarrowind::GetTarrowind()->DBObjectFactory();
        TDBLogon* logon = factory ? factory->GetLogon() : nullptr;
        if (TDBLogonOption* option = logon ? logon->GetLogonOption() : nullptr) {
            add(option->Password);
            if (option->SSHOption)
                add(option->SSHOption->Password);
        }
        if (TUniConnection* connection = logon ? logon->GetConnection() : nullptr) {
            add(connection->Password);
            // These options are picked by a part of their lower-cased name, so one called
            // "SSHPassword" is found without a list of exact names.
            for (const auto& [name, value] : connection->SpecificOptions.Items()) {
                const QString n = QStr(name).toLower();
                if (n.contains(QLatin1String("password")) || n.contains(QLatin1String("encryptionkey"))
                    || n.contains(QLatin1String("secret")) || n.contains(QLatin1String("passphrase")))
                    add(value);
            }
        }
    } catch (const std::exception&) {
        // No application object: no logon, no secret.
    }
    // The longest first, so that a secret inside another is not left half hidden.
    std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return secrets;
}

// Replaces in the order given, so the list must come longest first, as ConnectionSecrets returns
// it: with "abc" before "abc123", the text "abc123" would end as "********123". An empty secret is
// skipped, since replacing an empty string would put the mask between all the characters. The mask
// has one length and does not tell that of the secret.
QString HideSecrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets)
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("********"));
    return text;
}

namespace {
// A field whose name contains "screenshot", in any case, has a file path as its value. Sending and
// saving both rely on this, so a plain text field must not have that word in its name.
bool IsFileField(const QString& name)
{
    return name.toLower().contains(QLatin1String("screenshot"));
}

// A name or file name inside a quoted header value.
QByteArray QuotedHeaderText(const QString& text)
{
    // A quote or line break would end the quoted value or the header line early, so a file called
    // a"b.jpg is written as a%22b.jpg.
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}
}  // namespace

// Without a file field the body is a list of encoded pairs; with one it is a multipart body whose
// last part is the picture, read from disk. Only one file is carried: a later file field replaces
// an earlier one. The boundary is used as given and must not occur in any part.
TReportBody BuildReportBody(const TReportFields& fields, const QByteArray& boundary)
{
    QList<QPair<QString, QString>> form;
    QString fileField, filePath;
    for (const auto& item : fields.Items()) {
        if (IsFileField(item.first)) {
            fileField = item.first;
            filePath = item.second;
        } else {
            form << item;
        }
    }
    TReportBody result;
    if (fileField.isEmpty()) {
        QByteArrayList pairs;
        // Encoding both sides keeps the separators clear: the value "a&b" becomes "a%26b" and
        // cannot begin a new pair.
        for (const auto& [name, value] : form)
            pairs << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        result.ContentType = "application/x-www-form-urlencoded";
        result.Body = pairs.join('&');
        return result;
    }
    QFile file(filePath);
    // An unreadable picture stops the whole report instead of being left out; SendReport catches
    // the exception.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the screenshot " + StdStr(filePath) + ": " + StdStr(file.errorString()));
    const QByteArray picture = file.readAll();
    QByteArray& body = result.Body;
    for (const auto& [name, value] : form) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QuotedHeaderText(name)
                + "\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + value.toUtf8() + "\r\n";
    }
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QuotedHeaderText(fileField)
            + "\"; filename=\"" + QuotedHeaderText(QFileInfo(filePath).fileName())
            + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + picture + "\r\n--" + boundary + "--\r\n";
    result.ContentType = "multipart/form-data; boundary=" + boundary;
    return result;
}

// --- screenshot ------------------------------------------------------------------------

bool SaveScreenshot(const QString& fileName, const QWidget* exclude)
{
    // Tries the active modal widget, the active window and then the first visible main window,
    // passing over the excluded widget each time, so that an open report is not pictured in the
    // next one. False means that there is no new picture: no window was found, or drawing or
    // saving failed.
    auto usable = [exclude](QWidget* w) { return w && w != exclude && w->isVisible(); };
    QWidget* window = QApplication::activeModalWidget();
    if (!usable(window))
        window = QApplication::activeWindow();
    if (!usable(window)) {
        window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && usable(w)) {
                window = w;
                break;
            }
    }
    if (!window)
        return false;
    // Drawn from the window itself: what other programs show over it is never taken.
    const QPixmap picture = window->grab();
    return !picture.isNull() && picture.save(fileName, "JPG", 70);
}

// --- the dialog ------------------------------------------------------------------------

TExceptionReportDlg::TExceptionReportDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExceptionReportDlg"));
    setWindowTitle(QStringLiteral("Error Message"));
    setMinimumSize(600, 420);

    memMessage = new QPlainTextEdit(this);
    memMessage->setObjectName(QStringLiteral("memMessage"));
    memMessage->setReadOnly(true);
    memMessage->setAccessibleName(QStringLiteral("Message"));
    memMessage->setMaximumHeight(memMessage->fontMetrics().lineSpacing() * 5 + 12);
    memMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    LblNotify = new QLabel(QStringLiteral("Report error and search the solution"), this);
    LblNotify->setObjectName(QStringLiteral("LblNotify"));
    MakeLinkLabel(LblNotify, QStringLiteral("Report error and search the solution"), [] { return HomePageUrl(); });

    ChkScreenshot = new QCheckBox(QStringLiteral("Include &Screenshot"), this);
    ChkScreenshot->setObjectName(QStringLiteral("ChkScreenshot"));
    ChkScreenshot->setChecked(true);
    ImgScreenshot = new QLabel(this);
    ImgScreenshot->setObjectName(QStringLiteral("ImgScreenshot"));
    ImgScreenshot->setAlignment(Qt::AlignCenter);
    ImgScreenshot->setMinimumSize(240, 160);
    // With this policy the layout ignores the label's size hint, which follows its pixmap.
    // Otherwise each fitted picture could resize the label and so call for another fit.
    ImgScreenshot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImgScreenshot->setFrameShape(QFrame::StyledPanel);
    ImgScreenshot->setCursor(Qt::PointingHandCursor);
    ImgScreenshot->setFocusPolicy(Qt::StrongFocus);
    ImgScreenshot->setAccessibleName(QStringLiteral("Screenshot"));
    ImgScreenshot->setToolTip(QStringLiteral("Open the picture"));
    ImgScreenshot->installEventFilter(this);  // fits the picture to its size
    // Opening the picture only shows it; nothing is sent.
    OpenUrlOnActivate(ImgScreenshot, [this] {
        return ScreenshotFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(ScreenshotFile);
    });

    ChkLog = new QCheckBox(QStringLiteral("Include &Log"), this);
    ChkLog->setObjectName(QStringLiteral("ChkLog"));
    ChkLog->setChecked(true);
    MemLog = new QPlainTextEdit(this);
    MemLog->setObjectName(QStringLiteral("MemLog"));
    MemLog->setReadOnly(true);
    MemLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemLog->setAccessibleName(QStringLiteral("Log"));

    // What is unticked is also hidden, so the panes on view match what the report will include.
    connect(ChkScreenshot, &QCheckBox::toggled, ImgScreenshot, &QWidget::setVisible);
    connect(ChkLog, &QCheckBox::toggled, MemLog, &QWidget::setVisible);

    lblSendError = new QLabel(this);
    lblSendError->setObjectName(QStringLiteral("lblSendError"));
    lblSendError->setTextFormat(Qt::PlainText);  // a server's text stays text
    lblSendError->setWordWrap(true);
    lblSendError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSendError->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblSendError->hide();

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("Send Report"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &TExceptionReportDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(ChkScreenshot, 0, 0);
    grid->addWidget(ChkLog, 0, 1);
    grid->addWidget(ImgScreenshot, 1, 0);
    grid->addWidget(MemLog, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memMessage);
    layout->addWidget(LblNotify, 0, Qt::AlignLeft);
    layout->addLayout(grid, 1);
    layout->addWidget(lblSendError);
    layout->addWidget(buttons);
    setTabOrder(memMessage, LblNotify);
    setTabOrder(LblNotify, ChkScreenshot);
    setTabOrder(ChkScreenshot, ImgScreenshot);
    setTabOrder(ImgScreenshot, ChkLog);
    setTabOrder(ChkLog, MemLog);
    setTabOrder(MemLog, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    resize(800, 500);
}

bool TExceptionReportDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImgScreenshot && event->type() == QEvent::Resize)
        FitPicture();
    return QDialog::eventFilter(watched, event);
}

// Scales from the full picture kept in FPicture and not from the pixmap on show, so repeated
// resizing does not blur it further. The box is at least 32 by 32 even before the label has a real
// size. A picture of 1600 by 800 in a box of 400 by 300 becomes 400 by 200.
void TExceptionReportDlg::FitPicture()
{
    if (FPicture.isNull()) {
        ImgScreenshot->clear();
        return;
    }
    const QSize box = ImgScreenshot->contentsRect().size().expandedTo(QSize(32, 32));
    ImgScreenshot->setPixmap(FPicture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Keeps the text as it came; ShowReport masks and displays it, so this must be called first.
void TExceptionReportDlg::SetMessage(const QString& text)
{
    ReportMessage = text;
}

void TExceptionReportDlg::SetScreenshotFile(const QString& path)
{
    ScreenshotFile = path;
    FPicture = path.isEmpty() ? QPixmap() : QPixmap(path);
    FitPicture();
    // Without a picture there is nothing to include (an older one is never sent instead).
    ChkScreenshot->setEnabled(!path.isEmpty());
    // Ticks the box again for each report that has a picture, whatever was chosen for the one
    // before; the log's box keeps its last state.
    ChkScreenshot->setChecked(!path.isEmpty());
    // Needed besides the toggled signal, which is not sent when the box already had this state.
    ImgScreenshot->setVisible(!path.isEmpty());
}

// The shown text is what the user sees and what goes into the report. The raw one serves only to
// clear the memory log after sending, where a text with masked parts might not match what was
// logged.
void TExceptionReportDlg::SetLogText(const QString& raw, const QString& shown)
{
    FRawLog = raw;
    FShownLog = shown;
    MemLog->setPlainText(shown);
    MemLog->moveCursor(QTextCursor::End);  // the newest lines are the interesting ones
}

void TExceptionReportDlg::ShowReport()
{
    // Read anew at each showing, as the logon may have changed since the last report.
    const QStringList secrets = ConnectionSecrets();
    const QString message = HideSecrets(ReportMessage, secrets);
    // A failure of memory, of an assertion or of the database is shown by its kind alone;
    // the whole message goes in the report's fields.
    memMessage->setPlainText(ReportHeadline(message));
    QString systemInfo;
    try {
        systemInfo = QStr(TTarrowind::GetTarrowind()->GetSystemInfo());
    } catch (const std::exception&) {
        // No application object (a failure at start-up): the platform alone.
        systemInfo = QStringLiteral("App Arch Version: ") + QStr(GetPlatformName());
    }
    ReportFields.Set(QStringLiteral("app_name"), QStringLiteral("Vendrakolith"));
    ReportFields.Set(QStringLiteral("os_version"), QStr(GetPlatformName()));
    ReportFields.Set(QStringLiteral("app_version"), FullVersionText());
    ReportFields.Set(QStringLiteral("info"), ReportInfoText(message, HideSecrets(systemInfo, secrets)));
    ReportFields.Set(QStringLiteral("msg"), message);
    UpdateFieldsFromChecks();

    // The same test as in OKBtnClick, so the button names what a click will do.
    const bool site = WebPageUrl(QStringLiteral("/report_exception.php")).isValid();
    OKBtn->setText(site ? QStringLiteral("Send Report") : QStringLiteral("Save Report..."));
    OKBtn->setEnabled(true);
    LblNotify->setVisible(HomePageUrl().isValid());
    lblSendError->clear();
    lblSendError->hide();
    show();
    raise();
    activateWindow();
    OKBtn->setFocus();
}

// An unticked box gives an empty value, which removes the field. This runs again just before
// sending and saving, since the boxes may have changed while the dialog was open.
void TExceptionReportDlg::UpdateFieldsFromChecks()
{
    ReportFields.Set(QStringLiteral("screenshot"), ChkScreenshot->isChecked() ? ScreenshotFile : QString());
    ReportFields.Set(QStringLiteral("log"), ChkLog->isChecked() ? FShownLog : QString());
}

void TExceptionReportDlg::ShowSendError(const QString& text)
{
    lblSendError->setText(text);
    lblSendError->show();
}

// Returns true only after a reply marked Ok; the caller then hides the dialog. On failure the
// dialog stays open with the reason shown, ready for another try.
bool TExceptionReportDlg::SendReport()
{
    const QUrl url = WebPageUrl(QStringLiteral("/report_exception.php"));
    if (!url.isValid())
        return false;
    UpdateFieldsFromChecks();
    const bool withLog = ReportFields.Has(QStringLiteral("log"));
    lblSendError->hide();
    OKBtn->setEnabled(false);
    TWebReply reply;
    {
        TWaitCursor busy;
        try {
            // A new 64-bit random number for each attempt makes it very unlikely that the log or
            // the picture contains the boundary, which would cut a part short.
            const QByteArray boundary =
                "----VendrakolithReport" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            const TReportBody body = BuildReportBody(ReportFields, boundary);
            reply = WebPost(url, body.ContentType, body.Body, TimeoutMs);
        } catch (const std::exception& e) {
            // A failure to build the body is put in the same field as a failed request, from which
            // the text for the user is made.
            reply.Error = QString::fromUtf8(e.what());
        }
    }
    OKBtn->setEnabled(true);
    if (!reply.Ok) {
        QString text = QStringLiteral("The report could not be sent: ") + reply.Error + '.';
        // Line breaks and runs of blanks become single spaces and at most 300 characters are kept,
        // so that a whole error page does not fill the dialog.
        const QString answer = QString::fromUtf8(reply.Body).simplified().left(300);
        if (!answer.isEmpty())
            text += QStringLiteral("\nThe server said: ") + answer;
        // Not at error level: a failed report is no new error to report.
        TLog::GetGlobalLogger()->Info("Error report not sent: " + StdStr(reply.Error));
        ShowSendError(text);
        OKBtn->setFocus();  // disabled while sending, it had lost the focus: try again is one key
        return false;
    }
    // Reached only after a successful reply, so a report that failed or went without its log
    // leaves the memory log as it was.
    if (withLog)
        TDebugHelper::GetMemoryLog()->ClearUpTo(StdStr(FRawLog));
    TGUIAgent::Get()->ShowMessage(QStringLiteral("Thanks for your report."), QMessageBox::Information,
                                  QStringLiteral("Send Report"), this);
    return true;
}

bool TExceptionReportDlg::SaveReport()
{
    const QString file = TGUIAgent::Get()->ChooseSaveFile(QStringLiteral("Save Report"), QString(),
                                                          QStringLiteral("Text file (*.txt)|*.txt|All (*.*)|*"),
                                                          QStringLiteral(".txt"), this);
    // A cancelled choice returns false without an error text, and the dialog stays open.
    if (file.isEmpty())
        return false;
    UpdateFieldsFromChecks();
    QString text = QStringLiteral("Vendrakolith error report\n");
    QString picture;
    for (const auto& [name, value] : ReportFields.Items()) {
        if (IsFileField(name)) {
            // The picture goes beside the text under the same base name: for a.b.txt it is
            // a.b.jpg. The text names just the file, so the two can be moved together.
            picture = QFileInfo(file).path() + '/' + QFileInfo(file).completeBaseName() + QStringLiteral(".jpg");
            text += '\n' + name + QStringLiteral(": ") + QFileInfo(picture).fileName() + '\n';
            continue;
        }
        // A value of several lines starts below its name, a single line follows it: "msg: Disk
        // full". Line ends are made plain first, and a final line feed is added only where the
        // value lacks one.
        QString v = value;
        v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text += '\n' + name + (v.contains('\n') ? QStringLiteral(":\n") : QStringLiteral(": ")) + v
                + (v.endsWith('\n') ? QString() : QStringLiteral("\n"));
    }
    QSaveFile out(file);
    // QSaveFile writes to a temporary file that commit puts in place, so a failed write leaves an
    // older report of that name as it was.
    bool ok = out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit();
    QString error = out.errorString();
    if (ok && !picture.isEmpty()) {
        // QFile::copy does not overwrite, so an older picture of that name has to go first. The
        // text file is already in place by now and stays even if the copy fails.
        QFile::remove(picture);
        ok = QFile::copy(ScreenshotFile, picture);
        if (!ok)
            error = QStringLiteral("the picture could not be copied to ") + picture;
    }
    if (!ok) {
        ShowSendError(QStringLiteral("The report could not be saved: ") + error + '.');
        return false;
    }
    return true;
}

void TExceptionReportDlg::OKBtnClick()
{
    const bool done = WebPageUrl(QStringLiteral("/report_exception.php")).isValid() ? SendReport() : SaveReport();
    // Hidden and not deleted: the same dialog serves the next report.
    if (done)
        hide();
}

// --- when to report --------------------------------------------------------------------

namespace {
// Owned here: made by Start and deleted by Stop. Null means that errors are not being gathered,
// and the functions below then do nothing or report no log.
TMemoryLogAppender* gErrorMemoryLog = nullptr;
// Becomes null by itself when the dialog is deleted, also when a parent deletes it, and
// PlaceReportDialog then makes a new one.
QPointer<TExceptionReportDlg> gReportDialog;

// A report made while a modal dialog runs is a window of that dialog, so that the modal
// one does not block it; when the modal dialog goes, the report stays on its own.
class TModalWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts while the modal dialog is being hidden, because deleting it later would delete the
        // report as its child. Changing the parent hides a widget, so its visibility is noted
        // before and restored after. The event itself goes on untouched.
        if (event->type() == QEvent::Hide && gReportDialog && gReportDialog->parent() == watched) {
            watched->removeEventFilter(this);
            const bool visible = gReportDialog->isVisible();
            gReportDialog->setParent(nullptr, Qt::Dialog);
            if (visible)
                gReportDialog->show();
        }
        return false;
    }
};
TModalWatcher gModalWatcher;

// Makes sure that the dialog exists and belongs to the modal widget now active, or to none. This
// must run before the dialog is filled, since there may be no dialog yet or its former one may
// have been deleted.
void PlaceReportDialog()
{
    QWidget* modal = QApplication::activeModalWidget();
    // The report may itself be the active modal widget, and it cannot become its own parent.
    if (modal == gReportDialog)
        modal = nullptr;
    if (!gReportDialog)
        gReportDialog = new TExceptionReportDlg(modal);
    else if (gReportDialog->parentWidget() != modal) {
        // The former parent is no longer watched. The dialog stays hidden after the move until
        // ShowReport shows it.
        if (QObject* old = gReportDialog->parent())
            old->removeEventFilter(&gModalWatcher);
        gReportDialog->hide();
        gReportDialog->setParent(modal, Qt::Dialog);
    }
    // Installing the same filter again does not make it run twice, so a dialog that already had
    // this parent needs no special case.
    if (modal)
        modal->installEventFilter(&gModalWatcher);
}
}  // namespace

void TExceptionStat::Start()
{
    // A second call keeps the first appender, so an error is not stored twice.
    if (gErrorMemoryLog)
        return;
    gErrorMemoryLog = new TMemoryLogAppender;
    gErrorMemoryLog->SetThresholdError();
    gErrorMemoryLog->Capacity = 1024;
    TLog::GetGlobalLogger()->AddAppender(gErrorMemoryLog);
}

void TExceptionStat::Stop()
{
    if (!gErrorMemoryLog)
        return;
    // Taken off the logger before it is deleted, as the logger would otherwise keep a pointer to
    // freed memory.
    TLog::GetGlobalLogger()->RemoveAppender(gErrorMemoryLog);
    delete gErrorMemoryLog;
    gErrorMemoryLog = nullptr;
}

bool TExceptionStat::HasLog()
{
    return gErrorMemoryLog && !gErrorMemoryLog->GetText().empty();
}

void TExceptionStat::ClearLog()
{
    if (gErrorMemoryLog)
        gErrorMemoryLog->Clear();
}

void TExceptionStat::HandleReport(const QString& title)
{
    // The error log only decides whether to report; the text in the dialog comes from
    // TDebugHelper. It is cleared once the dialog is up, without waiting for the user, so that the
    // same errors do not bring up a second report.
    if (!HasLog())
        return;
    ShowReport(title);
    ClearLog();
}

void TExceptionStat::ShowReport(const QString& message)
{
    QString screenshot;
    try {
        const QString file = QStr(EnsureAppDataFolder()) + QStringLiteral("screenshot.jpg");
        QFile::remove(file);  // an older picture is never shown for this report
        // The picture is taken before the dialog is placed or moved, so it shows the program as
        // the error left it. On failure the path stays empty, and the dialog then turns its
        // screenshot box off.
        if (SaveScreenshot(file, gReportDialog))
            screenshot = file;
    } catch (const std::exception&) {
        // No folder for the picture: the report goes without one.
    }
    PlaceReportDialog();
    gReportDialog->SetMessage(message);
    gReportDialog->SetScreenshotFile(screenshot);
    const std::string raw = TDebugHelper::GetLogText();
    gReportDialog->SetLogText(QStr(raw), HideSecrets(QStr(raw), ConnectionSecrets()));
    gReportDialog->ShowReport();
}

// Null until the first report and again after the dialog is deleted.
TExceptionReportDlg* TExceptionStat::ReportDialog()
{
    return gReportDialog;
}

// Does nothing when there is no dialog; the pointer clears itself, so a later report can make a
// new one.
void TExceptionStat::FreeDialog()
{
    delete gReportDialog;
}
