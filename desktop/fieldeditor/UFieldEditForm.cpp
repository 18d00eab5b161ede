/*
 * Runs the modal dialog over one field: it loads a record into a view, lets the user switch tabs
 * or move between records, and settles the edits before a move or close. LoadCurrentRecord has the
 * selector choose a tab, then ShowInView hands the data link to the view that can hold the value.
 * On the way out, FinishRecord passes the view's edits to the field and PostOrCancel posts or
 * drops the record. FLoadingRecord mutes the tab handler while code, not the user, changes tabs.
 * The page control and data link must be set before the selector and Execute respectively.
 */
#include "desktop/fieldeditor/UFieldEditForm.h"

#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/data/UDatabaseCall.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UDBViewForm.h"
#include "desktop/fieldeditor/UDBViewFormSelector.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

TFieldEditForm::TFieldEditForm(QWidget* parent) : QDialog(parent) {}

void TFieldEditForm::SetSelector(TDBViewFormSelector* selector)
{
    FSelector = selector;
    FSelector->SetPageControl(FPageControl);
    // Adding the first tab to an empty QTabWidget emits currentChanged, and the handler must not
    // treat that as the user leaving a view.
    FLoadingRecord = true;
    FSelector->CreateForms();
    FLoadingRecord = false;
    FShownPage = FPageControl->currentIndex();
}

void TFieldEditForm::SetPageControl(QTabWidget* pages)
{
    FPageControl = pages;
    // A tab widget tells only after the change: the page left is remembered.
    connect(FPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        // FShownPage is updated even when the handler returns early, so that the next change still
        // knows which tab is being left.
        const int leaving = FShownPage;
        FShownPage = index;
        if (FLoadingRecord || !FSelector || !FDataLink)
            return;
        RunGuarded([&] {
            // The old view's edits go into the field before the new view reads it, otherwise the
            // new view would show the value without them.
            FSelector->BeforePageChange(leaving);
            ShowInView();
            UpdateSearchActions();
            RecordShown();
        });
    });
}

void TFieldEditForm::SetPriorAction(QAction* action)
{
    FPrior = action;
    DatabaseCall::DisableWhileBusy(FPrior);  // a move posts the record
    connect(FPrior, &QAction::triggered, this, &TFieldEditForm::PriorRecord);
}

void TFieldEditForm::SetNextAction(QAction* action)
{
    FNext = action;
    DatabaseCall::DisableWhileBusy(FNext);
    connect(FNext, &QAction::triggered, this, &TFieldEditForm::NextRecord);
}

TDBViewForm* TFieldEditForm::CurrentView() const { return FSelector ? FSelector->CurrentView() : nullptr; }

// Returns true once the dialog has been shown, however it was closed; it says nothing about
// whether anything was saved.
bool TFieldEditForm::Execute()
{
    if (!FDataLink || !FDataLink->DataSource() || !FDataLink->Field())
        return false;
    FLoad->setEnabled(FDataLink->CanModify());
    // Edits of the row made before the editor opened are the user's: asked about, not dropped.
    if (!PostOrCancel())
        return false;
    ShowRecord();
    UpdateNavigation();
    exec();
    return true;
}

void TFieldEditForm::ShowRecord()
{
    LoadCurrentRecord();
    setWindowTitle("Column: " + FDataLink->FieldName() + (FDataLink->ReadOnly() ? "  (ReadOnly)" : ""));
}

void TFieldEditForm::LoadCurrentRecord()
{
    // The view of the previous record is cleared before SelectForm, which may activate a different
    // tab and so leave that view behind.
    if (TDBViewForm* v = CurrentView())
        v->ClearView();
    FLoadingRecord = true;
    try {
        FSelector->SelectForm();
    } catch (...) {
        // A flag left set would make the handler ignore every later tab change by the user.
        FLoadingRecord = false;
        throw;
    }
    FLoadingRecord = false;
    FShownPage = FPageControl->currentIndex();
    ShowInView();
    UpdateSearchActions();
    RecordShown();
    update();
}

// Unlike LoadCurrentRecord this does not run SelectForm, so the user stays on the current tab
// unless its view cannot hold the new value.
void TFieldEditForm::ShowLoadedValue(TDBViewForm* view)
{
    view->ClearView();
    ShowInView();
    UpdateSearchActions();
}

void TFieldEditForm::ShowInView()
{
    const int index = FSelector->IndexThatHolds(FPageControl->currentIndex(), FViewNote);
    if (index != FPageControl->currentIndex()) {
        const bool loading = FLoadingRecord;
        // Keeps the handler from running inside this switch, where it would apply the left view's
        // edits and call ShowInView again. The earlier state of the flag is put back afterwards.
        FLoadingRecord = true;
        FPageControl->setCurrentIndex(index);
        FLoadingRecord = loading;
        FShownPage = index;
    }
    if (TDBViewForm* v = CurrentView())
        v->SetDataLink(FDataLink);
}

// Fills the three search slots, find, find next and replace, from the current view. A slot the
// view has no action for gets the form's own disabled item, so the menu and buttons keep their
// places.
void TFieldEditForm::UpdateSearchActions()
{
    TDBViewForm* v = CurrentView();
    QAction* viewActions[3] = {v ? v->FindAction() : nullptr, v ? v->FindNextAction() : nullptr,
                               v ? v->ReplaceAction() : nullptr};
    FSearchMenu->clear();
    for (int i = 0; i < 3; ++i) {
        QAction* a = viewActions[i] ? viewActions[i] : FSearchItems[i];
        if (viewActions[i])
            viewActions[i]->setIcon(FSearchItems[i]->icon());
        FSearchMenu->addAction(a);
        // A button keeps every action it was given and offers them as a menu: the old one goes.
        for (QAction* old : FSearchButtons[i]->actions())
            if (old != a)
                FSearchButtons[i]->removeAction(old);
        FSearchButtons[i]->setDefaultAction(a);
    }
}

void TFieldEditForm::UpdateNavigation()
{
    TEditableQuery* ds = FDataLink->DataSet();
    if (!ds)
        return;
    FPrior->setEnabled(!(ds->Bof() || ds->RecNo() <= 1));
    // The last row is known once every row is read; before that Next finds out.
    const bool atLast = ds->Eof() || (ds->AllFetched() && ds->RecNo() >= ds->RowsFetched());
    FNext->setEnabled(!atLast);
}

// True means that no undecided edits remain and the caller may go on; false means that the user
// closed the question or the post failed, and the record stays in edit.
bool TFieldEditForm::PostOrCancel()
{
    TEditableQuery* ds = FDataLink->DataSet();
    if (!FDataLink->Editing())
        return true;
    if (!ds->Modified()) {  // an edit state with nothing in it has nothing to ask about
        ds->Cancel();
        return true;
    }
    TPrompt p;
    p.Kind = TPromptKind::Message;
    // Execute asks this before the dialog is on screen, so the question then belongs to the parent
    // window.
    p.Parent = isVisible() ? this : parentWidget();
    p.Title = QStringLiteral("Save");
    p.Text = QStringLiteral("Save Changes?");
    p.Icon = QMessageBox::Question;
    p.Buttons = QMessageBox::Yes | QMessageBox::No;
    const QMessageBox::StandardButton answer = TGUIAgent::Get()->Ask(p).Button;
    if (answer == QMessageBox::No) {
        ds->Cancel();
        return true;
    }
    if (answer != QMessageBox::Yes)
        return false;  // the box was closed: nothing decided, nothing lost
    try {
        ds->Post();
    } catch (const std::exception& e) {
        // The edits stay, and so does the dialog, with the database's word on why.
        TGUIAgent::Get()->ShowMessage(QStr(e.what()), QMessageBox::Critical, QString(), p.Parent);
        return false;
    }
    return true;
}

bool TFieldEditForm::FinishRecord()
{
    if (TDBViewForm* v = CurrentView()) {
        try {
            // An edit the field refuses is reported and stops the move or close, leaving the view
            // with the user's input.
            v->ApplyIfModified();
        } catch (const std::exception& e) {
            TGUIAgent::Get()->ShowMessage(QStr(e.what()), QMessageBox::Critical, QString(), this);
            return false;
        }
    }
    return PostOrCancel();
}

// QDialog's accept and reject both end here, so every way of closing settles the edits. When
// FinishRecord returns false the base method is not reached and the dialog stays open.
void TFieldEditForm::done(int result)
{
    if (DatabaseCall::Busy()) {
        // A view's read of the value is under way: it is stopped, and the dialog closes
        // once it has ended.
        DatabaseCall::StopCall();
        DatabaseCall::WhenIdle(this, [this, result] { done(result); });
        return;
    }
    if (FDataLink && FDataLink->Field()) {
        if (!FinishRecord())
            return;
        if (TDBViewForm* v = CurrentView())
            v->ClearView();
    }
    QDialog::done(result);
}

// The record is settled and the view cleared before the dataset moves; once it has moved, the
// view's edits would land in the wrong row.
void TFieldEditForm::Move(bool forward)
{
    if (!FinishRecord())
        return;
    if (TDBViewForm* v = CurrentView())
        v->ClearView();
    TEditableQuery* ds = FDataLink->DataSet();
    if (forward)
        ds->Next();
    else
        ds->Prior();
    LoadCurrentRecord();
    UpdateNavigation();
}

void TFieldEditForm::PriorRecord() { Move(false); }
void TFieldEditForm::NextRecord() { Move(true); }
