/*
 * Opens, reads, changes, creates and drops DBF table files. The constructor parses the header into
 * the field list, record geometry and null-flag layout, then opens the memo file if a field needs
 * one and builds the codec that translates single fields. Records are found by arithmetic alone,
 * header length plus index times record length, so those values stay fixed while a table is open.
 * Reads go through ReadRaw and the codec; writes pass RequireWritable, build a full record image
 * or a single flag byte, and finish with TouchHeader. The cached record count limits which indexes
 * are accepted until Refresh or a write updates it.
 */
#include "database/dac/providers/dbf/UDbfTable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "database/dac/providers/dbf/UDbfBytes.h"
#include "database/dac/providers/dbf/UDbfMemoFile.h"

using namespace vkdbf;

namespace {
bool IsLevel7(TDbfFormat f) { return f == TDbfFormat::dBaseVII; }
}  // namespace

TDbfTable::TDbfTable(const std::string& path, const std::string& codePage, bool writable)
    : FPath(path), FWritable(writable) {
  FFd = OpenOrFail(path, writable);
  // The destructor does not run when a constructor throws, so the descriptor has to be closed
  // here.
  try {
    // Set before ReadHeader, which falls back to the code page byte of the file only while the
    // charset is still empty.
    FCharset = DbfCodePageCharset(codePage);
    ReadHeader();
  } catch (...) {
    ::close(FFd);
    FFd = -1;
    throw;
  }
}

TDbfTable::~TDbfTable() {
  if (FFd >= 0) ::close(FFd);
}

void TDbfTable::Corrupt(const std::string& what) const {
  Fail(fmt::format("Table file {} is damaged: {}", FPath, what));
}

// Tries the extensions in the letter case of the table's own extension first, which matters where
// file names are case-sensitive. The result is empty when none exists: ReadHeader then raises,
// while Drop has nothing more to delete.
std::string TDbfTable::FindMemoFile(const std::string& path) {
  std::filesystem::path p(path);
  std::string ext = p.extension().string();
  bool upper = !ext.empty() && std::isupper(static_cast<unsigned char>(ext.back()));
  std::vector<std::string> exts = upper ? std::vector<std::string>{".DBT", ".FPT", ".dbt", ".fpt"}
                                        : std::vector<std::string>{".dbt", ".fpt", ".DBT", ".FPT"};
  for (const auto& e : exts) {
    std::filesystem::path m = p;
    m.replace_extension(e);
    // With an error code, a path that cannot be examined counts as not found instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(m, ec)) return m.string();
  }
  return {};
}

void TDbfTable::ReadHeader() {
  const uint64_t size = FileSize(FFd);
  if (size < 32) Corrupt("the header is truncated");
  char h[32];
  PReadAll(FFd, h, 32, 0, FPath);
  FVersion = static_cast<uint8_t>(h[0]);
  switch (FVersion) {
    case 0x02: case 0x03: case 0x83: FFormat = TDbfFormat::dBaseIII; break;
    case 0x7B: case 0x8B: case 0x8E: FFormat = TDbfFormat::dBaseIV; break;
    case 0x04: case 0x8C: FFormat = TDbfFormat::dBaseVII; break;
    case 0xF5: case 0xFB: FFormat = TDbfFormat::FoxPro2; break;
    case 0x30: case 0x31: case 0x32: FFormat = TDbfFormat::VisualFoxPro; break;
    // Corrupt does not return, so FFormat is settled once the switch is passed.
    default: Corrupt(fmt::format("unknown version byte 0x{:02X}", FVersion));
  }
  FCount = U32le(h + 4);
  FHeaderLength = U16le(h + 8);
  FRecordLength = U16le(h + 10);
  FFlags = static_cast<uint8_t>(h[28]);
  if (FCharset.empty()) FCharset = DbfCharsetOfLdid(static_cast<uint8_t>(h[29]));

  const bool l7 = IsLevel7(FFormat);
  // Level 7 has a longer fixed header and wider descriptors: its third one starts at 68 + 2 * 48 =
  // 164, against 32 + 2 * 32 = 96 in the other formats.
  const uint32_t start = l7 ? 68 : 32, step = l7 ? 48 : 32;
  // There must be room for at least the byte that ends the field list, and the header must lie
  // within the file before it is read whole.
  if (FHeaderLength < start + 1 || FHeaderLength > size) Corrupt("the header length does not fit the file");
  if (FRecordLength < 2) Corrupt("the record length is too small");
  std::string header(FHeaderLength, '\0');
  PReadAll(FFd, header.data(), FHeaderLength, 0, FPath);

  std::vector<TDbfField> all;
  std::vector<uint8_t> fieldFlags;
  // Byte 0 of a record is the deletion flag, so the first field starts at 1.
  int offset = 1;
  // The list ends at a 0x0D where a descriptor would start, or at the end of the header if that
  // byte is absent.
  for (uint32_t pos = start; pos < FHeaderLength && header[pos] != 0x0D; pos += step) {
    if (pos + step > FHeaderLength) Corrupt("a field descriptor runs past the header");
    const char* d = header.data() + pos;
    TDbfField f;
    size_t nameMax = l7 ? 32 : 11;
    // A name that fills its whole slot has no terminating zero, hence the bounded length.
    f.Name.assign(d, strnlen(d, nameMax));
    f.Type = d[l7 ? 32 : 11];
    f.Length = static_cast<unsigned char>(d[l7 ? 33 : 16]);
    f.Decimals = static_cast<unsigned char>(d[l7 ? 34 : 17]);
    // Offsets are summed from the lengths; the displacement that FoxPro files store in the
    // descriptor is not consulted. Lengths 10 and 8 give offsets 1 and 11, and a record of at
    // least 19 bytes.
    f.Offset = offset;
    offset += f.Length;
    fieldFlags.push_back(l7 ? 0 : static_cast<uint8_t>(d[18]));
    if (f.Length == 0) Corrupt("field " + f.Name + " has length 0");
    // Types with a fixed stored width must have exactly that width; 0 leaves the length free, as
    // for character and numeric fields.
    int want = 0;
    switch (f.Type) {
      case 'D': want = 8; break;
      case 'L': want = 1; break;
      case 'I': case '+': want = 4; break;
      case 'Y': case 'T': case 'O': case '@': want = 8; break;
      case 'B': want = FFormat == TDbfFormat::VisualFoxPro ? 8 : 10; break;
      case 'M': case 'G': case 'P': case 'W':
        want = FFormat == TDbfFormat::VisualFoxPro ? 4 : 10; break;
      default: break;
    }
    if (want && f.Length != want) Corrupt(fmt::format("field {} of type {} has length {}", f.Name, f.Type, f.Length));
    all.push_back(std::move(f));
    if (all.size() > 2048) Corrupt("too many fields");
  }
  if (all.empty()) Corrupt("it has no fields");
  if (static_cast<uint32_t>(offset) > FRecordLength) Corrupt("the fields are longer than the record length");
  // Widened to 64 bits, since a 32-bit product of count and record length could wrap and pass the
  // test.
  if (static_cast<uint64_t>(FHeaderLength) + static_cast<uint64_t>(FCount) * FRecordLength > size)
    Corrupt(fmt::format("the record count {} runs past the end of the file", FCount));

  // Bits of the null-flags field are dealt out in field order, and a field that is both
  // variable-length and nullable takes its length bit first. A nullable V followed by a nullable C
  // gives V bits 0 and 1, and C bit 2. Changing this order would make existing files read wrongly.
  int bit = 0;
  bool needsMemo = false;
  for (size_t i = 0; i < all.size(); ++i) {
    TDbfField& f = all[i];
    // Kept out of FFields, so callers neither see it nor supply a value for it; only its position
    // is remembered.
    if (f.Type == '0') {
      FNullFlagsOffset = f.Offset;
      FNullFlagsLength = f.Length;
      continue;
    }
    if (FFormat == TDbfFormat::VisualFoxPro) {
      if (f.Type == 'V' || f.Type == 'Q') f.VarBit = bit++;
      if (fieldFlags[i] & 0x02) { f.Nullable = true; f.NullBit = bit++; }
    }
    needsMemo = needsMemo || f.IsMemo();
    FFields.push_back(f);
  }
  // One flag byte covers 8 bits, so a ninth bit needs a second byte.
  if (bit > FNullFlagsLength * 8) {
    if (FNullFlagsOffset < 0 && bit > 0) {
      // Without a _NullFlags field nothing is null or short.
      for (auto& f : FFields) { f.NullBit = -1; f.VarBit = -1; f.Nullable = false; }
    } else {
      Corrupt("the _NullFlags field is too short");
    }
  }
  // The memo file is opened with the same access as the table, and a missing one stops the open
  // here rather than at the first memo read.
  if (needsMemo) {
    std::string memoPath = FindMemoFile(FPath);
    if (memoPath.empty()) Fail("The memo file of table " + FPath + " is missing");
    FMemo = std::make_unique<TDbfMemoFile>(memoPath, TDbfMemoFile::KindOf(FVersion, FFormat), FWritable);
  }
  // The codec gets a bare pointer to the memo file, null when no field needs one. FMemo is
  // declared before FCodec, so it is destroyed after it.
  FCodec = std::make_unique<TDbfFieldCodec>(FPath, FFormat, FCharset, FNullFlagsOffset, FMemo.get());
}

std::string TDbfTable::ReadRaw(uint32_t index) {
  // Checked against the cached count, so records appended through another handle are out of reach
  // until Refresh. Messages count records from 1.
  if (index >= FCount) Fail(fmt::format("Record {} of {} does not exist", index + 1, FPath));
  std::string rec(FRecordLength, '\0');
  PReadAll(FFd, rec.data(), FRecordLength, FHeaderLength + static_cast<uint64_t>(index) * FRecordLength, FPath);
  return rec;
}

bool TDbfTable::IsDeleted(uint32_t index) { return ReadRaw(index)[0] == '*'; }

// Replaces the contents of `values` with one entry per visible field. A deleted record is decoded
// like any other, and the caller decides what to do with it.
bool TDbfTable::ReadRecord(uint32_t index, TDbfRecord& values) {
  std::string rec = ReadRaw(index);
  values.clear();
  values.reserve(FFields.size());
  for (const auto& f : FFields) values.push_back(FCodec->Decode(rec, f));
  return rec[0] == '*';
}

void TDbfTable::RequireWritable() const {
  if (!FWritable) Fail("Table " + FPath + " is open read-only");
  // An index file we do not maintain would go stale and mislead the next program.
  if ((FFlags & 0x01) && FFormat != TDbfFormat::dBaseIII)
    Fail("Table " + FPath + " has an index file (.mdx/.cdx) that this program cannot update; it is read-only here");
}

// Builds the complete image of a record. With `old` and `keep`, flagged fields are copied from the
// old image and their entries in `values` are ignored, though `values` must still have one entry
// per field. Fields beyond the end of `keep` are encoded normally.
std::string TDbfTable::Encode(const TDbfRecord& values, const std::string* old, const std::vector<bool>* keep) {
  if (values.size() != FFields.size())
    Fail(fmt::format("{} values for the {} fields of {}", values.size(), FFields.size(), FPath));
  std::string rec(FRecordLength, ' ');
  // The blank fill is 0x20, which would leave bit 5 set in each flag byte, so the flags are
  // cleared separately.
  if (FNullFlagsOffset >= 0) std::memset(rec.data() + FNullFlagsOffset, 0, FNullFlagsLength);
  // Every field is checked before the first memo value is written, so a bad value costs
  // no memo space; memo values go to the memo file before the record points to them.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < FFields.size(); ++i) {
      const TDbfField& f = FFields[i];
      // Pass 0 takes the ordinary fields and pass 1 the memo fields.
      if (f.IsMemo() != (pass == 1)) continue;
      if (old && keep && i < keep->size() && (*keep)[i]) {
        std::memcpy(rec.data() + f.Offset, old->data() + f.Offset, f.Length);
        // The null and length bits lie outside the field's own bytes and must move with them, or a
        // kept null would come back as a value. ReadHeader resets both to -1 when there is no
        // flags field, so the offset is valid whenever b >= 0.
        for (int b : {f.NullBit, f.VarBit})
          if (b >= 0) {
            // Bit 10, for example, is mask 0x04 in the second flag byte; the neighbouring bits
            // belong to other fields and stay as they are.
            char mask = char(1 << (b % 8));
            char& dst = rec[FNullFlagsOffset + b / 8];
            dst = char((dst & ~mask) | ((*old)[FNullFlagsOffset + b / 8] & mask));
          }
        continue;
      }
      FCodec->Encode(rec, f, values[i]);
    }
  return rec;
}

void TDbfTable::Refresh() {
  char c[4];
  PReadAll(FFd, c, 4, 4, FPath);
  uint32_t count = U32le(c);
  if (static_cast<uint64_t>(FHeaderLength) + static_cast<uint64_t>(count) * FRecordLength > FileSize(FFd))
    Corrupt(fmt::format("the record count {} runs past the end of the file", count));
  // Assigned only after the check, so a count that does not fit leaves the old one in use.
  FCount = count;
}

void TDbfTable::WriteAt(uint64_t offset, const std::string& bytes) {
  PWriteAll(FFd, bytes.data(), bytes.size(), offset, FPath);
}

// Rewrites bytes 1 to 7 in one go, the date of last change and then the record count, and leaves
// the version byte before them alone.
void TDbfTable::TouchHeader(uint32_t newCount) {
  char h[7];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[0] = char(tm.tm_year);  // years since 1900; dBase wraps past 2155 the same way
  h[1] = char(tm.tm_mon + 1);
  h[2] = char(tm.tm_mday);
  Put32le(h + 3, newCount);
  WriteAt(1, std::string(h, 7));
  FCount = newCount;
}

uint32_t TDbfTable::AppendRecord(const TDbfRecord& values) {
  RequireWritable();
  char c[4];
  PReadAll(FFd, c, 4, 4, FPath);  // another handle may have appended since
  // The larger count wins, so the new record lands behind those that either this object or the
  // file knows of.
  FCount = std::max(FCount, U32le(c));
  if (FCount == 0xFFFFFFFFu) Fail("Table " + FPath + " is full");
  std::string rec = Encode(values);
  rec[0] = ' ';
  // The record starts where the old end-of-file mark stood, so the mark is written anew behind it.
  // With a 97-byte header, 20-byte records and a count of 3, 21 bytes go to offset 97 + 3 * 20 =
  // 157.
  rec += '\x1A';
  // The record (and the end-of-file mark) first; the count that makes it visible last.
  WriteAt(FHeaderLength + static_cast<uint64_t>(FCount) * FRecordLength, rec);
  uint32_t index = FCount;
  TouchHeader(FCount + 1);
  return index;
}

void TDbfTable::UpdateRecord(uint32_t index, const TDbfRecord& values, const std::vector<bool>* keep) {
  RequireWritable();
  std::string old = ReadRaw(index);
  std::string rec = Encode(values, &old, keep);
  // Encode leaves a blank in the flag byte; without this line, updating a deleted record would
  // bring it back.
  rec[0] = old[0];
  // Old memo blocks are left in place: a torn record still points at a complete value.
  WriteAt(FHeaderLength + static_cast<uint64_t>(index) * FRecordLength, rec);
  TouchHeader(FCount);
}

void TDbfTable::DeleteRecord(uint32_t index) {
  RequireWritable();
  // Read only for its range check: an index past the count raises before a byte is written.
  ReadRaw(index);
  // Only the flag byte changes, so the record's values and its memo blocks stay in the file.
  WriteAt(FHeaderLength + static_cast<uint64_t>(index) * FRecordLength, "*");
  TouchHeader(FCount);
}

void TDbfTable::Create(const std::string& path, TDbfFormat format, const std::vector<TDbfFieldDef>& defs,
                       const std::string& codePage) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) Fail("Table " + path + " already exists");
  if (defs.empty()) Fail("A table needs at least one column");
  const bool l7 = IsLevel7(format), vfp = format == TDbfFormat::VisualFoxPro;
  // One less than the name slot of the descriptor, so a stored name is followed by a zero.
  const size_t maxName = l7 ? 31 : 10;
  std::vector<TDbfField> fields;
  int varFields = 0;
  bool memo = false, blob = false;
  for (const auto& d : defs) {
    if (d.Name.empty() || d.Name.size() > maxName)
      Fail(fmt::format("Column name {} must have 1 to {} characters in {} tables", d.Name, maxName, DbfFormatName(format)));
    for (unsigned char c : d.Name)
      if (!(std::isalnum(c) || c == '_')) Fail("Column name " + d.Name + " may hold only letters, digits and _");
    // Compared without regard to case, so Name and NAME clash.
    for (const auto& f : fields)
      if (LowerCase(f.Name) == LowerCase(d.Name)) Fail("Column " + d.Name + " appears twice");
    // The descriptor holds the length in a single byte.
    if (d.Length < 1 || d.Length > 255) Fail("Column " + d.Name + " has an invalid length");
    TDbfField f;
    static_cast<TDbfFieldDef&>(f) = d;
    // Numbered as ReadHeader will number them. No column is written with the nullable flag, so the
    // bits go to variable-length fields alone.
    if (f.Type == 'V' || f.Type == 'Q') f.VarBit = varFields++;
    memo = memo || f.IsMemo();
    blob = blob || f.Type == 'W';
    fields.push_back(f);
  }
  if (varFields > 0) {
    TDbfField nf;
    nf.Name = "_NullFlags";
    nf.Type = '0';
    // Rounded up to whole bytes: 8 variable-length columns need 1 byte, 9 need 2.
    nf.Length = (varFields + 7) / 8;
    fields.push_back(nf);
  }
  // The added flags field counts towards the limit, which also keeps the header length within its
  // 16 bits: 68 + 48 * 1024 + 1 = 49221.
  if (fields.size() > (l7 ? 1024u : 255u)) Fail("Too many columns");
  uint32_t recordLength = 1;
  for (auto& f : fields) { f.Offset = static_cast<int>(recordLength); recordLength += f.Length; }
  // The header stores the record length in 16 bits.
  if (recordLength > 65535) Fail("The columns are longer than a record can be");

  uint8_t version = 0;
  // Several formats share a version byte, so the file does not always open as the format asked
  // for: without a memo column, dBaseIV, dBaseV and FoxPro2 tables open as dBaseIII, and a dBaseV
  // table with one opens as dBaseIV.
  switch (format) {
    case TDbfFormat::dBaseIII: version = memo ? 0x83 : 0x03; break;
    case TDbfFormat::dBaseIV: case TDbfFormat::dBaseV: version = memo ? 0x8B : 0x03; break;
    case TDbfFormat::dBaseVII: version = memo ? 0x8C : 0x04; break;
    case TDbfFormat::FoxPro2: version = memo ? 0xF5 : 0x03; break;
    case TDbfFormat::VisualFoxPro: version = varFields > 0 || blob ? 0x32 : 0x30; break;
  }
  const uint32_t start = l7 ? 68 : 32, step = l7 ? 48 : 32;
  // Descriptors, then the 0x0D that ends them, then 263 zero bytes for Visual FoxPro alone. Three
  // fields give 32 + 96 + 1 = 129 bytes, or 392 with that area.
  uint32_t headerLength = start + step * static_cast<uint32_t>(fields.size()) + 1 + (vfp ? 263 : 0);
  std::string h(headerLength, '\0');
  h[0] = char(version);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = char(tm.tm_year); h[2] = char(tm.tm_mon + 1); h[3] = char(tm.tm_mday);
  Put16le(h.data() + 8, static_cast<uint16_t>(headerLength));
  Put16le(h.data() + 10, static_cast<uint16_t>(recordLength));
  if (vfp && memo) h[28] = 0x02;
  h[29] = char(DbfLdidOfCharset(DbfCodePageCharset(codePage)));
  for (size_t i = 0; i < fields.size(); ++i) {
    const TDbfField& f = fields[i];
    char* d = h.data() + start + step * i;
    std::memcpy(d, f.Name.data(), f.Name.size());
    if (l7) {
      d[32] = f.Type; d[33] = char(f.Length); d[34] = char(f.Decimals);
    } else {
      d[11] = f.Type;
      if (vfp || format == TDbfFormat::FoxPro2) Put32le(d + 12, static_cast<uint32_t>(f.Offset));
      d[16] = char(f.Length); d[17] = char(f.Decimals);
      if (vfp) {
        // Neither value contains 0x02, the bit that ReadHeader takes as nullable.
        if (f.Type == '0') d[18] = 0x05;
        else if (f.Type == 'W' || f.Type == 'Q' || f.Type == 'G') d[18] = 0x04;
      }
    }
  }
  h[start + step * fields.size()] = 0x0D;
  // The mark is not part of the stored header length; it stands where the first record goes, and
  // the first append overwrites it.
  h += '\x1A';

  std::filesystem::path memoPath(path);
  // Only an exact .DBF gets an upper-case memo extension; a mixed-case one gets lower case.
  bool upper = std::filesystem::path(path).extension() == ".DBF";
  if (memo) {
    auto kind = TDbfMemoFile::KindOf(version, format);
    memoPath.replace_extension(kind == TDbfMemoFile::Kind::Fpt ? (upper ? ".FPT" : ".fpt") : (upper ? ".DBT" : ".dbt"));
    WriteNewFile(memoPath.string(), TDbfMemoFile::NewHeader(kind));
  }
  // The table appears last, complete: a half-created table is never found.
  WriteNewFile(path, h);
}

void TDbfTable::Drop(const std::string& path) {
  std::string memo = FindMemoFile(path);
  // The table file goes first: if it cannot be deleted, the error is raised while the memo file is
  // still in place and the table stays usable.
  if (::unlink(path.c_str()) != 0) Fail(fmt::format("Cannot delete {}: {}", path, std::strerror(errno)));
  if (!memo.empty()) ::unlink(memo.c_str());
}
