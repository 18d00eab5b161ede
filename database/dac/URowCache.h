#pragma once
// The rows an editable dataset holds: each row one buffer (layout in URowCache.cpp), one
// allocation per row so a million small rows stay cheap. A value larger than the limit is
// not held: a row that can be read again by key keeps its size and first bytes; any other
// row writes it to an unlinked temporary file that goes with the cache.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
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
  // first `keptPrefix` bytes when `byKey`, else go to the temporary file.
  TRow RowFromQuery(const TDataSet& query, int first, int visible, size_t largeLimit, size_t keptPrefix, bool byKey);
  // A row of the given values, each kept whole.
  static TRow RowOfValues(const std::vector<std::optional<std::string>>& values);
  static TRow NullRow(size_t fields, bool pending);

  int64_t Count() const { return static_cast<int64_t>(rows_.size()); }
  bool Empty() const { return rows_.empty(); }
  void Append(std::vector<TRow>&& rows);
  void Insert(int64_t at, TRow&& row);
  void Erase(int64_t at);
  void Replace(int64_t at, TRow&& row);
  bool IsPending(int64_t row) const;

  bool CellIsNull(int64_t row, int field) const;
  int64_t CellSize(int64_t row, int field) const;
  // `count` bytes of the value from `offset` (fewer at its end) into `out`; false when they
  // are not held (a large value kept by its first bytes): the caller reads them by key.
  bool CellBytes(int64_t row, int field, uint64_t offset, size_t count, std::string& out) const;
  // The values of `count` fields from `first` on, held whole (the key values).
  std::vector<std::optional<std::string>> Values(int64_t row, int first, int count) const;

private:
  class TSpillFile;
  const TRow& At(int64_t row) const { return rows_.at(static_cast<size_t>(row)); }

  std::unique_ptr<TSpillFile> spill_;
  std::deque<TRow> rows_;  // grows without copying what it holds
};
