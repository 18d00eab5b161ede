// The form the create-table and edit-table dialogs share: schema and table name, the
// column and index grids with their row buttons, the script view and the view switch.
// The dialogs add their own buttons and behaviour.
#pragma once
#include <QDialog>

#include <string>
#include <vector>

#include "core/UTypes.h"
#include "desktop/tables/UTableDesign.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QsciScintilla;
class TDBDictionary;
class TTableCreator;

// An SQL editor (fixed-pitch font, line numbers, SQL highlighting).
QsciScintilla* MakeSqlEditor(QWidget* parent, const QString& name, bool readOnly);

class TTableDesignDlg : public QDialog {
    Q_OBJECT
public:
    QWidget* pnlDesign;
    QLabel* lblSchema;
    QComboBox* cbbSchema;
    QLineEdit* edtTableName;
    QLabel* lblFieldTypeMode;
    QComboBox* cbbFieldTypeMode;
    QTabWidget* pcTable;
    QWidget* tsColumns;
    QWidget* tsIndexes;
    QTableWidget* grdColumns;
    QToolButton* btnInsertColumn;
    QToolButton* btnDeleteColumn;
    QToolButton* btnColumnUp;
    QToolButton* btnColumnDown;
    QTableWidget* grdIndexes;
    QToolButton* btnInsertIndex;
    QToolButton* btnDeleteIndex;
    QWidget* pnlSql;
    QsciScintilla* synSql;
    QComboBox* cbbChangeView;
    QDialogButtonBox* ButtonBox;

    // The grids' rows as the user left them.
    std::vector<TableDesign::TColumnRow> ReadColumnRows() const;
    std::vector<TableDesign::TIndexRow> ReadIndexRows() const;
    void SetColumnRows(const std::vector<TableDesign::TColumnRow>& rows);
    void SetIndexRows(const std::vector<TableDesign::TIndexRow>& rows);
    // Appends an empty row (the grids' insert buttons insert below the current row).
    int InsertColumnRow(int at);
    int InsertIndexRow(int at);

    // The "Data Type" list, the optional grid columns and the Indexes tab from the creator.
    void SetupGrids(const TTableCreator& creator);
    // The schema box from the dictionary (hidden where the database has no schemas).
    void SetupSchemaBox(TDBDictionary* dictionary);
    void SelectSchema(const std::string& schema);
    // The schema the statements name: "" where the box is hidden.
    std::string SchemaText() const;
    // Shows the first problem: message box, its page, its cell or box.
    void ShowProblem(const TableDesign::TProblem& problem);
    void ShowScriptView(bool sql);
    // Commits a cell still being edited in either grid.
    void EndEdits();

protected:
    // `fieldTypeMode`: the create dialog's "Field Type " box.
    TTableDesignDlg(QWidget* parent, const QString& name, const QString& caption, bool fieldTypeMode);
    // Run when "View SQL" is chosen; false keeps the design view.
    virtual bool BuildScriptView() = 0;
    void ShowIndexesThenColumns();
    void DeleteRow(QTableWidget* grid, const QString& what);
    void InsertRow(QTableWidget* grid);
    // Swaps the current row with the one `delta` rows away; nothing at either end.
    void MoveRow(QTableWidget* grid, int delta);
    // Told before a row of a grid is removed.
    virtual void RowDeleting(QTableWidget*, int) {}

private:
    void OnChangeView();
};
