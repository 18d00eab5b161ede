// The "Rich" view: the value as an RTF document, edited in place and written back as RTF.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

class QTextEdit;

// What a list of RTF control words (\trowd, \sa...) stands for, for a reader: "paragraph
// layout and tables"; a word of no known kind is named as it is.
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

private:
    void LoadRichText();
    QTextEdit* FRich;
    QString FReadOnlyReason;  // why the document may not be edited here
};
