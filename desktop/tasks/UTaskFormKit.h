// What the import, export and merge dialogs share: the current database's objects, the
// schema and table lists, the buttons and the progress and log pages, the run on a worker
// thread with Stop, the refusal to close or start again while a run is active, validation
// with focus, the task file's load and save, and the pure text rules of the forms.
#pragma once
#include "desktop/tasks/UProgressDisplay.h"
#include "desktop/tasks/UTaskRunner.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/UTypes.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TDBDictionary;
class TLobObjectFactory;
class TSessionExecutor;
class TTaskSession;
class TUniConnection;

// The objects of the current database type (the application object's factories).
struct TCurrentDatabase {
    TUniConnection* Connection = nullptr;
    TDBDictionary* Dictionary = nullptr;
    TLobObjectFactory* LobFactory = nullptr;
};
// Raises when there is no application object or no connection.
TCurrentDatabase CurrentDatabase();

// Fills the combo box with the names, each once; selects `select` when it is among them, else the first
// (or nothing when selectFirst is false).
void FillCombo(QComboBox* combo, const TStringList& names, bool selectFirst);
// Selects the item equal to the text (exactly); false when there is none (selection kept).
bool SelectExact(QComboBox* combo, const std::string& text);

// A label named `name` with its buddy; a list (combo box) named `name` that is as wide as
// minimumChars characters at least.
QLabel* NewTaskLabel(const char* name, const QString& caption, QWidget* parent, QWidget* buddy);
QComboBox* NewTaskList(const char* name, QWidget* parent, int minimumChars = 16);
// Adds "<what> \"<name>\"" to the list when a named object was not found.
void NoteMissing(QStringList& missing, const QString& what, const std::string& name, bool found);

class TTaskForm : public QDialog {
    Q_OBJECT
public:
    ~TTaskForm() override;

    bool Running() const { return FRunner.Running(); }
    TProgressConvertOutputer& Outputer() { return FOutputer; }

    // Selects the schema and the table when the database has them; then the column lists.
    void SelectTable(const std::string& schema, const std::string& table);
    // The first failing check's message box and focus; false when one failed.
    virtual bool Validate() = 0;

    // A form with a task file moves its settings between the controls and its session.
    virtual void FillSessionFromControls() {}
    virtual void FillControlsFromSession() {}
    // The task file's settings into the controls; a table or column that is not there any
    // more is named in a warning and the rest is loaded.
    void LoadTask(const std::string& taskFile);
    // The save dialog; the task is in the saved-task list only once it was written.
    void SaveTask();

    // The settings above the buttons, disabled during a run; the schema and table lists
    // (made by the form).
    QWidget* pnlSettings = nullptr;
    QComboBox* cbbSchema = nullptr;
    QComboBox* cbTable = nullptr;
    // The output pages: pgcOutput with tsProgress (lblMessage, lblPercent, lblNotify,
    // pbSave) and tsOutput (memOutput); bound to the outputer.
    QTabWidget* pgcOutput = nullptr;
    QWidget* tsProgress = nullptr;
    QWidget* tsOutput = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblPercent = nullptr;
    QLabel* lblNotify = nullptr;
    QProgressBar* pbSave = nullptr;
    QPlainTextEdit* memOutput = nullptr;
    QPushButton* btnStop = nullptr;
    // Only on a form that has a help page.
    QPushButton* btnHelp = nullptr;

    void reject() override;

protected:
    // Names the dialog, makes pnlSettings and takes the current database's objects (raises
    // when there is no connection).
    TTaskForm(const QString& name, const QString& title, QWidget* parent);

    // The buttons below the settings, then the output pages.
    struct TFrame {
        QString ActionName;
        QString ActionCaption;
        QString StopCaption = QStringLiteral("&Stop");
        bool SaveTask = false;  // a "Save Task" button (named btnSave)
        QString HelpPage;       // the web site's page the Help button opens; no button when empty
        QString LogCaption = QStringLiteral("Log");
        int OutputMinimumHeight = 0;
    };
    struct TFrameButtons {
        QPushButton* Action = nullptr;
        QPushButton* SaveTask = nullptr;
    };
    // Lays out pnlSettings, the buttons (Help at the left; Save Task, the action as the
    // default button and Stop at the right) and the output pages, and wires Stop, Save Task,
    // Help and the schema and table lists. Everything but Stop and the pages is off during
    // a run.
    TFrameButtons FinishFrame(const TFrame& frame);
    // The frame of a form with a task file: Help, Save Task, the action and Stop.
    TFrameButtons FinishTaskFileFrame(const QString& actionName, const QString& actionCaption,
                                      const QString& helpPage, int outputMinimumHeight);

    // The form's field type ("LOB" or "String") shown in the title and the label.
    void ShowFieldType(const std::string& word, const QString& verb, QLabel* fieldLabel);
    std::string FFieldType = "LOB";

    // The schemas with the database's default chosen, its tables with the first chosen, and
    // the column lists.
    void FillSchemasAndTables();
    // Another schema: its tables, the table of the same name staying chosen; the value
    // column (FValueField) is cleared first.
    void SchemaChanged();
    // Fills the column lists of the chosen table.
    virtual void TableChanged() = 0;
    QComboBox* FValueField = nullptr;

    struct TCheck {
        bool Fails;
        QString Message;
        QWidget* Focus;
    };
    // The first check that fails shows its message, and its control gets the focus when it
    // can take it; false then.
    bool RunChecks(std::initializer_list<TCheck> checks);
    // A message box with the text; the control gets the focus when it can take it.
    void ValidationFailed(const QString& message, QWidget* control);

    // The session of a form with a task file; nullptr for a form without one.
    virtual TTaskSession* TaskSession() { return nullptr; }
    // The executor of the task session on the current database, reporting to the form's
    // display.
    template <class TExecutor>
    void MakeExecutor()
    {
        SetExecutor(std::make_unique<TExecutor>(*FDatabase.LobFactory, FDatabase.Connection, FDatabase.Dictionary));
    }
    void SetExecutor(std::unique_ptr<TSessionExecutor> executor);
    // Validation, then the session filled from the controls and run by the executor.
    void RunSession();
    // After a task was loaded: one warning naming what it names but the database lacks.
    void WarnMissing(const QStringList& missing);

    // Runs work on the worker thread with the display switched to running; cancel is
    // called by Stop. False when a run was active already.
    bool RunTask(const std::function<void()>& work, const std::function<void()>& cancel);
    void closeEvent(QCloseEvent* event) override;
    // During a run: asks whether to stop it and close; on yes the run is stopped and the
    // window closes when it has ended. Nothing when no run is active.
    void AskStopAndClose();
    void Stop();

    TCurrentDatabase FDatabase;

private:
    QTabWidget* CreateOutputPages(const QString& logCaption);
    // Before the dialog closes (not during a run): a changed task may be saved.
    void CloseQuery();
    TTaskRunner FRunner;
    TProgressConvertOutputer FOutputer;
    QList<QWidget*> FRunControls;
    std::unique_ptr<TSessionExecutor> FExecutor;
    bool FClosing = false;
    // Closing was asked and confirmed during a run: the window closes once the run ends.
    bool FCloseAfterRun = false;
    bool FAskingToStop = false;
    // The run ended while the question to stop it was open, and the question was taken away.
    bool FQuestionOutdated = false;
};
