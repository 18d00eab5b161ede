/*
 * Ties a data link, a view selector and a dialog together into one reusable editor, and picks the
 * kind of editor from a field's type. The constructor wires the three up once; EditField then
 * binds a field for one run of the dialog and unbinds it again. The editor owns the selector and
 * the link, while the dialog is a child of the owner widget and is only tracked.
 */
#include "desktop/fieldeditor/UFieldEditor.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UCommonFieldEditForm.h"
#include "desktop/fieldeditor/UDBViewFormSelector.h"

#include <QWidget>

TFieldEditor::TFieldEditor(QWidget* owner, std::unique_ptr<TDBViewFormSelector> selector, TTabs tabs)
    : QObject(nullptr), FDataLink(new TFieldDataLink(this)), FSelector(std::move(selector))
{
    // The selector and the form share this one link, and both have it before SetSelector creates
    // the views.
    FSelector->SetDataLink(FDataLink);
    auto* form = new TCommonFieldEditForm(owner);
    if (tabs == TTabs::Hidden)
        form->HideTabs();
    FEditForm = form;
    FEditForm->SetDataLink(FDataLink);
    FEditForm->SetSelector(FSelector.get());
}

TFieldEditor::~TFieldEditor()
{
    // The dialog and its views go before the selector whose entries point at them.
    delete FEditForm;
}

QString TFieldEditor::DataField() const { return FDataLink->FieldName(); }
void TFieldEditor::SetDataField(const QString& name) { FDataLink->SetFieldName(name); }
TDataSource* TFieldEditor::DataSource() const { return FDataLink->DataSource(); }
void TFieldEditor::SetDataSource(TDataSource* source) { FDataLink->SetDataSource(source); }
bool TFieldEditor::ReadOnly() const { return FDataLink->ReadOnly(); }
void TFieldEditor::SetReadOnly(bool readOnly) { FDataLink->SetReadOnly(readOnly); }

bool TFieldEditor::Edit() { return FEditForm->Execute(); }

TStringEditor::TStringEditor(QWidget* owner)
    : TFieldEditor(owner, std::make_unique<TStringDBViewFormSelector>(), TTabs::Hidden)
{
}

TBinaryEditor::TBinaryEditor(QWidget* owner) : TFieldEditor(owner, std::make_unique<TBinaryDBViewFormSelector>()) {}

TBlobFieldEditor::TBlobFieldEditor(QWidget* owner) : TFieldEditor(owner, std::make_unique<TBlobDBViewFormSelector>()) {}

TFieldEditorKind FieldEditorKindOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
        return TFieldEditorKind::String;
    case ftBytes:
    case ftVarBytes:
        return TFieldEditorKind::Binary;
    default:
        // Only types not listed above get here, so the string and byte types never depend on the
        // BLOB test. None makes CreateFieldEditor return null, which callers have to check.
        return IsBlobFieldType(type) ? TFieldEditorKind::Blob : TFieldEditorKind::None;
    }
}

std::unique_ptr<TFieldEditor> CreateFieldEditor(TFieldEditorKind kind, QWidget* owner)
{
    switch (kind) {
    case TFieldEditorKind::String: return std::make_unique<TStringEditor>(owner);
    case TFieldEditorKind::Binary: return std::make_unique<TBinaryEditor>(owner);
    case TFieldEditorKind::Blob: return std::make_unique<TBlobFieldEditor>(owner);
    case TFieldEditorKind::None: break;
    }
    return nullptr;
}

bool EditField(TFieldEditor& editor, TDataSource* source, const QString& field, bool readOnly, QWidget* grid)
{
    editor.SetDataField(field);
    editor.SetDataSource(source);
    editor.SetReadOnly(readOnly);
    if (grid)
        grid->setEnabled(false);
    // The destructor runs on return and on an exception alike, after Edit has produced its result.
    // An editor is reused for many cells, so a binding left behind would keep it attached to the
    // last source.
    struct TUnbind {
        TFieldEditor& E;
        QWidget* G;
        ~TUnbind()
        {
            if (G)
                G->setEnabled(true);
            E.SetDataSource(nullptr);
            E.SetDataField(QString());
        }
    } unbind{editor, grid};
    return editor.Edit();
}
