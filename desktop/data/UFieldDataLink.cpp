/*
 * Turns the events of a data source into signals for a view of one field. The field is looked up
 * by name at each call, so no field pointer is kept across a reopen or a new binding. FEditing
 * holds the edit state last seen, against which later state changes are compared.
 */
#include "desktop/data/UFieldDataLink.h"

#include "desktop/app/UQtText.h"
#include "desktop/data/UDataSource.h"

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent) {}

void TFieldDataLink::SetDataSource(TDataSource* source)
{
    if (source == FSource)
        return;
    disconnect(FEventConnection);
    disconnect(FChangeConnection);
    FSource = source;
    if (FSource) {
        FEventConnection = connect(FSource, &TDataSource::DataSetEvent, this, &TFieldDataLink::OnEvent);
        FChangeConnection = connect(FSource, &TDataSource::DataSetChanged, this, [this] {
            // Taken afresh from the new dataset, so its next StateChanged is not compared with the
            // old one's state.
            FEditing = Editing();
            emit ActiveChange();
            emit DataChange();
        });
        // A data source that goes first leaves the link unbound.
        connect(FSource, &QObject::destroyed, this, [this](QObject* gone) {
            // This connection is not cut on a rebind, so an earlier source destroyed later must
            // not unbind the present one.
            if (gone == FSource) {
                FSource = nullptr;
                FEditing = false;
                emit ActiveChange();
            }
        });
    }
    FEditing = Editing();
    emit ActiveChange();
    emit DataChange();
}

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (name == FFieldName)
        return;
    FFieldName = name;
    emit ActiveChange();
    emit DataChange();
}

void TFieldDataLink::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
}

TEditableQuery* TFieldDataLink::DataSet() const
{
    return FSource ? FSource->DataSet() : nullptr;
}

TEditField* TFieldDataLink::Field() const
{
    TEditableQuery* ds = DataSet();
    if (!ds || !ds->Active() || FFieldName.isEmpty())
        return nullptr;
    return ds->FindField(StdStr(FFieldName));
}

bool TFieldDataLink::Editing() const
{
    TEditableQuery* ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TFieldDataLink::CanModify() const
{
    TEditField* f = Field();
    return !FReadOnly && f && !f->ReadOnly();
}

bool TFieldDataLink::Edit()
{
    // CanModify() has found a field, so DataSet() is not null here.
    if (CanModify() && !Editing())
        DataSet()->Edit();
    return Editing();
}

void TFieldDataLink::OnEvent(const TDataEvent& e)
{
    using K = TDataEvent::Kind;
    switch (e.What) {
    case K::Opened:
    case K::Closed:
        FEditing = Editing();
        emit ActiveChange();
        emit DataChange();
        break;
    case K::StateChanged:
        // Going from dsEdit to dsInsert keeps Editing() true, so nothing is emitted.
        if (FEditing != Editing()) {
            FEditing = Editing();
            emit EditingChange();
        }
        break;
    case K::Scrolled:
        emit DataChange();
        break;
    case K::RowChanged:
        // The link shows the current record only; changes to other rows leave its value alone.
        if (DataSet() && e.Row == DataSet()->CurrentRow())
            emit DataChange();
        break;
    case K::FieldChanged: {
        TEditField* f = Field();
        if (f && f->Index() == e.Field)
            emit DataChange();
        break;
    }
    default:
        break;
    }
}
