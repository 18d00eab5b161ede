// The merge dialog "Merge LOBs to a file": every value of one column of a table appended to
// one file, with progress and Stop. It has no task file.
#pragma once
#include "desktop/tasks/UTaskFormKit.h"

class QComboBox;
class QPlainTextEdit;
class TFileNameBox;

class TLobMergeForm : public TTaskForm {
    Q_OBJECT
public:
    explicit TLobMergeForm(QWidget* parent = nullptr);
    // The schemas and tables of the current database.
    void Init();
    bool Validate() override;
    // Validation, then the merge.
    void Merge();

    QLabel* lbl1;
    QLabel* Label5;
    QLabel* Label1;
    QComboBox* cbLobField;
    QLabel* lblWhere;
    QPlainTextEdit* memWhere;
    QLabel* lbl2;
    TFileNameBox* edtSaveFile;
    QPushButton* btnSave;

protected:
    void TableChanged() override;
};
