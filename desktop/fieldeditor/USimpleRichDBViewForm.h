// The "Rich" view: the value as an RTF document, edited in place and written back as RTF.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

class QLabel;
class QTextEdit;

// What a list of RTF control words (\trowd, \qc...) stands for, for a reader: "tables and
// paragraph layout"; up to three words of no known kind are named as they are, more counted.
QString DescribeRtfWords(const QStringList& words);

class TSimpleRichDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TSimpleRichDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("Rich"); }
    TViewKind Kind() const override { return TViewKind::Rich; }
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
    // The line above the document naming what saving from this view leaves out; hidden
    // when it keeps the whole document.
    QLabel* DropNotice() const { return FDropNotice; }

private:
    void LoadRichText();
    QTextEdit* FRich;
    QLabel* FDropNotice;
    QString FReadOnlyReason;  // why the document may not be edited here
};
