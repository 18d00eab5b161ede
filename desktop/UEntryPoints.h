// Where the main window and the start-up reach the forms of the other desktop features:
// one function per entry point, so the frame does not include every form.
#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QSize;
class QLabel;
class QMenu;
class QTreeWidget;
class QWidget;
class TDBObjectFactory;
class TLobObjectFactory;

namespace EntryPoints {

// --- logon (the switchable logon dialog) ---
// Shows the logon dialog modally; true when the factory's connection is connected afterwards.
bool ShowLogonDialog(TDBObjectFactory* dbFactory, TLobObjectFactory* lobFactory);
// Frees the per-type logon dialogs kept between logons (when the main window goes).
void FreeLogonForms();

// --- database object tree ---
// The widgets of the main window the tree works in.
struct TObjectViewParts {
    QTreeWidget* Tree = nullptr;       // tvDB
    QLabel* SchemaLabel = nullptr;     // lblSchema
    QComboBox* SchemaBox = nullptr;    // cbbSchema
    QMenu* TreeMenu = nullptr;         // pmTree
    QMenu* DatabaseMenu = nullptr;     // mniDatabase
};
// What the main window asks of the tree.
class TObjectView {
public:
    virtual ~TObjectView() = default;
    virtual void Load(TDBObjectFactory* factory) = 0;
    virtual void Clear() = 0;
    virtual std::string GetSelectedSchema() = 0;
    virtual std::string GetSelectedTable() = 0;   // "" for a view, a folder or nothing
    virtual std::string GetSelectedObject() = 0;  // a table or view, "" otherwise
    // Run by the tree's "View Table Data" and a double click on a table or view.
    std::function<void()> OnViewData;
};
std::unique_ptr<TObjectView> CreateObjectView(const TObjectViewParts& parts);

// --- table dialogs (reached from the object tree) ---
// The create-table dialog for a new table of the factory's current type.
void ShowCreateTable(QWidget* parent, TDBObjectFactory* factory);
// A table's structure and CREATE script, read-only.
void ShowTableStruct(QWidget* parent, TDBObjectFactory* factory, const std::string& schema, const std::string& table);
// The edit-table dialog of a table.
void EditTableStruct(QWidget* parent, TDBObjectFactory* factory, const std::string& schema, const std::string& table);

// --- query window (a child form in a tab) ---
// A new query window inside `sheet` (its owner); nullptr when it cannot be made.
QWidget* CreateQueryForm(QWidget* sheet);
// At an idle moment after the main window is shown: what the first query window needs,
// and a window of about `size` made ahead for the next one.
void PrepareQueryForms(const QSize& size);
// Frees the window made ahead (the main window is going).
void FreePreparedQueryForm();
void QuerySetSql(QWidget* queryForm, const std::string& sql);
void QueryRun(QWidget* queryForm);

// --- task forms (modal) ---
// kind is "LOB" or "String"; schema and table may be empty.
void ShowImportForm(QWidget* parent, const std::string& kind, const std::string& schema, const std::string& table);
void ShowExportForm(QWidget* parent, const std::string& kind, const std::string& schema, const std::string& table);
void ShowMergeForm(QWidget* parent);
void OpenImportTask(QWidget* parent, const std::string& kind, const std::string& taskFile);
void OpenExportTask(QWidget* parent, const std::string& kind, const std::string& taskFile);
void ShowStartTaskDialog(QWidget* parent);
// The shell-file dialog of the process's shell-file creator.
void ShowCreateBatchFile(QWidget* parent);
// Made by the application object after the factories, freed before them.
void CreateSessionManager();
void FreeSessionManager();

// --- small dialogs ---
void ShowAbout(QWidget* parent);
void ShowDBInfo(QWidget* parent);
void ShowOptions(QWidget* parent);
void CheckUpdateAtStartup(QWidget* parent);
void CheckUpdateNow(QWidget* parent);

// --- exception report ---
// The error memory log on "Global" (threshold error) and its removal.
void ExceptionReportStart();
void ExceptionReportStop();
// The report with the text.
void ExceptionReportShow(const std::string& text);
// The report under the title when error lines were logged since the last report.
void ExceptionReportHandle(const std::string& title);
// Forgets the error lines logged so far.
void ExceptionReportClearLog();
// Frees the report's dialog (the application is going).
void ExceptionReportFree();

}  // namespace EntryPoints
