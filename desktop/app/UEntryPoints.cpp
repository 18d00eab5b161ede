/*
 * Holds the functions through which the desktop reaches logon, the object tree, the task forms and
 * the error report. Several of them answer with a message alone, sent by NotBuiltYet through
 * TGUIAgent. Two things outlive a single call: the logon forms, made at the first logon and
 * dropped by FreeLogonForms, and a memory log of errors. ExceptionReportStart hooks that log to
 * the global logger, ExceptionReportHandle shows and empties what has gathered, and
 * ExceptionReportStop unhooks it.
 */
#include "desktop/app/UEntryPoints.h"

#include "core/ULog.h"
#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/logon/ULogonForms.h"
#include "desktop/logon/USwitchableDBLogonForm.h"
#include "desktop/logon/UVendrakolithDBTypeChangeNotifier.h"
#include "desktop/tasks/UBatchFileCreator.h"
#include "desktop/tasks/USessionManager.h"
#include "desktop/tasks/UTarrowindSettings.h"
#include "engine/ULobObjectFactory.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

namespace EntryPoints {

// With a null parent the agent picks the running modal dialog, else the active window.
void NotBuiltYet(const QString& what, QWidget* parent)
{
    TGUIAgent::Get()->ShowMessage(what + QStringLiteral(" is not built yet."), QMessageBox::Information,
                                  QStringLiteral("Vendrakolith"), parent);
}

// --- logon ---------------------------------------------------------------------------

namespace {
// The per-type logon dialogs, kept between logons; freed with the main window.
std::unique_ptr<TLogonForms> gLogonForms;
}  // namespace

// The result is read from the connection after the dialog has closed, not from how it was closed:
// true means that the factory now has a connected connection.
bool ShowLogonDialog(TDBObjectFactory* dbFactory, TLobObjectFactory* lobFactory)
{
    if (!dbFactory)
        return false;
    if (!gLogonForms)
        gLogonForms = std::make_unique<TLogonForms>();
    // Declared before the form, so it is destroyed after it; the form is given a pointer to it.
    TVendrakolithDBTypeChangeNotifier notifier;
    // Both casts give null when the factory is of another class, and a null lobFactory stays null,
    // so the notifier can be handed null for either.
    notifier.SetDBObjectFactory(dynamic_cast<TMultipleProxyDBObjectFactory*>(dbFactory));
    notifier.SetLobObjectFactory(dynamic_cast<TMultipleProxyLobObjectFactory*>(lobFactory));
    TSwitchableDBLogonForm form;
    form.SetLogonForms(gLogonForms.get());
    form.SetDBObjectFactory(dbFactory);
    form.SetTypeChangeNotifier(&notifier);
    form.Execute();
    TUniConnection* connection = dbFactory->GetConnection();
    return connection && connection->Connected();
}

// Harmless when no logon took place. A later ShowLogonDialog makes a new set, but don't call this
// while that dialog runs: it was given a raw pointer to the set.
void FreeLogonForms()
{
    gLogonForms.reset();
}

// --- database object tree --------------------------------------------------------------

namespace {
// Stands in for the object tree: the default schema's tables and views, flat.
class TPlainObjectView : public TObjectView {
public:
    explicit TPlainObjectView(const TObjectViewParts& parts) : FParts(parts)
    {
        QObject::connect(FParts.Tree, &QTreeWidget::itemDoubleClicked, FParts.Tree, [this](QTreeWidgetItem* item) {
            // Folders are top-level items without a parent, so a double click on "Tables" or
            // "Views" asks for no data.
            if (item && item->parent() && OnViewData)
                OnViewData();
        });
    }
    void Load(TDBObjectFactory* factory) override
    {
        Clear();
        TDBDictionary* dictionary = factory->GetDictionary();
        // A database without schemas gets an empty schema name, which is then passed on to
        // GetTables and GetViews. This must come after Clear, which empties FSchema.
        FSchema = dictionary->HasSchemas() ? dictionary->GetDefaultSchema() : std::string();
        if (FParts.SchemaBox) {
            // The box gets this single entry, the default schema; without schemas the entry is
            // blank and the box stays disabled.
            FParts.SchemaBox->addItem(QStr(FSchema));
            FParts.SchemaBox->setEnabled(dictionary->HasSchemas());
        }
        AddFolder(QStringLiteral("Tables"), dictionary->GetTables(FSchema), true);
        AddFolder(QStringLiteral("Views"), dictionary->GetViews(FSchema), false);
    }
    // Deletes the folders with their items, and leaves the schema empty so that GetSelectedSchema
    // doesn't report the previous database's.
    void Clear() override
    {
        FParts.Tree->clear();
        if (FParts.SchemaBox) {
            FParts.SchemaBox->clear();
            FParts.SchemaBox->setEnabled(false);
        }
        FSchema.clear();
    }
    std::string GetSelectedSchema() override { return FSchema; }
    // Gives a name for tables only. With a view "v_sales" current this returns an empty string,
    // while GetSelectedObject returns "v_sales"; with a folder or nothing current both return an
    // empty string.
    std::string GetSelectedTable() override
    {
        QTreeWidgetItem* item = FParts.Tree->currentItem();
        return item && item->parent() && item->data(0, Qt::UserRole).toBool() ? StdStr(item->text(0)) : std::string();
    }
    std::string GetSelectedObject() override
    {
        QTreeWidgetItem* item = FParts.Tree->currentItem();
        return item && item->parent() ? StdStr(item->text(0)) : std::string();
    }

private:
    void AddFolder(const QString& caption, const TStringList& names, bool tables)
    {
        // Passing the parent to the constructor makes the tree own the folder and the folder own
        // its items, so nothing here is deleted by hand.
        auto* folder = new QTreeWidgetItem(FParts.Tree, QStringList(caption));
        for (const std::string& name : names) {
            auto* item = new QTreeWidgetItem(folder, QStringList(QStr(name)));
            // The flag that GetSelectedTable reads to tell a table from a view.
            item->setData(0, Qt::UserRole, tables);
        }
        folder->setExpanded(true);
    }
    // Borrowed widgets. SchemaBox may be null and is checked at each use; Tree is used unchecked
    // and must be set.
    TObjectViewParts FParts;
    std::string FSchema;
};
}  // namespace

std::unique_ptr<TObjectView> CreateObjectView(const TObjectViewParts& parts)
{
    return std::make_unique<TPlainObjectView>(parts);
}

// --- query window ----------------------------------------------------------------------

QWidget* CreateQueryForm(QWidget*)
{
    NotBuiltYet(QStringLiteral("The query window"));
    return nullptr;
}

void QuerySetSql(QWidget*, const std::string&) {}

void QueryRun(QWidget*) {}

// --- task forms ------------------------------------------------------------------------

void ShowImportForm(QWidget* parent, const std::string& kind, const std::string&, const std::string&)
{
    // The kind goes into the text as given: "csv" shows "The import form (csv) is not built yet."
    NotBuiltYet(QStringLiteral("The import form (") + QStr(kind) + ")", parent);
}

void ShowExportForm(QWidget* parent, const std::string& kind, const std::string&, const std::string&)
{
    NotBuiltYet(QStringLiteral("The export form (") + QStr(kind) + ")", parent);
}

void ShowMergeForm(QWidget* parent)
{
    NotBuiltYet(QStringLiteral("The merge form"), parent);
}

void OpenImportTask(QWidget* parent, const std::string& kind, const std::string&)
{
    NotBuiltYet(QStringLiteral("The import form (") + QStr(kind) + ")", parent);
}

void OpenExportTask(QWidget* parent, const std::string& kind, const std::string&)
{
    NotBuiltYet(QStringLiteral("The export form (") + QStr(kind) + ")", parent);
}

void ShowStartTaskDialog(QWidget* parent)
{
    NotBuiltYet(QStringLiteral("The task list"), parent);
}

void ShowCreateBatchFile(QWidget*)
{
    // Does nothing when the session manager has no batch file creator.
    if (TBatchFileCreator* creator = GetSessionManager()->BatchFileCreator)
        creator->Show();
}

// The leading :: picks the global function. Without it the name would resolve to this very
// function and recurse without end; the same holds for FreeSessionManager below.
void CreateSessionManager()
{
    ::CreateSessionManager();
    TTarrowindSettings::Load();
}

void FreeSessionManager()
{
    ::FreeSessionManager();
}

// --- small dialogs ---------------------------------------------------------------------

void ShowAbout(QWidget* parent)
{
    NotBuiltYet(QStringLiteral("The about box"), parent);
}

void ShowDBInfo(QWidget* parent)
{
    NotBuiltYet(QStringLiteral("The database information dialog"), parent);
}

void ShowOptions(QWidget* parent)
{
    NotBuiltYet(QStringLiteral("The options dialog"), parent);
}

void CheckUpdateAtStartup(QWidget*) {}

void CheckUpdateNow(QWidget* parent)
{
    NotBuiltYet(QStringLiteral("The update check"), parent);
}

// --- exception report ------------------------------------------------------------------

namespace {
// The error lines since the last report.
TMemoryLogAppender* ErrorMemoryLog()
{
    // Made at the first call and the same object ever after, so Start, Stop, Handle and ClearLog
    // all work on one log.
    static TMemoryLogAppender* log = [] {
        auto* a = new TMemoryLogAppender;  // lives to the end, like the logger registry
        a->SetThresholdError();
        a->Capacity = 1024;
        return a;
    }();
    return log;
}
}  // namespace

void ExceptionReportStart()
{
    // Removing first keeps the appender from being registered twice when Start is called again,
    // which would record each error double.
    TLog::GetGlobalLogger()->RemoveAppender(ErrorMemoryLog());
    TLog::GetGlobalLogger()->AddAppender(ErrorMemoryLog());
}

// Lines already gathered are kept: ExceptionReportHandle can still show them after this.
void ExceptionReportStop()
{
    TLog::GetGlobalLogger()->RemoveAppender(ErrorMemoryLog());
}

// Shows just the given text and leaves the memory log alone. TGUIAgent::HandleException therefore
// calls ExceptionReportClearLog afterwards, or the error it has just shown would come up again in
// the next ExceptionReportHandle.
void ExceptionReportShow(const std::string& text)
{
    TGUIAgent::Get()->ShowMessage(QStr(text), QMessageBox::Critical, QStringLiteral("Error"));
}

void ExceptionReportHandle(const std::string& title)
{
    const std::string text = ErrorMemoryLog()->GetText();
    // No error since the last report means no box, so this can be called after work that went
    // well.
    if (text.empty())
        return;
    // Cleared before the box opens, as the box runs an event loop: an error logged meanwhile stays
    // for the next report instead of being wiped unseen.
    ErrorMemoryLog()->Clear();
    TGUIAgent::Get()->ShowMessage(QStr(text), QMessageBox::Critical, QStr(title));
}

void ExceptionReportClearLog()
{
    ErrorMemoryLog()->Clear();
}

}  // namespace EntryPoints
