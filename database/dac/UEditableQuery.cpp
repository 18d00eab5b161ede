/*
 * Runs a SELECT as an editable dataset over a cache of rows. Open finds the table and key, adds
 * hidden columns to the statement and starts a cursor; rows then enter the cache from that cursor
 * in order, or in pages by offset once Last has jumped ahead and left a gap. Edits wait per field
 * beside the cached row until Post writes them by key and reads the row again. Reads and writes go
 * through RunCall, which can hand them to a runner, and while one runs the cache is not extended.
 * Changes of rows, state and position are told to the listeners.
 */
#include "database/dac/UEditableQuery.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "core/UStrUtils.h"


namespace {

// A write by key that matched no row: whatever the key, the row is not the one read.
// The window puts it after "Not saved: ".
constexpr const char* kRowGone = "the row was changed or deleted by another session";

// Wraps a value in a temporary field so that the typed getters convert an edited value just as
// they convert a stored one. A NULL leaves the field without a value.
TField TextField(const std::string& name, const std::optional<std::string>& value) {
  TField f;
  f.FieldName = name;
  if (value) f.SetValue(*value);
  return f;
}

}  // namespace

// ------------------------------------------------------------------ TEditField

bool TEditField::ReadOnly() const { return !owner_->CanModify(); }
bool TEditField::IsNull() const { return owner_->CurrentIsNull(index_); }
std::string TEditField::Range(uint64_t offset, size_t count) const { return owner_->CurrentRange(index_, offset, count); }
int64_t TEditField::DataSize() const { return owner_->CurrentSize(index_); }
// NULL and an empty text both read as an empty string here; IsNull tells them apart.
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
  // A blob column keeps its own type for the parameter; bytes given to any other column are sent
  // as a general blob.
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
// Stores an edit that holds no value, so the column is written as NULL. A field with no edit at
// all is left out of the statement.
void TEditField::Clear() { owner_->SetValue(index_, TParam(FieldName)); }

void TEditField::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(fmt::format("Unable to open file \"{}\"", path));
  // The whole file is in memory before the edit is set, so a failed read leaves the field's
  // previous value in place.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception(fmt::format("Unable to read file \"{}\"", path));
  SetAsBytes(std::move(bytes));
}

void TEditField::SaveToFile(const std::string& path) const {
  // An edited value is written from the edit itself, a stored one read once: never a
  // second copy of a large value.
  const TParam* edited = owner_->EditedValue(index_);
  // Only text and byte edits can be viewed in place. A number or date has to be turned into its
  // text first, which CurrentValue does.
  std::optional<std::string> stored;
  if (!edited || (edited->GetKind() != TParam::Kind::Text && edited->GetKind() != TParam::Kind::Bytes))
    stored = owner_->CurrentValue(index_);
  const std::string_view bytes = stored ? std::string_view(*stored) : edited ? std::string_view(edited->Data()) : "";
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw Exception(fmt::format("Unable to create file \"{}\"", path));
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    throw Exception(fmt::format("Unable to write file \"{}\"", path));
  // Buffered bytes may reach the disk only on closing, so a full disk can show up here first.
  // Releasing the pointer beforehand keeps the file from being closed twice.
  if (std::fclose(file.release()) != 0) throw Exception(fmt::format("Unable to write file \"{}\"", path));
}

// ------------------------------------------------------------------ TEditableQuery

TEditableQuery::TEditableQuery(TUniConnection* connection) : Connection(connection) {}

TEditableQuery::~TEditableQuery() {
  // Listeners hear of the end while the dataset can still answer them. The list is then emptied,
  // so the Close below notifies nobody.
  Notify(TDataEvent::Kind::Destroying);
  listeners_.clear();
  Close();
}

void TEditableQuery::AddListener(IDataSetListener* listener) {
  // Adding a listener twice has no effect, so each one gets an event once. The list holds plain
  // pointers and does not own them: a listener has to remove itself before it goes away.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void TEditableQuery::RemoveListener(IDataSetListener* listener) { std::erase(listeners_, listener); }

void TEditableQuery::Notify(TDataEvent::Kind what, int field, int64_t row, int64_t count) {
  const TDataEvent event{what, field, row, count};
  // The copy also means that a listener removed by another one during the loop still gets this
  // event.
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
  // Every move and every new record passes here first, so a changed record is saved before it is
  // left and an untouched one is dropped. If Post throws, the move does not happen and the edits
  // stay.
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_) Post();
    else Cancel();
  }
}


// ---- open and close

void TEditableQuery::Close() {
  // An Open that failed late can leave a cursor while the state is still inactive, so both are
  // tested.
  if (state_ == dsInactive && !cursor_) return;
  // The cursor goes before the reader because it may be reading on that connection.
  cursor_.reset();
  SetReader(nullptr);
  rows_.Clear();
  fields_.clear();
  edits_.clear();
  target_ = TEditableTarget{};
  allFetched_ = true;
  cursorRows_ = 0;
  deletedRows_ = 0;
  pagedText_.clear();
  pagedBackText_.clear();
  pagingFailed_ = false;
  counted_ = -1;
  countPending_ = false;
  cur_ = -1;
  bof_ = eof_ = true;
  modified_ = false;
  // Listeners are told only if the dataset was open, and only after everything is reset, so that
  // what they ask for already shows a closed dataset.
  const bool wasActive = state_ != dsInactive;
  state_ = dsInactive;
  if (wasActive) Notify(TDataEvent::Kind::Closed);
}

void TEditableQuery::Open() {
  // Reopening starts from nothing: fields, edits and cached rows of the previous result are gone
  // even if the new statement fails.
  Close();
  if (!Connection) throw EDatabaseError("Dataset has no connection");
  TUniConnection& conn = *Connection;
  features_ = DriverFeatures(conn);
  shape_ = ParseSelectShape(SQL, conn.SqlDialect());
  readOnlyReason_ = shape_.ReadOnlyReason;
  // A read-only connection overrides the reason found in the statement, since changing the
  // statement would not help.
  if (features_.ReadOnly) readOnlyReason_ = fmt::format("The connection is read-only ({}).", conn.ProviderName);

  target_ = FindEditableTarget(conn, shape_, features_, readOnlyReason_);
  readOnlyReason_ = target_.ReadOnlyReason;
  // Has to follow the search for the target, because it needs the key and the matched columns, and
  // to precede the cursor, because it decides the text that is read.
  ChooseSizedFields();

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
        if (!q.Eof() && !q.Fields(0).IsNull()) reader->ExecSQL("use " + statements_.Quote(q.Fields(0).AsString()));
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
  // Opens on whichever session was chosen above. The record count is asked of the cursor only if
  // it will not be made by a separate statement later.
  auto openCursor = [&](const std::string& text) {
    cursor_ = std::make_unique<TUniQuery>(readOn);
    cursor_->QueryRecCount = QueryRecCount && !countLater;
    cursor_->SetSQL(text);
    cursor_->Open();
  };
  std::string cursorText, backText;
  // Up to three statements are tried: with key and size expressions, with the key only, and
  // finally the SQL as written. Only the last makes the result read-only.
  if (readOnlyReason_.empty()) {
    try {
      try {
        cursorText = OrderedByKey(statements_.SelectText());
        backText = OrderedByKey(statements_.SelectText(), true);
        openCursor(cursorText);
      } catch (const EDatabaseError&) {
        // Without size expressions there is nothing simpler to try here, so the error goes on to
        // the outer handler.
        if (statements_.SizedFields().empty()) throw;
        // A server without the size expressions (Firebird before 2.0 has no OCTET_LENGTH)
        // still edits: its values are read whole, as before they were sized.
        statements_.SetSizedFields({}, 0);
        sizedShape_.clear();
        cursorText = OrderedByKey(statements_.SelectText());
        backText = OrderedByKey(statements_.SelectText(), true);
        openCursor(cursorText);
      }
    } catch (const EDatabaseError& e) {
      readOnlyReason_ = "The query could not be read with its key columns: " + std::string(e.what());
      statements_.SetSizedFields({}, 0);
      sizedShape_.clear();
      // The text run next has no added columns, so the key must be empty or the count of hidden
      // columns below would be wrong.
      target_.Key.clear();
      target_.KeyIsRowid = false;
      target_.ColumnNames.clear();
      cursor_.reset();
      backText.clear();
    }
  }
  if (!cursor_) {
    try {
      // The cursor runs the statement in full, while the text kept for paging stops at TextEnd so
      // that a clause can be put after it.
      cursorText = SQL.substr(0, shape_.TextEnd);
      openCursor(SQL);
    } catch (...) {
      // Nothing could be opened: the reader session is released and the state stays inactive.
      cursor_.reset();
      SetReader(nullptr);
      throw;
    }
  }

  const int keys = static_cast<int>(target_.Key.size());
  const int sizes = static_cast<int>(statements_.SizedFields().size());
  // The columns come in the order visible, key, sizes, first bytes, rowid. With 5 visible columns,
  // 1 key column and 2 sized fields with first bytes, 10 columns arrive and 5 are hidden: key at
  // 5, sizes at 6 and 7, first bytes at 8 and 9.
  const int hidden = keys + sizes * (statements_.ReadsHeads() ? 2 : 1) + (statements_.ReadsRowid() ? 1 : 0);
  const int visible = cursor_->FieldCount() - hidden;
  if (readOnlyReason_.empty() && visible != static_cast<int>(target_.ColumnNames.size())) {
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
    // A sized field is read through an expression, so its name and type are taken from the
    // description that ChooseSizedFields made of the plain statement.
    if (static_cast<size_t>(i) < sizedShape_.size()) {
      const TColumnInfo& plain = sizedShape_[static_cast<size_t>(i)];
      e.FieldName = plain.Name;
      e.DataType = plain.DataType;
      e.Size = plain.Size;
      e.NativeType = plain.NativeType;
    }
    fields_.push_back(std::move(e));
  }
  // Both maps are indexed by visible field and give a column of the result; -1 marks a field that
  // is read whole.
  sizeColumns_.assign(static_cast<size_t>(visible), -1);
  headColumns_.assign(statements_.ReadsHeads() ? static_cast<size_t>(visible) : 0, -1);
  for (int j = 0; j < sizes; ++j) {
    const auto field = static_cast<size_t>(statements_.SizedFields()[static_cast<size_t>(j)]);
    sizeColumns_.at(field) = visible + keys + j;
    if (!headColumns_.empty()) headColumns_.at(field) = visible + keys + sizes + j;
  }
  // The catalog search left the key types unknown. PostInsert needs them to tell whether the key
  // may be a generated number.
  for (int i = 0; i < keys; ++i) target_.Key[static_cast<size_t>(i)].Type = cursor_->Fields(visible + i).DataType;
  // Rows from an offset: the same statement with the engine's clause at its end. Wrapped
  // in a derived table, MySQL may drop the order its ORDER BY asks for.
  if (shape_.Pageable && features_.Paging != TDriverFeatures::TRowPaging::None) {
    pagedText_ = cursorText;
    pagedBackText_ = backText;
  }
  // -1 stands for a count not known, either because none was asked for or because CountRecords
  // will make it later.
  counted_ = QueryRecCount && !countLater ? cursor_->RecordCount() : -1;
  countPending_ = countLater;
  allFetched_ = false;
  state_ = dsBrowse;
  // An empty result gives up its cursor and reader session at once. Otherwise the first rows go in
  // here, so listeners hear of inserted rows before they hear Opened.
  if (cursor_->Eof()) FinishCursor();
  else FetchMore(FetchRows);
  cur_ = rows_.Empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.Empty();
  Notify(TDataEvent::Kind::Opened);
}

std::string TEditableQuery::OrderedByKey(const std::string& text, bool backward) const {
  // Rows read from an offset keep their places only in an order that no write of the
  // dataset's own changes: the key's, after the statement's own order. In the table's
  // order, PostgreSQL moves an updated row to the end, where a read by offset finds it
  // again and misses the row it pushed out. Backward only where the key's order is the
  // whole order.
  if (!shape_.Pageable || target_.Key.empty() || features_.Paging == TDriverFeatures::TRowPaging::None)
    return backward ? std::string() : text;
  // With an order of its own the statement cannot be reversed by turning the key round: its own
  // terms would still run forward. An empty text tells ReadPage to read forward.
  if (backward && shape_.Ordered) return {};
  // A statement ending in `ORDER BY name` gets the key as a further term, which settles the places
  // of rows with equal names; one without an order gets a new clause.
  std::string out = text + (shape_.Ordered ? ", " : " ORDER BY ");
  for (size_t i = 0; i < target_.Key.size(); ++i) {
    if (i) out += ", ";
    out += shape_.QualifierText + "." + statements_.Quote(target_.Key[i].Name) + (backward ? " DESC" : "");
  }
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
  // Counted before anything is cancelled, so that PrepareLast notices the stop even if its
  // statement ended normally.
  ++stops_;
  if (Connection) Connection->Cancel();
  // Holding the lock keeps SetReader from taking the connection away while it is being cancelled.
  const std::lock_guard<std::mutex> lock(readerLock_);
  if (reader_) reader_->Cancel();
}

// Ends reading in order for good. Rows not in the cache after this can come only from pages, and
// the reader session is closed with the cursor.
void TEditableQuery::FinishCursor() {
  allFetched_ = true;
  cursor_.reset();
  SetReader(nullptr);
}

// Turns the current record of the cursor, of a page or of a read by key into a cached row. All
// three must have the column layout that Open worked out, since the size and head positions are
// shared.
TRowCache::TRow TEditableQuery::RowFromQuery(const TDataSet& query) {
  // The first bytes of a value left out: from their own column, or straight from the
  // engine by the row's rowid.
  auto head = [&](int field, uint64_t size) {
    std::string out;
    auto& q = const_cast<TDataSet&>(query);
    if (static_cast<size_t>(field) < headColumns_.size()) {
      const TField& f = q.Fields(headColumns_[static_cast<size_t>(field)]);
      // A value shorter than KeptPrefix gives only its own length.
      if (!f.IsNull()) out.assign(f.View().substr(0, std::min<uint64_t>(size, KeptPrefix)));
      return out;
    }
    if (!statements_.ReadsRowid()) return out;
    out.resize(static_cast<size_t>(std::min<uint64_t>(size, KeptPrefix)));
    try {
      // The rowid is the last column of the result. The read goes through the main connection even
      // when the cursor has a session of its own.
      if (Connection->Driver().ReadRowValue(target_.TableSchema, target_.TableName,
                                            target_.ColumnNames[static_cast<size_t>(field)],
                                            q.Fields(q.FieldCount() - 1).AsLargeInt(), static_cast<int64_t>(size),
                                            out.data(), static_cast<int64_t>(out.size())))
        return out;
    } catch (const EDatabaseError&) {
    }
    out.clear();  // read by key when asked for
    return out;
  };
  // Large values may be cut to their first bytes only if the row can be found again by key;
  // otherwise they are kept whole, as there would be no way to get the rest.
  return rows_.RowFromQuery(query, 0, FieldCount(), LargeValueLimit, KeptPrefix,
                            !target_.Key.empty() && readOnlyReason_.empty(), sizeColumns_, head);
}

void TEditableQuery::EndHeadReads() {
  // The value the driver keeps open between reads holds a read of an SQLite file.
  if (statements_.ReadsRowid() && Connection) Connection->EndValueReads();
}

// Decides which binary columns are read as a size plus first bytes, so that scrolling does not
// load every large value. Each early return leaves the statement as it was, with values read
// whole.
void TEditableQuery::ChooseSizedFields() {
  statements_.SetSizedFields({}, 0);
  sizedShape_.clear();
  sizeColumns_.clear();
  headColumns_.clear();
  if (!readOnlyReason_.empty() || target_.Key.empty() || features_.SizeOverLimit.empty() ||
      features_.ValueUpToLimit.empty() || shape_.Items.empty())
    return;
  // Only the list of a plain SELECT is rewritten (not SELECT DISTINCT, say).
  if (UpperCase(Trim(SQL.substr(0, shape_.Items.front().Begin))) != "SELECT") return;
  std::vector<int> sized;
  std::vector<TColumnInfo> shape;
  try {
    // No row has a NULL key: the result's columns alone.
    TUniQuery q(Connection);
    q.SetSQL(statements_.RowByKeyText());
    statements_.BindKey(q, std::vector<std::optional<std::string>>(target_.Key.size()));
    q.Open();
    const int visible = q.FieldCount() - static_cast<int>(target_.Key.size());
    // Columns cannot be assigned to fields with certainty if the counts differ, so nothing is
    // rewritten.
    if (visible != static_cast<int>(target_.ColumnNames.size())) return;
    for (int i = 0; i < visible; ++i) {
      const TField& f = q.Fields(i);
      TColumnInfo c;
      c.Name = f.FieldName;
      c.DataType = f.DataType;
      c.Size = f.Size;
      c.NativeType = f.NativeType;
      shape.push_back(std::move(c));
      // Text LOBs are left out and read whole; the field's index is what the size columns are
      // later tied to.
      if (IsBlobFieldType(f.DataType) && !IsTextLobType(f.DataType)) sized.push_back(i);
    }
  } catch (const EDatabaseError&) {
    return;  // read as written
  }
  if (sized.empty()) return;
  sizedShape_ = std::move(shape);
  // The rowid reads the first bytes where the table has one (not WITHOUT ROWID).
  bool rowid = false;
  if (features_.RowidKey) {
    // Tries the statement with the rowid in it on the NULL key. Opening it proves that the table
    // has one, and an error leaves `rowid` false.
    statements_.SetSizedFields(sized, LargeValueLimit, true);
    try {
      TUniQuery q(Connection);
      q.SetSQL(statements_.RowByKeyText());
      statements_.BindKey(q, std::vector<std::optional<std::string>>(target_.Key.size()));
      q.Open();
      rowid = true;
    } catch (const EDatabaseError&) {
    }
  }
  // Replaces the trial setting above, whichever way it went, with the final one.
  statements_.SetSizedFields(std::move(sized), LargeValueLimit, rowid, KeptPrefix);
}

// Appends up to `count` rows from the cursor and returns how many came. It gives 0 at the end of
// the result and also while a call runs, so 0 alone does not mean that all rows are read.
int64_t TEditableQuery::FetchMore(int64_t count) {
  if (allFetched_ || !cursor_ || count <= 0 || calling_) return 0;
  std::vector<TRowCache::TRow> batch;
  try {
    while (static_cast<int64_t>(batch.size()) < count && !cursor_->Eof()) {
      // The batch is complete before the cache changes, so listeners get one pair of events around
      // one append. If a read fails, none of the batch is added.
      batch.push_back(RowFromQuery(*cursor_));
      cursor_->Next();
    }
  } catch (...) {
    FinishCursor();  // a result that failed once is not read again
    throw;
  }
  // Counts what the cursor delivered. RowsFetched cannot serve for this, because it also changes
  // with the dataset's own inserts and deletes.
  cursorRows_ += static_cast<int64_t>(batch.size());
  EndHeadReads();
  if (cursor_->Eof()) FinishCursor();
  if (batch.empty()) return 0;
  const int64_t first = RowsFetched(), n = static_cast<int64_t>(batch.size());
  Notify(TDataEvent::Kind::RowsAboutToBeInserted, -1, first, n);
  rows_.Append(std::move(batch));
  Notify(TDataEvent::Kind::RowsInserted, -1, first, n);
  return n;
}

// Makes a row readable and tells whether it is. Rows past those known are read from the cursor, at
// least FetchRows at a time; a row in a gap is read by offset. False means that the row does not
// exist or could not be brought in.
bool TEditableQuery::EnsureRow(int64_t row, bool backward) {
  // While a call runs, the rows held are all there is.
  if (calling_) return rows_.IsHeld(row);
  while (row >= RowsFetched() && !allFetched_) FetchMore(std::max<int64_t>(FetchRows, row - RowsFetched() + 1));
  if (row < 0 || row >= RowsFetched()) return false;
  if (!rows_.IsHeld(row)) {
    // One block of the gap around the row, in the direction of the move: a row next to
    // held ones still brings a block with it.
    const int64_t block = std::max(FetchRows, 1);
    const TRowCache::TGap gap = rows_.GapAt(row);
    // With a block of 100 and a gap of rows 1000 to 5999, row 3000 brings 3000 to 3099 going
    // forward and 2901 to 3000 going backward. Row 5950 going forward starts at 5900, so the block
    // stays inside the gap.
    const int64_t first = std::clamp<int64_t>(backward ? row - block + 1 : row, gap.Row,
                                              std::max(gap.Row, gap.Row + gap.Count - block));
    HoldRows(first, block);
  }
  // Asked again, because the page may have come back short and removed the row.
  return rows_.IsHeld(row);
}

std::string TEditableQuery::PagedText(const std::string& text, int64_t offset, int64_t count) const {
  if (features_.Paging == TDriverFeatures::TRowPaging::OffsetFetch)
    return fmt::format("{} OFFSET {} ROWS FETCH NEXT {} ROWS ONLY", text, offset, count);
  return fmt::format("{} LIMIT {} OFFSET {}", text, count, offset);
}

std::vector<TRowCache::TRow> TEditableQuery::ReadPage(int64_t offset, int64_t count, int64_t total) {
  // An engine walks to an offset row by row: past the middle of a result in the key's
  // order, its rows are read from the end, in the opposite order, a short walk.
  const bool back = !pagedBackText_.empty() && total > 0 && offset > total / 2 && offset < total;
  const int64_t end = std::min(total, offset + count);
  std::vector<TRowCache::TRow> rows;
  TUniQuery q(Connection);
  // For rows 900 to 949 of 1000, `end` is 950 and the reverse text skips 50 rows and takes 50.
  // They arrive from 949 down to 900 and are turned round below.
  q.SetSQL(back ? PagedText(pagedBackText_, total - end, end - offset) : PagedText(pagedText_, offset, count));
  q.Open();
  for (; !q.Eof() && static_cast<int64_t>(rows.size()) < count; q.Next()) rows.push_back(RowFromQuery(q));
  q.Close();
  EndHeadReads();
  if (back) std::reverse(rows.begin(), rows.end());
  return rows;
}

// Only reads, and leaves cache and events to PutRows, so it can run inside a call handed to the
// runner. Without a paging text it returns no blocks.
TEditableQuery::TReadRows TEditableQuery::ReadRows(int64_t first, int64_t count) {
  TReadRows read;
  if (!Active() || pagedText_.empty()) return read;
  for (const TRowCache::TGap& gap : rows_.GapsIn(first, count)) {
    // A gap has two positions: its row in the cache and its offset in the database. They part when
    // the dataset inserts or deletes rows, and only the offset fits the statement.
    read.Blocks.emplace_back(gap, ReadPage(gap.DbOffset, gap.Count, counted_));
  }
  return read;
}

void TEditableQuery::HoldRows(int64_t first, int64_t count) {
  // Nothing is run if the range is already held or another call is under way.
  if (calling_ || rows_.GapsIn(first, count).empty()) return;
  TReadRows read;
  RunCall([&] { read = ReadRows(first, count); });
  PutRows(std::move(read));
}

void TEditableQuery::PutRows(TReadRows&& read) {
  int64_t keepFirst = -1, keepLast = -1;
  // From the last block back: rows the result no longer has go, and the rows before
  // them keep their numbers.
  for (auto it = read.Blocks.rbegin(); it != read.Blocks.rend(); ++it) {
    auto& [gap, rows] = *it;
    const auto got = static_cast<int64_t>(rows.size());
    if (got < gap.Count) {
      // A short page means that the result has shrunk. For a gap at row 100 of 50 rows with 30
      // read, rows 130 to 149 are announced as removed.
      Notify(TDataEvent::Kind::RowsAboutToBeRemoved, -1, gap.Row + got, gap.Count - got);
      rows_.Fill(gap, std::move(rows));
      Notify(TDataEvent::Kind::RowsRemoved, -1, gap.Row + got, gap.Count - got);
      // In that case a current row 145 goes to 129, the last row that was read, and a current row
      // 200 goes to 180, still on the same record.
      if (cur_ >= gap.Row + got) cur_ = std::max<int64_t>(gap.Row + got - 1, cur_ - (gap.Count - got));
    } else {
      rows_.Fill(gap, std::move(rows));
    }
    if (got > 0) Notify(TDataEvent::Kind::RowsHeldChanged, -1, gap.Row, got);
    keepFirst = keepFirst < 0 ? gap.Row : std::min(keepFirst, gap.Row);
    keepLast = std::max(keepLast, gap.Row + got - 1);
  }
  // The rows just read are named as the range to keep, or the limit could throw them out again at
  // once.
  if (keepFirst >= 0) DropFarRows(keepFirst, keepLast);
}

void TEditableQuery::DropFarRows(int64_t keepFirst, int64_t keepLast) {
  while (rows_.HeldCount() > MaxHeldRows) {
    // The current record stays: its fields are read from its row.
    auto far = rows_.FarthestDroppable(keepFirst, keepLast);
    // If the farthest block holds the current record, the range to keep is stretched to that
    // record and the question asked again, which gives another block or none.
    if (cur_ >= 0 && far.first >= 0 && cur_ >= far.first && cur_ < far.first + far.second)
      far = cur_ < keepFirst ? rows_.FarthestDroppable(std::min(keepFirst, cur_), keepLast)
                             : rows_.FarthestDroppable(keepFirst, std::max(keepLast, cur_));
    // With nothing left to drop, the cache stays above its limit.
    if (far.first < 0) return;
    // A dropped block turns into a gap: row numbers and the row count stay, so listeners hear that
    // held rows changed and not that rows were removed. EnsureRow reads it again when needed.
    rows_.Drop(far.first);
    Notify(TDataEvent::Kind::RowsHeldChanged, -1, far.first, far.second);
  }
}

int64_t TEditableQuery::RecordCount() const {
  if (state_ == dsInactive) return -1;
  // Once the cursor is done the known rows are the count; before that it is the counted number, or
  // -1 if there is none.
  if (allFetched_) return RowsFetched();
  return counted_;
}

int64_t TEditableQuery::CountRecords() {
  if (CountPending()) {
    // Cleared before counting, so a count that fails is not tried again on each request.
    countPending_ = false;
    // On the session the rows are written through: the count sees the rows posted so far,
    // as counted_ does.
    counted_ = CountResultRows(Connection, SQL);
  }
  return RecordCount();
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
  // Edits count only in edit and insert mode. A null pointer means that the field was not edited,
  // whereas an edit to NULL returns a parameter that is null itself.
  if ((state_ != dsEdit && state_ != dsInsert) || field < 0 || static_cast<size_t>(field) >= edits_.size()) return nullptr;
  const auto& e = edits_[static_cast<size_t>(field)];
  return e ? &*e : nullptr;
}

std::optional<std::string> TEditableQuery::CurrentValue(int field) const {
  CheckActive();
  // An edit hides the stored value, so fields show what Post would write. Without an edit the
  // value comes from the current row, and without a current row it is NULL.
  if (const TParam* e = EditedValue(field)) return ParamText(*e);
  if (cur_ < 0) return std::nullopt;
  if (CellIsNull(cur_, field)) return std::nullopt;
  return CellBytes(cur_, field);
}

bool TEditableQuery::CurrentIsNull(int field) const {
  CheckActive();
  if (const TParam* e = EditedValue(field)) return e->IsNull();
  return cur_ < 0 || CellIsNull(cur_, field);
}

int64_t TEditableQuery::CurrentSize(int field) const {
  CheckActive();
  if (const TParam* e = EditedValue(field)) {
    switch (e->GetKind()) {
      case TParam::Kind::Null: return 0;
      case TParam::Kind::Text:
      case TParam::Kind::Bytes: return static_cast<int64_t>(e->Data().size());
      default: return static_cast<int64_t>(ParamText(*e).value_or(std::string()).size());  // a number's text
    }
  }
  return cur_ < 0 ? 0 : CellSize(cur_, field);
}

std::string TEditableQuery::CurrentRange(int field, uint64_t offset, size_t count) const {
  CheckActive();
  if (const TParam* e = EditedValue(field)) {
    if (e->GetKind() == TParam::Kind::Text || e->GetKind() == TParam::Kind::Bytes) {
      const std::string& d = e->Data();
      // The offset is tested first because `substr` throws when it starts past the end; a range
      // beginning there is simply empty.
      return offset < d.size() ? d.substr(static_cast<size_t>(offset), count) : std::string();
    }
    const std::string text = ParamText(*e).value_or(std::string());
    return offset < text.size() ? text.substr(static_cast<size_t>(offset), count) : std::string();
  }
  if (cur_ < 0 || CellIsNull(cur_, field)) return {};
  return CellRange(cur_, field, offset, count);
}

void TEditableQuery::SetValue(int field, TParam value) {
  CheckActive();
  // No test for read-only is needed here: Edit, Insert and Append make that test before they set
  // these states.
  if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError("Dataset is not in edit or insert mode");
  edits_.resize(fields_.size());
  edits_[static_cast<size_t>(field)] = std::move(value);
  // From now on leaving the record posts it instead of cancelling it.
  modified_ = true;
  Notify(TDataEvent::Kind::FieldChanged, field, cur_);
}

// ---- navigation

void TEditableQuery::ScrollTo(int64_t row) {
  // The same row number sends no event. Callers that put another record at that number therefore
  // set `cur_` to -2 first.
  if (row == cur_) return;
  cur_ = row;
  Notify(TDataEvent::Kind::Scrolled, -1, cur_);
}

void TEditableQuery::First() {
  CheckBrowseMode();
  EnsureRow(0);
  // If the first row could not be read back, the position and its flags stay as they were.
  if (!rows_.Empty() && !rows_.IsHeld(0)) return;
  ScrollTo(rows_.Empty() ? -1 : 0);
  bof_ = true;
  eof_ = rows_.Empty();
}

void TEditableQuery::Last() {
  CheckBrowseMode();
  TLastRows last;
  // Reading is split from applying: PrepareLast may run in the runner and sends no events, and
  // ApplyLast then changes the cache and notifies on the calling side.
  if (Active() && !allFetched_) RunCall([&] { last = PrepareLast(); });
  ApplyLast(std::move(last));
}

// The count and the page run while the cursor is still open, so they need a session it does not
// use or an engine that allows several results at once.
bool TEditableQuery::CanReadLastByOffset() const {
  return Active() && !allFetched_ && cursor_ && !pagedText_.empty() && !pagingFailed_ &&
         (cursor_->Connection != Connection || features_.ResultsBesideOpenRead);
}

TEditableQuery::TLastRows TEditableQuery::PrepareLast() {
  TLastRows last;
  if (!Active() || allFetched_ || !cursor_) return last;
  // Compared again after each slow step; a different number means that StopRunning was called
  // meanwhile.
  const unsigned stops = stops_;
  if (CanReadLastByOffset()) {
    // Without the statement's ";" and comments after it, which would end the counting query.
    const int64_t total =
        counted_ >= 0 && !countPending_ ? counted_ : CountResultRows(Connection, SQL.substr(0, shape_.TextEnd));
    if (stops_ != stops) throw EDatabaseError("Reading the last rows was stopped.", Connection->ProviderName);
    // With a block of 100, 10000 rows in total and 300 given by the cursor, 9700 remain. That is
    // over 200, so only rows 9900 to 9999 are read and the rest becomes a gap.
    const int64_t block = std::max(FetchRows, 1);
    // A few rows more are read in order, as the cursor gives them.
    if (total >= 0 && total - (cursorRows_ - deletedRows_) > 2 * block) {
      last.Total = total;
      last.Offset = total - block;
      try {
        last.Rows = ReadPage(last.Offset, block, total);
      } catch (const EDatabaseError&) {
        // A read that was stopped says nothing about the engine, so it must not mark paging as
        // failed.
        if (stops_ != stops) throw;
        pagingFailed_ = true;  // an engine without the clause (Firebird before 3)
        last.Rows.clear();
      }
      // An empty page falls through to reading the rest in order.
      if (!last.Rows.empty()) {
        last.Way = TLastRows::TWay::ByOffset;
        return last;
      }
    }
  }
  last.Way = TLastRows::TWay::Rest;
  try {
    for (; !cursor_->Eof(); cursor_->Next()) last.Rows.push_back(RowFromQuery(*cursor_));
  } catch (...) {
    // Kept and not thrown, so that ApplyLast can first add the rows read before the failure.
    last.Error = std::current_exception();
  }
  EndHeadReads();
  return last;
}

void TEditableQuery::ApplyLast(TLastRows&& last) {
  if (last.Way == TLastRows::TWay::ByOffset) {
    // The rows the cursor passed over stay in the database until reached.
    const int64_t read = cursorRows_ - deletedRows_, gap = last.Offset - read;
    const int64_t first = RowsFetched(), n = gap + static_cast<int64_t>(last.Rows.size());
    // The cursor is given up although rows remain: they are now reached by offset through the gap.
    FinishCursor();
    countPending_ = false;
    counted_ = last.Total;
    Notify(TDataEvent::Kind::RowsAboutToBeInserted, -1, first, n);
    rows_.AppendGapAndBlock(gap, read, std::move(last.Rows), last.Offset);
    Notify(TDataEvent::Kind::RowsInserted, -1, first, n);
    ScrollTo(RowsFetched() - 1);
    eof_ = true;
    bof_ = false;
    // Protects the last block, not the gap, while the cache is brought back under its limit.
    DropFarRows(RowsFetched() - (n - gap), RowsFetched() - 1);
    return;
  }
  if (last.Way == TLastRows::TWay::Rest) {
    // A result that failed once is not read again; the rows read before the failure stay.
    FinishCursor();
    const int64_t first = RowsFetched(), n = static_cast<int64_t>(last.Rows.size());
    cursorRows_ += n;
    if (n > 0) {
      Notify(TDataEvent::Kind::RowsAboutToBeInserted, -1, first, n);
      rows_.Append(std::move(last.Rows));
      Notify(TDataEvent::Kind::RowsInserted, -1, first, n);
    }
    // Thrown after the rows are in the cache, and before the position moves.
    if (last.Error) std::rethrow_exception(last.Error);
  }
  const int64_t lastRow = RowsFetched() - 1;
  // Even with everything fetched the last row may have been dropped from the cache, so it is read
  // back before moving there.
  if (lastRow >= 0 && !EnsureRow(lastRow, true)) return;
  ScrollTo(lastRow);
  eof_ = true;
  bof_ = rows_.Empty();
}

void TEditableQuery::Next() {
  CheckBrowseMode();
  // At the last row this fails and only `eof_` is set; the position stays on that row, so its
  // fields remain readable.
  if (EnsureRow(cur_ + 1)) {
    ScrollTo(cur_ + 1);
    bof_ = eof_ = false;
  } else {
    eof_ = true;
  }
}

void TEditableQuery::Prior() {
  CheckBrowseMode();
  // On row 0 only `bof_` is set and the first record stays current.
  if (cur_ > 0 && EnsureRow(cur_ - 1, true)) {
    ScrollTo(cur_ - 1);
    bof_ = eof_ = false;
  } else {
    bof_ = true;
  }
}

int64_t TEditableQuery::MoveBy(int64_t distance) {
  CheckBrowseMode();
  if (rows_.Empty()) return 0;
  int64_t target = cur_ + distance;
  if (target < 0) target = 0;
  // A target past the end is replaced by the last row. From row 7 of 10, a distance of 5 aims at
  // 12, lands on 9, returns 2 and sets `eof_`, since the full distance was not covered.
  if (!EnsureRow(target, distance < 0)) {
    target = RowsFetched() - 1;
    if (!EnsureRow(target, true)) return 0;
  }
  const int64_t moved = target - cur_;
  ScrollTo(target);
  bof_ = distance < 0 && moved != distance;
  eof_ = distance > 0 && moved != distance;
  return moved;
}

void TEditableQuery::SetRecNo(int64_t recNo) {
  CheckBrowseMode();
  // Record numbers start at 1 and rows at 0. A number outside the result is ignored and the
  // position stays.
  if (!EnsureRow(recNo - 1)) return;
  ScrollTo(recNo - 1);
  bof_ = eof_ = false;
}

// ---- editing

void TEditableQuery::Edit() {
  CheckActive();
  // A second call while editing must not get further, or it would wipe the edits made so far.
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckCanModify();
  // There is no record to edit in an empty dataset, so a new one is started.
  if (rows_.Empty()) { Append(); return; }
  // One empty slot per field: empty means unchanged, which PostEdit uses to write only the edited
  // columns.
  edits_.assign(fields_.size(), std::nullopt);
  modified_ = false;
  SetState(dsEdit);
}

void TEditableQuery::Insert() {
  CheckBrowseMode();
  CheckCanModify();
  // The new record takes the place of the current one, which moves one row down.
  const int64_t at = cur_ < 0 ? 0 : cur_;
  Notify(TDataEvent::Kind::RowsAboutToBeInserted, -1, at, 1);
  // The row has slots for the key after those of the fields, like any row read from the database.
  // It stays in the cache until Post replaces it or Cancel removes it.
  rows_.Insert(at, TRowCache::NullRow(fields_.size() + target_.Key.size(), true));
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
  Notify(TDataEvent::Kind::RowsAboutToBeInserted, -1, at, 1);
  rows_.Insert(at, TRowCache::NullRow(fields_.size() + target_.Key.size(), true));
  Notify(TDataEvent::Kind::RowsInserted, -1, at, 1);
  edits_.assign(fields_.size(), std::nullopt);
  modified_ = false;
  cur_ = -2;
  // Reports the move to the new last row even if the position had that number before.
  ScrollTo(at);
  bof_ = eof_ = false;
  SetState(dsInsert);
}

void TEditableQuery::Cancel() {
  CheckActive();
  if (state_ == dsEdit) {
    // The cached row was never touched by the edits, so dropping them restores the record.
    edits_.clear();
    modified_ = false;
    SetState(dsBrowse);
    Notify(TDataEvent::Kind::RowChanged, -1, cur_);
    Notify(TDataEvent::Kind::AfterCancel);
  } else if (state_ == dsInsert) {
    const int64_t at = cur_;
    edits_.clear();
    modified_ = false;
    // Set directly and not by SetState: listeners learn of the new state only after the row is
    // gone, so that nobody sees browse mode with the unsaved row still there.
    state_ = dsBrowse;
    Notify(TDataEvent::Kind::RowsAboutToBeRemoved, -1, at, 1);
    // Unlike Delete, this passes false and leaves `deletedRows_` alone: the record was never in
    // the database, so no offset there has shifted.
    rows_.Erase(at, false);
    Notify(TDataEvent::Kind::RowsRemoved, -1, at, 1);
    Notify(TDataEvent::Kind::StateChanged);
    cur_ = -2;
    // The record that follows moves up to this number. If the cancelled one was last, as after
    // Append, the row before it becomes current.
    const int64_t next = std::min<int64_t>(at, RowsFetched() - 1);
    EnsureRow(next, true);
    ScrollTo(next);
    if (cur_ < 0 && EnsureRow(0)) ScrollTo(0);
    bof_ = cur_ <= 0;
    eof_ = rows_.Empty();
    Notify(TDataEvent::Kind::AfterCancel);
  }
}

// Reads a row back after a write, so that defaults, triggers and rounding by the database show.
// `found` is false if no row has the key.
TRowCache::TRow TEditableQuery::ReadRowByKey(const std::vector<std::optional<std::string>>& key, bool& found) {
  TUniQuery q(Connection);
  q.SetSQL(statements_.RowByKeyText());
  statements_.BindKey(q, key);
  // Passed as not stoppable, since the write before it has already been done.
  RunCall([&q] { q.Open(); }, false);
  found = !q.Eof();
  TRowCache::TRow row;
  if (found) row = RowFromQuery(q);
  q.Close();
  EndHeadReads();
  return row;
}

void TEditableQuery::FinishReadingBeforeWrite() {
  // Only a cursor on the writing connection can be in the way. The rest of the result then goes
  // into the cache, at least 1000 rows at a time.
  if (cursor_ && cursor_->Connection == Connection && features_.WritesWaitForReads)
    while (!allFetched_) FetchMore(std::max(FetchRows, 1000));
}

std::vector<TValueAsRead> TEditableQuery::ValuesAsRead(int64_t row) const {
  std::vector<TValueAsRead> values;
  // An empty list makes the statement find the row by key alone.
  if (!statements_.MatchesValuesAsRead()) return values;
  for (int f = 0; f < FieldCount(); ++f) {
    TValueAsRead v;
    if (!rows_.CellIsNull(row, f)) {
      const auto size = static_cast<uint64_t>(rows_.CellSize(row, f));
      std::string bytes;
      // A value the cache holds whole is compared by content and a shortened one by size; with
      // neither set the value was NULL.
      if (rows_.CellBytes(row, f, 0, static_cast<size_t>(size), bytes)) v.Value = std::move(bytes);
      else v.Size = size;  // a large value kept by its first bytes: not read again to compare
    }
    values.push_back(std::move(v));
  }
  return values;
}

std::vector<TFieldType> TEditableQuery::FieldTypes() const {
  std::vector<TFieldType> types;
  for (const auto& f : fields_) types.push_back(f.DataType);
  return types;
}

void TEditableQuery::RunCall(const std::function<void()>& call, bool stoppable) {
  // Without a runner, or inside a call already running, the work is done directly; a nested call
  // would otherwise clear `calling_` too early.
  if (!CallRunner || calling_) {
    call();
    return;
  }
  // While this is set, FetchMore and HoldRows do nothing and EnsureRow answers only from held
  // rows, so listeners active during the call cannot start a second read.
  calling_ = true;
  const auto done = [this] { calling_ = false; };
  try {
    CallRunner(call, stoppable);
  } catch (...) {
    // Must be cleared after a failure too, or the dataset would never fetch another row.
    done();
    throw;
  }
  done();
}

void TEditableQuery::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Sent while the record is still in edit or insert mode, so listeners can set last values.
  Notify(TDataEvent::Kind::BeforePost);
  FinishReadingBeforeWrite();
  // An exception here skips the lines below: the mode and the edits remain, and the user can
  // correct the record and post again.
  if (state_ == dsEdit) PostEdit();
  else PostInsert();
  edits_.clear();
  modified_ = false;
  SetState(dsBrowse);
  Notify(TDataEvent::Kind::RowChanged, -1, cur_);
  Notify(TDataEvent::Kind::AfterPost);
}



void TEditableQuery::PostEdit() {
  std::vector<int> changed;
  for (size_t i = 0; i < edits_.size(); ++i)
    if (edits_[i]) changed.push_back(static_cast<int>(i));
  // Without an edited column there is nothing to put in the statement.
  if (changed.empty()) return;
  // Taken from the row as read and not from the edits, since the database still knows the row by
  // its old key.
  const auto oldKey = KeyOfRow(cur_);
  const auto asRead = ValuesAsRead(cur_);

  TUniQuery q(Connection);
  q.SetSQL(statements_.UpdateText(changed, asRead));
  statements_.BindKey(q, oldKey);
  TEditableStatements::BindValuesAsRead(q, asRead);
  {
    // The block keeps `lent` alive until the statement has run and ends it straight afterwards.
    TLentValues lent;
    TEditableStatements::BindEdits(q, edits_, changed, FieldTypes(), lent);
    RunCall([&q] { q.ExecSQL(); });
  }
  // Thrown before the cache is touched, so the record stays in edit mode with its values.
  if (q.RowsAffected() == 0) throw EDatabaseError(kRowGone, Connection->ProviderName);

  // The key the row has now: edited key columns give their new values.
  auto newKey = oldKey;
  for (size_t k = 0; k < target_.Key.size(); ++k)
    for (int f : changed)
      if (SameText(target_.ColumnNames[static_cast<size_t>(f)], target_.Key[k].Name))
        newKey[k] = ParamText(*edits_[static_cast<size_t>(f)]);
  bool found = false;
  TRowCache::TRow fresh = ReadRowByKey(newKey, found);
  if (found) rows_.Replace(cur_, std::move(fresh));
}

void TEditableQuery::PostInsert() {
  // Fields without an edit are left out of the statement, which lets the database fill in their
  // defaults.
  std::vector<int> given;
  for (size_t i = 0; i < edits_.size(); ++i)
    if (edits_[i]) given.push_back(static_cast<int>(i));
  const auto [text, returning] = statements_.InsertTexts(given);
  TUniQuery q(Connection);
  bool withReturning = !returning.empty();
  try {
    q.SetSQL(withReturning ? returning : text);
    // Preparing shows whether the engine accepts the form that returns the key, before anything is
    // inserted. The insert itself runs outside this `try`, so a refused row is not sent a second
    // time.
    q.Prepare();
  } catch (const EDatabaseError&) {
    if (!withReturning) throw;
    withReturning = false;
    q.SetSQL(text);
  }
  {
    TLentValues lent;
    TEditableStatements::BindEdits(q, edits_, given, FieldTypes(), lent);
    RunCall([&q] { q.Execute(); });
  }
  const std::vector<TKeyColumn>& keyColumns = target_.Key;
  std::vector<std::optional<std::string>> key(keyColumns.size());
  bool keyKnown = false;
  // The returned columns are taken by position, in the order of the key columns.
  if (withReturning && q.Active() && !q.Eof() && q.FieldCount() >= static_cast<int>(keyColumns.size())) {
    for (size_t k = 0; k < keyColumns.size(); ++k) {
      const TField& f = q.Fields(static_cast<int>(k));
      if (!f.IsNull()) key[k] = f.AsString();
    }
    keyKnown = true;
  }
  q.Close();
  if (!keyKnown) {
    // Next best are the values the user entered, but only if each key column has one: for a key of
    // two columns with one given, the key stays unknown.
    keyKnown = true;
    for (size_t k = 0; k < keyColumns.size(); ++k) {
      bool isGiven = false;
      for (int f : given)
        if (SameText(target_.ColumnNames[static_cast<size_t>(f)], keyColumns[k].Name)) {
          key[k] = ParamText(*edits_[static_cast<size_t>(f)]);
          isGiven = true;
        }
      keyKnown = keyKnown && isGiven;
    }
  }
  // A generated number can fill only a key of one integer column, so other keys are not asked for.
  if (!keyKnown && keyColumns.size() == 1 && (target_.KeyIsRowid || IsIntegerFieldType(keyColumns[0].Type))) {
    // A key the engine generated: its session remembers the last one.
    for (const auto& ask : features_.LastInsertIdQueries) {
      try {
        TUniQuery last(Connection);
        last.SetSQL(ask);
        // Runs on the connection that did the insert, because the last number belongs to that
        // session. The first query that gives a value ends the search.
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
  TRowCache::TRow fresh;
  if (keyKnown) fresh = ReadRowByKey(key, found);
  if (!found) {
    // The database chose a key we cannot learn: show the values as posted.
    std::vector<std::optional<std::string>> values;
    for (size_t i = 0; i < fields_.size(); ++i) values.push_back(edits_[i] ? ParamText(*edits_[i]) : std::nullopt);
    // The key values follow the fields, in the layout KeyOfRow relies on; those not learned stay
    // NULL.
    values.insert(values.end(), key.begin(), key.end());
    fresh = TRowCache::RowOfValues(values);
  }
  rows_.Replace(cur_, std::move(fresh));
  // Keeps a known total in step without counting again; -1 stays unknown.
  if (counted_ >= 0) ++counted_;
}

void TEditableQuery::Delete() {
  CheckActive();
  // A record not yet posted exists only in the cache, so deleting it means cancelling it.
  if (state_ == dsInsert) { Cancel(); return; }
  if (state_ == dsEdit) Cancel();
  CheckCanModify();
  if (rows_.Empty()) throw EDatabaseError("Cannot delete from an empty dataset");
  // Done before the key is taken and the row removed, so that the unread rows are in the cache
  // before the table changes.
  FinishReadingBeforeWrite();
  const auto key = KeyOfRow(cur_);
  const auto asRead = ValuesAsRead(cur_);
  TUniQuery q(Connection);
  q.SetSQL(statements_.DeleteText(asRead));
  statements_.BindKey(q, key);
  TEditableStatements::BindValuesAsRead(q, asRead);
  RunCall([&q] { q.ExecSQL(); });
  // If no row was deleted, the cached one stays and the position does not move.
  if (q.RowsAffected() == 0) throw EDatabaseError(kRowGone, Connection->ProviderName);
  const int64_t at = cur_;
  Notify(TDataEvent::Kind::RowsAboutToBeRemoved, -1, at, 1);
  rows_.Erase(at, true);
  // The later rows now lie one place lower in the database, and PrepareLast and ApplyLast subtract
  // this from the rows the cursor gave.
  ++deletedRows_;
  Notify(TDataEvent::Kind::RowsRemoved, -1, at, 1);
  if (counted_ >= 0) --counted_;
  // The following record has moved up to this number but may not have been read yet, so it is
  // fetched before the end of the rows is judged.
  EnsureRow(at);
  // Deleting row 9 of 10 leaves rows 0 to 8 and makes 8 current; deleting row 4 keeps the number
  // 4, now the next record. An emptied dataset gets -1.
  const int64_t next = rows_.Empty() ? -1 : std::min<int64_t>(at, RowsFetched() - 1);
  if (next >= 0) EnsureRow(next, true);
  cur_ = -2;
  ScrollTo(next);
  bof_ = cur_ <= 0;
  eof_ = rows_.Empty();
  Notify(TDataEvent::Kind::AfterDelete);
}
