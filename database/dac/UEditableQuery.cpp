#include "database/dac/UEditableQuery.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "database/dac/UAccessDriver.h"

// ------------------------------------------------------------------ rows and the spill file

// A row's buffer holds per field a tag byte, then (but for NULL) the value's length, then:
//   kInline:  the bytes;
//   kSpilled: their offset in the spill file;
//   kByKey:   the length of the kept prefix and that prefix; the value itself is read
//             again by the row's key when asked for.
// Lengths and offsets are written 7 bits a byte (PutVar).

// An unlinked temporary file that large values are appended to and read back from. It
// goes with the dataset's result.
class TEditableQuery::TSpillFile {
public:
  TSpillFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vk-values-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) throw EDatabaseError(fmt::format("Unable to create a temporary file in {}: {}",
                                                  pattern.substr(0, pattern.rfind('/')), std::strerror(errno)));
    unlink(pattern.c_str());
  }
  ~TSpillFile() { close(fd_); }
  TSpillFile(const TSpillFile&) = delete;
  TSpillFile& operator=(const TSpillFile&) = delete;

  uint64_t Append(std::string_view bytes) {
    const uint64_t at = size_;
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EDatabaseError(fmt::format("Unable to write the temporary file of large values: {}", std::strerror(errno)));
      done += static_cast<size_t>(n);
    }
    size_ += bytes.size();
    return at;
  }

  void Read(uint64_t offset, size_t length, std::string& out) const {
    out.resize(length);
    size_t done = 0;
    while (done < length) {
      ssize_t n = pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EDatabaseError(fmt::format("Unable to read the temporary file of large values: {}", std::strerror(errno)));
      done += static_cast<size_t>(n);
    }
  }

private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

namespace {

enum : char { kNull = 0, kInline = 1, kSpilled = 2, kByKey = 3 };

// Numbers as 7 bits a byte, low first: a small value's length takes one byte.
void PutVar(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
uint64_t GetVar(const std::string& in, size_t& at) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(in[at++]);
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}

// One decoded field of a row buffer.
struct TCell {
  char Tag = kNull;
  uint64_t Size = 0;    // the value's length
  size_t Bytes = 0;     // where the inline bytes or the kept prefix start
  uint64_t Extra = 0;   // kSpilled: offset in the file; kByKey: length of the kept prefix
};

TCell ReadCell(const std::string& data, size_t& p) {
  TCell c;
  c.Tag = data[p++];
  if (c.Tag == kNull) return c;
  c.Size = GetVar(data, p);
  if (c.Tag == kInline) {
    c.Bytes = p;
    p += c.Size;
  } else {
    c.Extra = GetVar(data, p);
    c.Bytes = p;
    if (c.Tag == kByKey) p += c.Extra;
  }
  return c;
}

TCell CellOf(const std::string& data, int index) {
  size_t p = 0;
  for (int i = 0; i < index; ++i) ReadCell(data, p);
  return ReadCell(data, p);
}

void PutNull(std::string& out) { out.push_back(kNull); }
void PutInline(std::string& out, std::string_view bytes) {
  out.push_back(kInline);
  PutVar(out, bytes.size());
  out.append(bytes);
}

bool IsIntegerType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency; }
bool IsDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }
bool IsBytesType(TFieldType t) { return IsBlobFieldType(t) || t == ftBytes || t == ftVarBytes; }

// The text a parameter's value reads as; nullopt for NULL.
std::optional<std::string> ParamText(const TParam& p) {
  switch (p.GetKind()) {
    case TParam::Kind::Null: return std::nullopt;
    case TParam::Kind::Text:
    case TParam::Kind::Bytes: return p.Data();
    case TParam::Kind::Integer: return std::to_string(p.AsLargeInt());
    case TParam::Kind::Float: return FormatFloatText(p.AsFloat());
    case TParam::Kind::DateTime: return FormatDateTimeText(p.AsFloat());
  }
  return std::nullopt;
}

TField TextField(const std::string& name, const std::optional<std::string>& value) {
  TField f;
  f.FieldName = name;
  if (value) f.SetValue(*value);
  return f;
}

}  // namespace

// ------------------------------------------------------------------ TEditField

bool TEditField::ReadOnly() const { return !owner_->CanModify(); }
bool TEditField::IsNull() const { return !owner_->CurrentValue(index_).has_value(); }
int64_t TEditField::DataSize() const { return owner_->CurrentSize(index_); }
std::string TEditField::AsString() const { return owner_->CurrentValue(index_).value_or(std::string()); }
int32_t TEditField::AsInteger() const { return TextField(FieldName, owner_->CurrentValue(index_)).AsInteger(); }
int64_t TEditField::AsLargeInt() const { return TextField(FieldName, owner_->CurrentValue(index_)).AsLargeInt(); }
double TEditField::AsFloat() const { return TextField(FieldName, owner_->CurrentValue(index_)).AsFloat(); }
bool TEditField::AsBoolean() const { return TextField(FieldName, owner_->CurrentValue(index_)).AsBoolean(); }
TDateTime TEditField::AsDateTime() const { return TextField(FieldName, owner_->CurrentValue(index_)).AsDateTime(); }

void TEditField::SetAsString(std::string text) {
  TParam p(FieldName);
  p.SetAsString(std::move(text));
  owner_->SetValue(index_, std::move(p));
}
void TEditField::SetAsBytes(std::string bytes) {
  TParam p(FieldName);
  p.SetAsBlob(std::move(bytes), IsBlob() ? DataType : ftBlob);
  owner_->SetValue(index_, std::move(p));
}
void TEditField::SetAsLargeInt(int64_t value) {
  TParam p(FieldName);
  p.SetAsLargeInt(value);
  owner_->SetValue(index_, std::move(p));
}
void TEditField::SetAsFloat(double value) {
  TParam p(FieldName);
  p.SetAsFloat(value);
  owner_->SetValue(index_, std::move(p));
}
void TEditField::SetAsDateTime(TDateTime value) {
  TParam p(FieldName);
  p.SetAsDateTime(value);
  owner_->SetValue(index_, std::move(p));
}
void TEditField::Clear() { owner_->SetValue(index_, TParam(FieldName)); }

void TEditField::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(fmt::format("Unable to open file \"{}\"", path));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception(fmt::format("Unable to read file \"{}\"", path));
  SetAsBytes(std::move(bytes));
}

void TEditField::SaveToFile(const std::string& path) const {
  TextField(FieldName, owner_->CurrentValue(index_)).SaveToFile(path);
}

// ------------------------------------------------------------------ TEditableQuery

TEditableQuery::TEditableQuery(TUniConnection* connection) : Connection(connection) {}

TEditableQuery::~TEditableQuery() {
  Notify(TDataEvent::Kind::Destroying);
  listeners_.clear();
  Close();
}

void TEditableQuery::AddListener(IDataSetListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void TEditableQuery::RemoveListener(IDataSetListener* listener) { std::erase(listeners_, listener); }

void TEditableQuery::Notify(TDataEvent::Kind what, int field, int64_t row, int64_t count) {
  const TDataEvent event{what, field, row, count};
  const std::vector<IDataSetListener*> listeners = listeners_;  // a listener may remove itself
  for (IDataSetListener* l : listeners) l->DataEvent(*this, event);
}

void TEditableQuery::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  Notify(TDataEvent::Kind::StateChanged);
}

void TEditableQuery::CheckActive() const {
  if (state_ == dsInactive) throw EDatabaseError("Operation cannot be performed on a closed dataset");
}

void TEditableQuery::CheckCanModify() const {
  CheckActive();
  if (!readOnlyReason_.empty()) throw EDatabaseError("Cannot modify a read-only dataset: " + readOnlyReason_);
}

void TEditableQuery::CheckBrowseMode() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_) Post();
    else Cancel();
  }
}

std::string TEditableQuery::Quote(const std::string& name) const {
  if (name == "rowid" && keyIsRowid_) return name;
  std::string out(1, features_.NameOpen);
  for (char c : name) {
    out += c;
    if (c == features_.NameClose) out += c;
  }
  return out + features_.NameClose;
}

// ---- open and close

void TEditableQuery::Close() {
  if (state_ == dsInactive && !cursor_) return;
  cursor_.reset();
  SetReader(nullptr);
  spill_.reset();
  rows_.clear();
  fields_.clear();
  edits_.clear();
  columnNames_.clear();
  key_.clear();
  hiddenTypes_.clear();
  keyIsRowid_ = false;
  allFetched_ = true;
  counted_ = -1;
  countPending_ = false;
  cur_ = -1;
  bof_ = eof_ = true;
  modified_ = false;
  const bool wasActive = state_ != dsInactive;
  state_ = dsInactive;
  if (wasActive) Notify(TDataEvent::Kind::Closed);
}

namespace {

struct TCatalogColumn {
  std::string Name;
  bool Nullable = true;
};

std::vector<std::vector<std::string>> CatalogRows(TUniConnection& c, const std::string& kind, const std::string& schema,
                                                  const std::string& table, const std::vector<std::string>& columns) {
  TUniMetaData m(&c);
  m.MetaDataKind = kind;
  if (!schema.empty()) m.Restrictions.SetValue("TABLE_SCHEMA", schema);
  if (!table.empty()) m.Restrictions.SetValue("TABLE_NAME", table);
  if (kind == "Tables") m.Restrictions.SetValue("TABLE_TYPE", "TABLE,VIEW");
  m.Open();
  std::vector<std::vector<std::string>> rows;
  for (; !m.Eof(); m.Next()) {
    std::vector<std::string> row;
    for (const auto& name : columns) row.push_back(m.FieldByName(name).AsString());
    rows.push_back(std::move(row));
  }
  return rows;
}

// The first of `names` that equals `wanted`: with its case, or (unless quoted) without.
const std::string* MatchName(const std::vector<std::string>& names, const std::string& wanted, bool quoted) {
  for (const auto& n : names)
    if (n == wanted) return &n;
  if (quoted) return nullptr;
  for (const auto& n : names)
    if (SameText(n, wanted)) return &n;
  return nullptr;
}

}  // namespace

void TEditableQuery::Open() {
  Close();
  if (!Connection) throw EDatabaseError("Dataset has no connection");
  TUniConnection& conn = *Connection;
  features_ = DriverFeatures(conn);
  shape_ = ParseSelectShape(SQL, conn.SqlDialect());
  readOnlyReason_ = shape_.ReadOnlyReason;
  if (features_.ReadOnly) readOnlyReason_ = fmt::format("The connection is read-only ({}).", conn.ProviderName);

  // The table as the catalog spells it, its columns and its key.
  std::vector<std::string> catalogNames;
  std::vector<bool> nullable;
  if (readOnlyReason_.empty()) {
    try {
      std::vector<std::vector<std::string>> found;
      std::vector<std::string> tries{shape_.Table};
      if (!shape_.TableQuoted) tries.insert(tries.end(), {LowerCase(shape_.Table), UpperCase(shape_.Table)});
      for (const auto& name : tries) {
        found = CatalogRows(conn, "Tables", shape_.Schema, name, {"TABLE_SCHEMA", "TABLE_NAME"});
        if (!found.empty()) break;
      }
      if (found.size() > 1) {
        // The same name in several schemas: the session's own schema decides.
        std::string current;
        const std::string& ask = features_.CurrentSchemaQuery;
        if (!ask.empty()) {
          TUniQuery q(&conn);
          q.SetSQL(ask);
          q.Open();
          current = q.Eof() ? "" : q.Fields(0).AsString();
        }
        std::erase_if(found, [&](const auto& row) { return row[0] != current; });
      }
      if (found.size() != 1) {
        readOnlyReason_ = found.empty()
                              ? fmt::format("The table {} was not found in the catalog.", shape_.Table)
                              : fmt::format("The name {} is a table in several schemas.", shape_.Table);
      } else {
        tableSchema_ = found[0][0];
        tableName_ = found[0][1];
      }
    } catch (const EDatabaseError& e) {
      readOnlyReason_ = "The table's columns could not be read from the catalog: " + std::string(e.what());
    }
  }
  if (readOnlyReason_.empty()) {
    try {
      for (const auto& row : CatalogRows(conn, "Columns", tableSchema_, tableName_, {"COLUMN_NAME", "NULLABLE"})) {
        catalogNames.push_back(row[0]);
        nullable.push_back(row[1] != "0");
      }
      // Which table column each result column shows.
      for (size_t k = 0; k < shape_.Items.size() && readOnlyReason_.empty(); ++k) {
        const TSelectItem& item = shape_.Items[k];
        if (item.Star) {
          columnNames_.insert(columnNames_.end(), catalogNames.begin(), catalogNames.end());
          continue;
        }
        const std::string* name = MatchName(catalogNames, item.Column, item.ColumnQuoted);
        if (!name) readOnlyReason_ = fmt::format("Column {} ({}) is not a column of the table {}.", k + 1, item.Column, tableName_);
        else columnNames_.push_back(*name);
      }
      // The key: primary key; else a unique key of NOT NULL columns; else SQLite's rowid.
      if (readOnlyReason_.empty()) {
        for (const auto& row : CatalogRows(conn, "SpecialColumns", tableSchema_, tableName_, {"COLUMN_NAME"}))
          key_.push_back({row[0], ftUnknown});
        if (key_.empty()) {
          auto indexes = CatalogRows(conn, "Indexes", tableSchema_, tableName_, {"INDEX_NAME", "UNIQUE"});
          auto indexColumns = CatalogRows(conn, "IndexColumns", tableSchema_, tableName_, {"INDEX_NAME", "COLUMN_NAME"});
          for (const auto& index : indexes) {
            if (index[1] != "1") continue;
            std::vector<TKeyColumn> candidate;
            bool allNotNull = true;
            for (const auto& ic : indexColumns) {
              if (ic[0] != index[0]) continue;
              const std::string* name = MatchName(catalogNames, ic[1], true);
              const size_t at = name ? static_cast<size_t>(name - catalogNames.data()) : nullable.size();
              if (at >= nullable.size() || nullable[at]) allNotNull = false;
              candidate.push_back({ic[1], ftUnknown});
            }
            if (allNotNull && !candidate.empty()) { key_ = std::move(candidate); break; }
          }
        }
        if (key_.empty() && features_.RowidKey) {
          try {
            TUniQuery probe(&conn);
            probe.SetSQL("select rowid from " + shape_.TableText + " where 1 = 0");
            probe.Open();
            keyIsRowid_ = true;
            key_.push_back({"rowid", ftLargeint});
          } catch (const EDatabaseError&) {
            // a view or a table WITHOUT ROWID: no key
          }
        }
        if (key_.empty())
          readOnlyReason_ = fmt::format("The table {} has no primary key and no unique key whose columns are all NOT NULL.", tableName_);
      }
    } catch (const EDatabaseError& e) {
      readOnlyReason_ = "The table's columns could not be read from the catalog: " + std::string(e.what());
    }
  }
  if (!readOnlyReason_.empty()) {
    key_.clear();
    keyIsRowid_ = false;
    columnNames_.clear();
  }

  // Engines that serve one result at a time per session read on a session of their own,
  // so a post does not make the rest of a large result wait in memory.
  TUniConnection* readOn = &conn;
  if (features_.OneResultPerSession) {
    try {
      auto reader = std::make_unique<TUniConnection>();
      reader->ProviderName = conn.ProviderName;
      reader->Server = conn.Server;
      reader->Port = conn.Port;
      reader->Database = conn.Database;
      reader->Username = conn.Username;
      reader->Password = conn.Password;
      reader->SpecificOptions = conn.SpecificOptions;
      reader->Connect();
      if (features_.SessionsMoveWithUse && !features_.CurrentSchemaQuery.empty()) {
        // The session may have changed its database since it logged on.
        TUniQuery q(&conn);
        q.SetSQL(features_.CurrentSchemaQuery);
        q.Open();
        if (!q.Eof() && !q.Fields(0).IsNull()) reader->ExecSQL("use " + Quote(q.Fields(0).AsString()));
      }
      SetReader(std::move(reader));
      readOn = reader_.get();
    } catch (const EDatabaseError&) {
      SetReader(nullptr);  // read on the session itself
    }
  }

  // A second statement runs beside the open read on a session the read does not use, and
  // on engines that serve several results of a session at once.
  const bool countLater = QueryRecCount && CountAfterOpen &&
                          (readOn != &conn || features_.ResultsBesideOpenRead);
  auto openCursor = [&](const std::string& text) {
    cursor_ = std::make_unique<TUniQuery>(readOn);
    cursor_->QueryRecCount = QueryRecCount && !countLater;
    cursor_->SetSQL(text);
    cursor_->Open();
  };
  if (readOnlyReason_.empty()) {
    try {
      openCursor(SelectListText() + SQL.substr(shape_.ListEnd, shape_.TextEnd - shape_.ListEnd));
    } catch (const EDatabaseError& e) {
      readOnlyReason_ = "The query could not be read with its key columns: " + std::string(e.what());
      key_.clear();
      keyIsRowid_ = false;
      columnNames_.clear();
      cursor_.reset();
    }
  }
  if (!cursor_) {
    try {
      openCursor(SQL);
    } catch (...) {
      cursor_.reset();
      SetReader(nullptr);
      throw;
    }
  }

  const int hidden = static_cast<int>(key_.size());
  const int visible = cursor_->FieldCount() - hidden;
  if (readOnlyReason_.empty() && visible != static_cast<int>(columnNames_.size())) {
    // Cannot happen unless the catalog and the engine disagree; then write nothing.
    readOnlyReason_ = "The result's columns do not match the table's columns.";
  }
  for (int i = 0; i < visible; ++i) {
    const TField& f = cursor_->Fields(i);
    TEditField e(*this, i);
    e.FieldName = f.FieldName;
    e.DataType = f.DataType;
    e.Size = f.Size;
    e.NativeType = f.NativeType;
    fields_.push_back(std::move(e));
  }
  for (int i = 0; i < hidden; ++i) {
    key_[static_cast<size_t>(i)].Type = cursor_->Fields(visible + i).DataType;
    hiddenTypes_.push_back(key_[static_cast<size_t>(i)].Type);
  }
  counted_ = QueryRecCount && !countLater ? cursor_->RecordCount() : -1;
  countPending_ = countLater;
  allFetched_ = false;
  state_ = dsBrowse;
  if (cursor_->Eof()) FinishCursor();
  else FetchMore(FetchRows);
  cur_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.empty();
  Notify(TDataEvent::Kind::Opened);
}

// "SELECT <list with bare * qualified>, <key columns>" of the rewritten text.
std::string TEditableQuery::SelectListText() const {
  std::string out = SQL.substr(0, shape_.Items.empty() ? shape_.ListEnd : shape_.Items.front().Begin);
  size_t at = out.size();
  for (const auto& item : shape_.Items) {
    out += SQL.substr(at, item.Begin - at);
    // A bare "*" beside other columns is refused by several engines: name its table.
    if (item.Star && item.Qualifier.empty()) out += shape_.QualifierText + ".*";
    else out += SQL.substr(item.Begin, item.End - item.Begin);
    at = item.End;
  }
  out += SQL.substr(at, shape_.ListEnd - at);
  for (size_t i = 0; i < key_.size(); ++i)
    out += fmt::format(", {}.{} AS vk_key_{}", shape_.QualifierText, Quote(key_[i].Name), i);
  return out;
}

void TEditableQuery::SetReader(std::unique_ptr<TUniConnection> reader) {
  std::unique_ptr<TUniConnection> old;  // closed outside the lock: a cancel need not wait for it
  {
    const std::lock_guard<std::mutex> lock(readerLock_);
    old = std::exchange(reader_, std::move(reader));
  }
}

void TEditableQuery::StopRunning() {
  if (Connection) Connection->Cancel();
  const std::lock_guard<std::mutex> lock(readerLock_);
  if (reader_) reader_->Cancel();
}

void TEditableQuery::FinishCursor() {
  allFetched_ = true;
  cursor_.reset();
  SetReader(nullptr);
}

TEditableQuery::TRow TEditableQuery::RowFromQuery(const TDataSet& query, size_t first) {
  TRow row;
  auto& q = const_cast<TDataSet&>(query);
  const int visible = static_cast<int>(first) + FieldCount();
  for (int i = static_cast<int>(first); i < q.FieldCount(); ++i) {
    const TField& f = q.Fields(i);
    if (f.IsNull()) { PutNull(row.Data); continue; }
    const std::string_view bytes = f.View();
    // Key values stay in memory: they find the row.
    if (bytes.size() <= LargeValueLimit || i >= visible) {
      PutInline(row.Data, bytes);
    } else if (!key_.empty() && readOnlyReason_.empty()) {
      // A row with a key reads its large values again when they are asked for.
      const size_t kept = std::min(bytes.size(), KeptPrefix);
      row.Data.push_back(kByKey);
      PutVar(row.Data, bytes.size());
      PutVar(row.Data, kept);
      row.Data.append(bytes.substr(0, kept));
    } else {
      if (!spill_) spill_ = std::make_unique<TSpillFile>();
      const uint64_t at = spill_->Append(bytes);
      row.Data.push_back(kSpilled);
      PutVar(row.Data, bytes.size());
      PutVar(row.Data, at);
    }
  }
  return row;
}

int64_t TEditableQuery::FetchMore(int64_t count) {
  if (allFetched_ || !cursor_ || count <= 0) return 0;
  std::vector<TRow> batch;
  try {
    while (static_cast<int64_t>(batch.size()) < count && !cursor_->Eof()) {
      batch.push_back(RowFromQuery(*cursor_, 0));
      cursor_->Next();
    }
  } catch (...) {
    FinishCursor();  // a result that failed once is not read again
    throw;
  }
  if (cursor_->Eof()) FinishCursor();
  if (batch.empty()) return 0;
  const int64_t first = RowsFetched(), n = static_cast<int64_t>(batch.size());
  Notify(TDataEvent::Kind::RowsAboutToBeInserted, -1, first, n);
  rows_.insert(rows_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
  Notify(TDataEvent::Kind::RowsInserted, -1, first, n);
  return n;
}

bool TEditableQuery::EnsureRow(int64_t row) {
  while (row >= RowsFetched() && !allFetched_) FetchMore(std::max<int64_t>(FetchRows, row - RowsFetched() + 1));
  return row >= 0 && row < RowsFetched();
}

int64_t TEditableQuery::RecordCount() const {
  if (state_ == dsInactive) return -1;
  if (allFetched_) return RowsFetched();
  return counted_;
}

int64_t TEditableQuery::CountRecords() {
  if (CountPending()) {
    countPending_ = false;
    // On the session the rows are written through: the count sees the rows posted so far,
    // as counted_ does.
    counted_ = CountResultRows(Connection, SQL);
  }
  return RecordCount();
}

// ---- cells

bool TEditableQuery::CellIsNull(int64_t row, int field) const {
  return CellOf(rows_.at(static_cast<size_t>(row)).Data, field).Tag == kNull;
}

int64_t TEditableQuery::CellSize(int64_t row, int field) const {
  return static_cast<int64_t>(CellOf(rows_.at(static_cast<size_t>(row)).Data, field).Size);
}

std::string TEditableQuery::CellBytes(int64_t row, int field, size_t maxBytes) const {
  const std::string& d = rows_.at(static_cast<size_t>(row)).Data;
  const TCell c = CellOf(d, field);
  const size_t size = std::min<uint64_t>(c.Size, maxBytes);
  switch (c.Tag) {
    case kNull: return {};
    case kInline: return d.substr(c.Bytes, size);
    case kByKey: {
      if (size <= c.Extra) return d.substr(c.Bytes, size);
      std::string value;
      if (ReadValueInPieces(row, field, c.Size, size, value)) return value;
      value = const_cast<TEditableQuery*>(this)->ReadValueByKey(row, field);
      if (value.size() > size) value.resize(size);
      return value;
    }
    default: {
      std::string out;
      spill_->Read(c.Extra, size, out);
      return out;
    }
  }
}

std::string TEditableQuery::CellRange(int64_t row, int field, uint64_t offset, size_t count) const {
  const std::string& d = rows_.at(static_cast<size_t>(row)).Data;
  const TCell c = CellOf(d, field);
  if (c.Tag == kNull || offset >= c.Size) return {};
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, c.Size - offset));
  switch (c.Tag) {
    case kInline: return d.substr(c.Bytes + offset, n);
    case kByKey: {
      if (offset + n <= c.Extra) return d.substr(c.Bytes + offset, n);
      std::string value;
      if (ReadValueInPieces(row, field, c.Size, n, value, offset) || ReadRangeByKey(row, field, offset, n, value))
        return value;
      value = const_cast<TEditableQuery*>(this)->ReadValueByKey(row, field);
      return offset < value.size() ? value.substr(offset, n) : std::string();
    }
    default: {
      std::string out;
      spill_->Read(c.Extra + offset, n, out);
      return out;
    }
  }
}

bool TEditableQuery::ReadRangeByKey(int64_t row, int field, uint64_t offset, size_t count, std::string& out) const {
  // SUBSTRING counts characters in a text column: only bytes are cut by bytes.
  const TFieldType type = fields_[static_cast<size_t>(field)].DataType;
  if (!(IsBlobFieldType(type) && !IsTextLobType(type)) && type != ftBytes && type != ftVarBytes) return false;
  const auto key = KeyOfRow(rows_[static_cast<size_t>(row)]);
  try {
    TUniQuery q(Connection);
    q.SetSQL(fmt::format("SELECT SUBSTRING({}.{} FROM {} FOR {}) FROM {} WHERE ", shape_.QualifierText,
                         Quote(columnNames_[static_cast<size_t>(field)]), offset + 1, count, shape_.TableRefText) +
             KeyCondition(true));
    for (size_t i = 0; i < key_.size(); ++i) BindValue(q.ParamByName(fmt::format("vk_k{}", i)), key[i], key_[i].Type);
    q.Open();
    if (q.Eof() || q.Fields(0).IsNull()) return false;
    out.assign(q.Fields(0).View());
  } catch (const EDatabaseError&) {
    return false;  // an engine without SUBSTRING ... FROM ... FOR: the whole value is read
  }
  // Shorter: the value changed since it was read; the whole read tells what it is now.
  return out.size() == count;
}

std::string TEditableQuery::ReadValueByKey(int64_t row, int field) {
  const auto key = KeyOfRow(rows_[static_cast<size_t>(row)]);
  TUniQuery q(Connection);
  q.SetSQL(fmt::format("SELECT {}.{} FROM {} WHERE ", shape_.QualifierText,
                       Quote(columnNames_[static_cast<size_t>(field)]), shape_.TableRefText) + KeyCondition(true));
  for (size_t i = 0; i < key_.size(); ++i) BindValue(q.ParamByName(fmt::format("vk_k{}", i)), key[i], key_[i].Type);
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
  const auto key = KeyOfRow(rows_[static_cast<size_t>(row)]);
  int64_t rowid = 0;
  try {
    if (keyIsRowid_) {
      if (!key[0]) return false;
      rowid = std::stoll(*key[0]);
    } else {
      TUniQuery q(Connection);
      q.SetSQL(fmt::format("SELECT {}.rowid FROM {} WHERE ", shape_.QualifierText, shape_.TableRefText) +
               KeyCondition(true));
      for (size_t i = 0; i < key_.size(); ++i)
        BindValue(q.ParamByName(fmt::format("vk_k{}", i)), key[i], key_[i].Type);
      q.Open();
      if (q.Eof() || q.Fields(0).IsNull()) return false;
      rowid = q.Fields(0).AsLargeInt();
    }
  } catch (const std::exception&) {
    return false;  // a table WITHOUT ROWID; the query by key says what is wrong, if anything
  }
  std::string buffer(count, '\0');
  if (!Connection->Driver().ReadRowValue(tableSchema_, tableName_, columnNames_[static_cast<size_t>(field)], rowid,
                                         static_cast<int64_t>(wholeSize), buffer.data(), static_cast<int64_t>(count),
                                         static_cast<int64_t>(offset)))
    return false;
  out = std::move(buffer);
  return true;
}

bool TEditableQuery::RowIsPending(int64_t row) const {
  return row >= 0 && row < RowsFetched() && rows_[static_cast<size_t>(row)].Pending;
}

std::vector<std::optional<std::string>> TEditableQuery::KeyOfRow(const TRow& row) const {
  std::vector<std::optional<std::string>> key;
  const int visible = FieldCount();
  for (size_t i = 0; i < key_.size(); ++i) {
    const TCell c = CellOf(row.Data, visible + static_cast<int>(i));
    if (c.Tag == kNull) key.emplace_back(std::nullopt);
    else key.emplace_back(row.Data.substr(c.Bytes, c.Size));  // keys are always inline
  }
  return key;
}

// ---- fields

TEditField& TEditableQuery::Fields(int index) {
  if (index < 0 || index >= FieldCount()) throw EDatabaseError(fmt::format("Field index out of range: {}", index));
  return fields_[static_cast<size_t>(index)];
}

TEditField* TEditableQuery::FindField(const std::string& name) {
  for (auto& f : fields_)
    if (SameText(f.FieldName, name)) return &f;
  return nullptr;
}

TEditField& TEditableQuery::FieldByName(const std::string& name) {
  TEditField* f = FindField(name);
  if (!f) throw EDatabaseError("Field not found: " + name);
  return *f;
}

const TParam* TEditableQuery::EditedValue(int field) const {
  if ((state_ != dsEdit && state_ != dsInsert) || field < 0 || static_cast<size_t>(field) >= edits_.size()) return nullptr;
  const auto& e = edits_[static_cast<size_t>(field)];
  return e ? &*e : nullptr;
}

std::optional<std::string> TEditableQuery::CurrentValue(int field) const {
  CheckActive();
  if (const TParam* e = EditedValue(field)) return ParamText(*e);
  if (cur_ < 0) return std::nullopt;
  if (CellIsNull(cur_, field)) return std::nullopt;
  return CellBytes(cur_, field);
}

int64_t TEditableQuery::CurrentSize(int field) const {
  CheckActive();
  if (const TParam* e = EditedValue(field)) {
    auto t = ParamText(*e);
    return t ? static_cast<int64_t>(t->size()) : 0;
  }
  return cur_ < 0 ? 0 : CellSize(cur_, field);
}

void TEditableQuery::SetValue(int field, TParam value) {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError("Dataset is not in edit or insert mode");
  edits_.resize(fields_.size());
  edits_[static_cast<size_t>(field)] = std::move(value);
  modified_ = true;
  Notify(TDataEvent::Kind::FieldChanged, field, cur_);
}

// ---- navigation

void TEditableQuery::ScrollTo(int64_t row) {
  if (row == cur_) return;
  cur_ = row;
  Notify(TDataEvent::Kind::Scrolled, -1, cur_);
}

void TEditableQuery::First() {
  CheckBrowseMode();
  EnsureRow(0);
  ScrollTo(rows_.empty() ? -1 : 0);
  bof_ = true;
  eof_ = rows_.empty();
}

void TEditableQuery::Last() {
  CheckBrowseMode();
  while (!allFetched_) FetchMore(std::max(FetchRows, 1000));
  ScrollTo(RowsFetched() - 1);
  eof_ = true;
  bof_ = rows_.empty();
}

void TEditableQuery::Next() {
  CheckBrowseMode();
  if (EnsureRow(cur_ + 1)) {
    ScrollTo(cur_ + 1);
    bof_ = eof_ = false;
  } else {
    eof_ = true;
  }
}

void TEditableQuery::Prior() {
  CheckBrowseMode();
  if (cur_ > 0) {
    ScrollTo(cur_ - 1);
    bof_ = eof_ = false;
  } else {
    bof_ = true;
  }
}

int64_t TEditableQuery::MoveBy(int64_t distance) {
  CheckBrowseMode();
  if (rows_.empty()) return 0;
  int64_t target = cur_ + distance;
  if (target < 0) target = 0;
  if (!EnsureRow(target)) target = RowsFetched() - 1;
  const int64_t moved = target - cur_;
  ScrollTo(target);
  bof_ = distance < 0 && moved != distance;
  eof_ = distance > 0 && moved != distance;
  return moved;
}

void TEditableQuery::SetRecNo(int64_t recNo) {
  CheckBrowseMode();
  if (!EnsureRow(recNo - 1)) return;
  ScrollTo(recNo - 1);
  bof_ = eof_ = false;
}

// ---- editing

void TEditableQuery::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckCanModify();
  if (rows_.empty()) { Append(); return; }
  edits_.assign(fields_.size(), std::nullopt);
  modified_ = false;
  SetState(dsEdit);
}

void TEditableQuery::Insert() {
  CheckBrowseMode();
  CheckCanModify();
  const int64_t at = cur_ < 0 ? 0 : cur_;
  TRow row;
  row.Pending = true;
  for (size_t i = 0; i < fields_.size() + key_.size(); ++i) PutNull(row.Data);
  Notify(TDataEvent::Kind::RowsAboutToBeInserted, -1, at, 1);
  rows_.insert(rows_.begin() + at, std::move(row));
  Notify(TDataEvent::Kind::RowsInserted, -1, at, 1);
  edits_.assign(fields_.size(), std::nullopt);
  modified_ = false;
  cur_ = -2;  // so that ScrollTo reports the move even when the row number stays
  ScrollTo(at);
  bof_ = eof_ = false;
  SetState(dsInsert);
}

void TEditableQuery::Append() {
  CheckBrowseMode();
  CheckCanModify();
  // The new record goes after the rows read so far; rows read later follow it. Reading
  // every row first (to append after the very last) would cost a large table its memory.
  const int64_t at = RowsFetched();
  TRow row;
  row.Pending = true;
  for (size_t i = 0; i < fields_.size() + key_.size(); ++i) PutNull(row.Data);
  Notify(TDataEvent::Kind::RowsAboutToBeInserted, -1, at, 1);
  rows_.push_back(std::move(row));
  Notify(TDataEvent::Kind::RowsInserted, -1, at, 1);
  edits_.assign(fields_.size(), std::nullopt);
  modified_ = false;
  cur_ = -2;
  ScrollTo(at);
  bof_ = eof_ = false;
  SetState(dsInsert);
}

void TEditableQuery::Cancel() {
  CheckActive();
  if (state_ == dsEdit) {
    edits_.clear();
    modified_ = false;
    SetState(dsBrowse);
    Notify(TDataEvent::Kind::RowChanged, -1, cur_);
    Notify(TDataEvent::Kind::AfterCancel);
  } else if (state_ == dsInsert) {
    const int64_t at = cur_;
    edits_.clear();
    modified_ = false;
    state_ = dsBrowse;
    Notify(TDataEvent::Kind::RowsAboutToBeRemoved, -1, at, 1);
    rows_.erase(rows_.begin() + at);
    Notify(TDataEvent::Kind::RowsRemoved, -1, at, 1);
    Notify(TDataEvent::Kind::StateChanged);
    cur_ = -2;
    ScrollTo(std::min<int64_t>(at, RowsFetched() - 1));
    if (cur_ < 0 && EnsureRow(0)) ScrollTo(0);
    bof_ = cur_ <= 0;
    eof_ = rows_.empty();
    Notify(TDataEvent::Kind::AfterCancel);
  }
}

// A value bound as the column's type: numbers as numbers, date-times as date-times, large
// values as LOBs of the column's kind, everything else as text.
void TEditableQuery::BindValue(TParam& param, const std::optional<std::string>& value, TFieldType type) const {
  if (!value) { param.Clear(); return; }
  const std::string& v = *value;
  TField f = TextField(param.Name, v);
  try {
    if (IsIntegerType(type)) { param.SetAsLargeInt(f.AsLargeInt()); return; }
    if (IsFloatType(type)) { param.SetAsFloat(f.AsFloat()); return; }
    if (IsDateType(type)) { param.SetAsDateTime(f.AsDateTime()); return; }
  } catch (const EDatabaseError&) {
    // not a number or date-time: the text goes as it is and the database judges it
  }
  if (IsBytesType(type)) param.SetAsBlob(v, IsBlobFieldType(type) ? type : ftBlob);
  else param.SetAsString(v);
}

std::string TEditableQuery::KeyCondition(bool qualified) const {
  std::string out;
  for (size_t i = 0; i < key_.size(); ++i) {
    if (i) out += " AND ";
    if (qualified) out += shape_.QualifierText + ".";
    out += fmt::format("{} = :vk_k{}", Quote(key_[i].Name), i);
  }
  return out;
}

TEditableQuery::TRow TEditableQuery::ReadRowByKey(const std::vector<std::optional<std::string>>& key, bool& found) {
  TUniQuery q(Connection);
  q.SetSQL(SelectListText() + " FROM " + shape_.TableRefText + " WHERE " + KeyCondition(true));
  for (size_t i = 0; i < key_.size(); ++i) BindValue(q.ParamByName(fmt::format("vk_k{}", i)), key[i], key_[i].Type);
  q.Open();
  found = !q.Eof();
  TRow row;
  if (found) row = RowFromQuery(q, 0);
  q.Close();
  return row;
}

void TEditableQuery::FinishReadingBeforeWrite() {
  if (cursor_ && cursor_->Connection == Connection && features_.WritesWaitForReads)
    while (!allFetched_) FetchMore(std::max(FetchRows, 1000));
}

void TEditableQuery::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  Notify(TDataEvent::Kind::BeforePost);
  FinishReadingBeforeWrite();
  if (state_ == dsEdit) PostEdit();
  else PostInsert();
  edits_.clear();
  modified_ = false;
  SetState(dsBrowse);
  Notify(TDataEvent::Kind::RowChanged, -1, cur_);
  Notify(TDataEvent::Kind::AfterPost);
}

namespace {

// Puts the edited values into the statement's parameters without copying them, and takes
// them back however the statement ends, so a failed post keeps every edit.
class TLentValues {
public:
  void Lend(TParam& target, TParam& edit) {
    std::swap(target, edit);
    std::swap(target.Name, edit.Name);
    pairs_.emplace_back(&target, &edit);
  }
  ~TLentValues() {
    for (auto& [target, edit] : pairs_) {
      std::swap(target->Name, edit->Name);
      std::swap(*target, *edit);
    }
  }

private:
  std::vector<std::pair<TParam*, TParam*>> pairs_;
};

}  // namespace

void TEditableQuery::PostEdit() {
  std::vector<int> changed;
  for (size_t i = 0; i < edits_.size(); ++i)
    if (edits_[i]) changed.push_back(static_cast<int>(i));
  if (changed.empty()) return;
  const TRow& old = rows_[static_cast<size_t>(cur_)];
  const auto oldKey = KeyOfRow(old);

  std::string sets;
  for (int f : changed) {
    if (!sets.empty()) sets += ", ";
    sets += fmt::format("{} = :vk_v{}", Quote(columnNames_[static_cast<size_t>(f)]), f);
  }
  TUniQuery q(Connection);
  q.SetSQL("UPDATE " + shape_.TableText + " SET " + sets + " WHERE " + KeyCondition());
  for (size_t i = 0; i < key_.size(); ++i) BindValue(q.ParamByName(fmt::format("vk_k{}", i)), oldKey[i], key_[i].Type);
  std::vector<TParam> converted(fields_.size(), TParam(""));
  {
    TLentValues lent;
    for (int f : changed) {
      TParam& edit = *edits_[static_cast<size_t>(f)];
      TParam& target = q.ParamByName(fmt::format("vk_v{}", f));
      const TFieldType type = fields_[static_cast<size_t>(f)].DataType;
      if (edit.GetKind() == TParam::Kind::Text && !IsBytesType(type)) {
        BindValue(target, edit.Data(), type);
      } else {
        if (edit.GetKind() == TParam::Kind::Text && IsBlobFieldType(type)) edit.BlobBuffer(type);  // same bytes, as a LOB
        lent.Lend(target, edit);
      }
    }
    q.ExecSQL();
  }
  if (q.RowsAffected() == 0)
    throw EDatabaseError(fmt::format("The record was not found in table {}: it was deleted, or its key changed, "
                                     "after it was read.", tableName_), Connection->ProviderName);

  // The key the row has now: edited key columns give their new values.
  auto newKey = oldKey;
  for (size_t k = 0; k < key_.size(); ++k)
    for (int f : changed)
      if (SameText(columnNames_[static_cast<size_t>(f)], key_[k].Name)) newKey[k] = ParamText(*edits_[static_cast<size_t>(f)]);
  bool found = false;
  TRow fresh = ReadRowByKey(newKey, found);
  if (found) rows_[static_cast<size_t>(cur_)] = std::move(fresh);
}

void TEditableQuery::PostInsert() {
  std::vector<int> given;
  for (size_t i = 0; i < edits_.size(); ++i)
    if (edits_[i]) given.push_back(static_cast<int>(i));
  std::string names, values;
  for (int f : given) {
    if (!names.empty()) { names += ", "; values += ", "; }
    names += Quote(columnNames_[static_cast<size_t>(f)]);
    values += fmt::format(":vk_v{}", f);
  }
  // The key the database chose comes back with the statement where the engine and its
  // driver deliver it: RETURNING, or SQL Server's OUTPUT INSERTED; an engine without it
  // refuses the text before running anything.
  const bool askReturning = features_.InsertedKey == TDriverFeatures::TInsertedKey::Returning;
  const bool askOutput = features_.InsertedKey == TDriverFeatures::TInsertedKey::OutputInserted;
  std::string output;
  for (const auto& k : key_) {
    if (askReturning) output += (output.empty() ? " RETURNING " : ", ") + Quote(k.Name);
    if (askOutput) output += (output.empty() ? " OUTPUT " : ", ") + ("INSERTED." + Quote(k.Name));
  }
  const std::string head = "INSERT INTO " + shape_.TableText;
  std::string body;
  if (given.empty()) body = features_.NoColumnsInsert;
  else body = " (" + names + ") VALUES (" + values + ")";
  std::string text = head + body, returning;
  if (askOutput && !output.empty()) {
    // OUTPUT stands before VALUES (or DEFAULT VALUES).
    const size_t at = given.empty() ? 0 : body.find(") VALUES (") + 1;
    returning = head + body.substr(0, at) + output + body.substr(at);
  } else if (!output.empty()) {
    returning = text + output;
  }
  TUniQuery q(Connection);
  bool withReturning = !returning.empty();
  try {
    q.SetSQL(withReturning ? returning : text);
    q.Prepare();
  } catch (const EDatabaseError&) {
    if (!withReturning) throw;
    withReturning = false;
    q.SetSQL(text);
  }
  {
    TLentValues lent;
    for (int f : given) {
      TParam& edit = *edits_[static_cast<size_t>(f)];
      TParam& target = q.ParamByName(fmt::format("vk_v{}", f));
      const TFieldType type = fields_[static_cast<size_t>(f)].DataType;
      if (edit.GetKind() == TParam::Kind::Text && !IsBytesType(type)) {
        BindValue(target, edit.Data(), type);
      } else {
        if (edit.GetKind() == TParam::Kind::Text && IsBlobFieldType(type)) edit.BlobBuffer(type);
        lent.Lend(target, edit);
      }
    }
    q.Execute();
  }
  std::vector<std::optional<std::string>> key(key_.size());
  bool keyKnown = false;
  if (withReturning && q.Active() && !q.Eof() && q.FieldCount() >= static_cast<int>(key_.size())) {
    for (size_t k = 0; k < key_.size(); ++k) {
      const TField& f = q.Fields(static_cast<int>(k));
      if (!f.IsNull()) key[k] = f.AsString();
    }
    keyKnown = true;
  }
  q.Close();
  if (!keyKnown) {
    keyKnown = true;
    for (size_t k = 0; k < key_.size(); ++k) {
      bool isGiven = false;
      for (int f : given)
        if (SameText(columnNames_[static_cast<size_t>(f)], key_[k].Name)) {
          key[k] = ParamText(*edits_[static_cast<size_t>(f)]);
          isGiven = true;
        }
      keyKnown = keyKnown && isGiven;
    }
  }
  if (!keyKnown && key_.size() == 1 && (keyIsRowid_ || IsIntegerType(key_[0].Type))) {
    // A key the engine generated: its session remembers the last one.
    for (const auto& ask : features_.LastInsertIdQueries) {
      try {
        TUniQuery last(Connection);
        last.SetSQL(ask);
        last.Open();
        if (!last.Eof() && !last.Fields(0).IsNull()) {
          key[0] = last.Fields(0).AsString();
          keyKnown = true;
          break;
        }
      } catch (const EDatabaseError&) {
        // not this engine's spelling
      }
    }
  }
  bool found = false;
  TRow fresh;
  if (keyKnown) fresh = ReadRowByKey(key, found);
  if (!found) {
    // The database chose a key we cannot learn: show the values as posted.
    for (size_t i = 0; i < fields_.size(); ++i) {
      const auto v = edits_[i] ? ParamText(*edits_[i]) : std::nullopt;
      if (v) PutInline(fresh.Data, *v);
      else PutNull(fresh.Data);
    }
    for (size_t k = 0; k < key_.size(); ++k) {
      if (key[k]) PutInline(fresh.Data, *key[k]);
      else PutNull(fresh.Data);
    }
  }
  rows_[static_cast<size_t>(cur_)] = std::move(fresh);
  if (counted_ >= 0) ++counted_;
}

void TEditableQuery::Delete() {
  CheckActive();
  if (state_ == dsInsert) { Cancel(); return; }
  if (state_ == dsEdit) Cancel();
  CheckCanModify();
  if (rows_.empty()) throw EDatabaseError("Cannot delete from an empty dataset");
  FinishReadingBeforeWrite();
  const auto key = KeyOfRow(rows_[static_cast<size_t>(cur_)]);
  TUniQuery q(Connection);
  q.SetSQL("DELETE FROM " + shape_.TableText + " WHERE " + KeyCondition());
  for (size_t i = 0; i < key_.size(); ++i) BindValue(q.ParamByName(fmt::format("vk_k{}", i)), key[i], key_[i].Type);
  q.ExecSQL();
  if (q.RowsAffected() == 0)
    throw EDatabaseError(fmt::format("The record was not found in table {}: it was deleted, or its key changed, "
                                     "after it was read.", tableName_), Connection->ProviderName);
  const int64_t at = cur_;
  Notify(TDataEvent::Kind::RowsAboutToBeRemoved, -1, at, 1);
  rows_.erase(rows_.begin() + at);
  Notify(TDataEvent::Kind::RowsRemoved, -1, at, 1);
  if (counted_ >= 0) --counted_;
  EnsureRow(at);
  cur_ = -2;
  ScrollTo(rows_.empty() ? -1 : std::min<int64_t>(at, RowsFetched() - 1));
  bof_ = cur_ <= 0;
  eof_ = rows_.empty();
  Notify(TDataEvent::Kind::AfterDelete);
}
