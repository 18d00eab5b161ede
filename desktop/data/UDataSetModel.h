// The grid's model of an editable dataset: the rows read so far, more as the view asks
// (fetchMore). data() never reads the database: a text is cut to what a cell shows, a
// binary value shows a marker with its size, and only EditRole gives a whole value.
// Cells are editable only where the dataset can write them back; a grid edit of a row
// posts at once (or when the view leaves the row: PostOnLeavingRow). A post the database
// refuses keeps the record in edit state with what the user typed, its row marked
// (RefusedRow, painted red) until it is posted or cancelled, and is reported by DataError.
#pragma once
#include <QAbstractTableModel>

class TDataSource;
struct TDataEvent;

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Characters of a text a cell shows before it is cut.
    static constexpr int DisplayChars = 256;
    // What a cell of a row not read yet shows.
    static inline const QString LoadingText = QStringLiteral("\u2026");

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

    // The row of the record whose post the database refused, -1 when none. Its cells are
    // red until the record is posted or cancelled.
    int RefusedRow() const;
    // The current record's post was refused (by whoever posted it).
    void MarkRefused();

signals:
    // The database refused a grid edit (the record keeps its edits) or reading more rows
    // failed.
    void DataError(const QString& message);

private:
    void OnEvent(const TDataEvent& event);
    void Reset();
    void SetRefused(bool refused);
    TDataSource* FSource;
    bool FRefused = false;
    bool FOpen = false;
    bool FChanging = false;  // between the begin and end of a reset, row insertion or removal
    int FRows = 0;
    int FColumns = 0;
};
