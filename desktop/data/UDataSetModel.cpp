#include "desktop/data/UDataSetModel.h"

#include "core/UException.h"
#include "desktop/app/UQtText.h"
#include "desktop/data/UDataSource.h"

#include <QColor>

#include <algorithm>

namespace {

bool IsBinaryType(TFieldType t)
{
    switch (t) {
    case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary:
    case ftOraBlob: case ftBytes: case ftVarBytes:
        return true;
    default:
        return false;
    }
}

bool IsNumericType(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

QString SizeText(int64_t bytes)
{
    return QStringLiteral("(BLOB, %1 bytes)").arg(bytes);
}

// At most DisplayChars characters on one line; "..." when there was more.
QString CellText(const std::string& prefix, bool cut)
{
    QString text = QStr(prefix);
    if (text.size() > TDataSetModel::DisplayChars) {
        text.truncate(TDataSetModel::DisplayChars);
        cut = true;
    }
    // A byte sequence cut in the middle of a character decodes to U+FFFD at the end.
    if (cut && text.endsWith(QChar::ReplacementCharacter))
        text.chop(1);
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cut ? text + QStringLiteral("...") : text;
}

} // namespace

TDataSetModel::TDataSetModel(TDataSource* source, QObject* parent)
    : QAbstractTableModel(parent), FSource(source)
{
    connect(FSource, &TDataSource::DataSetEvent, this, &TDataSetModel::OnEvent);
    connect(FSource, &TDataSource::DataSetChanged, this, &TDataSetModel::Reset);
    Reset();
}

void TDataSetModel::Reset()
{
    FRefused = false;
    FChanging = true;
    beginResetModel();
    TEditableQuery* ds = FSource->DataSet();
    FOpen = ds && ds->Active();
    FRows = FOpen ? static_cast<int>(ds->RowsFetched()) : 0;
    FColumns = FOpen ? ds->FieldCount() : 0;
    endResetModel();
    FChanging = false;
}

void TDataSetModel::OnEvent(const TDataEvent& e)
{
    using K = TDataEvent::Kind;
    const int row = static_cast<int>(e.Row), count = static_cast<int>(e.Count);
    switch (e.What) {
    case K::Opened:
    case K::Closed:
        Reset();
        break;
    case K::BeforePost:
    case K::AfterPost:
    case K::AfterCancel:
    case K::AfterDelete:
        SetRefused(false);
        break;
    // Rows read while the dataset opens are part of the reset that Opened brings.
    case K::RowsAboutToBeInserted:
        if (FOpen) {
            FChanging = true;
            beginInsertRows(QModelIndex(), row, row + count - 1);
            FRows += count;
        }
        break;
    case K::RowsInserted:
        if (FOpen) {
            endInsertRows();
            FChanging = false;
        }
        break;
    case K::RowsAboutToBeRemoved:
        if (FOpen) {
            FChanging = true;
            beginRemoveRows(QModelIndex(), row, row + count - 1);
            FRows -= count;
        }
        break;
    case K::RowsRemoved:
        if (FOpen) {
            endRemoveRows();
            FChanging = false;
        }
        break;
    case K::RowChanged:
        if (FOpen && row >= 0 && row < FRows && FColumns > 0) {
            emit dataChanged(index(row, 0), index(row, FColumns - 1));
            emit headerDataChanged(Qt::Vertical, row, row);
        }
        break;
    case K::RowsHeldChanged:
        if (FOpen && row >= 0 && row < FRows && FColumns > 0)
            emit dataChanged(index(row, 0), index(std::min(row + count, FRows) - 1, FColumns - 1));
        break;
    case K::FieldChanged:
        if (FOpen && row >= 0 && row < FRows && e.Field >= 0 && e.Field < FColumns)
            emit dataChanged(index(row, e.Field), index(row, e.Field));
        break;
    default:
        break;
    }
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FColumns;
}

int TDataSetModel::RefusedRow() const
{
    const TEditableQuery* ds = FSource->DataSet();
    if (!FRefused || !ds || (ds->State() != dsEdit && ds->State() != dsInsert) || ds->CurrentRow() >= FRows)
        return -1;
    return static_cast<int>(ds->CurrentRow());
}

void TDataSetModel::MarkRefused()
{
    SetRefused(true);
}

void TDataSetModel::SetRefused(bool refused)
{
    const int before = RefusedRow();
    FRefused = refused;
    const int row = std::max(before, RefusedRow());
    if (row >= 0 && FColumns > 0 && before != RefusedRow())
        emit dataChanged(index(row, 0), index(row, FColumns - 1), {Qt::ForegroundRole, Qt::BackgroundRole});
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FRows || index.column() >= FColumns)
        return {};
    TEditableQuery& ds = *FSource->DataSet();
    const int row = index.row(), col = index.column();
    if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
        if (row != RefusedRow())
            return {};
        return role == Qt::ForegroundRole ? QColor(Qt::red) : QColor(255, 228, 228);
    }
    TEditField& field = ds.Fields(col);
    const bool binary = IsBinaryType(field.DataType);
    // A row passed over (Last) is read when the view comes to rest on it, never here.
    if (!ds.RowHeld(row))
        return role == Qt::DisplayRole ? QVariant(LoadingText) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return IsNumericType(field.DataType) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The record being edited shows its edited values.
    const bool current = row == ds.CurrentRow() && (ds.State() == dsEdit || ds.State() == dsInsert);
    const bool isNull = current ? field.IsNull() : ds.CellIsNull(row, col);
    if (isNull)
        return {};
    const int64_t size = current ? field.DataSize() : ds.CellSize(row, col);
    if (role == Qt::EditRole) {
        if (binary)
            return {};
        return QStr(current ? field.AsString() : ds.CellBytes(row, col));
    }
    if (binary)
        return SizeText(size);
    // Four bytes per character at most: enough for what a cell shows, and kept in memory
    // also for a large value, so painting a cell never reads the database.
    const size_t want = static_cast<size_t>(DisplayChars) * 4;
    static_assert(static_cast<size_t>(DisplayChars) * 4 <= TEditableQuery::KeptPrefix);
    std::string prefix = current ? field.Range(0, want) : ds.CellBytes(row, col, want);
    return CellText(prefix, size > static_cast<int64_t>(want));
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= FColumns)
            return {};
        return QStr(FSource->DataSet()->Fields(section).FieldName);
    }
    if (section < 0 || section >= FRows)
        return {};
    return FSource->DataSet()->RowIsPending(section) ? QStringLiteral("*") : QString::number(section + 1);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= FRows || index.column() >= FColumns)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    TEditableQuery& ds = *FSource->DataSet();
    const TEditField& field = ds.Fields(index.column());
    // Binary values are edited in the field editor, not in a cell; text, memo too, is
    // edited in place.
    if (ds.CanModify() && !IsBinaryType(field.DataType) && ds.RowHeld(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TEditableQuery& ds = *FSource->DataSet();
    // A new record collects its values and is posted when the user leaves it; so does a
    // record being edited when the view posts rows, not cells. A cell of the record being
    // edited (one the database refused, say) goes into that record.
    const bool sameRecord = (ds.State() == dsEdit || ds.State() == dsInsert) && index.row() == ds.CurrentRow();
    try {
        if (!sameRecord) {
            int64_t row = index.row();
            // Leaving a record being edited posts it when modified, else drops it; an
            // untouched new record goes away, and the rows after it move up by one.
            if (ds.State() == dsEdit || ds.State() == dsInsert) {
                const bool dropsRow = ds.State() == dsInsert && !ds.Modified();
                const int64_t current = ds.CurrentRow();
                if (ds.Modified())
                    ds.Post();
                else
                    ds.Cancel();
                if (dropsRow && row > current)
                    --row;
            }
            ds.SetRecNo(row + 1);
            ds.Edit();
        }
        TEditField& field = ds.Fields(index.column());
        if (value.isNull())
            field.Clear();
        else
            field.SetAsString(StdStr(value.toString()));
        if (!PostOnLeavingRow && ds.State() == dsEdit)
            ds.Post();
        return true;
    } catch (const Exception& e) {
        // What the user typed stays in the record, to be corrected, posted again or
        // cancelled; nothing of it is thrown away unasked.
        if (ds.State() == dsEdit || ds.State() == dsInsert)
            SetRefused(true);
        emit DataError(QStr(e.what()));
        return false;
    }
}

bool TDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && FOpen && !FChanging && FSource->DataSet()->CanFetch();
}

void TDataSetModel::fetchMore(const QModelIndex& parent)
{
    // Views and testers may ask while rows are being inserted or removed: not then.
    if (parent.isValid() || !FOpen || FChanging)
        return;
    try {
        FSource->DataSet()->FetchMore(FetchRows);
    } catch (const Exception& e) {
        emit DataError(QStr(e.what()));
    }
}
