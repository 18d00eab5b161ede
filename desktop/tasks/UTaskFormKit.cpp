/*
 * Provides what the task forms share: helpers for combo boxes and labels, the frame with buttons
 * and output pages, and the control of a run. A derived form creates its setting controls, calls
 * FinishFrame, and hands over an executor. A run passes from validation through the session to
 * FRunner, while FOutputer shows progress in the widgets made here. Loading, saving and closing
 * copy values between the controls and the session, so the session is refilled before it is saved
 * or compared. FAskingToStop, FQuestionOutdated, FCloseAfterRun and FClosing keep a run, its stop
 * question and the closing of the window from crossing each other.
 */
#include "desktop/tasks/UTaskFormKit.h"

#include "core/UException.h"
#include "core/ULog.h"
#include "core/UTarrowind.h"
#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/tasks/USessionManager.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/USessionExecutor.h"
#include "engine/UTaskSession.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <malloc.h>

// Throws rather than returning a half-filled result, so callers may use Connection and Dictionary
// without a null check. The TTaskForm constructor calls it, so a form cannot be created without a
// logon.
TCurrentDatabase CurrentDatabase()
{
    TTarrowind* app = TTarrowind::GetTarrowind();
    TCurrentDatabase db;
    TDBObjectFactory* factory = app->DBObjectFactory();
    if (!factory)
        throw Exception("No database type is chosen.");
    db.Connection = factory->GetConnection();
    db.Dictionary = factory->GetDictionary();
    db.LobFactory = app->LobObjectFactory();
    if (!db.Connection || !db.Connection->Connected())
        throw Exception("Not logged on to a database.");
    return db;
}

// Signals are blocked while the list is rebuilt, so no handler sees a half-filled combo; callers
// that depend on the choice must react themselves. The names "ID", "rowid", "ID" give two entries.
void FillCombo(QComboBox* combo, const TStringList& names, bool selectFirst)
{
    const QSignalBlocker block(combo);
    combo->clear();
    // A column may come twice (SQLite lists the rowid beside the key that is its alias).
    for (const std::string& name : names)
        if (combo->findText(QStr(name), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            combo->addItem(QStr(name));
    // The index is set in both cases, because Qt selects the first item by itself when one is
    // added to an empty combo.
    combo->setCurrentIndex(selectFirst && combo->count() > 0 ? 0 : -1);
}

// The comparison is case-sensitive, so "Orders" does not select "ORDERS". On failure the current
// choice is left as it was.
bool SelectExact(QComboBox* combo, const std::string& text)
{
    const int i = combo->findText(QStr(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

QLabel* NewTaskLabel(const char* name, const QString& caption, QWidget* parent, QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (buddy)
        label->setBuddy(buddy);
    // A row of choices without a title of its own is named by its label, so a screen reader
    // tells "By Field" of the file name from "By Field" of the extension.
    if (auto* group = buddy ? qobject_cast<TRadioGroup*>(buddy->parentWidget()) : nullptr;
        group && group->title().isEmpty() && group->accessibleName().isEmpty())
        group->setAccessibleName(QString(caption).remove('&').remove(':').trimmed());
    return label;
}

QComboBox* NewTaskList(const char* name, QWidget* parent, int minimumChars)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // The width follows minimumChars and not the longest entry, so a long table name does not
    // stretch the form.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(minimumChars);
    return combo;
}

// An empty name means the task named nothing, which is not a miss. A missing table T1 is noted as:
// table "T1".
void NoteMissing(QStringList& missing, const QString& what, const std::string& name, bool found)
{
    if (!found && !name.empty())
        missing << what + QStringLiteral(" \"") + QStr(name) + QStringLiteral("\"");
}

// ------------------------------------------------------------------ form

TTaskForm::TTaskForm(const QString& name, const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);
    setSizeGripEnabled(true);
    pnlSettings = new QWidget(this);
    pnlSettings->setObjectName(QStringLiteral("pnlSettings"));
    FDatabase = CurrentDatabase();
}

TTaskForm::~TTaskForm()
{
    // The blocks a run freed (its values, the writer threads' own heaps) stay with the
    // process unless handed back.
    FExecutor.reset();
    // Comes after the executor is destroyed, because only memory already freed can be handed back
    // to the system.
    malloc_trim(0);
}

// The derived form must have created cbbSchema and cbTable before this call, since both are
// connected at the end. It gets the action button back unconnected and decides itself what a click
// does.
TTaskForm::TFrameButtons TTaskForm::FinishFrame(const TFrame& frame)
{
    TFrameButtons made;
    auto* buttons = new QHBoxLayout;
    if (!frame.HelpPage.isEmpty()) {
        btnHelp = new QPushButton(QStringLiteral("Help"), this);
        btnHelp->setObjectName(QStringLiteral("btnHelp"));
        // Without a valid web site address the button is shown but cannot be pressed.
        btnHelp->setEnabled(WebSiteUrl().isValid());
        const QString page = frame.HelpPage;
        connect(btnHelp, &QPushButton::clicked, this, [page] {
            TGUIAgent::Get()->OpenUrl(WebPageUrl(page));
        });
        buttons->addWidget(btnHelp);
    }
    buttons->addStretch(1);
    if (frame.SaveTask) {
        made.SaveTask = new QPushButton(QStringLiteral("Save T&ask"), this);
        made.SaveTask->setObjectName(QStringLiteral("btnSave"));
        connect(made.SaveTask, &QPushButton::clicked, this, &TTaskForm::SaveTask);
        buttons->addWidget(made.SaveTask);
    }
    made.Action = new QPushButton(frame.ActionCaption, this);
    made.Action->setObjectName(frame.ActionName);
    made.Action->setDefault(true);
    buttons->addWidget(made.Action);
    btnStop = new QPushButton(frame.StopCaption, this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    connect(btnStop, &QPushButton::clicked, this, &TTaskForm::Stop);
    buttons->addWidget(btnStop);

    CreateOutputPages(frame.LogCaption);
    if (frame.OutputMinimumHeight > 0)
        pgcOutput->setMinimumHeight(frame.OutputMinimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlSettings);
    layout->addLayout(buttons);
    layout->addWidget(pgcOutput, 1);
    // These controls are handed to TBusyControls for the length of a run. btnStop is left out
    // because it is passed separately, as the one to be used during the run.
    FRunControls = {pnlSettings, made.Action, made.SaveTask, btnHelp};

    // activated is sent for a user's choice and not for a change made in code. The methods below
    // that set these combos therefore call TableChanged themselves.
    connect(cbbSchema, &QComboBox::activated, this, [this] { SchemaChanged(); });
    connect(cbTable, &QComboBox::activated, this, [this] { TableChanged(); });
    return made;
}

TTaskForm::TFrameButtons TTaskForm::FinishTaskFileFrame(const QString& actionName, const QString& actionCaption,
                                                        const QString& helpPage, int outputMinimumHeight)
{
    TFrame frame;
    frame.ActionName = actionName;
    frame.ActionCaption = actionCaption;
    frame.SaveTask = true;
    frame.HelpPage = helpPage;
    frame.OutputMinimumHeight = outputMinimumHeight;
    return FinishFrame(frame);
}

// The word "LOB" with the verb "Import" gives the title "Import LOB" and the label "LOB &Field".
void TTaskForm::ShowFieldType(const std::string& word, const QString& verb, QLabel* fieldLabel)
{
    FFieldType = word;
    setWindowTitle(verb + QLatin1Char(' ') + QStr(word));
    fieldLabel->setText(QStr(word) + QStringLiteral(" &Field"));
}

void TTaskForm::FillSchemasAndTables()
{
    TDBDictionary* dictionary = FDatabase.Dictionary;
    // Filled without a selection, so that the default schema can be chosen next, or the first one
    // when the default is not listed.
    FillCombo(cbbSchema, dictionary->GetSchemas(), false);
    // A database without schemas (SQLite, Access, ...) leaves nothing to choose: the empty
    // list is shown switched off rather than as a choice that offers nothing.
    cbbSchema->setEnabled(cbbSchema->count() > 0);
    const std::string schema = dictionary->GetDefaultSchema();
    if (!SelectExact(cbbSchema, schema) && cbbSchema->count() > 0)
        cbbSchema->setCurrentIndex(0);
    FillCombo(cbTable, dictionary->GetTables(schema), true);
    TableChanged();
}

// An empty or unknown schema keeps the present table list, and an empty or unknown table keeps the
// present table. TableChanged runs in either case, so the dependent controls match what is shown.
void TTaskForm::SelectTable(const std::string& schema, const std::string& table)
{
    if (!schema.empty() && cbbSchema->count() > 0 && SelectExact(cbbSchema, schema))
        FillCombo(cbTable, FDatabase.Dictionary->GetTables(schema), true);
    if (!table.empty() && cbTable->count() > 0)
        SelectExact(cbTable, table);
    TableChanged();
}

void TTaskForm::SchemaChanged()
{
    // The chosen value field belongs to the old table, so it is dropped before the tables are read
    // again.
    if (FValueField)
        FValueField->setCurrentIndex(-1);
    // Remembered before the refill, so a user on ORDERS stays on ORDERS when the new schema has a
    // table of that name; otherwise the first table is taken.
    const QString current = cbTable->currentText();
    FillCombo(cbTable, FDatabase.Dictionary->GetTables(StdStr(cbbSchema->currentText())), false);
    if (cbTable->count() > 0 && !SelectExact(cbTable, StdStr(current)))
        cbTable->setCurrentIndex(0);
    TableChanged();
}

// Reports the first failing check and skips the rest, so the order of the list decides which
// message appears. The conditions were worked out when the list was built, so a later one must not
// rely on an earlier one having passed.
bool TTaskForm::RunChecks(std::initializer_list<TCheck> checks)
{
    for (const TCheck& check : checks)
        if (check.Fails) {
            ValidationFailed(check.Message, check.Focus);
            return false;
        }
    return true;
}

// The executor must not be null, and TaskSession() must already return the session to run. The
// executor keeps the address of FOutputer, a member of this form, and the destructor frees it
// before the members go.
void TTaskForm::SetExecutor(std::unique_ptr<TSessionExecutor> executor)
{
    FExecutor = std::move(executor);
    FExecutor->SetSession(TaskSession());
    FExecutor->SetOutputer(&FOutputer);
}

// Validation comes before the reset, so a refused start leaves the output of the last run on
// screen. The session is filled from the controls after they have passed the checks.
void TTaskForm::RunSession()
{
    if (Running() || !Validate())
        return;
    FOutputer.Reset();
    FillSessionFromControls();
    // The lambdas hold a plain pointer; FExecutor keeps ownership and must not be replaced until
    // RunTask returns.
    TSessionExecutor* executor = FExecutor.get();
    RunTask([executor] { executor->Execute(); }, [executor] { executor->Cancel(); });
}

void TTaskForm::LoadTask(const std::string& taskFile)
{
    TTaskSession* session = TaskSession();
    if (!session)
        return;
    // If loading throws, the controls are not touched and go on showing their former settings.
    session->LoadFromFile(taskFile);
    FillControlsFromSession();
}

void TTaskForm::SaveTask()
{
    TTaskSession* session = TaskSession();
    if (!session)
        return;
    // The session lags behind the controls until this call; without it the file would get the
    // values of the last load, save or run.
    FillSessionFromControls();
    GetSessionManager()->SaveWithDialog(*session);
}

void TTaskForm::CloseQuery()
{
    TTaskSession* session = TaskSession();
    if (!session)
        return;
    // The question must compare what the user sees with the file, so the edits are copied into the
    // session first.
    FillSessionFromControls();
    if (GetSessionManager()->AskSaveIfChanged(*session))
        SaveTask();
}

// The separator repeats the "no": a missing table "T" and column "C" read as: The database has no
// table "T", no column "C" named in the task. An empty list shows nothing, so callers need not
// test it.
void TTaskForm::WarnMissing(const QStringList& missing)
{
    if (missing.isEmpty())
        return;
    const TTaskSession* session = TaskSession();
    TGUIAgent::Get()->ShowMessage(QStringLiteral("The database has no ") + missing.join(QStringLiteral(", no ")) +
                                      QStringLiteral(" named in the task ") +
                                      QStr(session ? session->GetFileName() : std::string()) +
                                      QStringLiteral(". The other settings were loaded; please check the selection."),
                                  QMessageBox::Warning, QString(), this);
}

QTabWidget* TTaskForm::CreateOutputPages(const QString& logCaption)
{
    pgcOutput = new QTabWidget(this);
    pgcOutput->setObjectName(QStringLiteral("pgcOutput"));
    pgcOutput->setAccessibleName(QStringLiteral("Output"));
    // The page gets no parent here because addTab hands it to the tab widget; the same goes for
    // tsOutput.
    tsProgress = new QWidget;
    tsProgress->setObjectName(QStringLiteral("tsProgress"));
    lblMessage = new TElidedLabel(tsProgress);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setTextFormat(Qt::PlainText);  // the run's messages carry names and errors
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblPercent = new QLabel(QStringLiteral("0 %"), tsProgress);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->setAlignment(Qt::AlignCenter);
    lblNotify = new TElidedLabel(tsProgress);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    lblNotify->setTextFormat(Qt::PlainText);
    lblNotify->setAlignment(Qt::AlignCenter);
    pbSave = new QProgressBar(tsProgress);
    pbSave->setObjectName(QStringLiteral("pbSave"));
    pbSave->setAccessibleName(QStringLiteral("Progress"));
    pbSave->setRange(0, 100);
    pbSave->setValue(0);
    pbSave->setTextVisible(false);
    auto* progress = new QVBoxLayout(tsProgress);
    progress->addStretch(1);
    progress->addWidget(lblMessage);
    progress->addWidget(pbSave);
    progress->addWidget(lblPercent);
    progress->addWidget(lblNotify);
    progress->addStretch(1);
    pgcOutput->addTab(tsProgress, QStringLiteral("Progress"));

    tsOutput = new QWidget;
    tsOutput->setObjectName(QStringLiteral("tsOutput"));
    memOutput = new QPlainTextEdit(tsOutput);
    memOutput->setObjectName(QStringLiteral("memOutput"));
    memOutput->setAccessibleName(logCaption);
    memOutput->setReadOnly(true);
    memOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* log = new QVBoxLayout(tsOutput);
    log->setContentsMargins(0, 0, 0, 0);
    log->addWidget(memOutput);
    pgcOutput->addTab(tsOutput, logCaption);

    // Comes last because the outputer is given the finished widgets, through which a run reports.
    FOutputer.Bind(pbSave, lblMessage, lblNotify, lblPercent, memOutput);
    return pgcOutput;
}

// Returns false without calling work when a run is already going. FRunner.Run comes back once the
// run is over; until then the window still handles events, which is how Stop and the close
// question can reach it.
bool TTaskForm::RunTask(const std::function<void()>& work, const std::function<void()>& cancel)
{
    if (FRunner.Running())
        return false;
    // A Stop that came while the files were being listed is passed on once the run starts.
    FOutputer.OnRunStart = [this, cancel] {
        // Calling cancel again here matters because a request made before the run proper has
        // started would otherwise have nothing to act on.
        if (FRunner.StopRequested())
            cancel();
    };
    // A question asked during the run goes when the run ends: its answer would be about a
    // run that is no longer there.
    FRunner.OnWorkEnded = [this] {
        if (!FAskingToStop)
            return;
        // Set before the box is rejected, so AskStopAndClose sees the mark as soon as its question
        // returns.
        FQuestionOutdated = true;
        // The question is opened with this form as its parent, so a search of the direct children
        // finds it.
        for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
            if (box->isVisible())
                box->reject();
    };
    bool ran = false;
    {
        // The inner block limits the life of this object: the controls are given back before the
        // outcome is logged and the window may close, also when Run throws.
        const TBusyControls running(FRunControls, {btnStop});
        pgcOutput->setCurrentWidget(tsProgress);
        btnStop->setFocus();
        ran = FRunner.Run(work, cancel);
    }
    // The outcome in the program's log too (Help > Show Log), stopped or not; a run that
    // failed was logged by the exception handler.
    if (ran)
        TLog::GetGlobalLogger()->Info(StdStr(windowTitle()) + ": " + StdStr(lblMessage->text()));
    if (FCloseAfterRun) {
        // Cleared before the close is queued, because AskStopAndClose does nothing while it is
        // set.
        FCloseAfterRun = false;
        // After the caller has seen the run end; the summary stays in the log file.
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
    }
    return ran;
}

// Ignored when nothing runs, when the question is already open, or when closing has been agreed,
// so pressing Escape repeatedly does not stack up questions.
void TTaskForm::AskStopAndClose()
{
    if (!FRunner.Running() || FAskingToStop || FCloseAfterRun)
        return;
    FAskingToStop = true;
    TPrompt prompt;
    prompt.Parent = this;
    prompt.Title = QStringLiteral("Close ") + windowTitle();
    prompt.Text = QStringLiteral("The run is not finished. Stop it and close the window?");
    prompt.Icon = QMessageBox::Question;
    prompt.Buttons = QMessageBox::Yes | QMessageBox::No;
    prompt.DefaultButton = QMessageBox::No;
    // Reset just before the question, because the run can end while it is open and OnWorkEnded
    // then sets the flag.
    FQuestionOutdated = false;
    const bool stop = TGUIAgent::Get()->Ask(prompt).Button == QMessageBox::Yes;
    FAskingToStop = false;
    if (FQuestionOutdated || !stop)
        return;  // the run ended under the question: its outcome stays in sight
    if (FRunner.Running()) {
        // Yes to a run that ended just as it was given closes a finished run.
        FCloseAfterRun = true;
        // When the work has ended but the runner is still finishing, there is nothing left to
        // stop; RunTask closes the window through FCloseAfterRun.
        if (!FRunner.WorkEnded())
            Stop();
    } else {
        // The runner finished without marking the question as outdated, so the window closes at
        // once along the usual path.
        reject();
    }
}

void TTaskForm::Stop()
{
    FRunner.Stop();
}

// The focus moves after the message is dismissed, so the user lands on the control to correct.
void TTaskForm::ValidationFailed(const QString& message, QWidget* control)
{
    TGUIAgent::Get()->ShowMessage(message, QMessageBox::Information, QString(), this);
    FocusIfPossible(control);
}

void TTaskForm::reject()
{
    // Escape and the window's close button: during a run they ask first.
    if (FRunner.Running()) {
        AskStopAndClose();
        return;
    }
    // While CloseQuery has a question open, a second reject() finds the flag set and goes straight
    // to closing instead of asking twice.
    if (!FClosing) {
        FClosing = true;
        // The destructor clears the flag even when CloseQuery throws. In that case the window
        // stays open, and the next attempt to close asks again.
        struct TReset {
            bool& Flag;
            ~TReset() { Flag = false; }
        } reset{FClosing};
        CloseQuery();
    }
    QDialog::reject();
}

void TTaskForm::closeEvent(QCloseEvent* event)
{
    if (FRunner.Running()) {
        // Ignoring the event keeps the window open during the run; AskStopAndClose arranges the
        // close if the user agrees.
        event->ignore();
        AskStopAndClose();
        return;
    }
    // Without a run, QDialog's handler calls reject(), so the question about unsaved changes is
    // asked there and not here.
    QDialog::closeEvent(event);
}
