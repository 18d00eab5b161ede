// The grid's model of an editable dataset: the rows read so far, more as the view asks
// (fetchMore). data() never reads the database: a text is cut to what a cell shows, a
// binary value shows a marker with its size, and only EditRole gives a whole value.
// Cells are editable only where the dataset can write them back; a grid edit of a row
// posts at once (or when the view leaves the row: PostOnLeavingRow), and a post the
// database refuses is abandoned and reported by DataError.
#pragma once
#include <QAbstractTableModel>

class TDataSource;
struct TDataEvent;

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Characters of a text a cell shows before it is cut.
    static constexpr int DisplayChars = 256;

    explicit TDataSetModel(TDataSource* source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    int FetchRows = 256;  // rows per fetchMore
    // An edited row collects its cells and is posted by the dataset when it leaves the row
    // (the view moves it), instead of each cell at once.
    bool PostOnLeavingRow = false;

signals:
    // The database refused a grid edit (the edit was abandoned) or reading more rows failed.
    void DataError(const QString& message);

private:
    void OnEvent(const TDataEvent& event);
    void Reset();
    TDataSource* FSource;
    bool FOpen = false;
    bool FChanging = false;  // between the begin and end of a reset, row insertion or removal
    int FRows = 0;
    int FColumns = 0;
};
