// The desktop's UI agent, and the one door through which every desktop form asks the user
// something: message boxes, confirmations, file, folder and font choices, opening a URL.
// A test installs an answerer on the agent; then no real modal box is ever shown and every
// question is answered by the test.
#pragma once
#include "core/UUIAgent.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

class QWidget;

enum class TPromptKind { Message, OpenFile, SaveFile, Folder, Font, OpenUrl };

// One question to the user.
struct TPrompt {
    TPromptKind Kind = TPromptKind::Message;
    QWidget* Parent = nullptr;
    QString Title;
    QString Text;  // message text, or the URL of OpenUrl
    QMessageBox::Icon Icon = QMessageBox::Information;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;
    QString Dir;            // start folder or file of a file or folder choice
    QString Filter;         // Qt form ("Sql file (*.sql);;All (*.*)")
    QString DefaultSuffix;  // without the dot
    QFont Font;             // start font of a font choice
    bool ConfirmOverwrite = true;  // a save choice of an existing file asks first
};

// The user's answer. A closed box answers NoButton / an empty path / Accepted false.
struct TPromptAnswer {
    QMessageBox::StandardButton Button = QMessageBox::NoButton;
    QString Path;
    QFont Font;
    bool Accepted = false;
};

// Answers prompts in place of the real dialogs (tests, scripted runs).
class TPromptAnswerer {
public:
    virtual ~TPromptAnswerer() = default;
    virtual TPromptAnswer Answer(const TPrompt& prompt) = 0;
};

class TGUIAgent : public TUIAgent {
public:
    // The process's agent when it is a TGUIAgent; otherwise one kept for the desktop forms
    // (a test that made no application object still gets working prompts).
    static TGUIAgent* Get();

    void Init() override;
    // Error log and report log on, main window, event loop, then both off again.
    void RunGUI() override;
    void ShowError(const std::string& text) override;
    void HandleError(const std::string& title) override;
    void ProcessMessages() override;
    bool Confirm(const std::string& text) override;

    // Borrowed; nullptr puts the real dialogs back.
    void SetAnswerer(TPromptAnswerer* answerer) { FAnswerer = answerer; }
    TPromptAnswerer* Answerer() const { return FAnswerer; }

    // Asks; a missing parent becomes the running modal dialog, else the active window.
    TPromptAnswer Ask(TPrompt prompt);

    // A message box with OK; the title defaults to the application's name.
    void ShowMessage(const QString& text, QMessageBox::Icon icon = QMessageBox::Information,
                     const QString& title = QString(), QWidget* parent = nullptr);
    // OK/Cancel confirmation; true exactly when OK was chosen.
    bool ConfirmBox(const QString& text, QWidget* parent = nullptr, const QString& title = QString());
    // Empty when the user cancelled. Filters are in the LCL form "Text|*.ext|..." or Qt's.
    QString ChooseOpenFile(const QString& title, const QString& dir, const QString& filter,
                           const QString& defaultSuffix = QString(), QWidget* parent = nullptr);
    QString ChooseSaveFile(const QString& title, const QString& dir, const QString& filter,
                           const QString& defaultSuffix = QString(), QWidget* parent = nullptr,
                           bool confirmOverwrite = true);
    QString ChooseFolder(const QString& title, const QString& dir, QWidget* parent = nullptr);
    // False when the user cancelled; `font` is changed only on OK.
    bool ChooseFont(QFont& font, const QString& title = QString(), QWidget* parent = nullptr);
    // Hands the URL to the desktop (browser, mail program).
    void OpenUrl(const QUrl& url);

    // The exception handler: one error line on "Global", then the error report. Never
    // throws; when even that fails the message goes to standard error.
    void HandleException(const std::string& message);

    // Whether Init switched the capture of unhandled exceptions on.
    bool CapturesExceptions() const { return FCapture; }

private:
    TPromptAnswer AskForReal(const TPrompt& prompt);
    TPromptAnswerer* FAnswerer = nullptr;
    bool FCapture = false;
    int FHandling = 0;
};

// "Sql file (*.sql)|*.sql|All (*.*)|*.*" -> "Sql file (*.sql);;All (*.*)". A text without
// "|" is taken as Qt's form already.
QString QtFileFilter(const QString& lclFilter);

// The application of the desktop program: an exception that escapes an event handler is
// caught here and handed to the agent's handler, and the program goes on.
class TVkApplication : public QApplication {
public:
    TVkApplication(int& argc, char** argv);
    ~TVkApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `fn`; an exception is handed to the agent's handler instead of propagating (for
// work started outside an event handler, e.g. a queued call during start-up).
void RunGuarded(const std::function<void()>& fn);
