// The link of a field view (the field editor, a memo) to one field of a data source's
// current record: which field, whether the view may change it, and a signal whenever the
// value it shows may have changed (another record, an edit elsewhere, a post or cancel).
#pragma once
#include <QObject>
#include <QString>

#include "database/dac/UEditableQuery.h"

class TDataSource;

class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* parent = nullptr);

    TDataSource* DataSource() const { return FSource; }
    void SetDataSource(TDataSource* source);  // borrowed; nullptr unbinds
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);

    TEditableQuery* DataSet() const;
    // The field of the current record; nullptr when unbound, closed or not found.
    TEditField* Field() const;
    bool Active() const { return Field() != nullptr; }
    // The dataset is in edit or insert state.
    bool Editing() const;
    // The view may change the value: not read-only here, and the dataset can write it.
    bool CanModify() const;
    // Puts the record into edit state when the value can be changed; returns Editing().
    bool Edit();

signals:
    void DataChange();     // the value shown may have changed
    void EditingChange();  // Editing() changed
    void ActiveChange();   // bound, unbound, opened or closed

private:
    void OnEvent(const TDataEvent& event);
    TDataSource* FSource = nullptr;
    QString FFieldName;
    bool FReadOnly = false;
    bool FEditing = false;
    QMetaObject::Connection FEventConnection, FChangeConnection;
};
