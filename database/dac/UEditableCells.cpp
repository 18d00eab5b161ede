// The editable dataset's cells: what the row cache holds, and what it does not hold of a
// large value read again by the row's key.

#include <fmt/format.h>

#include <algorithm>

#include "database/dac/UAccessDriver.h"
#include "database/dac/UEditableQuery.h"

bool TEditableQuery::CellIsNull(int64_t row, int field) const { return rows_.CellIsNull(row, field); }

int64_t TEditableQuery::CellSize(int64_t row, int field) const { return rows_.CellSize(row, field); }

std::string TEditableQuery::CellBytes(int64_t row, int field, size_t maxBytes) const {
  std::string value;
  if (rows_.CellBytes(row, field, 0, maxBytes, value)) return value;
  const uint64_t whole = static_cast<uint64_t>(rows_.CellSize(row, field));
  const size_t size = static_cast<size_t>(std::min<uint64_t>(whole, maxBytes));
  {
    // Read at once, not walked on in ranges (CellRange): what the driver kept open for a
    // next range, SQLite's handle of the value with its read of the file, goes now; kept,
    // it stopped every other process writing the database until another read ended it.
    struct TEndReads {
      TUniConnection* Connection;
      ~TEndReads() {
        if (Connection) Connection->EndValueReads();
      }
    } endReads{Connection};
    if (ReadValueInPieces(row, field, whole, size, value)) return value;
  }
  // The first bytes alone (a view probing what the value is) are not worth the whole of it.
  if (size < whole && ReadRangeByKey(row, field, 0, size, value)) return value;
  value = const_cast<TEditableQuery*>(this)->ReadValueByKey(row, field);
  if (value.size() > size) value.resize(size);
  return value;
}

std::string TEditableQuery::CellRange(int64_t row, int field, uint64_t offset, size_t count) const {
  std::string value;
  if (rows_.CellBytes(row, field, offset, count, value)) return value;
  const uint64_t whole = static_cast<uint64_t>(rows_.CellSize(row, field));
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, whole - offset));
  if (ReadValueInPieces(row, field, whole, n, value, offset) || ReadRangeByKey(row, field, offset, n, value))
    return value;
  value = const_cast<TEditableQuery*>(this)->ReadValueByKey(row, field);
  return offset < value.size() ? value.substr(offset, n) : std::string();
}

bool TEditableQuery::ReadRangeByKey(int64_t row, int field, uint64_t offset, size_t count, std::string& out) const {
  // SUBSTRING counts characters in a text column: only bytes are cut by bytes.
  const TFieldType type = fields_[static_cast<size_t>(field)].DataType;
  if (!(IsBlobFieldType(type) && !IsTextLobType(type)) && type != ftBytes && type != ftVarBytes) return false;
  const auto key = KeyOfRow(row);
  const unsigned stops = stops_;
  try {
    TUniQuery q(Connection);
    q.SetSQL(statements_.RangeByKeyText(target_.ColumnNames[static_cast<size_t>(field)], offset, count));
    statements_.BindKey(q, key);
    q.Open();
    if (q.Eof() || q.Fields(0).IsNull()) return false;
    out.assign(q.Fields(0).View());
  } catch (const EDatabaseError&) {
    // A read the user stopped ends here; read whole, a large value would cost far more.
    if (stops_ != stops) throw;
    return false;  // an engine without SUBSTRING ... FROM ... FOR: the whole value is read
  }
  // Shorter: the value changed since it was read; the whole read tells what it is now.
  return out.size() == count;
}

std::string TEditableQuery::ReadValueByKey(int64_t row, int field) {
  const auto key = KeyOfRow(row);
  TUniQuery q(Connection);
  q.SetSQL(statements_.ValueByKeyText(target_.ColumnNames[static_cast<size_t>(field)]));
  statements_.BindKey(q, key);
  q.Open();
  if (q.Eof() || q.Fields(0).IsNull())
    throw EDatabaseError(fmt::format("The value of {} could not be read again: the record was deleted, or its key "
                                     "changed, after it was read.", fields_[static_cast<size_t>(field)].FieldName),
                         Connection->ProviderName);
  std::string value(q.Fields(0).View());
  q.Close();
  return value;
}

bool TEditableQuery::ReadValueInPieces(int64_t row, int field, uint64_t wholeSize, size_t count,
                                       std::string& out, uint64_t offset) const {
  if (!features_.RowidKey) return false;
  const auto key = KeyOfRow(row);
  int64_t rowid = 0;
  try {
    if (target_.KeyIsRowid) {
      if (!key[0]) return false;
      rowid = std::stoll(*key[0]);
    } else {
      TUniQuery q(Connection);
      q.SetSQL(statements_.RowidByKeyText());
      statements_.BindKey(q, key);
      q.Open();
      if (q.Eof() || q.Fields(0).IsNull()) return false;
      rowid = q.Fields(0).AsLargeInt();
    }
  } catch (const std::exception&) {
    return false;  // a table WITHOUT ROWID; the query by key says what is wrong, if anything
  }
  std::string buffer(count, '\0');
  if (!Connection->Driver().ReadRowValue(target_.TableSchema, target_.TableName,
                                         target_.ColumnNames[static_cast<size_t>(field)], rowid,
                                         static_cast<int64_t>(wholeSize), buffer.data(), static_cast<int64_t>(count),
                                         static_cast<int64_t>(offset)))
    return false;
  out = std::move(buffer);
  return true;
}

bool TEditableQuery::RowIsPending(int64_t row) const { return rows_.IsPending(row); }

std::vector<std::optional<std::string>> TEditableQuery::KeyOfRow(int64_t row) const {
  return rows_.Values(row, FieldCount(), static_cast<int>(target_.Key.size()));
}
