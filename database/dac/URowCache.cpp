#include "database/dac/URowCache.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

}  // namespace

TRowCache::TRowCache() = default;
TRowCache::~TRowCache() = default;

void TRowCache::Clear() {
  spill_.reset();
  rows_.clear();
}

TRowCache::TRow TRowCache::RowFromQuery(const TDataSet& query, int first, int visible, size_t largeLimit,
                                        size_t keptPrefix, bool byKey) {
  TRow row;
  auto& q = const_cast<TDataSet&>(query);
  for (int i = first; i < q.FieldCount(); ++i) {
    const TField& f = q.Fields(i);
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
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

void TRowCache::Insert(int64_t at, TRow&& row) { rows_.insert(rows_.begin() + at, std::move(row)); }

void TRowCache::Erase(int64_t at) { rows_.erase(rows_.begin() + at); }

void TRowCache::Replace(int64_t at, TRow&& row) { rows_[static_cast<size_t>(at)] = std::move(row); }

bool TRowCache::IsPending(int64_t row) const {
  return row >= 0 && row < Count() && rows_[static_cast<size_t>(row)].Pending;
}

bool TRowCache::CellIsNull(int64_t row, int field) const { return CellOf(At(row).Data, field).Tag == kNull; }

int64_t TRowCache::CellSize(int64_t row, int field) const {
  return static_cast<int64_t>(CellOf(At(row).Data, field).Size);
}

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
