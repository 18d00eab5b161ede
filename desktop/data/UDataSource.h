// The data source of a data window: the one listener of an editable dataset that the grid
// model and every field link hang on, so that all of them hear the same events in the same
// order and stay in step.
#pragma once
#include <QObject>

#include "database/dac/UEditableQuery.h"

class TDataSource : public QObject, private IDataSetListener {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    // Stops listening. A dataset freed first unbinds itself (DataSetChanged).
    ~TDataSource() override;

    TEditableQuery* DataSet() const { return FDataSet; }
    // Borrowed; nullptr unbinds. Listeners hear DataSetChanged.
    void SetDataSet(TEditableQuery* dataSet);
    TDataSetState State() const { return FDataSet ? FDataSet->State() : dsInactive; }

signals:
    // Every event of the dataset, as it happens (direct: "about to" comes before the change).
    void DataSetEvent(const TDataEvent& event);
    void DataSetChanged();

private:
    void DataEvent(TEditableQuery& dataSet, const TDataEvent& event) override;
    TEditableQuery* FDataSet = nullptr;
};
