#include "desktop/app/UGUIAgent.h"

#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "core/ULog.h"
#include "core/USysUtils.h"
#include "desktop/UEntryPoints.h"
#include "desktop/app/UMainForm.h"
#include "desktop/app/UQtText.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// Runs fn on the GUI thread. Called from another thread (an import or export running on a
// worker), the caller waits until the GUI thread has run it; the GUI thread keeps its
// event loop going meanwhile, so this cannot block for good.
void OnGuiThread(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, [&fn] { RunGuarded(fn); }, Qt::BlockingQueuedConnection);
}
}  // namespace

TGUIAgent* TGUIAgent::Get()
{
    if (auto* agent = dynamic_cast<TGUIAgent*>(GetUIAgent()))
        return agent;
    static TGUIAgent* standIn = [] {
        auto* a = new TGUIAgent;  // never freed, like the process's agent
        a->Init();
        return a;
    }();
    return standIn;
}

void TGUIAgent::Init()
{
    FCapture = true;
    // A command-line run logs its errors to "exception.log" as the console program does.
    if (ParamCount() > 0)
        InitErrorLog();
}

void TGUIAgent::RunGUI()
{
    InitErrorLog();
    EntryPoints::ExceptionReportStart();
    // No argument reaches Qt: any argument would have taken the command-line path.
    static int argc = 1;
    static char name[] = "Vendrakolith";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<TVkApplication> ownApp;
    if (!qApp)
        ownApp = std::make_unique<TVkApplication>(argc, argv);
    QApplication::setApplicationName("Vendrakolith");
    {
        TMainForm mainForm;
        mainForm.show();
        // Asked for, so that the first activation (and its logon) comes also where no
        // window manager activates a new window.
        mainForm.activateWindow();
        QApplication::exec();
    }
    FreeErrorLog();
    EntryPoints::ExceptionReportStop();
}

void TGUIAgent::ShowError(const std::string& text)
{
    // Before the application exists (start-up, or a command-line run, which needs no
    // display) the error is logged instead.
    if (!qApp) {
        TLog::GetGlobalLogger()->Error(text);
        return;
    }
    OnGuiThread([&] { EntryPoints::ExceptionReportShow(text); });
}

void TGUIAgent::HandleError(const std::string& title)
{
    OnGuiThread([&] { EntryPoints::ExceptionReportHandle(title); });
}

void TGUIAgent::ProcessMessages()
{
    // Only the GUI thread has messages to process; a worker's run has none.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QApplication::processEvents();
}

bool TGUIAgent::Confirm(const std::string& text)
{
    bool yes = false;
    OnGuiThread([&] { yes = ConfirmBox(QStr(text)); });
    return yes;
}

TPromptAnswer TGUIAgent::Ask(TPrompt prompt)
{
    if (!prompt.Parent)
        prompt.Parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                          : QApplication::activeWindow();
    if (prompt.Title.isEmpty() && prompt.Kind == TPromptKind::Message)
        prompt.Title = QStringLiteral("Vendrakolith");
    if (FAnswerer)
        return FAnswerer->Answer(prompt);
    return AskForReal(prompt);
}

TPromptAnswer TGUIAgent::AskForReal(const TPrompt& prompt)
{
    TPromptAnswer answer;
    switch (prompt.Kind) {
    case TPromptKind::Message: {
        QMessageBox box(prompt.Icon, prompt.Title, prompt.Text, prompt.Buttons, prompt.Parent);
        box.setObjectName(QStringLiteral("MessageBox"));
        // Messages carry a server's, a file's or an exception's text: never read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        if (prompt.DefaultButton != QMessageBox::NoButton)
            box.setDefaultButton(prompt.DefaultButton);
        const int result = box.exec();
        answer.Button = static_cast<QMessageBox::StandardButton>(result);
        // Closing the box with Escape or the window's close button picks no button
        // unless the box has one for that (Cancel, or OK alone).
        answer.Accepted = box.clickedButton() != nullptr;
        if (!answer.Accepted)
            answer.Button = QMessageBox::NoButton;
        break;
    }
    case TPromptKind::OpenFile:
    case TPromptKind::SaveFile: {
        QFileDialog dlg(prompt.Parent, prompt.Title, prompt.Dir, prompt.Filter);
        dlg.setAcceptMode(prompt.Kind == TPromptKind::OpenFile ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dlg.setFileMode(prompt.Kind == TPromptKind::OpenFile ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!prompt.DefaultSuffix.isEmpty())
            dlg.setDefaultSuffix(prompt.DefaultSuffix);
        if (!prompt.ConfirmOverwrite)
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            answer.Accepted = true;
            answer.Path = dlg.selectedFiles().first();
        }
        break;
    }
    case TPromptKind::Folder: {
        answer.Path = QFileDialog::getExistingDirectory(prompt.Parent, prompt.Title, prompt.Dir);
        answer.Accepted = !answer.Path.isEmpty();
        break;
    }
    case TPromptKind::Font: {
        bool ok = false;
        answer.Font = QFontDialog::getFont(&ok, prompt.Font, prompt.Parent, prompt.Title);
        answer.Accepted = ok;
        break;
    }
    case TPromptKind::OpenUrl:
        answer.Accepted = QDesktopServices::openUrl(QUrl(prompt.Text));
        break;
    }
    return answer;
}

void TGUIAgent::ShowMessage(const QString& text, QMessageBox::Icon icon, const QString& title, QWidget* parent)
{
    TPrompt p;
    p.Kind = TPromptKind::Message;
    p.Parent = parent;
    p.Title = title;
    p.Text = text;
    p.Icon = icon;
    p.Buttons = QMessageBox::Ok;
    Ask(p);
}

bool TGUIAgent::ConfirmBox(const QString& text, QWidget* parent, const QString& title)
{
    TPrompt p;
    p.Kind = TPromptKind::Message;
    p.Parent = parent;
    p.Title = title.isEmpty() ? QStringLiteral("Confirm") : title;
    p.Text = text;
    p.Icon = QMessageBox::Question;
    p.Buttons = QMessageBox::Ok | QMessageBox::Cancel;
    p.DefaultButton = QMessageBox::Ok;
    return Ask(p).Button == QMessageBox::Ok;
}

static QString ChooseFile(TGUIAgent* agent, TPromptKind kind, const QString& title, const QString& dir,
                          const QString& filter, const QString& defaultSuffix, QWidget* parent,
                          bool confirmOverwrite = true)
{
    TPrompt p;
    p.ConfirmOverwrite = confirmOverwrite;
    p.Kind = kind;
    p.Parent = parent;
    p.Title = title;
    p.Dir = dir;
    p.Filter = QtFileFilter(filter);
    p.DefaultSuffix = defaultSuffix.startsWith('.') ? defaultSuffix.mid(1) : defaultSuffix;
    const TPromptAnswer a = agent->Ask(p);
    return a.Accepted ? a.Path : QString();
}

QString TGUIAgent::ChooseOpenFile(const QString& title, const QString& dir, const QString& filter,
                                  const QString& defaultSuffix, QWidget* parent)
{
    return ChooseFile(this, TPromptKind::OpenFile, title, dir, filter, defaultSuffix, parent);
}

QString TGUIAgent::ChooseSaveFile(const QString& title, const QString& dir, const QString& filter,
                                  const QString& defaultSuffix, QWidget* parent, bool confirmOverwrite)
{
    return ChooseFile(this, TPromptKind::SaveFile, title, dir, filter, defaultSuffix, parent, confirmOverwrite);
}

QString TGUIAgent::ChooseFolder(const QString& title, const QString& dir, QWidget* parent)
{
    TPrompt p;
    p.Kind = TPromptKind::Folder;
    p.Parent = parent;
    p.Title = title;
    p.Dir = dir;
    const TPromptAnswer a = Ask(p);
    return a.Accepted ? a.Path : QString();
}

bool TGUIAgent::ChooseFont(QFont& font, const QString& title, QWidget* parent)
{
    TPrompt p;
    p.Kind = TPromptKind::Font;
    p.Parent = parent;
    p.Title = title;
    p.Font = font;
    const TPromptAnswer a = Ask(p);
    if (a.Accepted)
        font = a.Font;
    return a.Accepted;
}

void TGUIAgent::OpenUrl(const QUrl& url)
{
    TPrompt p;
    p.Kind = TPromptKind::OpenUrl;
    p.Text = url.toString();
    Ask(p);
}

static void ToStdErr(const std::string& text)
{
    std::fprintf(stderr, "Vendrakolith: %s\n", text.c_str());
}

void TGUIAgent::HandleException(const std::string& message)
{
    // A second error while the first is being reported is logged and not shown, so a
    // failing report cannot loop.
    const bool nested = FHandling > 0;
    ++FHandling;
    try {
        std::string folder;
        try {
            folder = EnsureAppDataFolder();
        } catch (...) {
        }
        TLog::GetGlobalLogger()->Error(message);
        // The file appender drops a line it cannot write; then the line is not lost.
        if (ErrorLog()) {
            const std::string& file = ErrorLog()->FileName();
            const bool writable = !folder.empty()
                                  && (access(file.c_str(), F_OK) == 0 ? access(file.c_str(), W_OK) == 0
                                                                      : access(folder.c_str(), W_OK) == 0);
            if (!writable)
                ToStdErr(message);
        }
        if (!nested) {
            ShowError(message);
            EntryPoints::ExceptionReportClearLog();
        }
    } catch (const std::exception& e) {
        ToStdErr(message);
        ToStdErr(e.what());
    } catch (...) {
        ToStdErr(message);
    }
    --FHandling;
}

QString QtFileFilter(const QString& lclFilter)
{
    if (!lclFilter.contains('|'))
        return lclFilter;
    const QStringList parts = lclFilter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        out << (text.contains('(') ? text : text + " (" + patterns + ")");
    }
    return out.join(QStringLiteral(";;"));
}

TVkApplication::TVkApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// The report's dialog lives to the end of the run; widgets must go before the application.
TVkApplication::~TVkApplication()
{
    EntryPoints::ExceptionReportFree();
}

static std::string MessageOf(std::exception_ptr ep)
{
    try {
        std::rethrow_exception(ep);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

bool TVkApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        return false;  // a silent abort ends the operation without a message
    } catch (...) {
        TGUIAgent* agent = TGUIAgent::Get();
        const std::string message = MessageOf(std::current_exception());
        if (!agent->CapturesExceptions()) {
            ToStdErr(message);
            return false;
        }
        agent->HandleException(message);
        return false;
    }
}

void RunGuarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EAbort&) {
    } catch (...) {
        TGUIAgent::Get()->HandleException(MessageOf(std::current_exception()));
    }
}
