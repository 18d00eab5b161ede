// The export dialog: a LOB or string column of a table (with a where clause or where-list
// file) or of a SELECT out to one file per record, with its task file (".elt" or ".est").
#pragma once
#include "desktop/tasks/UTaskFormKit.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QsciScintilla;
class TFileEdit;
class TLobExportSession;
class TLobExportSessionExecutor;
class TRadioGroup;

class TLobExportForm : public TTaskForm {
    Q_OBJECT
public:
    explicit TLobExportForm(QWidget* parent = nullptr);
    ~TLobExportForm() override;

    void SetFieldType(const std::string& word);
    void SelectTable(const std::string& schema, const std::string& table);
    // A table or column the task names but the database lacks is named in a warning.
    void LoadTask(const std::string& taskFile);
    void SaveTask();

    TLobExportSession& Session() { return *FSession; }
    void FillSessionFromControls();
    void FillControlsFromSession();
    bool Validate();
    void Export();
    // The editor's text, trimmed, without one final ";".
    std::string QueryText() const;

    QLabel* lblFromType;
    TRadioGroup* rgFromType;
    QLabel* lblSchema;
    QComboBox* cbbSchema;
    QLabel* lblTable;
    QComboBox* cbTable;
    QRadioButton* rbWhereClause;
    QPlainTextEdit* memWhereClause;
    QRadioButton* rbWhereList;
    TFileEdit* edtWhereListFile;
    QLabel* lblQuery;
    QsciScintilla* edtQuery;
    QLabel* lblExportFieldType;
    QComboBox* cbExportField;
    QPushButton* btnShowImportFields;
    QLabel* Label6;
    TRadioGroup* rgName;
    QComboBox* cbNameField;
    QLabel* Label7;
    QLabel* Label2;
    TRadioGroup* rgExt;
    QComboBox* cbExtField;
    QLineEdit* edtExt;
    QLabel* Label3;
    TFileEdit* deSaveTo;
    QLabel* Label5;
    TRadioGroup* rgSubFolders;
    QSpinBox* seSubCount;
    QLabel* Label4;
    QComboBox* cbSubFolderField;
    QPushButton* btnExport;
    QPushButton* btnSave;
    QPushButton* btnHelp;

protected:
    void CloseQuery() override;

private:
    void SchemaChanged();
    void TableChanged();
    void FromTypeClicked();
    void FillFromQuery(const std::string& sql);
    void FillLists(const class TFieldTypesInfo& info);
    void WhereClicked(bool clause);
    void NameExtClicked();
    bool QueryMode() const;
    std::string FFieldType = "LOB";
    std::unique_ptr<TLobExportSession> FSession;
    std::unique_ptr<TLobExportSessionExecutor> FExecutor;
    TCurrentDatabase FDatabase;
};
