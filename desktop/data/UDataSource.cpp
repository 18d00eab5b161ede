/*
 * Keeps one listener registration on the bound dataset, moves it when the binding changes, and
 * passes the dataset's events on as signals.
 */
#include "desktop/data/UDataSource.h"

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    if (FDataSet)
        FDataSet->RemoveListener(this);
}

void TDataSource::SetDataSet(TEditableQuery* dataSet)
{
    if (dataSet == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveListener(this);
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->AddListener(this);
    emit DataSetChanged();
}

void TDataSource::DataEvent(TEditableQuery& dataSet, const TDataEvent& event)
{
    if (event.What == TDataEvent::Kind::Destroying && &dataSet == FDataSet) {
        FDataSet->RemoveListener(this);
        // Cleared before the signal, so a slot that calls DataSet() gets nullptr; the Destroying
        // event itself is not passed on.
        FDataSet = nullptr;
        emit DataSetChanged();
        return;
    }
    emit DataSetEvent(event);
}
