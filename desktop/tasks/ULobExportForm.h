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
class TFileNameBox;
class TLobExportSession;
class TRadioGroup;

class TLobExportForm : public TTaskForm {
    Q_OBJECT
public:
    explicit TLobExportForm(QWidget* parent = nullptr);
    ~TLobExportForm() override;

    // "LOB" or "String": caption, column lists and task kind; then the schemas and tables of
    // the current database.
    void SetFieldType(const std::string& word);

    TLobExportSession& Session() { return *FSession; }
    void FillSessionFromControls() override;
    void FillControlsFromSession() override;
    bool Validate() override;
    void Export();
    // The editor's text, trimmed, without one final ";".
    std::string QueryText() const;

    QLabel* lblFromType;
    TRadioGroup* rgFromType;
    QLabel* lblSchema;
    QLabel* lblTable;
    QRadioButton* rbWhereClause;
    QPlainTextEdit* memWhereClause;
    QRadioButton* rbWhereList;
    TFileNameBox* edtWhereListFile;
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
    TFileNameBox* deSaveTo;
    QLabel* Label5;
    TRadioGroup* rgSubFolders;
    QSpinBox* seSubCount;
    QLabel* Label4;
    QComboBox* cbSubFolderField;
    QPushButton* btnExport;
    QPushButton* btnSave;

protected:
    TTaskSession* TaskSession() override;
    void TableChanged() override;

private:
    void FromTypeClicked();
    void FillFromQuery(const std::string& sql);
    void FillLists(const class TFieldTypesInfo& info);
    void WhereClicked(bool clause);
    void NameExtClicked();
    void SubFoldersClicked();
    bool QueryMode() const;
    std::unique_ptr<TLobExportSession> FSession;
};
