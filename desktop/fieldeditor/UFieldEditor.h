// The field data editor: a modal dialog on one field of a data source's current record, in
// three kinds (string, raw bytes, BLOB and memo). A data window makes one of each kind and
// reuses it for every cell; EditField is the one call a window needs.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "database/dac/UUniDAC.h"
#include "desktop/fieldeditor/UFieldEditForm.h"

class QWidget;
class TDataSource;
class TDBViewFormSelector;
class TFieldDataLink;
class TFieldEditForm;

class TFieldEditor : public QObject {
    Q_OBJECT
public:
    ~TFieldEditor() override;
    TFieldDataLink* DataLink() const { return FDataLink; }
    TFieldEditForm* EditForm() const { return FEditForm; }
    TDBViewFormSelector* Selector() const { return FSelector.get(); }

    QString DataField() const;
    void SetDataField(const QString& name);
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    // Shows the dialog; false, showing nothing, when the field cannot be found.
    bool Edit();

protected:
    // A kind differs only in the views it offers and whether their tabs show.
    enum class TTabs { Shown, Hidden };
    TFieldEditor(QWidget* owner, std::unique_ptr<TDBViewFormSelector> selector, TTabs tabs = TTabs::Shown);

private:
    TFieldDataLink* FDataLink;
    std::unique_ptr<TDBViewFormSelector> FSelector;
    QPointer<TFieldEditForm> FEditForm;  // a child of the owner, which may go first
};

// A short text: its one view, without tabs.
class TStringEditor : public TFieldEditor {
    Q_OBJECT
public:
    explicit TStringEditor(QWidget* owner);
};

class TBinaryEditor : public TFieldEditor {
    Q_OBJECT
public:
    explicit TBinaryEditor(QWidget* owner);
};

class TBlobFieldEditor : public TFieldEditor {
    Q_OBJECT
public:
    explicit TBlobFieldEditor(QWidget* owner);
};

enum class TFieldEditorKind { None, String, Binary, Blob };
// Which editor a field of this type opens in; None for types it does not edit.
TFieldEditorKind FieldEditorKindOf(TFieldType type);
std::unique_ptr<TFieldEditor> CreateFieldEditor(TFieldEditorKind kind, QWidget* owner);

// The data window's protocol around Edit: binds the editor to the field, shows the dialog,
// and unbinds it again also when the dialog fails. `grid` (may be null) is disabled while
// the dialog is open.
bool EditField(TFieldEditor& editor, TDataSource* source, const QString& field, bool readOnly,
               QWidget* grid = nullptr);
