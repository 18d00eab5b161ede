// The "Rich" view: the value as an RTF document, edited in place and written back as RTF.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

class QTextEdit;

class TSimpleRichDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TSimpleRichDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("Rich"); }
    QString GetFileFilter() const override
    {
        return QStringLiteral("Rich text file (*.rtf)|*.rtf|Txet file (*.txt)|*.txt|All (*.*)|*.*");
    }
    // A key press that changes nothing (arrows, a selection) leaves it False.
    bool IsModified() const override;
    void ApplyToField() override;
    void SetDataLink(TFieldDataLink* link) override;
    void ClearView() override;
    void LoadFromFile() override;
    QTextEdit* RichMemo() const { return FRich; }

private:
    void LoadRichText();
    QTextEdit* FRich;
};
