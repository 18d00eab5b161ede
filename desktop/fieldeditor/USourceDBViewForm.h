// The "Xml" and "JSON" views: the value's text in a source editor with line numbers and
// folding, coloured by the lexer of its language.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

class QsciLexer;
class QsciScintilla;

class TSourceDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    void SetDataLink(TFieldDataLink* link) override;
    void ApplyToField() override;
    void ClearView() override;
    void LoadFromFile() override;
    QsciScintilla* Editor() const { return FEditor; }

protected:
    TSourceDBViewForm(QWidget* parent, const QString& editorName, QsciLexer* lexer);
    void ReloadEditor();
    QsciScintilla* FEditor;
    bool FLoading = false;
    QString FReadOnlyReason;  // why the editor may not edit this value
    // The value starts with a byte-order mark, which the editor drops: it is written back
    // before the editor's text.
    bool FByteOrderMark = false;
};

class TXmlDBViewForm : public TSourceDBViewForm {
    Q_OBJECT
public:
    explicit TXmlDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("Xml"); }
    TViewKind Kind() const override { return TViewKind::Xml; }
    QString GetFileFilter() const override { return QStringLiteral("Xml file (*.xml)|*.xml"); }
};

class TJsonDBViewForm : public TSourceDBViewForm {
    Q_OBJECT
public:
    explicit TJsonDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("JSON"); }
    TViewKind Kind() const override { return TViewKind::Json; }
    QString GetFileFilter() const override
    {
        return QStringLiteral("Json file (*.js;*.json)|*.js;*.json|Text file (*.txt)|*.txt|All (*.*)|*.*");
    }
};
