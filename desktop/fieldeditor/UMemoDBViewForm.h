// The "Text" view: the value as plain text, with find, find next and replace, and the font
// kept in conf.ini.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TMemoDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TMemoDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("Text"); }
    TViewKind Kind() const override { return TViewKind::Text; }
    QString GetFileFilter() const override;
    bool IsModified() const override;
    void ApplyToField() override;
    void SetDataLink(TFieldDataLink* link) override;
    void ClearView() override;
    void SaveToFile() override;
    void LoadFromFile() override;
    bool ShowOnlyHead(const QString& why) override;
    void ChangeFont() override;

    QPlainTextEdit* Memo() const { return FMemo; }
    // The memo's text with LF line ends; unlike toPlainText, a no-break space stays one.
    QString EditorText() const;
    // Searches forward from the cursor for the find box's text; false when not found.
    bool FindNext();
    // Replaces the selected occurrence, if one is selected, and selects the next; true when
    // one was replaced.
    bool Replace();
    // Replaces every occurrence; returns how many.
    int ReplaceAll();

private:
    void LoadText();
    QString FHeadReason;  // the next value is shown only in its head, for this
    void ShowSearchBar(bool replace);
    void OfferReplaceWhereEditable();
    QPlainTextEdit* FMemo;
    QWidget* FSearchBar;
    QLineEdit* FFindText;
    QLineEdit* FReplaceText;
    QPushButton* FReplace;
    QPushButton* FReplaceAll;
    QLabel* FReplaceLabel;
    QCheckBox* FMatchCase;
    bool FLoading = false;
    QByteArray FLineEnd = "\n";  // the value's own, written back on an edit
    QString FReadOnlyReason;     // why the memo may not edit this value
};
