// "Create Table": a new table designed in two grids, its CREATE script shown and run
// through the table creator; the same form in view-only mode shows an existing table's
// structure and CREATE script.
#pragma once
#include "desktop/tables/UTableDesignDlg.h"

#include <map>

class QPushButton;
class TDBObjectFactory;

// "Execute SQL": the script to run, editable; the status tells how the last run went.
class TTableCreateExecuteForm : public QDialog {
    Q_OBJECT
public:
    explicit TTableCreateExecuteForm(QWidget* parent);
    QsciScintilla* edtSql;
    QPushButton* btnExecute;
    QPushButton* btnCancel;

    void SetTableCreator(TTableCreator* creator) { FCreator = creator; }
    // Generates the creator's script, shows it modally; "created", "failed", "canceled"
    // or "" when the window was closed without either button.
    std::string Run();
    std::string Status;

private:
    void Execute();
    TTableCreator* FCreator = nullptr;
};

class TCreateTableDlg : public TTableDesignDlg {
    Q_OBJECT
public:
    explicit TCreateTableDlg(QWidget* parent = nullptr);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    TTableCreateExecuteForm* ExecuteForm;

    // Borrowed; null after the use of a view-only dialog.
    void SetTableCreator(TTableCreator* creator);
    void SetDictionary(TDBDictionary* dictionary) { SetupSchemaBox(dictionary); }
    void SetTableName(const std::string& name);
    std::string GetTableName() const;
    void LoadFromTableInfo(const TTableInfo& info);
    void SetViewOnly();
    void ResetView() { ShowScriptView(false); }
    bool ValidateInput();
    // The structure the grids describe.
    TTableInfo TableInfo() const;

    bool Created = false;

protected:
    bool BuildScriptView() override;

private:
    void ApplyFieldTypeMode();
    void OnOK();
    TTableCreator* FCreator = nullptr;
    bool FViewOnly = false;
    std::map<std::string, std::string> FTypeMap;  // column name=type as loaded
};

// The three entry points of the object tree.
namespace TableDialogs {
// Opens the create dialog empty; true when a table was created (its name in `created`).
bool CreateTable(QWidget* parent, TDBObjectFactory* factory, std::string* created = nullptr);
// The structure and CREATE script of a table, read-only.
void ViewTableStruct(QWidget* parent, TDBObjectFactory* factory, const std::string& schema,
                     const std::string& table);
// The edit dialog on a table; true when an Apply ran.
bool EditTable(QWidget* parent, TDBObjectFactory* factory, const std::string& schema, const std::string& table);
}  // namespace TableDialogs
