// The import dialog: files of a folder (or of a list file) into a LOB or string column, one
// file per row, with its task file (".ilt" or ".ist").
#pragma once
#include "desktop/tasks/UTaskFormKit.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class TFileEdit;
class TLobImportSession;
class TLobImportSessionExecutor;
class TRadioGroup;

class TLobImportForm : public TTaskForm {
    Q_OBJECT
public:
    explicit TLobImportForm(QWidget* parent = nullptr);
    ~TLobImportForm() override;

    // "LOB" or "String": caption, column list and task kind; then the schemas and tables of
    // the current database.
    void SetFieldType(const std::string& word);
    void SelectTable(const std::string& schema, const std::string& table);
    // The task file's settings into the controls; a table or column that is not there any
    // more is named in a warning and the rest is loaded.
    void LoadTask(const std::string& taskFile);
    void SaveTask();

    TLobImportSession& Session() { return *FSession; }
    void FillSessionFromControls();
    void FillControlsFromSession();
    // The first failing check's message box and focus; false when one failed.
    bool Validate();
    // Validation, then the run.
    void Import();

    QLabel* lblSchema;
    QComboBox* cbbSchema;
    QLabel* lblTable;
    QComboBox* cbTable;
    QLabel* lblImportFieldType;
    QComboBox* cbImportField;
    QRadioButton* rbLoadFromFolder;
    TFileEdit* edtLoadFolder;
    QCheckBox* chkIncludeSubFolder;
    QLabel* lblFileExt;
    TRadioGroup* rgExt;
    QLineEdit* edtExt;
    QRadioButton* rbLoadFromList;
    TFileEdit* edtLoadListFile;
    QLabel* lblFilenameField;
    QComboBox* cbNameField;
    QCheckBox* chkIncludeNameExt;
    QLabel* lblImortType;
    TRadioGroup* rgImportType;
    QCheckBox* chkMoreOptions;
    QWidget* pnlMoreOptions;
    QLabel* Label1;
    QComboBox* cbbFolderField;
    QLabel* Label2;
    QComboBox* cbbFileExtensionField;
    QCheckBox* chkAfterLoadFrom;
    QPushButton* btnImport;
    QPushButton* btnSave;
    QPushButton* btnHelp;

protected:
    void CloseQuery() override;

private:
    void SchemaChanged();
    void TableChanged();
    void LoadFromClicked(bool fromFolder);
    void ExtClicked();
    std::string FFieldType = "LOB";
    std::unique_ptr<TLobImportSession> FSession;
    std::unique_ptr<TLobImportSessionExecutor> FExecutor;
    TCurrentDatabase FDatabase;
};
