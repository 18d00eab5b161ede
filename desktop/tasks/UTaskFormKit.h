// What the import, export and merge dialogs share: the current database's objects, the
// progress and log pages, the run on a worker thread with Stop, the refusal to close or start
// again while a run is active, validation with focus, and the pure text rules of the forms.
#pragma once
#include "desktop/tasks/UProgressDisplay.h"
#include "desktop/tasks/UTaskRunner.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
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
class TUniConnection;

// The objects of the current database type (the application object's factories).
struct TCurrentDatabase {
    TUniConnection* Connection = nullptr;
    TDBDictionary* Dictionary = nullptr;
    TLobObjectFactory* LobFactory = nullptr;
};
// Raises when there is no application object or no connection.
TCurrentDatabase CurrentDatabase();

// The text with every "--" line comment removed (outside '...', "..." and `...` quotes and
// /* */ comments), so that flattening the lines to one keeps the statement the user wrote.
std::string RemoveLineComments(const std::string& sql);
// Line comments removed, then every CR LF, LF or CR made one blank.
std::string FlattenSqlText(const std::string& text);

// Fills the combo box with the names; selects `select` when it is among them, else the first
// (or nothing when selectFirst is false).
void FillCombo(QComboBox* combo, const TStringList& names, bool selectFirst);
// Selects the item equal to the text (exactly); false when there is none (selection kept).
bool SelectExact(QComboBox* combo, const std::string& text);

class TTaskForm : public QDialog {
    Q_OBJECT
public:
    explicit TTaskForm(QWidget* parent = nullptr);
    ~TTaskForm() override;

    bool Running() const { return FRunner.Running(); }
    TProgressConvertOutputer& Outputer() { return FOutputer; }

    // The output pages: pgcOutput with tsProgress (lblMessage, lblPercent, lblNotify,
    // pbSave) and tsOutput (memOutput) captioned logCaption; bound to the outputer.
    QTabWidget* pgcOutput = nullptr;
    QWidget* tsProgress = nullptr;
    QWidget* tsOutput = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblPercent = nullptr;
    QLabel* lblNotify = nullptr;
    QProgressBar* pbSave = nullptr;
    QPlainTextEdit* memOutput = nullptr;
    QPushButton* btnStop = nullptr;

    void reject() override;

protected:
    QTabWidget* CreateOutputPages(const QString& logCaption);
    // The settings and buttons disabled during a run (Stop and the output pages stay).
    void SetRunControls(const QList<QWidget*>& controls) { FRunControls = controls; }
    // Runs work on the worker thread with the display switched to running; cancel is
    // called by Stop. False when a run was active already.
    bool RunTask(const std::function<void()>& work, const std::function<void()>& cancel);
    // A message box with the text; the control gets the focus when it can take it.
    void ValidationFailed(const QString& message, QWidget* control);
    // Runs before the dialog closes (not during a run).
    virtual void CloseQuery() {}
    void closeEvent(QCloseEvent* event) override;
    void Stop();

private:
    void SetRunning(bool running);
    TTaskRunner FRunner;
    TProgressConvertOutputer FOutputer;
    QList<QWidget*> FRunControls;
    QList<QWidget*> FDisabledByRun;
    bool FClosing = false;
};
