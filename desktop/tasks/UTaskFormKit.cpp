#include "desktop/tasks/UTaskFormKit.h"

#include "core/UException.h"
#include "core/UTarrowind.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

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

std::string RemoveLineComments(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            // A quoted text up to its closing quote (a doubled quote stays inside).
            const size_t start = i++;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append(sql, start, i - start);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            out.append(sql, i, stop - i);
            i = stop;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // Up to the line end, which stays (it becomes the blank between the lines).
            while (i < n && sql[i] != '\n' && sql[i] != '\r')
                ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string FlattenSqlText(const std::string& text)
{
    const std::string kept = RemoveLineComments(text);
    std::string out;
    out.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const char c = kept[i];
        if (c == '\r') {
            if (i + 1 < kept.size() && kept[i + 1] == '\n')
                ++i;
            out += ' ';
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    // A comment on the last line leaves blanks at the end.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void FillCombo(QComboBox* combo, const TStringList& names, bool selectFirst)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& name : names)
        combo->addItem(QStr(name));
    combo->setCurrentIndex(selectFirst && combo->count() > 0 ? 0 : -1);
}

bool SelectExact(QComboBox* combo, const std::string& text)
{
    const int i = combo->findText(QStr(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

// ------------------------------------------------------------------ form

TTaskForm::TTaskForm(QWidget* parent) : QDialog(parent) {}

TTaskForm::~TTaskForm() = default;

QTabWidget* TTaskForm::CreateOutputPages(const QString& logCaption)
{
    pgcOutput = new QTabWidget(this);
    pgcOutput->setObjectName(QStringLiteral("pgcOutput"));
    pgcOutput->setAccessibleName(QStringLiteral("Output"));
    tsProgress = new QWidget;
    tsProgress->setObjectName(QStringLiteral("tsProgress"));
    lblMessage = new QLabel(tsProgress);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblPercent = new QLabel(QStringLiteral("0 %"), tsProgress);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->setAlignment(Qt::AlignCenter);
    lblNotify = new QLabel(tsProgress);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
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

    FOutputer.Bind(pbSave, lblMessage, lblNotify, lblPercent, memOutput);
    return pgcOutput;
}

bool TTaskForm::RunTask(const std::function<void()>& work, const std::function<void()>& cancel)
{
    if (FRunner.Running())
        return false;
    // A Stop that came while the files were being listed is passed on once the run starts.
    FOutputer.OnRunStart = [this, cancel] {
        if (FRunner.StopRequested())
            cancel();
    };
    SetRunning(true);
    struct TRestore {
        TTaskForm* Form;
        ~TRestore() { Form->SetRunning(false); }
    } restore{this};
    return FRunner.Run(work, cancel);
}

void TTaskForm::SetRunning(bool running)
{
    if (running) {
        FDisabledByRun.clear();
        for (QWidget* w : FRunControls)
            if (w->isEnabled()) {
                w->setEnabled(false);
                FDisabledByRun << w;
            }
        pgcOutput->setCurrentWidget(tsProgress);
        btnStop->setEnabled(true);
        btnStop->setFocus();
    } else {
        btnStop->setEnabled(false);
        for (QWidget* w : FDisabledByRun)
            w->setEnabled(true);
        FDisabledByRun.clear();
    }
}

void TTaskForm::Stop()
{
    FRunner.Stop();
}

void TTaskForm::ValidationFailed(const QString& message, QWidget* control)
{
    TGUIAgent::Get()->ShowMessage(message, QMessageBox::Information, QString(), this);
    FocusIfPossible(control);
}

void TTaskForm::reject()
{
    // Escape and the window's close button: during a run they mean Stop.
    if (FRunner.Running()) {
        Stop();
        return;
    }
    if (!FClosing) {
        FClosing = true;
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
        Stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
