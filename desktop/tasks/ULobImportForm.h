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
class TFileNameBox;
class TLobImportSession;
class TRadioGroup;

class TLobImportForm : public TTaskForm {
    Q_OBJECT
public:
    explicit TLobImportForm(QWidget* parent = nullptr);
    ~TLobImportForm() override;

    // "LOB" or "String": caption, column list and task kind; then the schemas and tables of
    // the current database.
    void SetFieldType(const std::string& word);

    TLobImportSession& Session() { return *FSession; }
    void FillSessionFromControls() override;
    void FillControlsFromSession() override;
    bool Validate() override;
    // Validation, then the run.
    void Import();

    QLabel* lblSchema;
    QLabel* lblTable;
    QLabel* lblImportFieldType;
    QComboBox* cbImportField;
    QRadioButton* rbLoadFromFolder;
    TFileNameBox* edtLoadFolder;
    QCheckBox* chkIncludeSubFolder;
    QLabel* lblFileExt;
    TRadioGroup* rgExt;
    QLineEdit* edtExt;
    QRadioButton* rbLoadFromList;
    TFileNameBox* edtLoadListFile;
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

protected:
    TTaskSession* TaskSession() override;
    void TableChanged() override;

private:
    void LoadFromClicked(bool fromFolder);
    void ExtClicked();
    std::unique_ptr<TLobImportSession> FSession;
};
