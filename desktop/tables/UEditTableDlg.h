// "Edit Table": the structure of an existing table in two grids; the differences become
// an ALTER script that the user sees and confirms before it runs.
#pragma once
#include "desktop/tables/UTableDesignDlg.h"

#include <memory>

class QPushButton;
class TDBHelper;
class TDBObjectFactory;
class TSqlExecutor;

class TEditTableDlg : public TTableDesignDlg {
    Q_OBJECT
public:
    explicit TEditTableDlg(QWidget* parent = nullptr);
    ~TEditTableDlg() override;

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* CloseBtn;

    // Binds the dialog to the factory's current database type.
    void Initialize(TDBObjectFactory* factory);
    // Fills the dialog from the database; every edit is discarded.
    void LoadTable(const std::string& schema, const std::string& table);
    bool Validate();
    // Fills synSql; raises "Operation is not supported: ..." for a change the database
    // cannot make (the statements built before it stay shown).
    void BuildScript();
    // True when the last Apply ran its script.
    bool Applied = false;

    const TableDesign::TLoadedTable& Loaded() const { return FLoaded; }

protected:
    bool BuildScriptView() override;
    void RowDeleting(QTableWidget* grid, int row) override;

private:
    void Apply();
    TableDesign::TAlteration Alteration() const;

    TDBObjectFactory* FFactory = nullptr;
    TSqlExecutor* FExecutor = nullptr;
    TDBDictionary* FDictionary = nullptr;
    std::unique_ptr<TDBHelper> FDialect;
    std::unique_ptr<TTableCreator> FCreator;
    TableDesign::TLoadedTable FLoaded;
    std::vector<int> FDeletedColumns, FDeletedIndexes;
};
