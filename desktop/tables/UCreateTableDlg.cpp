/*
 * Takes a table design from the grids to the database, and shows an existing table in the same
 * dialog. OnOK validates the grids, packs them into a TTableInfo and lends it to the creator while
 * the execute form generates, shows and runs the script. The form answers with a status string,
 * which decides whether the dialog closes. Dialog and form borrow one TTableCreator, owned by the
 * entry point for the length of its call; it has to be set before the grids are loaded, validated
 * or turned into a script.
 */
#include "desktop/tables/UCreateTableDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "database/UTableCreator.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "database/UUniSqlExecutor.h"
#include "desktop/data/UDatabaseCall.h"
#include "desktop/tables/UEditTableDlg.h"
#include "engine/UTextEncoding.h"

using namespace TableDesign;

// --- execute form -------------------------------------------------------------------------

TTableCreateExecuteForm::TTableCreateExecuteForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TableCreateExecuteForm"));
    setWindowTitle(QStringLiteral("Execute SQL"));
    edtSql = MakeSqlEditor(this, QStringLiteral("edtSql"), false);
    auto* buttons = new QDialogButtonBox(this);
    btnExecute = buttons->addButton(QStringLiteral("&Execute"), QDialogButtonBox::AcceptRole);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    btnExecute->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The box's accepted signal is not connected, so a click on Execute closes the form only
    // through Execute(), after a successful run.
    connect(btnExecute, &QPushButton::clicked, this, [this] { Execute(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        Status = "canceled";
        reject();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtSql, 1);
    layout->addWidget(buttons);
    resize(640, 420);
}

// The caller must have given the creator its table info first, and must keep that info alive until
// this returns, since exec() blocks here.
std::string TTableCreateExecuteForm::Run()
{
    Status.clear();  // a window closed by its frame tells nothing of an earlier run
    FCreator->GenerateSQL();
    edtSql->setText(QStr(FCreator->GetScript()));
    exec();
    return Status;
}

void TTableCreateExecuteForm::Execute()
{
    try {
        bool done = false;
        // Read before the call starts, because the work runs off the GUI thread, where widgets
        // must not be touched. The user's edits to the generated script are what runs.
        const std::string script = StdStr(edtSql->text());
        // Cancelling needs the connection behind the executor. With another kind of executor the
        // cast gives null and the call gets no cancel function.
        const auto* executor = dynamic_cast<const TUniSqlExecutor*>(FCreator->SqlExecutor);
        TUniConnection* connection = executor ? executor->GetConnection() : nullptr;
        DatabaseCall::TCall call;
        if (connection)
            call.Cancel = [connection] { connection->Cancel(); };
        call.Window = this;
        // The lambda writes to a local by reference and the next line reads it, so this relies on
        // Run returning only when the work has ended.
        DatabaseCall::Run([&] { done = FCreator->ExecuteSQL(script); }, call);
        Status = done ? "created" : "failed";
    } catch (const std::exception& e) {
        TGUIAgent::Get()->ShowMessage(QStr(ScriptFailureMessage(e)), QMessageBox::Critical, QString(), this);
        // The form stays open with the script so that it can be corrected and run again. Status
        // keeps the value it had before this attempt.
        return;
    }
    if (Status == "created") accept();
}

// --- create dialog ------------------------------------------------------------------------

TCreateTableDlg::TCreateTableDlg(QWidget* parent)
    : TTableDesignDlg(parent, QStringLiteral("CreateTableDlg"), QStringLiteral("Create Table"), true)
{
    OKBtn = ButtonBox->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = ButtonBox->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // One form serves every press of OK; as a child of the dialog it is deleted with it.
    ExecuteForm = new TTableCreateExecuteForm(this);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        Created = false;
        reject();
    });
    // The activated signal comes only from a choice by the user. The setCurrentIndex(0) calls in
    // SetTableCreator and LoadFromTableInfo therefore do not overwrite the types in the grid.
    connect(cbbFieldTypeMode, &QComboBox::activated, this, [this] { ApplyFieldTypeMode(); });
}

// Null just drops the borrowed pointer here and in the execute form; grids and type list stay as
// they are.
void TCreateTableDlg::SetTableCreator(TTableCreator* creator)
{
    FCreator = creator;
    ExecuteForm->SetTableCreator(creator);
    if (!creator) return;
    SetupGrids(*creator);
    cbbFieldTypeMode->clear();
    cbbFieldTypeMode->addItem(QStringLiteral("Auto Detect"));
    for (const std::string& mode : creator->FieldTypeModes) cbbFieldTypeMode->addItem(QStr(mode));
    cbbFieldTypeMode->setCurrentIndex(0);
}

// The name is cleaned by the creator's rules only once a creator is set, so SetTableCreator goes
// first.
void TCreateTableDlg::SetTableName(const std::string& name)
{
    edtTableName->setText(QStr(FCreator ? FCreator->CleanTableName(name) : name));
}

std::string TCreateTableDlg::GetTableName() const { return StdStr(edtTableName->text()); }

// Needs a creator, which is dereferenced without a test, and SetViewOnly beforehand if the tick
// boxes are to be locked.
void TCreateTableDlg::LoadFromTableInfo(const TTableInfo& info)
{
    SelectSchema(info.Schema);
    SetTableName(info.TableName);
    const TLoadedTable table = TableDesign::LoadTable(info, *FCreator, false);
    // Keeps the loaded types by column name, so that ApplyFieldTypeMode can bring them back after
    // another mode has overwritten the grid.
    FTypeMap.clear();
    for (const TLoadedColumn& c : table.Columns) FTypeMap[c.Shown.Name] = c.Shown.FieldType;
    // Rows of a structure are shown, not edited: they carry no row IDs.
    std::vector<TColumnRow> columns = ColumnRows(table);
    for (TColumnRow& c : columns) c.Loaded = -1;
    std::vector<TIndexRow> indexes = IndexRows(table);
    for (TIndexRow& x : indexes) x.Loaded = -1;
    SetColumnRows(columns);
    SetIndexRows(indexes);
    if (FViewOnly)  // shown, not ticked by a click
        for (int r = 0; r < grdColumns->rowCount(); ++r)
            for (int c : {ccNotNull, ccPrimaryKey, ccAutoIncrement})
                grdColumns->item(r, c)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cbbFieldTypeMode->setCurrentIndex(0);
    ShowIndexesThenColumns();
}

// Call it before LoadFromTableInfo, which reads the flag when it locks the cells. With Cancel
// hidden, OK remains as the button to close, and OnOK then accepts without validating or running
// anything.
void TCreateTableDlg::SetViewOnly()
{
    FViewOnly = true;
    cbbSchema->setEnabled(false);
    edtTableName->setEnabled(false);
    cbbFieldTypeMode->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{btnInsertColumn, btnDeleteColumn, btnColumnUp, btnColumnDown,
                                                      btnInsertIndex, btnDeleteIndex, CancelBtn})
        w->hide();
    for (QTableWidget* grid : {grdColumns, grdIndexes}) {
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
}

// Overwrites the type of every row. If "id" was loaded as INTEGER, choosing TEXT shows TEXT, and
// Auto Detect finds "id" in FTypeMap and shows INTEGER again. The lookup uses the name now in the
// grid, so a renamed or added column gets an empty type.
void TCreateTableDlg::ApplyFieldTypeMode()
{
    const QString mode = cbbFieldTypeMode->currentText();
    const bool autoDetect = IsAutoDetect(StdStr(mode));
    for (int r = 0; r < grdColumns->rowCount(); ++r) {
        QString type = mode;
        if (autoDetect) {
            const auto it = FTypeMap.find(StdStr(grdColumns->item(r, ccName)->text()));
            type = it == FTypeMap.end() ? QString() : QStr(it->second);
        }
        grdColumns->item(r, ccType)->setText(type);
    }
}

TTableInfo TCreateTableDlg::TableInfo() const
{
    return FillTableInfo(SchemaText(), GetTableName(), ReadColumnRows(), ReadIndexRows(), *FCreator);
}

// The null argument stands for the loaded table: a new table has none to be compared with.
bool TCreateTableDlg::ValidateInput()
{
    const TProblem problem = Validate(GetTableName(), ReadColumnRows(), ReadIndexRows(), *FCreator, nullptr);
    if (problem) ShowProblem(problem);
    return !problem;
}

// The creator holds a pointer to the local info, so it is cleared on both ways out; otherwise it
// would point to a dead object. Errors leave as exceptions, never as false.
bool TCreateTableDlg::BuildScriptView()
{
    TTableInfo info = TableInfo();
    FCreator->SetTableInfo(&info);
    try {
        FCreator->GenerateSQL();
    } catch (...) {
        FCreator->SetTableInfo(nullptr);
        throw;
    }
    FCreator->SetTableInfo(nullptr);
    synSql->setText(QStr(FCreator->GetScript()));
    return true;
}

void TCreateTableDlg::OnOK()
{
    if (FViewOnly) {
        accept();
        return;
    }
    Created = false;
    // Comes before validation and TableInfo, which both read the grids, so that a cell still being
    // edited is counted.
    EndEdits();
    if (!ValidateInput()) return;
    TTableInfo info = TableInfo();
    // The same info must last through the whole modal run, as the form generates the script from
    // it.
    FCreator->SetTableInfo(&info);
    std::string status;
    try {
        status = ExecuteForm->Run();
    } catch (...) {
        FCreator->SetTableInfo(nullptr);
        throw;
    }
    FCreator->SetTableInfo(nullptr);
    const QString name = QStr(Trim(GetTableName()));
    // "canceled" and the empty status show no message and leave the dialog open with the design
    // intact.
    if (status == "created") {
        TGUIAgent::Get()->ShowMessage(QStringLiteral("Table ") + name + QStringLiteral(" created."),
                                      QMessageBox::Information, QString(), this);
        Created = true;
        accept();
    } else if (status == "failed") {
        TGUIAgent::Get()->ShowMessage(QStringLiteral("Table ") + name + QStringLiteral(" create failed."),
                                      QMessageBox::Information, QString(), this);
    }
}

// --- entry points -------------------------------------------------------------------------

namespace TableDialogs {

bool CreateTable(QWidget* parent, TDBObjectFactory* factory, std::string* created)
{
    // Declared before the dialog and so destroyed after it, which keeps the borrowed pointer valid
    // for the dialog's whole life.
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(factory->GetDBTypeName());
    if (!creator) throw Exception("Tables of " + factory->GetDBTypeName() + " cannot be created here.");
    creator->SetSqlExecutor(factory->GetSqlExecutor());
    TCreateTableDlg dlg(parent);
    dlg.SetTableCreator(creator.get());
    dlg.SetDictionary(factory->GetDictionary());
    dlg.SetTableName("");
    dlg.SetColumnRows({});
    dlg.SetIndexRows({});
    dlg.exec();
    // Filled in whether or not a table was made, so callers should look at the return value first.
    if (created) *created = dlg.GetTableName();
    return dlg.Created;
}

void ViewTableStruct(QWidget* parent, TDBObjectFactory* factory, const std::string& schema,
                     const std::string& table)
{
    std::unique_ptr<TTableInfo> info = factory->GetDictionary()->GetTableInfo(schema, table);
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(factory->GetDBTypeName());
    if (!creator) throw Exception("Tables of " + factory->GetDBTypeName() + " cannot be shown here.");
    TCreateTableDlg dlg(parent);
    dlg.SetViewOnly();
    dlg.SetTableCreator(creator.get());
    dlg.SetDictionary(factory->GetDictionary());
    dlg.LoadFromTableInfo(*info);
    dlg.exec();
    dlg.ResetView();
    dlg.SetTableCreator(nullptr);
}

bool EditTable(QWidget* parent, TDBObjectFactory* factory, const std::string& schema, const std::string& table)
{
    TEditTableDlg dlg(parent);
    // Initialize has to precede LoadTable, which uses the dictionary and creator it sets.
    dlg.Initialize(factory);
    dlg.LoadTable(schema, table);
    dlg.exec();
    return dlg.Applied;
}

}  // namespace TableDialogs
