#pragma once
// The editable dataset of the query window and the field editor: a SELECT whose rows are
// read in blocks as the user reaches them, with a current record that can be edited,
// inserted and deleted and written back by key.
//
// Rows are kept in memory as they are reached, values larger than LargeValueLimit
// excepted: a dataset that can write its rows back keeps only such a value's size and
// first bytes and reads it again by key when a cell or editor asks for it; a read-only
// one writes it to an unlinked temporary file. Scrolling through large values keeps
// memory bounded either way, and the database is not read twice for values nobody opens.
//
// Writes go by key: the primary key; else a unique key whose columns are all NOT NULL;
// else SQLite's rowid. The key values are read with every row (added to the select list
// under names of their own and not shown as fields), so an edited key column still finds
// its row. UPDATE names only the columns that changed; every value is a bound parameter.
// A rowid may be renumbered by another session (VACUUM): a write by it also matches the
// row's values as read, and a write that matches no row is refused, by any key.
// After a post the row is read again, so it shows what the database holds.
//
// The dataset is read-only, with ReadOnlyReason saying why, when the text is not a plain
// SELECT of columns of one table, when that table has no such key, or when the connection
// cannot write (Access).

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database/dac/UAccessDriver.h"
#include "database/dac/UDriverFeatures.h"
#include "database/dac/UEditableKey.h"
#include "database/dac/UEditableStatements.h"
#include "database/dac/URowCache.h"
#include "database/dac/USelectShape.h"
#include "database/dac/UUniDAC.h"

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TEditableQuery;

// What listeners of a dataset hear. Row numbers are 0-based positions among the rows read
// so far; Field is the index of the field whose value changed, -1 for the whole record.
struct TDataEvent {
  enum class Kind {
    Opened,          // a new result: everything before is gone
    Closed,
    StateChanged,
    Scrolled,        // the current record moved (AfterScroll)
    FieldChanged,    // a value of the current record was set (Field)
    RowChanged,      // the values shown for Row changed (after a post or a cancelled edit)
    BeforePost,      // raising here stops the post
    AfterPost,
    AfterCancel,
    AfterDelete,
    RowsAboutToBeInserted,  // Row, Count: rows read or a record inserted
    RowsInserted,
    RowsAboutToBeRemoved,   // Row, Count: a record deleted or an insert cancelled
    RowsRemoved,
    RowsHeldChanged,  // Row, Count: rows read into memory where they were not held, or dropped
    Destroying,      // the dataset is being freed: drop every pointer to it
  };
  Kind What;
  int Field = -1;
  int64_t Row = -1;
  int64_t Count = 0;
};

class IDataSetListener {
public:
  virtual ~IDataSetListener() = default;
  virtual void DataEvent(TEditableQuery& dataSet, const TDataEvent& event) = 0;
};

// A field of the current record. Reads give the edited value while the record is being
// edited; writes need edit or insert state.
class TEditField {
public:
  TEditField(TEditableQuery& owner, int index) : owner_(&owner), index_(index) {}
  std::string FieldName;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  std::string NativeType;
  int Index() const { return index_; }

  bool IsBlob() const { return IsBlobFieldType(DataType); }
  bool ReadOnly() const;
  // IsNull, DataSize and Range copy no more of the value than they give: a large value
  // stays where it is (in the edit, or in the database for a stored one, of which Range
  // reads that range only).
  bool IsNull() const;
  int64_t DataSize() const;         // bytes of the value; 0 for NULL
  std::string Range(uint64_t offset, size_t count) const;  // fewer at the value's end
  std::string AsString() const;     // text of the value ("" for NULL); bytes as they are
  std::string AsBytes() const { return AsString(); }
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

  void SetAsString(std::string text);
  void SetAsBytes(std::string bytes);
  void SetAsLargeInt(int64_t value);
  void SetAsFloat(double value);
  void SetAsDateTime(TDateTime value);
  void Clear();                     // NULL
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

private:
  TEditableQuery* owner_;
  int index_;
};

class TEditableQuery {
public:
  explicit TEditableQuery(TUniConnection* connection = nullptr);
  ~TEditableQuery();
  TEditableQuery(const TEditableQuery&) = delete;
  TEditableQuery& operator=(const TEditableQuery&) = delete;

  TUniConnection* Connection = nullptr;
  std::string SQL;
  bool QueryRecCount = false;             // RecordCount asks the server before rows are read
  // With QueryRecCount: where the engine can count beside the open read, Open does not wait
  // for the count; CountRecords asks for it. Elsewhere Open counts first, as without it.
  bool CountAfterOpen = false;
  static constexpr int DefaultFetchRows = 100;
  int FetchRows = DefaultFetchRows;       // rows per block
  // Larger values are not kept in memory: a row with a key keeps their first KeptPrefix
  // bytes and reads them again by key when asked for; a row without one keeps them in the
  // temporary file.
  size_t LargeValueLimit = 64 * 1024;
  static constexpr size_t KeptPrefix = 1024;

  void Open();     // raises EDatabaseError with the engine's message
  void Close();
  bool Active() const { return state_ != dsInactive; }
  TDataSetState State() const { return state_; }

  // Why the rows cannot be written back; empty when they can.
  const std::string& ReadOnlyReason() const { return readOnlyReason_; }
  bool CanModify() const { return Active() && readOnlyReason_.empty(); }
  // The table the rows are written to ("" when read-only for want of one).
  const std::string& TableName() const { return shape_.Table; }

  // ---- navigation. Moving while a record is edited posts it when modified, else cancels.
  void First();
  // Where the engine reads rows from an offset: counts the rows and reads the last block,
  // holding none of the rows between; else reads every row. The reading runs in the
  // CallRunner and changes nothing shown; the rows are put in place after it.
  void Last();
  void Next();      // at the last row: Eof becomes true and the record stays
  void Prior();     // at the first row: Bof becomes true
  int64_t MoveBy(int64_t distance);  // returns how far it moved
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return rows_.Empty(); }
  int64_t RecNo() const { return cur_ + 1; }  // 1-based; 0 when empty
  void SetRecNo(int64_t recNo);
  // Exact number of rows, or -1 while rows remain unread and the count was not asked for.
  int64_t RecordCount() const;
  // Whether CountRecords would ask the server: the count was left for after Open and rows
  // remain unread.
  bool CountPending() const { return countPending_ && !allFetched_ && Active(); }
  // The exact number of rows, asking the server once for a count left for after Open;
  // -1 when it cannot be had (the server refused the counting query).
  int64_t CountRecords();
  // Asks the database to stop what Open, a read of rows or CountRecords is running on
  // another thread, on the connection and on the session rows are read on (see
  // TUniConnection::Cancel); that call then raises the engine's error.
  void StopRunning();
  // Runs a database call the dataset makes while a window waits on it: a post, a delete,
  // the reading of the last rows (Last) and of rows passed over that a move reaches. A
  // window sets one that runs it off its GUI thread, as a write may wait for another
  // session's lock and a read by offset may take long. `stoppable` is false for the read
  // of a written row back: the write is done by then, and a stop must not make it look
  // failed. Nothing the dataset shows changes during the call, and it reads no more rows
  // meanwhile (FetchMore gives none, CanFetch is false). Unset, the call runs where it is.
  std::function<void(const std::function<void()>& call, bool stoppable)> CallRunner;
  // Whether a call is in the runner now.
  bool Calling() const { return calling_; }

  // ---- editing
  // Posts the record being edited when modified, else cancels its editing.
  void CheckBrowseMode();
  void Edit();
  void Insert();   // a new record before the current one
  void Append();   // a new record after the rows read so far
  void Post();
  void Cancel();
  void Delete();
  bool Modified() const { return modified_; }

  // ---- fields of the current record
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TEditField& Fields(int index);
  TEditField* FindField(const std::string& name);   // without regard to case
  TEditField& FieldByName(const std::string& name); // raises EDatabaseError "Field not found: <name>"

  // ---- rows read so far, for grids; `row` is 0-based and below RowsFetched(). After Last
  // by offset, rows passed over count among them but are not held until read (RowHeld);
  // a cell of a row not held raises EDatabaseError.
  int64_t RowsFetched() const { return rows_.Count(); }
  bool RowHeld(int64_t row) const { return rows_.IsHeld(row); }
  int64_t RowsHeld() const { return rows_.HeldCount(); }
  // Past this many rows held, reading more drops the runs of rows farthest from those
  // read and from the current record (never edited or inserted ones).
  int64_t MaxHeldRows = 4096;
  // Reads the rows of [first, first + count) that are not held, touching nothing that
  // cells show: it may run on another thread while cells are painted. PutRows, on the
  // thread of the cells, puts them in place.
  struct TReadRows {
    std::vector<std::pair<TRowCache::TGap, std::vector<TRowCache::TRow>>> Blocks;
  };
  TReadRows ReadRows(int64_t first, int64_t count);
  void PutRows(TReadRows&& read);
  // Both, the reading in the CallRunner: how a window reads the rows it shows.
  void HoldRows(int64_t first, int64_t count);
  bool AllFetched() const { return allFetched_; }
  // Whether FetchMore would read: rows remain and no call is running.
  bool CanFetch() const { return !allFetched_ && !calling_; }
  int64_t FetchMore(int64_t count);  // reads up to `count` more rows; returns how many came
  bool CellIsNull(int64_t row, int field) const;
  int64_t CellSize(int64_t row, int field) const;
  // The value's bytes, at most `maxBytes` of them. Up to KeptPrefix bytes come from memory
  // where the row kept them; else a large value is read again (from the temporary file, or
  // by key: only the bytes asked for where the engine cuts bytes, as CellRange does).
  std::string CellBytes(int64_t row, int field, size_t maxBytes = std::string::npos) const;
  // `count` bytes of the value from `offset` (fewer at its end, none beyond it), reading no
  // more of a large value than that range where the engine allows: SQLite's incremental
  // reading, else SUBSTRING of a bytes column on the server. For views that show a part
  // of a value at a time.
  std::string CellRange(int64_t row, int field, uint64_t offset, size_t count) const;
  // Whether CellRange of that range comes from memory, without a database read.
  bool CellRangeHeld(int64_t row, int field, uint64_t offset, size_t count) const {
    return rows_.CellBytesHeld(row, field, offset, count);
  }
  // True where a range far into a large value is found by walking the value from its start
  // once, the connection keeping that walk until EndValueReads (SQLite's chain of pages).
  bool FarRangesWalkTheValue() const { return features_.RowidKey; }
  // The current record's row, -1 when empty.
  int64_t CurrentRow() const { return cur_; }
  // True for the row of a record being inserted (not yet in the database).
  bool RowIsPending(int64_t row) const;

  void AddListener(IDataSetListener* listener);
  void RemoveListener(IDataSetListener* listener);

private:
  friend class TEditField;

  void Notify(TDataEvent::Kind what, int field = -1, int64_t row = -1, int64_t count = 0);
  void SetState(TDataSetState state);
  void CheckActive() const;
  void CheckCanModify() const;
  void ScrollTo(int64_t row);
  // Reads rows until `row` exists and is held (its block read by offset: from it on, or up
  // to it when `backward`); false when there are fewer.
  bool EnsureRow(int64_t row, bool backward = false);
  void DropFarRows(int64_t keepFirst, int64_t keepLast);
  // Last in two steps: PrepareLast reads (the count and the last block by offset, else
  // every row the cursor has left) and changes nothing that cells or events show, so it
  // may run on another thread; ApplyLast puts the rows in place and moves there.
  struct TLastRows {
    enum class TWay { Held, ByOffset, Rest } Way = TWay::Held;
    int64_t Total = 0, Offset = 0;
    std::vector<TRowCache::TRow> Rows;
    std::exception_ptr Error;  // of reading the rest: the rows read before it stay
  };
  bool CanReadLastByOffset() const;
  TLastRows PrepareLast();
  void ApplyLast(TLastRows&& last);
  std::string PagedText(const std::string& text, int64_t offset, int64_t count) const;
  // Up to `count` rows of the result from `offset`, read by the paging clause.
  // `total`: the result's rows, -1 when not known.
  std::vector<TRowCache::TRow> ReadPage(int64_t offset, int64_t count, int64_t total);
  void FinishCursor();
  void RunCall(const std::function<void()>& call, bool stoppable = true);
  // The statement the rows are read with, the key's order added where it reads by offset.
  // `backward`: in the opposite order, "" where that cannot be had.
  std::string OrderedByKey(const std::string& text, bool backward = false) const;
  void SetReader(std::unique_ptr<TUniConnection> reader);  // under readerLock_, for StopRunning
  void FinishReadingBeforeWrite();
  TRowCache::TRow RowFromQuery(const TDataSet& query);
  // Where the engine can tell a value's size without reading it, the binary large columns
  // are read as their size when larger than LargeValueLimit (see SetSizedFields); their
  // fields take the name and type of the plain column from an empty read of it.
  void ChooseSizedFields();
  void EndHeadReads();  // after the first bytes of a block's values were read
  std::string ReadValueByKey(int64_t row, int field);
  // The first `count` bytes of a large value straight from the engine into `out`, where it
  // reads values in pieces (SQLite's rowid tables); false when it cannot.
  bool ReadValueInPieces(int64_t row, int field, uint64_t wholeSize, size_t count, std::string& out,
                         uint64_t offset = 0) const;
  // `count` bytes from `offset` of a bytes value by SUBSTRING on the row's key; false when
  // that cannot be had that way.
  bool ReadRangeByKey(int64_t row, int field, uint64_t offset, size_t count, std::string& out) const;
  TRowCache::TRow ReadRowByKey(const std::vector<std::optional<std::string>>& key, bool& found);
  std::vector<std::optional<std::string>> KeyOfRow(int64_t row) const;
  std::vector<TFieldType> FieldTypes() const;
  // The row's values as read, where a write also matches them (else empty).
  std::vector<TValueAsRead> ValuesAsRead(int64_t row) const;
  void PostEdit();
  void PostInsert();

  // value access for TEditField
  const TParam* EditedValue(int field) const;
  std::optional<std::string> CurrentValue(int field) const;
  bool CurrentIsNull(int field) const;
  int64_t CurrentSize(int field) const;
  std::string CurrentRange(int field, uint64_t offset, size_t count) const;
  void SetValue(int field, TParam value);

  TSelectShape shape_;
  TDriverFeatures features_;  // of the connection, as Open found it
  std::string readOnlyReason_;
  TEditableTarget target_;    // the table, its key and the column of each field
  TEditableStatements statements_{SQL, shape_, features_, target_};
  std::vector<TEditField> fields_;
  std::vector<TColumnInfo> sizedShape_;  // the plain columns' shape, with sized fields
  std::vector<int> sizeColumns_;         // of each field, the result's column of its size or -1
  std::vector<int> headColumns_;         // the same for its first bytes, where they have columns

  std::unique_ptr<TUniConnection> reader_;  // own connection of engines with one cursor per session
  std::mutex readerLock_;
  std::unique_ptr<TUniQuery> cursor_;
  TRowCache rows_;
  bool allFetched_ = true;
  int64_t cursorRows_ = 0;     // rows the cursor gave
  int64_t deletedRows_ = 0;    // of them, deleted since: the database's offsets moved back
  std::string pagedText_;      // the statement that a paging clause is appended to; "" when none
  std::string pagedBackText_;  // the same in the opposite order, where the key's is its whole order
  bool pagingFailed_ = false;  // the engine refused it once
  std::atomic<unsigned> stops_{0};  // StopRunning calls, to tell a stopped read from a refused one
  int64_t counted_ = -1;
  bool countPending_ = false;
  int64_t cur_ = -1;
  bool bof_ = true, eof_ = true;
  TDataSetState state_ = dsInactive;
  bool modified_ = false;
  bool calling_ = false;
  std::vector<std::optional<TParam>> edits_;
  std::vector<IDataSetListener*> listeners_;
};
