/*
 * Keeps a query's rows as a list of segments that together cover rows 0 to count_ - 1; a segment
 * either holds its rows or is a gap that knows only their number and their offset in the database.
 * Rows are packed into byte strings by RowFromQuery, RowOfValues or NullRow, then placed by
 * Append, AppendGapAndBlock, Insert, Replace or Fill. GapsIn tells what to read and Fill puts it
 * in, while FarthestDroppable and Drop turn held rows back into a gap. Changes must keep count_
 * equal to the rows of all segments and held_ to those in memory.
 */
#include "database/dac/URowCache.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "database/dac/UUniDAC.h"

// A row's buffer holds per field a tag byte, then (but for NULL) the value's length, then:
//   kInline:  the bytes;
//   kSpilled: their offset in the spill file;
//   kByKey:   the length of the kept prefix and that prefix; the value itself is read
//             again by the row's key when asked for.
// Lengths and offsets are written 7 bits a byte (PutVar).

// An unlinked temporary file that large values are appended to and read back from. It
// goes with the dataset's result.
class TRowCache::TSpillFile {
public:
  TSpillFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vk-values-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) throw EDatabaseError(fmt::format("Unable to create a temporary file in {}: {}",
                                                  pattern.substr(0, pattern.rfind('/')), std::strerror(errno)));
    // With its name removed the file lives only through fd_, so the system frees its space at
    // close, even if the process dies.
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
    // size_ moves on only after the last byte is written, so after a failed write the next value
    // overwrites the partial one.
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
  // 300 is written as 0xAC 0x02: the low seven bits with the top bit set to say more follows, then
  // 300 >> 7 = 2 with it clear.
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

// Leaves p at the next field's tag, so it has to step over exactly what was stored: a spilled
// value has nothing in the row after its two numbers.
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

}  // namespace

TRowCache::TRowCache() = default;
TRowCache::~TRowCache() = default;

void TRowCache::Clear() {
  spill_.reset();
  segs_.clear();
  count_ = held_ = 0;
}

// Gives the segment and the place within it. After 100 held rows and a gap of 50, row 120 gives
// {1, 20}; row 150, one past the end, gives {1, 50}, which lets Insert add there. A row beyond
// that gives segs_.size() as the segment.
std::pair<size_t, int64_t> TRowCache::Find(int64_t row) const {
  int64_t start = 0;
  for (size_t i = 0; i < segs_.size(); ++i) {
    if (row < start + segs_[i].Count) return {i, row - start};
    start += segs_[i].Count;
  }
  if (row == count_ && !segs_.empty()) return {segs_.size() - 1, segs_.back().Count};
  return {segs_.size(), 0};
}

const TRowCache::TRow& TRowCache::At(int64_t row) const {
  if (row < 0 || row >= count_) throw std::out_of_range("row out of range");
  const auto [i, k] = Find(row);
  if (!segs_[i].Held) throw EDatabaseError(fmt::format("Row {} has not been read yet.", row + 1));
  return segs_[i].Rows[static_cast<size_t>(k)];
}

bool TRowCache::IsHeld(int64_t row) const {
  if (row < 0 || row >= count_) return false;
  return segs_[Find(row).first].Held;
}

// Packs the columns from first up to end. sizeColumns gives, by field counted from first, the
// column with the size of a left out value, or a negative number for none; those columns are taken
// to stand last and are not stored.
TRowCache::TRow TRowCache::RowFromQuery(const TDataSet& query, int first, int visible, size_t largeLimit,
                                        size_t keptPrefix, bool byKey, const std::vector<int>& sizeColumns,
                                        const std::function<std::string(int, uint64_t)>& headOf) {
  TRow row;
  auto& q = const_cast<TDataSet&>(query);
  const int end = q.FieldCount() -
                  static_cast<int>(std::count_if(sizeColumns.begin(), sizeColumns.end(), [](int c) { return c >= 0; }));
  for (int i = first; i < end; ++i) {
    const TField& f = q.Fields(i);
    const size_t at = static_cast<size_t>(i - first);
    // This test comes before IsNull: a size here means the value was left out of the result, and
    // it must be recorded as large and not as NULL.
    if (at < sizeColumns.size() && sizeColumns[at] >= 0 && !q.Fields(sizeColumns[at]).IsNull()) {
      const auto size = static_cast<uint64_t>(q.Fields(sizeColumns[at]).AsLargeInt());
      const std::string head = headOf ? headOf(i - first, size) : std::string();
      row.Data.push_back(kByKey);
      PutVar(row.Data, size);
      PutVar(row.Data, head.size());
      row.Data.append(head);
      continue;
    }
    if (f.IsNull()) { PutNull(row.Data); continue; }
    const std::string_view bytes = f.View();
    // Key values stay in memory: they find the row.
    if (bytes.size() <= largeLimit || i >= visible) {
      PutInline(row.Data, bytes);
    } else if (byKey) {
      // A row with a key reads its large values again when they are asked for.
      const size_t kept = std::min(bytes.size(), keptPrefix);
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

TRowCache::TRow TRowCache::RowOfValues(const std::vector<std::optional<std::string>>& values) {
  TRow row;
  for (const auto& v : values) {
    if (v) PutInline(row.Data, *v);
    else PutNull(row.Data);
  }
  return row;
}

TRowCache::TRow TRowCache::NullRow(size_t fields, bool pending) {
  TRow row;
  row.Pending = pending;
  for (size_t i = 0; i < fields; ++i) PutNull(row.Data);
  return row;
}

void TRowCache::Append(std::vector<TRow>&& rows) {
  if (rows.empty()) return;
  // Continues the last held run; after a gap a new run starts. Such a run gets no DbOffset here
  // and is not droppable, since dropped rows are read again from that offset.
  if (segs_.empty() || !segs_.back().Held) {
    TSegment seg;
    seg.Droppable = segs_.empty();  // the head of the result, from its first row
    segs_.push_back(std::move(seg));
  }
  TSegment& seg = segs_.back();
  seg.Rows.insert(seg.Rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  const auto n = static_cast<int64_t>(rows.size());
  seg.Count += n;
  count_ += n;
  held_ += n;
}

void TRowCache::AppendGapAndBlock(int64_t count, int64_t dbOffset, std::vector<TRow>&& rows, int64_t rowsOffset) {
  if (count > 0) {
    TSegment gap;
    gap.Held = false;
    gap.Count = count;
    gap.DbOffset = dbOffset;
    segs_.push_back(std::move(gap));
    count_ += count;
  }
  if (rows.empty()) return;
  TSegment block;
  block.Droppable = true;
  block.DbOffset = rowsOffset;
  block.Count = static_cast<int64_t>(rows.size());
  block.Rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  count_ += block.Count;
  held_ += block.Count;
  segs_.push_back(std::move(block));
}

void TRowCache::Insert(int64_t at, TRow&& row) {
  auto [i, k] = Find(at);
  // A position between held rows and a gap is found as the gap's first row. With rows 0 to 99 held
  // and a gap of 50 from 100, inserting at 100 moves to the end of the held run, while inserting
  // at 120 raises.
  if (i < segs_.size() && !segs_[i].Held && k == 0 && i > 0 && segs_[i - 1].Held) {
    --i;  // at the end of the held run before the gap
    k = segs_[i].Count;
  }
  if (i >= segs_.size() || !segs_[i].Held) {
    if (at != count_) throw std::logic_error("a row inserted among rows not held");
    segs_.emplace_back();
    i = segs_.size() - 1;
    k = 0;
  }
  TSegment& seg = segs_[i];
  seg.Rows.insert(seg.Rows.begin() + k, std::move(row));
  // A gap is filled from the database by offset, which would not bring back a row put in at this
  // place, so the segment has to stay in memory.
  seg.Droppable = false;
  ++seg.Count;
  ++count_;
  ++held_;
}

void TRowCache::Erase(int64_t at, bool dbRowGone) {
  At(at);  // raises for a row not held
  const auto [i, k] = Find(at);
  TSegment& seg = segs_[i];
  seg.Rows.erase(seg.Rows.begin() + k);
  --seg.Count;
  --count_;
  --held_;
  // Rows behind a deleted one move up by one in the database, so later offsets follow: a gap that
  // began at 200 now begins at 199.
  if (dbRowGone)
    for (size_t j = i + 1; j < segs_.size(); ++j) --segs_[j].DbOffset;
  RemoveEmptyAndJoin();
}

void TRowCache::Replace(int64_t at, TRow&& row) {
  At(at);
  const auto [i, k] = Find(at);
  segs_[i].Rows[static_cast<size_t>(k)] = std::move(row);
  segs_[i].Droppable = false;  // an edited row may stand elsewhere in the database's order now
}

bool TRowCache::IsPending(int64_t row) const {
  if (!IsHeld(row)) return false;
  const auto [i, k] = Find(row);
  return segs_[i].Rows[static_cast<size_t>(k)].Pending;
}

TRowCache::TGap TRowCache::GapAt(int64_t row) const {
  if (row < 0 || row >= count_) return {};
  const auto [i, k] = Find(row);
  if (segs_[i].Held) return {};
  return {row - k, segs_[i].Count, segs_[i].DbOffset};
}

std::vector<TRowCache::TGap> TRowCache::GapsIn(int64_t first, int64_t count) const {
  std::vector<TGap> gaps;
  int64_t start = 0;
  for (const TSegment& seg : segs_) {
    // Cuts a gap to the asked range. For a gap of rows 100 to 149 with DbOffset 100, asking for 50
    // rows from 120 gives {120, 30, 120}.
    const int64_t from = std::max(first, start), to = std::min(first + count, start + seg.Count);
    if (!seg.Held && from < to) gaps.push_back({from, to - from, seg.DbOffset + (from - start)});
    start += seg.Count;
  }
  return gaps;
}

// Splits a gap in up to three: filling 30 rows at k = 20 of a 100 row gap with DbOffset 500 leaves
// a gap of 20 at 500, a block at 520 and a gap of 50 at 550.
void TRowCache::Fill(const TGap& gap, std::vector<TRow>&& rows) {
  const auto [i, k] = Find(gap.Row);
  if (i >= segs_.size() || segs_[i].Held || k + gap.Count > segs_[i].Count)
    throw std::logic_error("rows put where no gap is");
  const TSegment old = std::move(segs_[i]);
  std::vector<TSegment> parts;
  if (k > 0) {
    TSegment before;
    before.Held = false;
    before.Count = k;
    before.DbOffset = old.DbOffset;
    parts.push_back(std::move(before));
  }
  // Rows beyond the gap's count are ignored. Fewer than asked for shrink the result: 25 rows for
  // 30 lower count_ by 5.
  const auto got = static_cast<int64_t>(std::min<size_t>(rows.size(), static_cast<size_t>(gap.Count)));
  TSegment block;
  block.Droppable = true;
  block.DbOffset = old.DbOffset + k;
  block.Count = got;
  block.Rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.begin() + got));
  parts.push_back(std::move(block));
  if (k + gap.Count < old.Count) {
    TSegment after;
    after.Held = false;
    after.Count = old.Count - k - gap.Count;
    after.DbOffset = old.DbOffset + k + gap.Count;
    parts.push_back(std::move(after));
  }
  segs_.erase(segs_.begin() + static_cast<ptrdiff_t>(i));
  segs_.insert(segs_.begin() + static_cast<ptrdiff_t>(i), std::make_move_iterator(parts.begin()),
               std::make_move_iterator(parts.end()));
  count_ -= gap.Count - got;  // rows the result no longer has
  held_ += got;
  RemoveEmptyAndJoin();
}

// Distance is counted from the nearer edge of the kept window. Keeping 100 to 199, a run 0 to 49
// is 51 away and a run 300 to 399 is 101 away, so the second is given. Runs touching the window
// are passed over, and {-1, 0} means there is none.
std::pair<int64_t, int64_t> TRowCache::FarthestDroppable(int64_t keepFirst, int64_t keepLast) const {
  std::pair<int64_t, int64_t> best{-1, 0};
  int64_t bestDistance = -1, start = 0;
  for (const TSegment& seg : segs_) {
    const int64_t last = start + seg.Count - 1;
    if (seg.Held && seg.Droppable && seg.Count > 0 && (last < keepFirst || start > keepLast)) {
      const int64_t distance = start > keepLast ? start - keepLast : keepFirst - last;
      if (distance > bestDistance) {
        bestDistance = distance;
        best = {start, seg.Count};
      }
    }
    start += seg.Count;
  }
  return best;
}

// row must be the first row of its segment, as FarthestDroppable gives it. Count and DbOffset
// stay, so the segment turns into a gap that Fill can restore, and count_ does not change.
void TRowCache::Drop(int64_t row) {
  const auto [i, k] = Find(row);
  if (i >= segs_.size() || k != 0 || !segs_[i].Held || !segs_[i].Droppable)
    throw std::logic_error("no droppable rows there");
  TSegment& seg = segs_[i];
  held_ -= seg.Count;
  std::deque<TRow>().swap(seg.Rows);
  seg.Held = false;
  seg.Droppable = false;
  RemoveEmptyAndJoin();
}

// Two gaps become one only if the second starts in the database where the first ends. If the
// single held row at 150 between gaps 100 to 149 and 151 to 160 is erased as gone, the second
// offset falls to 150 and they join into 60 rows. Held runs are not merged.
void TRowCache::RemoveEmptyAndJoin() {
  std::erase_if(segs_, [](const TSegment& s) { return s.Count == 0; });
  for (size_t i = 1; i < segs_.size();) {
    TSegment& a = segs_[i - 1];
    const TSegment& b = segs_[i];
    if (!a.Held && !b.Held && a.DbOffset + a.Count == b.DbOffset) {
      a.Count += b.Count;
      segs_.erase(segs_.begin() + static_cast<ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

bool TRowCache::CellIsNull(int64_t row, int field) const { return CellOf(At(row).Data, field).Tag == kNull; }

int64_t TRowCache::CellSize(int64_t row, int field) const {
  return static_cast<int64_t>(CellOf(At(row).Data, field).Size);
}

// False means the kept prefix does not cover the range and the value has to be read by the row's
// key. With size 5000 and a prefix of 1000, 100 bytes from 900 are served, 200 from 900 are not.
// NULL or an offset past the end gives true and an empty out.
bool TRowCache::CellBytes(int64_t row, int field, uint64_t offset, size_t count, std::string& out) const {
  const std::string& d = At(row).Data;
  const TCell c = CellOf(d, field);
  out.clear();
  if (c.Tag == kNull || offset >= c.Size) return true;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, c.Size - offset));
  switch (c.Tag) {
    case kInline: out.assign(d, c.Bytes + offset, n); return true;
    case kByKey:
      if (offset + n > c.Extra) return false;
      out.assign(d, c.Bytes + offset, n);
      return true;
    default: spill_->Read(c.Extra + offset, n, out); return true;
  }
}

bool TRowCache::CellBytesHeld(int64_t row, int field, uint64_t offset, size_t count) const {
  const TCell c = CellOf(At(row).Data, field);
  if (c.Tag != kByKey || offset >= c.Size) return true;
  return offset + std::min<uint64_t>(count, c.Size - offset) <= c.Extra;
}

// Works only for NULL and for fields stored inline, such as key columns: for the other tags Size
// is not the number of bytes at c.Bytes.
std::vector<std::optional<std::string>> TRowCache::Values(int64_t row, int first, int count) const {
  const std::string& d = At(row).Data;
  std::vector<std::optional<std::string>> values;
  for (int i = 0; i < count; ++i) {
    const TCell c = CellOf(d, first + i);
    if (c.Tag == kNull) values.emplace_back(std::nullopt);
    else values.emplace_back(d.substr(c.Bytes, c.Size));  // held whole
  }
  return values;
}
