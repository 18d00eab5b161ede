#pragma once
// The rows an editable dataset holds: each row one buffer (layout in URowCache.cpp), one
// allocation per row so a million small rows stay cheap. A value larger than the limit is
// not held: a row that can be read again by key keeps its size and first bytes; any other
// row writes it to an unlinked temporary file that goes with the cache.
//
// Rows are numbered by position. Runs of positions may be held or not (gaps): a gap stands
// for rows of the result that were passed over, with the database offset of its first row,
// so that they can be read there when reached. Rows are inserted and removed only among
// held rows, so a gap keeps its length; a removed database row moves the offsets after it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TDataSet;

class TRowCache {
public:
  struct TRow {
    std::string Data;
    bool Pending = false;  // a record being inserted
  };

  TRowCache();
  ~TRowCache();
  TRowCache(const TRowCache&) = delete;
  TRowCache& operator=(const TRowCache&) = delete;

  // Drops every row and the temporary file.
  void Clear();

  // A row of the query's current record, fields from `first` on. Fields from `visible` on
  // (the key values) are always kept whole; larger values than `largeLimit` keep their
  // first `keptPrefix` bytes when `byKey`, else go to the temporary file. `sizeColumns[i]`,
  // where given and not -1, is the query's column of field i's size when the engine left
  // the value out as larger than the limit (NULL when it did not): such a value keeps its
  // size and what `headOf(field, size)` gives of its first bytes, and is read by key.
  // Those columns come last and are not cells.
  TRow RowFromQuery(const TDataSet& query, int first, int visible, size_t largeLimit, size_t keptPrefix, bool byKey,
                    const std::vector<int>& sizeColumns = {},
                    const std::function<std::string(int, uint64_t)>& headOf = {});
  // A row of the given values, each kept whole.
  static TRow RowOfValues(const std::vector<std::optional<std::string>>& values);
  static TRow NullRow(size_t fields, bool pending);

  int64_t Count() const { return count_; }  // positions, held or not
  bool Empty() const { return count_ == 0; }
  int64_t HeldCount() const { return held_; }
  bool IsHeld(int64_t row) const;
  // Rows read in order after the last held one.
  void Append(std::vector<TRow>&& rows);
  // A gap of `count` rows from database offset `dbOffset` at the end, then `rows`, read
  // from database offset `rowsOffset`.
  void AppendGapAndBlock(int64_t count, int64_t dbOffset, std::vector<TRow>&& rows, int64_t rowsOffset);
  // A row that is not (yet) the database's at its place: its run of rows stays held.
  void Insert(int64_t at, TRow&& row);
  // `dbRowGone`: a row of the database was deleted, so the offsets after it move back.
  void Erase(int64_t at, bool dbRowGone);
  void Replace(int64_t at, TRow&& row);
  bool IsPending(int64_t row) const;

  // A run of positions not held: the first, how many, and the database offset of the first.
  struct TGap {
    int64_t Row = -1, Count = 0, DbOffset = 0;
  };
  // The whole run of rows not held that `row` is in; Count 0 when `row` is held.
  TGap GapAt(int64_t row) const;
  // The part of [first, first + count) not held, gap by gap.
  std::vector<TGap> GapsIn(int64_t first, int64_t count) const;
  // Puts `rows` in the place of the gap's rows, as held; `gap` is one GapsIn gave (or a part
  // of it) with nothing changed since. Fewer rows than the gap's count fill its start.
  void Fill(const TGap& gap, std::vector<TRow>&& rows);
  // Held runs that may go back to gaps: rows as the database has them, none inserted.
  // Returns the run (first row, count) that is farthest from [keepFirst, keepLast] and
  // does not touch it; {-1, 0} when there is none.
  std::pair<int64_t, int64_t> FarthestDroppable(int64_t keepFirst, int64_t keepLast) const;
  // Drops the held run that starts at `row` (as FarthestDroppable gave it).
  void Drop(int64_t row);

  bool CellIsNull(int64_t row, int field) const;
  int64_t CellSize(int64_t row, int field) const;
  // `count` bytes of the value from `offset` (fewer at its end) into `out`; false when they
  // are not held (a large value kept by its first bytes): the caller reads them by key.
  bool CellBytes(int64_t row, int field, uint64_t offset, size_t count, std::string& out) const;
  // Whether CellBytes has those bytes (no read by key needed).
  bool CellBytesHeld(int64_t row, int field, uint64_t offset, size_t count) const;
  // The values of `count` fields from `first` on, held whole (the key values).
  std::vector<std::optional<std::string>> Values(int64_t row, int first, int count) const;

private:
  class TSpillFile;
  struct TSegment {
    int64_t Count = 0;
    int64_t DbOffset = 0;     // of its first row; meaningful for gaps and droppable runs
    bool Held = true;
    bool Droppable = false;   // held rows exactly as the database has them from DbOffset
    std::deque<TRow> Rows;    // grows without copying what it holds
  };
  // The segment holding `row` and the row's place in it; for `row` == Count() the end of
  // the last segment.
  std::pair<size_t, int64_t> Find(int64_t row) const;
  const TRow& At(int64_t row) const;
  void RemoveEmptyAndJoin();

  std::unique_ptr<TSpillFile> spill_;
  std::vector<TSegment> segs_;
  int64_t count_ = 0;
  int64_t held_ = 0;
};
