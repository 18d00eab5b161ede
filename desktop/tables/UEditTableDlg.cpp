/*
 * Edits a table by comparing the grids with a snapshot and running the difference as a script.
 * LoadTable takes the snapshot into FLoaded, RowDeleting notes the IDs of removed rows, and
 * Alteration gathers grids and deletions for BuildScript. Apply shows the script, asks for
 * confirmation and runs it. After success, or a failure that left some statements in force, the
 * table is loaded again so that the next comparison starts from the database's state. Initialize
 * must run before any of this.
 */
#include "desktop/tables/UEditTableDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <Qsci/qsciscintilla.h>

#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/UDBObjectFactory.h"
#include "database/USqlExecutor.h"
#include "database/dac/UUniDAC.h"
#include "database/UTableCreator.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/data/UDatabaseCall.h"

using namespace TableDesign;

TEditTableDlg::TEditTableDlg(QWidget* parent)
    : TTableDesignDlg(parent, QStringLiteral("EditTableDlg"), QStringLiteral("Edit Table"), false)
{
    OKBtn = ButtonBox->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = ButtonBox->addButton(QStringLiteral("Cancel"), QDialogButtonBox::ResetRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CloseBtn = ButtonBox->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Enter in a box must neither run the script nor throw the edits away.
    for (QPushButton* b : {OKBtn, CancelBtn, CloseBtn}) b->setAutoDefault(false);
    // Moving a loaded row would not move its column in the table.
    btnColumnUp->hide();
    btnColumnDown->hide();
    connect(OKBtn, &QPushButton::clicked, this, [this] { Apply(); });
    // Cancel leaves the dialog open and reads the table again, which drops the edits in the grids
    // and the recorded deletions.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        LoadTable(StdStr(cbbSchema->currentText()), FLoaded.TableName);
    });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only forward-declares TDBHelper, and unique_ptr needs the
// complete type to delete it.
TEditTableDlg::~TEditTableDlg() = default;

// Executor and dictionary are borrowed from the factory, which must outlive the dialog; helper and
// creator are owned. If either of those two is not available for the database type, this throws
// before the grids are set up.
void TEditTableDlg::Initialize(TDBObjectFactory* factory)
{
    FFactory = factory;
    FExecutor = factory->GetSqlExecutor();
    const std::string type = factory->GetDBTypeName();
    FDialect = TDBObjectFactory::CreateDBHelper(type);
    if (!FDialect || !(FCreator = TDBObjectFactory::CreateTableCreator(type)))
        throw Exception("Tables of " + type + " cannot be edited.");
    edtTableName->setReadOnly(!FDialect->CanRenameTable());
    FDictionary = factory->GetDictionary();
    SetupSchemaBox(FDictionary);
    SetupGrids(*FCreator);
}

void TEditTableDlg::LoadTable(const std::string& schema, const std::string& table)
{
    // The recorded IDs refer to the old snapshot; kept, they would delete unrelated columns or
    // indexes of the new one.
    FDeletedColumns.clear();
    FDeletedIndexes.clear();
    std::unique_ptr<TTableInfo> info = FDictionary->GetTableInfo(schema, table);
    FLoaded = TableDesign::LoadTable(*info, *FCreator, true);
    // When the dictionary leaves name or schema empty, the requested ones are used, since the
    // script and later reloads need them.
    if (FLoaded.TableName.empty()) FLoaded.TableName = table;
    if (FLoaded.Schema.empty()) FLoaded.Schema = schema;
    SelectSchema(FLoaded.Schema);
    edtTableName->setText(QStr(FLoaded.TableName));
    SetColumnRows(ColumnRows(FLoaded));
    SetIndexRows(IndexRows(FLoaded));
    ShowScriptView(false);
    ShowIndexesThenColumns();
}

// Must be called while the row is still in the grid, as its ID is read from there. A cell with "3"
// records 3; an empty or missing cell fails the conversion and records nothing.
void TEditTableDlg::RowDeleting(QTableWidget* grid, int row)
{
    const int column = grid == grdColumns ? int(ccColumnID) : int(icIndexID);
    const QTableWidgetItem* item = grid->item(row, column);
    bool ok = false;
    const int id = item ? item->text().toInt(&ok) : -1;
    if (!ok) return;  // a row added in the dialog leaves no trace
    (grid == grdColumns ? FDeletedColumns : FDeletedIndexes).push_back(id);
}

bool TEditTableDlg::Validate()
{
    // Passing the snapshot lets the check take the existing table into account, unlike in the
    // create dialog.
    const TProblem problem =
        TableDesign::Validate(StdStr(edtTableName->text()), ReadColumnRows(), ReadIndexRows(), *FCreator, &FLoaded);
    if (problem) ShowProblem(problem);
    return !problem;
}

// Combines the current grids with the deletions, which the grids no longer show. isVisibleTo asks
// whether the schema box would show if the dialog did, so the answer is right even while the
// dialog is hidden; without the box the schema stays empty.
TAlteration TEditTableDlg::Alteration() const
{
    TAlteration change;
    // The statements name the table's own schema, not whatever the box shows now.
    change.Schema = cbbSchema->isVisibleTo(this) ? FLoaded.Schema : std::string();
    change.TableName = StdStr(edtTableName->text());
    change.Columns = ReadColumnRows();
    change.Indexes = ReadIndexRows();
    change.DeletedColumns = FDeletedColumns;
    change.DeletedIndexes = FDeletedIndexes;
    return change;
}

void TEditTableDlg::BuildScript()
{
    synSql->setText(QString());
    TStringList statements;
    try {
        // Statements are appended to the list as they are built, so after an exception it still
        // holds the ones before the unsupported change, and the handler can show them.
        BuildAlterScript(FLoaded, Alteration(), *FDialect, *FCreator, statements);
    } catch (...) {
        QString text;
        for (const std::string& s : statements) text += QStr(s) + "\n";
        synSql->setText(text);
        throw;
    }
    QString text;
    for (const std::string& s : statements) text += QStr(s) + "\n";
    synSql->setText(text);
}

// Turns an exception from BuildScript into a message and false, so the caller has nothing more to
// report.
bool TEditTableDlg::BuildScriptView()
{
    if (!Validate()) return false;
    try {
        BuildScript();
    } catch (const std::exception& e) {
        TGUIAgent::Get()->ShowMessage(QStr(e.what()), QMessageBox::Critical, QString(), this);
        return false;
    }
    return true;
}

void TEditTableDlg::Apply()
{
    EndEdits();
    // Reset first, so that every early return below leaves it false.
    Applied = false;
    ShowScriptView(false);
    if (!BuildScriptView()) return;
    ShowScriptView(true);
    const std::string script = StdStr(synSql->text());
    // No difference between grids and snapshot gives a blank script, and nothing is sent to the
    // database.
    if (Trim(script).empty()) {
        TGUIAgent::Get()->ShowMessage(QStringLiteral("Nothing to change."), QMessageBox::Information, QString(), this);
        return;
    }
    if (!TGUIAgent::Get()->ConfirmBox(QStringLiteral("Modify Table?"), this)) return;
    // Decides how a failure is handled: if the database can take table changes back, no part of
    // the script stays in force and the edits can remain on screen.
    const bool allOrNothing = FDialect->CanUndoTableChanges();
    try {
        // Off the GUI thread: another session holding the table keeps the change waiting,
        // and Escape ends the wait.
        TUniConnection* connection = FFactory->GetConnection();
        DatabaseCall::TCall call;
        call.Cancel = [connection] { connection->Cancel(); };
        call.Window = this;
        DatabaseCall::Run([&] { RunTableScript(*FExecutor, *connection, *FDialect, script); }, call);
    } catch (const std::exception& e) {
        TLogger* log = TLog::GetGlobalLogger();
        log->Error(script);
        log->Error(e.what());
        const auto* failed = dynamic_cast<const ESqlScriptError*>(&e);
        const bool partly = !allOrNothing && failed && failed->Line > 1;
        std::string message = ScriptFailureMessage(e, allOrNothing);
        if (partly) {
            // What ran stays: the dialog shows the table as it now stands, so the next
            // Apply builds its script from there.
            message += "\nThe table has been loaded again as it now is.";
            // A rename is the script's first statement, so it ran.
            const std::string typed = Trim(StdStr(edtTableName->text()));
            LoadTable(FLoaded.Schema, typed == FLoaded.TableName ? FLoaded.TableName : FCreator->NormalizeNameCase(typed));
        }
        TGUIAgent::Get()->ShowMessage(QStr(message), QMessageBox::Critical, QString(), this);
        return;
    }
    // Set before the reload, so an exception from LoadTable does not hide that the script ran.
    Applied = true;
    TGUIAgent::Get()->ShowMessage(QStringLiteral("Modify Successful."), QMessageBox::Information, QString(), this);
    // Read before LoadTable overwrites the box. A new name is looked up in the case the creator
    // gives it, while an unchanged one keeps its loaded spelling, so a table stored as "Orders" is
    // not sought under another case.
    const std::string typed = Trim(StdStr(edtTableName->text()));
    LoadTable(FLoaded.Schema, typed == FLoaded.TableName ? FLoaded.TableName : FCreator->NormalizeNameCase(typed));
}
