/*
 * Forwards each entry point to the form or dialog that does the work, converting strings and
 * casting widgets on the way. Modal forms live on the stack and end with their call, while the
 * logon dialogs are kept between calls until they are freed. Task forms and the start-up update
 * check run inside RunGuarded, which keeps their errors from the caller. Opening a saved task
 * first checks the file, then loads it, and only then shows the form.
 */
#include "desktop/UEntryPoints.h"

#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UMainForm.h"
#include "desktop/app/UQtText.h"
#include "desktop/dialogs/UExceptionReport.h"
#include "desktop/dialogs/USmallDialogs.h"
#include "desktop/dialogs/UUpdateChecker.h"
#include "desktop/logon/ULogonForms.h"
#include "desktop/logon/USwitchableDBLogonForm.h"
#include "desktop/query/USqlForm.h"
#include "desktop/tree/UDBObjectView.h"
#include "desktop/logon/UVendrakolithDBTypeChangeNotifier.h"
#include "desktop/tables/UCreateTableDlg.h"
#include "desktop/tasks/UBatchFileCreator.h"
#include "desktop/tasks/ULobExportForm.h"
#include "desktop/tasks/ULobImportForm.h"
#include "desktop/tasks/ULobMergeForm.h"
#include "desktop/tasks/UStartTaskDlg.h"
#include "desktop/tasks/USessionManager.h"
#include "desktop/tasks/UTarrowindSettings.h"
#include "core/UMRUList.h"
#include "engine/ULobObjectFactory.h"
#include "engine/UTaskSession.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include <filesystem>

namespace EntryPoints {

// --- logon ---------------------------------------------------------------------------

namespace {
// The per-type logon dialogs, kept between logons; freed with the main window.
std::unique_ptr<TLogonForms> gLogonForms;
}  // namespace

// The result is the state of the connection, not the button pressed: closing the dialog while the
// connection is still open also gives true.
bool ShowLogonDialog(TDBObjectFactory* dbFactory, TLobObjectFactory* lobFactory)
{
    if (!dbFactory)
        return false;
    // Made at the first logon, and made again if a logon follows FreeLogonForms.
    if (!gLogonForms)
        gLogonForms = std::make_unique<TLogonForms>();
    // Declared before the form, so it is destroyed after it and the form's pointer to it stays
    // valid throughout.
    TVendrakolithDBTypeChangeNotifier notifier;
    // The cast gives null for a factory that is not a multiple proxy, and the same holds for the
    // LOB factory below.
    notifier.SetDBObjectFactory(dynamic_cast<TMultipleProxyDBObjectFactory*>(dbFactory));
    notifier.SetLobObjectFactory(dynamic_cast<TMultipleProxyLobObjectFactory*>(lobFactory));
    TSwitchableDBLogonForm form;
    form.SetLogonForms(gLogonForms.get());
    form.SetDBObjectFactory(dbFactory);
    form.SetTypeChangeNotifier(&notifier);
    form.Execute();
    // Asked for only after the dialog has closed, since a change of type in it may change which
    // connection the factory returns.
    TUniConnection* connection = dbFactory->GetConnection();
    return connection && connection->Connected();
}

void FreeLogonForms()
{
    gLogonForms.reset();
}

// --- database object tree --------------------------------------------------------------

std::unique_ptr<TObjectView> CreateObjectView(const TObjectViewParts& parts)
{
    // Callers see only the TObjectView interface, so they need not know the class behind it.
    return std::make_unique<TDBObjectView>(parts);
}

// --- table dialogs ---------------------------------------------------------------------

void ShowCreateTable(QWidget* parent, TDBObjectFactory* factory)
{
    TableDialogs::CreateTable(parent, factory);
}

void ShowTableStruct(QWidget* parent, TDBObjectFactory* factory, const std::string& schema, const std::string& table)
{
    TableDialogs::ViewTableStruct(parent, factory, schema, table);
}

void EditTableStruct(QWidget* parent, TDBObjectFactory* factory, const std::string& schema, const std::string& table)
{
    TableDialogs::EditTable(parent, factory, schema, table);
}

// --- query window ----------------------------------------------------------------------

QWidget* CreateQueryForm(QWidget* sheet)
{
    // Handed out as a plain QWidget, which is why QuerySetSql and QueryRun cast it back.
    return TSqlForm::Open(sheet);
}

void PrepareQueryForms(const QSize& size)
{
    TSqlForm::PrepareAhead(size);
}

void FreePreparedQueryForm()
{
    TSqlForm::FreeSpare();
}

void QuerySetSql(QWidget* queryForm, const std::string& sql)
{
    // The cast gives null for a null pointer or another kind of widget, and the call then does
    // nothing.
    if (auto* form = qobject_cast<TSqlForm*>(queryForm))
        form->SetSql(sql);
}

void QueryRun(QWidget* queryForm)
{
    // Same rule as in QuerySetSql: anything but a query form is ignored.
    if (auto* form = qobject_cast<TSqlForm*>(queryForm))
        form->Run();
}

// --- task forms ------------------------------------------------------------------------

// The task forms are opened from menus and from the start-task dialog; an error while one
// is made (no connection, a task file that cannot be read) is shown, never thrown on.
void ShowImportForm(QWidget* parent, const std::string& kind, const std::string& schema, const std::string& table)
{
    // The form is constructed inside the guard too, so an error in its constructor is caught as
    // well as one while it runs.
    RunGuarded([&] {
        TLobImportForm form(parent);
        form.SetFieldType(kind);
        form.SelectTable(schema, table);
        // Blocks until the form is closed; the local form and the captured arguments therefore
        // outlive its use.
        form.exec();
    });
}

void ShowExportForm(QWidget* parent, const std::string& kind, const std::string& schema, const std::string& table)
{
    RunGuarded([&] {
        TLobExportForm form(parent);
        form.SetFieldType(kind);
        form.SelectTable(schema, table);
        form.exec();
    });
}

void ShowMergeForm(QWidget* parent)
{
    RunGuarded([&] {
        TLobMergeForm form(parent);
        // This form takes no kind or table; Init prepares it before it is shown.
        form.Init();
        form.exec();
    });
}

namespace {
// A task chosen from the recent tasks may have been deleted since: a blank form would
// offer to save itself over that path. Says so, takes it off the list, opens nothing.
bool TaskFileFound(QWidget* parent, const std::string& taskFile)
{
    // With an error code, exists reports trouble by returning false rather than throwing, so a
    // path that cannot be checked is handled like a missing file.
    std::error_code ec;
    if (std::filesystem::exists(taskFile, ec))
        return true;
    // Without a session manager there is no list to tidy, but the message is still shown.
    if (TSessionManager* manager = GetSessionManager()) {
        TMRUListFileStore& saved = manager->SavedTasks();
        // Runs backwards because a deletion moves the later entries down. With the list A, X, X
        // and X missing, index 2 goes, then index 1, and A at index 0 stays; a forward loop would
        // skip the second X.
        for (int i = saved.Count() - 1; i >= 0; --i)
            if (saved.Get(i) == taskFile)
                saved.Delete(i);
    }
    TGUIAgent::Get()->ShowMessage(QStringLiteral("The task file \"") + QStr(taskFile)
                                      + QStringLiteral("\" is missing; it was taken off the recent tasks."),
                                  QMessageBox::Warning, QString(), parent);
    return false;
}

// Opens the form on the task file: a task the console would refuse is refused here with
// the same message, and no form opens.
template <class Form>
void OpenTaskForm(QWidget* parent, const std::string& kind, const std::string& taskFile)
{
    RunGuarded([&] {
        // Checked before the form is made, so a missing file costs no form.
        if (!TaskFileFound(parent, taskFile))
            return;
        // Local to the guard, so the early return below destroys it without it ever being shown.
        Form form(parent);
        form.SetFieldType(kind);
        // Only task file errors get this warning; any other exception passes on to RunGuarded.
        try {
            form.LoadTask(taskFile);
        } catch (const ETaskFileError& e) {
            TGUIAgent::Get()->ShowMessage(QStr(e.what()), QMessageBox::Warning, QString(), parent);
            return;
        }
        // Reached only when the task has loaded completely.
        form.exec();
    });
}
}  // namespace

void OpenImportTask(QWidget* parent, const std::string& kind, const std::string& taskFile)
{
    OpenTaskForm<TLobImportForm>(parent, kind, taskFile);
}

void OpenExportTask(QWidget* parent, const std::string& kind, const std::string& taskFile)
{
    OpenTaskForm<TLobExportForm>(parent, kind, taskFile);
}

void ShowStartTaskDialog(QWidget* parent)
{
    RunGuarded([&] {
        // The parent serves twice: as the main form, null if it is another kind of widget, and as
        // the dialog's owner.
        TStartTaskDlg dlg(qobject_cast<TMainForm*>(parent), parent);
        dlg.exec();
    });
}

void ShowCreateBatchFile(QWidget*)
{
    // Needs the session manager to exist already; without a creator set, nothing is shown.
    if (TBatchFileCreator* creator = GetSessionManager()->BatchFileCreator)
        creator->Show();
}

// The leading :: picks the global function of the same name; without it this function would call
// itself without end. The settings are loaded only once the manager exists.
void CreateSessionManager()
{
    ::CreateSessionManager();
    TTarrowindSettings::Load();
}

// Here too the :: is what keeps the function from calling itself.
void FreeSessionManager()
{
    ::FreeSessionManager();
}

// --- small dialogs ---------------------------------------------------------------------

void ShowAbout(QWidget* parent)
{
    // Not guarded, like the two dialogs after it: an exception goes on to the caller.
    TAboutBoxDialog dlg(parent);
    dlg.exec();
}

void ShowDBInfo(QWidget* parent)
{
    TDBInfoDlg dlg(parent);
    dlg.exec();
}

void ShowOptions(QWidget* parent)
{
    TTarrowindOptionDlg dlg(parent);
    dlg.exec();
}

void CheckUpdateAtStartup(QWidget* parent)
{
    // While the main window is made: a failure is shown and start-up goes on.
    RunGuarded([parent] { TNotifyUpdateDlg::NotifyIfDue(parent); });
}

// Unlike the start-up check this one has no guard, so the caller must be ready for an exception.
void CheckUpdateNow(QWidget* parent)
{
    TNotifyUpdateDlg::CheckNow(parent);
}

// --- exception report ------------------------------------------------------------------

void ExceptionReportStart()
{
    TExceptionStat::Start();
}

void ExceptionReportStop()
{
    TExceptionStat::Stop();
}

void ExceptionReportShow(const std::string& text)
{
    TExceptionStat::ShowReport(QStr(text));
}

void ExceptionReportHandle(const std::string& title)
{
    TExceptionStat::HandleReport(QStr(title));
}

void ExceptionReportClearLog()
{
    TExceptionStat::ClearLog();
}

void ExceptionReportFree()
{
    TExceptionStat::FreeDialog();
}

}  // namespace EntryPoints
