/*
 * Reads, writes, creates and deletes DBF tables and their memo files, converting field values
 * between on-disk bytes and UTF-8 text or null. Opening a TDbfTable parses the header into a
 * format, lengths, field offsets and null bits, on which later reads and writes rely. A record
 * read goes from ReadRaw through DecodeField, which follows memo pointers into TDbfMemoFile. A
 * write goes through Encode and EncodeField, which store memo values before the record that points
 * at them. An append updates the header's record count last, since that count is what makes the
 * new record visible. Problems found here are thrown through Fail as EDatabaseError.
 */
#include "database/dac/providers/dbf/UDbfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "core/UFileUtils.h"
#include "core/UIconv.h"
#include "core/UStrUtils.h"
#include "core/UTimeUtils.h"
#include "database/dac/UUniDAC.h"

namespace {

[[noreturn]] void Fail(const std::string& message) { throw EDatabaseError(message, "DBF"); }

// The bytes are read as unsigned and combined by shifts, so neither the sign of char nor the byte
// order of the machine affects the result: 0x34 0x12 gives 0x1234.
uint16_t U16le(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
uint32_t U32le(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  // The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted
  // by 24 would not fit a signed int.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
uint32_t U32be(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}
uint64_t U64le(const char* p) { return U32le(p) | (static_cast<uint64_t>(U32le(p + 4)) << 32); }
uint64_t U64be(const char* p) { return (static_cast<uint64_t>(U32be(p)) << 32) | U32be(p + 4); }
void Put16le(char* p, uint16_t v) { p[0] = char(v); p[1] = char(v >> 8); }
void Put32le(char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = char(v >> (8 * i)); }
void Put32be(char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = char(v >> (24 - 8 * i)); }
void Put64le(char* p, uint64_t v) { Put32le(p, uint32_t(v)); Put32le(p + 4, uint32_t(v >> 32)); }
void Put64be(char* p, uint64_t v) { Put32be(p, uint32_t(v >> 32)); Put32be(p + 4, uint32_t(v)); }

constexpr int64_t kJulianDayOf1970 = 2440588;

// "YYYY-MM-DD[ HH:MM:SS[.fff]]" or "YYYYMMDD" -> days since 1970 and milliseconds.
bool ParseDateTime(const std::string& text, int64_t& days, int64_t& millis) {
  std::string t = Trim(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, n = 0;
  double s = 0;
  // The compact form is recognised by its shape, exactly eight digits, so "20240131" is cut into
  // 2024, 01 and 31 and never reaches the dashed pattern.
  if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
    y = std::stoi(t.substr(0, 4)); mo = std::stoi(t.substr(4, 2)); d = std::stoi(t.substr(6, 2));
  } else {
    // %n stores how many characters were consumed and is not counted in the result, hence the
    // comparison with 3. Whatever follows position n must then be a time, or the text is refused.
    if (std::sscanf(t.c_str(), "%d-%d-%d%n", &y, &mo, &d, &n) != 3) return false;
    if (static_cast<size_t>(n) < t.size()) {
      int m2 = 0;
      // At least one space or T has to separate date and time; the star discards it, so only the
      // hour and the minute count as converted.
      if (std::sscanf(t.c_str() + n, "%*[ T]%d:%d%n", &h, &mi, &m2) != 2) return false;
      size_t rest = n + m2;
      if (rest < t.size()) {
        if (t[rest] != ':') return false;
        char* end = nullptr;
        s = std::strtod(t.c_str() + rest + 1, &end);
        // Text left over after the seconds makes the whole value invalid instead of being ignored.
        if (*end) return false;
      }
    }
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s >= 61)
    return false;
  days = DaysFromCivil(y, mo, d);
  // The fraction is rounded to whole milliseconds: 01:02:03.5 gives 3720 * 1000 + 3500 = 3723500.
  millis = (h * 3600 + mi * 60) * 1000LL + std::llround(s * 1000);
  return true;
}

std::string FormatDate(int64_t days) {
  int64_t y; unsigned m, d;
  CivilFromDays(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}
// The milliseconds count from midnight, and a fraction is printed only when there is one: 3723500
// gives 01:02:03.500, while 3723000 gives 01:02:03.
std::string FormatDateTime(int64_t days, int64_t millis) {
  std::string text = FormatDate(days);
  int64_t secs = millis / 1000;
  text += fmt::format(" {:02}:{:02}:{:02}", secs / 3600, secs / 60 % 60, secs % 60);
  if (millis % 1000) text += fmt::format(".{:03}", millis % 1000);
  return text;
}

std::string FormatDouble(double v) { return fmt::format("{}", v); }

// Succeeds only if the whole trimmed text is one finite number; blank text, trailing characters,
// infinities and NaN are refused. The output may have been overwritten even when the result is
// false.
bool ParseDouble(const std::string& text, double& v) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return *end == 0 && std::isfinite(v);
}
bool ParseInt(const std::string& text, int64_t& v) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow only through errno, so it must be cleared first or an older error
  // would be mistaken for one.
  errno = 0;
  v = std::strtoll(t.c_str(), &end, 10);
  if (*end == 0 && errno == 0) return true;
  double d;  // "12.0" from a REAL binding
  // The fallback accepts whole numbers only. The bound of 9.2e18 stays below the largest int64_t,
  // about 9.223e18, so the cast that follows cannot overflow.
  if (!ParseDouble(t, d) || d != std::floor(d) || std::fabs(d) > 9.2e18) return false;
  v = static_cast<int64_t>(d);
  return true;
}

// Ties three names of one code page together: the option spelling without its "dp" prefix, the
// charset given to the converter, and the byte stored at offset 29 of the table header.
struct TCodePage { const char* option; const char* charset; uint8_t ldid; };
const TCodePage kCodePages[] = {
  {"UnitedStatesOEM", "CP437", 0x01},      {"WesternEuropeanDOS", "CP850", 0x02},
  {"WesternEuropeanANSI", "CP1252", 0x03}, {"PortugueseDOS", "CP860", 0x24},
  {"CentralEuropeanDOS", "CP852", 0x64},   {"CyrillicDOS", "CP866", 0x65},
  {"NordicDOS", "CP865", 0x66},            {"IcelandicDOS", "CP861", 0x67},
  {"GreekDOS", "CP737", 0x6A},             {"TurkishDOS", "CP857", 0x6B},
  {"FrenchCanadianDOS", "CP863", 0x6C},    {"ChineseTraditional", "CP950", 0x78},
  {"Korean", "CP949", 0x79},               {"ChineseSimplified", "CP936", 0x7A},
  {"Japanese", "CP932", 0x7B},             {"Thai", "CP874", 0x7C},
  {"HebrewANSI", "CP1255", 0x7D},          {"ArabicANSI", "CP1256", 0x7E},
  {"CentralEuropeanANSI", "CP1250", 0xC8}, {"CyrillicANSI", "CP1251", 0xC9},
  {"TurkishANSI", "CP1254", 0xCA},         {"GreekANSI", "CP1253", 0xCB},
  {"BalticANSI", "CP1257", 0xCC},
};

// A charset that is not in the table gives 0. No entry uses that number, so CharsetOfLdid finds
// nothing when it reads it back.
uint8_t LdidOfCharset(const std::string& charset) {
  for (const auto& cp : kCodePages)
    if (charset == cp.charset) return cp.ldid;
  return 0;
}
std::string CharsetOfLdid(uint8_t ldid) {
  for (const auto& cp : kCodePages)
    if (ldid == cp.ldid) return cp.charset;
  return {};
}

}  // namespace

namespace {

// A code-page converter of a table, opened once per table and direction.
std::unique_ptr<TIconv> OpenConverter(const std::string& from, const std::string& to) {
  // One side of a conversion is UTF-8, so the message names the other side, which is the code page
  // the user can act on.
  if (!TIconv::Available(from, to)) Fail("Code page " + (from == "UTF-8" ? to : from) + " is not available");
  return std::make_unique<TIconv>(from, to);
}

// A whole new file, renamed into place complete.
void WriteNewFile(const std::string& path, const std::string& bytes) {
  try {
    // An EDatabaseError passes through unchanged, while any other standard exception is turned
    // into one, so callers have a single error type to handle.
    WriteFileAtomically(path, bytes, kKeepFileMode);
  } catch (const EDatabaseError&) {
    throw;
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// The text must not be longer than the width, or the unsigned subtraction wraps round. EncodeField
// checks numbers beforehand, and a 32-bit block number has at most 10 digits, the width of a
// textual memo pointer.
std::string RightAlign(const std::string& text, int width) {
  return std::string(width - text.size(), ' ') + text;
}

int OpenOrFail(const std::string& path, bool writable) {
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) Fail(fmt::format("Cannot open {}: {}", path, std::strerror(errno)));
  return fd;
}

// A failed fstat counts as size 0, which ReadHeader and the memo file constructor then reject as a
// truncated header.
uint64_t FileSize(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// Fills the whole buffer or throws. pread may return fewer bytes than asked, so the loop continues
// from where it stopped; an interrupted call is repeated, and the end of the file before the
// buffer is full is an error. The explicit offset leaves the descriptor's file position unused.
void PReadAll(int fd, char* buf, size_t size, uint64_t offset, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, buf + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(fmt::format("Cannot read {}: {}", path, n < 0 ? std::strerror(errno) : "unexpected end of file"));
    done += static_cast<size_t>(n);
  }
}

// Counterpart of PReadAll: a short write is continued from the first unwritten byte, and an
// interrupted call is repeated.
void PWriteAll(int fd, const char* buf, size_t size, uint64_t offset, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, buf + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(fmt::format("Cannot write {}: {}", path, std::strerror(errno)));
    done += static_cast<size_t>(n);
  }
}

bool IsLevel7(TDbfFormat f) { return f == TDbfFormat::dBaseVII; }

}  // namespace

// ------------------------------------------------------------------ names

TDbfFormat DbfFormatOfOption(const std::string& option) {
  // Case and an optional "df" prefix are dropped before the comparison, so "dfDBaseIV" and
  // "dbaseiv" select the same format. An empty option and several other names share dBase VII, and
  // an unknown name throws.
  std::string o = LowerCase(Trim(option));
  if (o.rfind("df", 0) == 0) o = o.substr(2);
  if (o == "dbaseiii") return TDbfFormat::dBaseIII;
  if (o == "dbaseiv") return TDbfFormat::dBaseIV;
  if (o == "dbasev") return TDbfFormat::dBaseV;
  if (o == "foxpro2") return TDbfFormat::FoxPro2;
  if (o == "visualfoxpro") return TDbfFormat::VisualFoxPro;
  if (o.empty() || o == "auto" || o == "dbasevii" || o == "hipersix" || o == "codebase" || o == "clipper")
    return TDbfFormat::dBaseVII;
  Fail("Unknown DBF format: " + option);
}

const char* DbfFormatName(TDbfFormat format) {
  switch (format) {
    case TDbfFormat::dBaseIII: return "dBase III";
    case TDbfFormat::dBaseIV: return "dBase IV";
    case TDbfFormat::dBaseV: return "dBase V";
    case TDbfFormat::dBaseVII: return "dBase VII";
    case TDbfFormat::FoxPro2: return "FoxPro 2";
    case TDbfFormat::VisualFoxPro: return "Visual FoxPro";
  }
  return "";
}

// Translates an option such as "dpCyrillicDOS" into "CP866". An empty or default option yields an
// empty charset, which tells ReadHeader to take the code page from the table header instead.
std::string DbfCodePageCharset(const std::string& option) {
  std::string o = Trim(option);
  if (o.rfind("dp", 0) == 0) o = o.substr(2);
  if (o.empty() || LowerCase(o) == "default") return {};
  for (const auto& cp : kCodePages)
    if (LowerCase(o) == LowerCase(cp.option)) return cp.charset;
  Fail("Unknown DBF code page: " + option);
}

bool TDbfField::IsMemo() const {
  switch (Type) {
    case 'M': case 'G': case 'P': case 'W': return true;
    case 'B': return Length == 10;  // a dBase binary memo; the Visual FoxPro double is 8 bytes
    default: return false;
  }
}

// Every memo type counts as binary here, the text memo M included.
bool TDbfField::IsBinary() const { return IsMemo() || Type == 'Q'; }

// Maps an SQL column type to the field type, length and decimals that the chosen format can store.
// A type with no direct counterpart falls back to a wider one, such as a blob stored in an M memo,
// or is refused by name.
TDbfFieldDef DbfFieldOfSqlType(const std::string& name, const std::string& sqlType, TDbfFormat f) {
  std::string t = LowerCase(Trim(sqlType));
  int len = -1, dec = 0;
  size_t paren = t.find('(');
  if (paren != std::string::npos) {
    // "numeric(10,2)" fills both numbers and "char(20)" only the first. With "varchar(max)"
    // nothing converts, so the length returns to -1 and the default for the type applies.
    int n = std::sscanf(t.c_str() + paren + 1, "%d , %d", &len, &dec);
    if (n < 1) len = -1;
    t = Trim(t.substr(0, paren));
  }
  const bool vfp = f == TDbfFormat::VisualFoxPro, l7 = IsLevel7(f), d3 = f == TDbfFormat::dBaseIII;
  auto def = [&](char type, int length, int decimals = 0) { return TDbfFieldDef{name, type, length, decimals}; };
  auto unsupported = [&]() -> TDbfFieldDef {
    Fail(fmt::format("Column {}: type {} is not available in {} tables", name, sqlType, DbfFormatName(f)));
  };
  if (t == "char" || t == "character" || t == "nchar" || t == "string" || t == "varchar" || t == "nvarchar" ||
      t == "character varying") {
    if (len < 0) len = 254;
    if (len < 1 || len > 254) Fail(fmt::format("Column {}: a text column holds 1 to 254 characters", name));
    return def(vfp && t.find("var") != std::string::npos ? 'V' : 'C', len);
  }
  if (t == "memo" || t == "text" || t == "clob" || t == "longtext" || t == "ntext") return def('M', vfp ? 4 : 10);
  if (t == "blob" || t == "binary" || t == "varbinary" || t == "longblob" || t == "bytea" || t == "image") {
    // Only a varbinary of a stated length up to 254 is kept inside the record; other binary
    // columns of Visual FoxPro get a 4-byte pointer into the memo file.
    if (vfp && t == "varbinary" && len > 0 && len <= 254) return def('Q', len);
    if (vfp) return def('W', 4);
    if (l7 || f == TDbfFormat::dBaseV) return def('B', 10);
    return def('M', 10);
  }
  if (t == "general" || t == "ole") {
    if (vfp) return def('G', 4);
    if (d3 || f == TDbfFormat::dBaseIV) return def('M', 10);
    return def('G', 10);
  }
  if (t == "numeric" || t == "decimal" || t == "number") {
    if (len < 0) { len = 20; dec = 4; }
    // A column with decimals needs two more characters, for the point and one digit before it:
    // numeric(5,3) holds 9.999, but numeric(5,4) is refused.
    if (len < 1 || len > 20 || dec < 0 || dec > 15 || (dec > 0 && dec > len - 2))
      Fail(fmt::format("Column {}: invalid size of a numeric column", name));
    return def('N', len, dec);
  }
  if (t == "integer" || t == "int" || t == "smallint" || t == "long" || t == "autoinc") {
    if (vfp || l7) return def('I', 4);
    // Formats without a binary integer store it as text, and 11 characters are just enough for
    // -2147483648.
    return def('N', 11);
  }
  // 20 characters hold the longest 64-bit integer, -9223372036854775808, with its sign.
  if (t == "bigint") return def('N', 20);
  if (t == "double" || t == "real" || t == "double precision") {
    if (vfp) return def('B', 8);
    if (l7) return def('O', 8);
    return def(d3 ? 'N' : 'F', 20, 10);
  }
  if (t == "float") {
    if (len < 0) { len = 20; dec = 10; }
    if (len < 1 || len > 20 || dec < 0 || dec > 18) Fail(fmt::format("Column {}: invalid size of a float column", name));
    return def(d3 ? 'N' : 'F', len, dec);
  }
  if (t == "date") return def('D', 8);
  if (t == "datetime" || t == "timestamp") {
    if (vfp) return def('T', 8);
    if (l7) return def('@', 8);
    return unsupported();
  }
  if (t == "currency" || t == "money") {
    if (vfp) return def('Y', 8);
    return def('N', 20, 4);
  }
  if (t == "logical" || t == "boolean" || t == "bool" || t == "bit") return def('L', 1);
  Fail(fmt::format("Column {}: unknown column type {}", name, sqlType));
}

// ------------------------------------------------------------------ memo file

class TDbfMemoFile {
public:
  // The kinds differ in where the block size is kept, in byte order and in how a value's end is
  // found: Dbt3 scans for a mark, while Dbt4 and Fpt store a length in front of the value.
  enum class Kind { Dbt3, Dbt4, Fpt };

  TDbfMemoFile(const std::string& path, Kind kind, bool writable) : path_(path), kind_(kind) {
    fd_ = OpenOrFail(path, writable);
    size_ = FileSize(fd_);
    char h[8];
    // The destructor does not run when a constructor throws, so the descriptor is closed by hand
    // here.
    if (size_ < 8) { ::close(fd_); Fail("Memo file " + path + " is damaged: its header is truncated"); }
    PReadAll(fd_, h, 8, 0, path);
    if (kind == Kind::Fpt) {
      // The block size is a big-endian 16-bit number in this kind, unlike the little-endian one
      // read for Dbt4 below: the bytes 0 and 64 mean 64.
      blockSize_ = static_cast<uint32_t>(static_cast<unsigned char>(h[6]) << 8 | static_cast<unsigned char>(h[7]));
    } else if (kind == Kind::Dbt4 && size_ >= 22) {
      char b[2];
      PReadAll(fd_, b, 2, 20, path);
      blockSize_ = U16le(b);
    }
    // A stored size of 0 would make every offset 0 and break the divisions in Write, so 512 is
    // used instead. A Dbt3 file has no size read at all and keeps 512.
    if (blockSize_ == 0) blockSize_ = 512;
  }
  ~TDbfMemoFile() { if (fd_ >= 0) ::close(fd_); }

  // Builds the 512-byte header of an empty memo file. Its first four bytes are the number of the
  // next free block, which Write reads and advances.
  static std::string NewHeader(Kind kind) {
    std::string h(512, '\0');
    if (kind == Kind::Fpt) {
      // With 64-byte blocks the header itself fills blocks 0 to 7, so the first free block is 512
      // / 64 = 8.
      Put32be(h.data(), 512 / 64);
      h[6] = 0; h[7] = 64;
    } else {
      Put32le(h.data(), 1);
      if (kind == Kind::Dbt4) { h[16] = 0; h[17] = 0; h[18] = 2; h[19] = 1; Put16le(h.data() + 20, 512); }
      else h[16] = 3;
    }
    return h;
  }

  // Returns the bytes of the value that starts at a block number taken from a record. Offsets and
  // stored lengths are checked against the file size before a buffer is allocated, so a damaged
  // length gives an error and not a huge allocation.
  std::string Read(uint64_t block) {
    uint64_t offset = block * blockSize_;
    // Block 0 is the header and never a value; DecodeField already treats a zero pointer as null
    // and does not call this.
    if (block == 0 || offset >= size_)
      Fail(fmt::format("Memo file {} is damaged: block {} lies past its end", path_, block));
    if (kind_ == Kind::Fpt) {
      if (offset + 8 > size_) Fail(fmt::format("Memo file {} is damaged: block {} is truncated", path_, block));
      char h[8];
      PReadAll(fd_, h, 8, offset, path_);
      // The length counts the value alone, without the 8 bytes in front of it.
      uint64_t length = U32be(h + 4);
      if (offset + 8 + length > size_)
        Fail(fmt::format("Memo file {} is damaged: the value in block {} runs past its end", path_, block));
      std::string out(length, '\0');
      if (length) PReadAll(fd_, out.data(), length, offset + 8, path_);
      return out;
    }
    if (kind_ == Kind::Dbt4 && offset + 8 <= size_) {
      char h[8];
      PReadAll(fd_, h, 8, offset, path_);
      // Without these four marker bytes the block is read like a dBase III value, by scanning for
      // the end mark below.
      if (static_cast<unsigned char>(h[0]) == 0xFF && static_cast<unsigned char>(h[1]) == 0xFF &&
          h[2] == 8 && h[3] == 0) {
        uint64_t length = U32le(h + 4);
        // Here the stored length includes its own 8-byte prefix: a value of 3 bytes is stored with
        // 11, and anything below 8 is damage.
        if (length < 8 || offset + length > size_)
          Fail(fmt::format("Memo file {} is damaged: the value in block {} runs past its end", path_, block));
        std::string out(length - 8, '\0');
        if (length > 8) PReadAll(fd_, out.data(), length - 8, offset + 8, path_);
        return out;
      }
    }
    // dBase III: the value ends at the first end-of-file mark (or at the end of the file).
    std::string out;
    char buf[8192];
    while (offset < size_) {
      // The last piece is cut to what remains in the file, because PReadAll treats a read past the
      // end as an error.
      size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size_ - offset));
      PReadAll(fd_, buf, n, offset, path_);
      const void* mark = std::memchr(buf, 0x1A, n);
      if (mark) { out.append(buf, static_cast<const char*>(mark) - buf); return out; }
      out.append(buf, n);
      offset += n;
    }
    return out;
  }

  // Appends a value after everything the file holds, then advances the header's
  // next-free block: an interrupted write leaves only unused bytes at the end.
  uint64_t Write(const std::string& bytes, bool text) {
    char h[4];
    PReadAll(fd_, h, 4, 0, path_);
    uint64_t next = kind_ == Kind::Fpt ? U32be(h) : U32le(h);
    size_ = FileSize(fd_);
    uint64_t endBlock = (size_ + blockSize_ - 1) / blockSize_;
    // The value goes to the later of the header's free block and the first block boundary at or
    // after the end of the file, so a header that lags behind cannot cause an overwrite. With
    // 512-byte blocks, a file of 1300 bytes and a header saying 2, the end rounds up to block 3.
    // The 1 keeps block 0 for the header.
    uint64_t block = std::max<uint64_t>({next, endBlock, 1});
    std::string data;
    if (kind_ == Kind::Dbt3) {
      // Read stops at the first 0x1A in this kind, so a value containing one would come back cut
      // short.
      if (std::memchr(bytes.data(), 0x1A, bytes.size()))
        Fail("A dBase III memo cannot hold the byte 0x1A; use another DBF format for binary values");
      data.reserve(bytes.size() + 2);
      data = bytes;
      data += "\x1A\x1A";
    } else {
      // The limit leaves room for the 8 bytes that Dbt4 adds to the length, which must still fit
      // in 32 bits.
      if (bytes.size() > 0xFFFFFFF0u) Fail("A memo value is limited to 4 GB");
      data.assign(8, '\0');
      if (kind_ == Kind::Fpt) {
        // Only the Fpt kind records whether a value is text; the other two ignore that argument.
        Put32be(data.data(), text ? 1 : 0);
        Put32be(data.data() + 4, static_cast<uint32_t>(bytes.size()));
      } else {
        data[0] = char(0xFF); data[1] = char(0xFF); data[2] = 8; data[3] = 0;
        Put32le(data.data() + 4, static_cast<uint32_t>(bytes.size() + 8));
      }
      data += bytes;
    }
    // Values fill whole blocks: 3 bytes with their 8-byte prefix become 512 in a file of 512-byte
    // blocks, and the next free block moves on by one.
    size_t padded = (data.size() + blockSize_ - 1) / blockSize_ * blockSize_;
    data.resize(padded, '\0');
    uint64_t newNext = block + padded / blockSize_;
    // The header keeps the next free block in 32 bits, so the check has to come before anything is
    // written.
    if (newNext > 0xFFFFFFFFu) Fail("Memo file " + path_ + " is full");
    PWriteAll(fd_, data.data(), data.size(), block * blockSize_, path_);
    if (kind_ == Kind::Fpt) Put32be(h, static_cast<uint32_t>(newNext));
    else Put32le(h, static_cast<uint32_t>(newNext));
    PWriteAll(fd_, h, 4, 0, path_);
    size_ = FileSize(fd_);
    return block;
  }

private:
  std::string path_;
  Kind kind_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint32_t blockSize_ = 512;
};

// ------------------------------------------------------------------ table

namespace {
// The FoxPro formats are tested first and share one kind. Create and ReadHeader both choose
// through this function, so a new memo file is opened again as the kind it was written in.
TDbfMemoFile::Kind MemoKindOf(uint8_t version, TDbfFormat format) {
  if (format == TDbfFormat::FoxPro2 || format == TDbfFormat::VisualFoxPro) return TDbfMemoFile::Kind::Fpt;
  if (version == 0x83 || format == TDbfFormat::dBaseIII) return TDbfMemoFile::Kind::Dbt3;
  return TDbfMemoFile::Kind::Dbt4;
}
}  // namespace

TDbfTable::TDbfTable(const std::string& path, const std::string& codePage, bool writable)
    : path_(path), writable_(writable) {
  fd_ = OpenOrFail(path, writable);
  try {
    // The requested code page has to be set before the header is read, because ReadHeader uses the
    // page stored in the file only if none was given.
    charset_ = DbfCodePageCharset(codePage);
    ReadHeader();
  } catch (...) {
    ::close(fd_);
    // The destructor is not run for a constructor that throws, so the descriptor is released here
    // before the error goes on.
    fd_ = -1;
    throw;
  }
}

TDbfTable::~TDbfTable() {
  if (fd_ >= 0) ::close(fd_);
}

void TDbfTable::Corrupt(const std::string& what) const {
  Fail(fmt::format("Table file {} is damaged: {}", path_, what));
}

// Looks beside the table for a memo file of the same base name and returns an empty string if
// there is none. The case of the extension's last letter decides which spelling is tried first,
// which matters on case-sensitive file systems: a table ending in .DBF prefers .DBT and .FPT.
std::string TDbfTable::FindMemoFile(const std::string& path) {
  std::filesystem::path p(path);
  std::string ext = p.extension().string();
  bool upper = !ext.empty() && std::isupper(static_cast<unsigned char>(ext.back()));
  std::vector<std::string> exts = upper ? std::vector<std::string>{".DBT", ".FPT", ".dbt", ".fpt"}
                                        : std::vector<std::string>{".dbt", ".fpt", ".DBT", ".FPT"};
  for (const auto& e : exts) {
    std::filesystem::path m = p;
    m.replace_extension(e);
    std::error_code ec;
    if (std::filesystem::is_regular_file(m, ec)) return m.string();
  }
  return {};
}

// Parses and checks everything the other methods take for granted: the lengths fit the file, the
// fields fit the record, and types of fixed size have that size. Later code computes offsets from
// these values without checking them again.
void TDbfTable::ReadHeader() {
  const uint64_t size = FileSize(fd_);
  if (size < 32) Corrupt("the header is truncated");
  char h[32];
  PReadAll(fd_, h, 32, 0, path_);
  version_ = static_cast<uint8_t>(h[0]);
  // The format is derived from the version byte alone. No byte maps to dBase V, so such a table is
  // handled as the format its byte selects.
  switch (version_) {
    case 0x02: case 0x03: case 0x83: format_ = TDbfFormat::dBaseIII; break;
    case 0x7B: case 0x8B: case 0x8E: format_ = TDbfFormat::dBaseIV; break;
    case 0x04: case 0x8C: format_ = TDbfFormat::dBaseVII; break;
    case 0xF5: case 0xFB: format_ = TDbfFormat::FoxPro2; break;
    case 0x30: case 0x31: case 0x32: format_ = TDbfFormat::VisualFoxPro; break;
    default: Corrupt(fmt::format("unknown version byte 0x{:02X}", version_));
  }
  count_ = U32le(h + 4);
  headerLength_ = U16le(h + 8);
  recordLength_ = U16le(h + 10);
  flags_ = static_cast<uint8_t>(h[28]);
  if (charset_.empty()) charset_ = CharsetOfLdid(static_cast<uint8_t>(h[29]));

  const bool l7 = IsLevel7(format_);
  const uint32_t start = l7 ? 68 : 32, step = l7 ? 48 : 32;
  // The smallest header still needs one byte after the fixed part, for the 0x0D that ends the
  // field list.
  if (headerLength_ < start + 1 || headerLength_ > size) Corrupt("the header length does not fit the file");
  if (recordLength_ < 2) Corrupt("the record length is too small");
  std::string header(headerLength_, '\0');
  PReadAll(fd_, header.data(), headerLength_, 0, path_);

  std::vector<TDbfField> all;
  std::vector<uint8_t> fieldFlags;
  // Fields start at byte 1, since byte 0 of a record is the deletion mark. Offsets are summed from
  // the lengths, and any offset stored in a descriptor is ignored.
  int offset = 1;
  for (uint32_t pos = start; pos < headerLength_ && header[pos] != 0x0D; pos += step) {
    if (pos + step > headerLength_) Corrupt("a field descriptor runs past the header");
    const char* d = header.data() + pos;
    TDbfField f;
    size_t nameMax = l7 ? 32 : 11;
    // A name that fills its whole slot has no terminating zero, so the search for one is limited
    // to the slot.
    f.Name.assign(d, strnlen(d, nameMax));
    f.Type = d[l7 ? 32 : 11];
    f.Length = static_cast<unsigned char>(d[l7 ? 33 : 16]);
    f.Decimals = static_cast<unsigned char>(d[l7 ? 34 : 17]);
    f.Offset = offset;
    offset += f.Length;
    fieldFlags.push_back(l7 ? 0 : static_cast<uint8_t>(d[18]));
    if (f.Length == 0) Corrupt("field " + f.Name + " has length 0");
    int want = 0;
    switch (f.Type) {
      case 'D': want = 8; break;
      case 'L': want = 1; break;
      case 'I': case '+': want = 4; break;
      case 'Y': case 'T': case 'O': case '@': want = 8; break;
      case 'B': want = format_ == TDbfFormat::VisualFoxPro ? 8 : 10; break;
      case 'M': case 'G': case 'P': case 'W':
        want = format_ == TDbfFormat::VisualFoxPro ? 4 : 10; break;
      default: break;
    }
    // DecodeField and EncodeField read and write these types at a fixed width, so a shorter field
    // would let them reach into its neighbour or past the record. Types with no fixed width leave
    // want at 0.
    if (want && f.Length != want) Corrupt(fmt::format("field {} of type {} has length {}", f.Name, f.Type, f.Length));
    all.push_back(std::move(f));
    if (all.size() > 2048) Corrupt("too many fields");
  }
  if (all.empty()) Corrupt("it has no fields");
  // A record may be longer than its fields, but not shorter.
  if (static_cast<uint32_t>(offset) > recordLength_) Corrupt("the fields are longer than the record length");
  // The product is computed in 64 bits, because a large count times the record length would wrap
  // in 32.
  if (static_cast<uint64_t>(headerLength_) + static_cast<uint64_t>(count_) * recordLength_ > size)
    Corrupt(fmt::format("the record count {} runs past the end of the file", count_));

  int bit = 0;
  bool needsMemo = false;
  for (size_t i = 0; i < all.size(); ++i) {
    TDbfField& f = all[i];
    // The flags field is remembered by position and kept out of the public fields, so callers
    // neither see it nor supply a value for it.
    if (f.Type == '0') {
      nullFlagsOffset_ = f.Offset;
      nullFlagsLength_ = f.Length;
      continue;
    }
    if (format_ == TDbfFormat::VisualFoxPro) {
      // Bits are numbered in field order, and a field's length bit comes before its null bit. A
      // nullable V followed by a nullable C uses bits 0 and 1 for the V and bit 2 for the C.
      // Changing this order would make existing flags be misread.
      if (f.Type == 'V' || f.Type == 'Q') f.VarBit = bit++;
      if (fieldFlags[i] & 0x02) { f.Nullable = true; f.NullBit = bit++; }
    }
    needsMemo = needsMemo || f.IsMemo();
    fields_.push_back(f);
  }
  if (bit > nullFlagsLength_ * 8) {
    if (nullFlagsOffset_ < 0 && bit > 0) {
      // Without a _NullFlags field nothing is null or short.
      for (auto& f : fields_) { f.NullBit = -1; f.VarBit = -1; f.Nullable = false; }
    } else {
      Corrupt("the _NullFlags field is too short");
    }
  }
  // The memo file is opened along with the table, so a missing one is reported here and not at the
  // first memo value. It shares the table's read or write mode.
  if (needsMemo) {
    std::string memoPath = FindMemoFile(path_);
    if (memoPath.empty()) Fail("The memo file of table " + path_ + " is missing");
    memo_ = std::make_unique<TDbfMemoFile>(memoPath, MemoKindOf(version_, format_), writable_);
  }
}

std::string TDbfTable::ReadRaw(uint32_t index) {
  // Indexes start at 0, while the message counts from 1. Update and delete rely on this check as
  // well.
  if (index >= count_) Fail(fmt::format("Record {} of {} does not exist", index + 1, path_));
  std::string rec(recordLength_, '\0');
  PReadAll(fd_, rec.data(), recordLength_, headerLength_ + static_cast<uint64_t>(index) * recordLength_, path_);
  return rec;
}

bool TDbfTable::IsDeleted(uint32_t index) { return ReadRaw(index)[0] == '*'; }

// Decodes a deleted record like any other and reports the deletion through the result, so the
// caller decides whether to skip it.
bool TDbfTable::ReadRecord(uint32_t index, TDbfRecord& values) {
  std::string rec = ReadRaw(index);
  values.clear();
  values.reserve(fields_.size());
  for (const auto& f : fields_) values.push_back(DecodeField(rec, f));
  return rec[0] == '*';
}

std::string TDbfTable::ToUtf8(const std::string& bytes) const {
  if (charset_.empty()) return bytes;
  // The converter is opened at the first text value and then reused, so a table whose text is
  // never read needs no converter.
  if (!toUtf8_) toUtf8_ = OpenConverter(charset_, "UTF-8");
  std::string out;
  // A byte that does not convert shows as U+FFFD: a damaged value must not refuse the table.
  toUtf8_->ConvertAll(bytes, out, false);
  return out;
}

std::string TDbfTable::FromUtf8(const std::string& text, const TDbfField& field) const {
  if (charset_.empty()) return text;
  if (!fromUtf8_) fromUtf8_ = OpenConverter("UTF-8", charset_);
  std::string out;
  // Strict, unlike ToUtf8: a character missing from the code page refuses the write, so no text is
  // stored altered.
  if (!fromUtf8_->ConvertAll(text, out, true))
    Fail(fmt::format("Field {}: the text cannot be written in code page {}", field.Name, charset_));
  return out;
}

// Turns a field's raw bytes into text, or into null when the null bit is set or the type has its
// own empty form, such as a blank number or a zero memo pointer.
TDbfValue TDbfTable::DecodeField(const std::string& rec, const TDbfField& f) {
  auto bitSet = [&](int b) {
    // Bit 9 is found in byte 1 at position 1. A negative number means the field has no such bit
    // and reads as not set.
    return b >= 0 && (static_cast<unsigned char>(rec[nullFlagsOffset_ + b / 8]) >> (b % 8)) & 1;
  };
  if (bitSet(f.NullBit)) return std::nullopt;
  const char* p = rec.data() + f.Offset;
  std::string raw(p, f.Length);
  auto trimmed = [&]() { return Trim(raw); };
  switch (f.Type) {
    case 'C': {
      // The length 2 is given explicitly, because a plain literal would end at its zero byte and
      // only spaces would be stripped. Leading spaces are kept as data.
      size_t end = raw.find_last_not_of(std::string(" \0", 2));
      return ToUtf8(end == std::string::npos ? std::string() : raw.substr(0, end + 1));
    }
    case 'V': case 'Q': {
      size_t len = raw.size();
      // If the bit is set, the last byte of the field holds the real length: "abc" in a 10-byte
      // field has 3 in its tenth byte. If it is clear, the value fills the whole field.
      if (bitSet(f.VarBit)) {
        len = static_cast<unsigned char>(raw.back());
        if (len >= raw.size()) Corrupt("a varchar length is out of range in field " + f.Name);
      }
      return f.Type == 'V' ? ToUtf8(raw.substr(0, len)) : raw.substr(0, len);
    }
    case 'N': case 'F': {
      std::string t = trimmed();
      // A field filled with asterisks holds no usable number and reads as null, just like a blank
      // one.
      if (t.empty() || t.find_first_not_of('*') == std::string::npos) return std::nullopt;
      return t;
    }
    case 'D': {
      std::string t = trimmed();
      if (t.empty() || t == "00000000") return std::nullopt;
      int64_t days, ms;
      // A date that cannot be parsed is returned as its raw text, so the rest of the record stays
      // readable.
      if (!ParseDateTime(t, days, ms)) return t;
      return FormatDate(days);
    }
    case 'L': {
      char c = raw[0];
      // strchr also finds the terminating zero of its string, so a zero byte would count as true
      // without the second test.
      if (std::strchr("TtYy", c) && c) return std::string("1");
      if (std::strchr("FfNn", c) && c) return std::string("0");
      return std::nullopt;
    }
    case 'I': case '+': {
      int32_t v;
      // Level 7 stores the number big-endian with the sign bit flipped, so that comparing bytes
      // sorts like comparing numbers: 5 is 80 00 00 05 and -1 is 7F FF FF FF.
      if (IsLevel7(format_)) v = static_cast<int32_t>(U32be(p) ^ 0x80000000u);
      else v = static_cast<int32_t>(U32le(p));
      return std::to_string(v);
    }
    // The stored integer counts ten-thousandths, so 123456 becomes 12.3456.
    case 'Y': return fmt::format("{:.4f}", static_cast<double>(static_cast<int64_t>(U64le(p))) / 10000.0);
    case 'O': {
      uint64_t bits = U64be(p);
      if (bits == 0) return std::nullopt;
      // Undoes the ordering trick of EncodeField: a set top bit marks a positive number, which
      // only needs that bit cleared, while a negative one was inverted completely. Zero is stored
      // with its top bit set, which leaves eight zero bytes free to mean null.
      bits = (bits >> 63) ? bits & ~(1ULL << 63) : ~bits;
      double v;
      std::memcpy(&v, &bits, 8);
      return FormatDouble(v);
    }
    case 'T': case '@': {
      // Both types hold a day number and the milliseconds since midnight and differ only in byte
      // order. Day 2440589 with 3723500 reads as 1970-01-02 01:02:03.500.
      uint32_t day = f.Type == 'T' ? U32le(p) : U32be(p);
      uint32_t ms = f.Type == 'T' ? U32le(p + 4) : U32be(p + 4);
      if (day == 0 && ms == 0) return std::nullopt;
      if (ms >= 86400000u) Corrupt("a time is out of range in field " + f.Name);
      return FormatDateTime(static_cast<int64_t>(day) - kJulianDayOf1970, ms);
    }
    case 'B':
      if (f.Length == 8) {
        double v;
        uint64_t bits = U64le(p);
        std::memcpy(&v, &bits, 8);
        return FormatDouble(v);
      }
      [[fallthrough]];
    case 'M': case 'G': case 'P': case 'W': {
      uint64_t block = 0;
      // A 4-byte pointer is a binary block number; the 10-byte form is the same number written as
      // decimal text, where blank means no value.
      if (f.Length == 4) {
        block = U32le(p);
      } else {
        std::string t = trimmed();
        if (t.empty()) return std::nullopt;
        if (t.find_first_not_of("0123456789") != std::string::npos)
          Corrupt("a memo pointer is not a number in field " + f.Name);
        block = std::stoull(t);
      }
      if (block == 0) return std::nullopt;
      return memo_->Read(block);
    }
    default:
      return raw;
  }
}

// Every method that changes records calls this first, before it touches the record or the memo
// file.
void TDbfTable::RequireWritable() const {
  if (!writable_) Fail("Table " + path_ + " is open read-only");
  // An index file we do not maintain would go stale and mislead the next program.
  if ((flags_ & 0x01) && format_ != TDbfFormat::dBaseIII)
    Fail("Table " + path_ + " has an index file (.mdx/.cdx) that this program cannot update; it is read-only here");
}

// Writes one value into its place in the record buffer, in the form DecodeField expects. A value
// that does not fit throws instead of being truncated, and a memo value is appended to the memo
// file at once.
void TDbfTable::EncodeField(std::string& rec, const TDbfField& f, const TDbfValue& value) {
  char* p = rec.data() + f.Offset;
  auto setBit = [&](int b) {
    if (b >= 0) rec[nullFlagsOffset_ + b / 8] = char(rec[nullFlagsOffset_ + b / 8] | (1 << (b % 8)));
  };
  auto place = [&](const std::string& bytes) { std::memcpy(p, bytes.data(), bytes.size()); };
  auto bad = [&](const std::string& why) -> void {
    Fail(fmt::format("Field {}: {} ({})", f.Name, why, value ? value->substr(0, 60) : "NULL"));
  };
  const bool binaryField = f.Type == 'I' || f.Type == '+' || f.Type == 'Y' || f.Type == 'T' || f.Type == '@' ||
                           f.Type == 'O' || (f.Type == 'B' && f.Length == 8) || (f.Length == 4 && f.IsMemo()) || f.Type == 'Q';
  // The filler matters for null, which leaves it in place: for N, D, L, T, @, O and memo fields it
  // reads back as null even without a null bit. It also pads values shorter than the field.
  std::memset(p, binaryField ? 0 : ' ', f.Length);
  if (!value) {
    setBit(f.NullBit);
    return;
  }
  const std::string& v = *value;
  switch (f.Type) {
    case 'C': {
      std::string bytes = FromUtf8(v, f);
      // The limit applies to the converted bytes, so in a multi-byte code page fewer characters
      // fit than the length suggests.
      if (bytes.size() > static_cast<size_t>(f.Length))
        bad(fmt::format("the text is longer than the field's {} characters", f.Length));
      place(bytes);
      return;
    }
    case 'V': case 'Q': {
      std::string bytes = f.Type == 'V' ? FromUtf8(v, f) : v;
      if (bytes.size() > static_cast<size_t>(f.Length))
        bad(fmt::format("the value is longer than the field's {} bytes", f.Length));
      // A V field is padded with spaces, whereas Q keeps the zero bytes already set.
      if (f.Type == 'V') std::memset(p, ' ', f.Length);
      place(bytes);
      if (bytes.size() < static_cast<size_t>(f.Length) && f.VarBit >= 0) {
        // The length takes the last byte of the field, which is free because the value is shorter.
        // A value that fills the field leaves the bit clear, as DecodeField expects.
        p[f.Length - 1] = char(bytes.size());
        setBit(f.VarBit);
      }
      return;
    }
    case 'N': case 'F': {
      std::string t = Trim(v), text;
      int64_t iv;
      double dv;
      // Whole numbers avoid the conversion to double, which is exact only up to 2^53:
      // 9007199254740993 would otherwise be stored as 9007199254740992.
      if (f.Decimals == 0 && t.find_first_not_of("+-0123456789") == std::string::npos && ParseInt(t, iv)) {
        text = std::to_string(iv);
      } else if (ParseDouble(t, dv)) {
        text = fmt::format("{:.{}f}", dv, f.Decimals);
        // Drops the sign of a value that rounds to zero: -0.001 with two decimals formats as -0.00
        // and is stored as 0.00.
        if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) text = text.substr(text[0] == '-');
      } else {
        bad("not a number");
      }
      if (text.size() > static_cast<size_t>(f.Length))
        bad(fmt::format("the number does not fit {} characters with {} decimals", f.Length, f.Decimals));
      place(RightAlign(text, f.Length));
      return;
    }
    case 'D': {
      int64_t days, ms;
      if (!ParseDateTime(v, days, ms)) bad("not a date");
      int64_t y; unsigned m, d;
      CivilFromDays(days, y, m, d);
      if (y < 0 || y > 9999) bad("the year is out of range");
      place(fmt::format("{:04}{:02}{:02}", y, m, d));
      return;
    }
    case 'T': case '@': {
      int64_t days, ms;
      if (!ParseDateTime(v, days, ms)) bad("not a date and time");
      int64_t jd = days + kJulianDayOf1970;
      // Day 0 is refused, because together with a time of midnight it would read back as null.
      if (jd <= 0 || jd > 0xFFFFFFFFLL) bad("the date is out of range");
      if (f.Type == 'T') { Put32le(p, uint32_t(jd)); Put32le(p + 4, uint32_t(ms)); }
      else { Put32be(p, uint32_t(jd)); Put32be(p + 4, uint32_t(ms)); }
      return;
    }
    case 'L': {
      std::string t = LowerCase(Trim(v));
      if (t == "1" || t == "t" || t == "true" || t == "y" || t == "yes") p[0] = 'T';
      else if (t == "0" || t == "f" || t == "false" || t == "n" || t == "no") p[0] = 'F';
      else bad("not a logical value");
      return;
    }
    case 'I': case '+': {
      int64_t iv;
      if (!ParseInt(v, iv) || iv < INT32_MIN || iv > INT32_MAX) bad("not a 32-bit integer");
      if (IsLevel7(format_)) Put32be(p, static_cast<uint32_t>(static_cast<int32_t>(iv)) ^ 0x80000000u);
      else Put32le(p, static_cast<uint32_t>(static_cast<int32_t>(iv)));
      return;
    }
    case 'Y': {
      double dv;
      // Scaled by 10000, the limit becomes 9.2e18, which still fits in a signed 64-bit integer.
      if (!ParseDouble(v, dv) || std::fabs(dv) > 9.2e14) bad("not a currency value");
      Put64le(p, static_cast<uint64_t>(std::llround(dv * 10000.0)));
      return;
    }
    case 'O': {
      double dv;
      if (!ParseDouble(v, dv)) bad("not a number");
      uint64_t bits;
      std::memcpy(&bits, &dv, 8);
      // Makes the bytes sort in numeric order: a positive number gets its top bit set, and a
      // negative one is inverted so that larger magnitudes come first. 1.0, which is 3FF0 followed
      // by zeros, is stored as BFF0 followed by zeros.
      bits = (bits >> 63) ? ~bits : bits | (1ULL << 63);
      Put64be(p, bits);
      return;
    }
    case 'B':
      if (f.Length == 8) {
        double dv;
        if (!ParseDouble(v, dv)) bad("not a number");
        uint64_t bits;
        std::memcpy(&bits, &dv, 8);
        Put64le(p, bits);
        return;
      }
      [[fallthrough]];
    case 'M': case 'G': case 'P': case 'W': {
      // The value is in the memo file before its block number goes into the record buffer, and the
      // caller writes that buffer later still.
      uint64_t block = memo_->Write(v, f.Type == 'M');
      if (f.Length == 4) Put32le(p, static_cast<uint32_t>(block));
      else place(RightAlign(std::to_string(block), f.Length));
      return;
    }
    default:
      Fail(fmt::format("Field {}: type {} cannot be written", f.Name, f.Type));
  }
}

// Builds a complete record from one value per field. For an update, keep marks the fields whose
// old bytes are copied as they are; a field beyond the end of keep is encoded from its value.
std::string TDbfTable::Encode(const TDbfRecord& values, const std::string* old, const std::vector<bool>* keep) {
  if (values.size() != fields_.size())
    Fail(fmt::format("{} values for the {} fields of {}", values.size(), fields_.size(), path_));
  std::string rec(recordLength_, ' ');
  // The flags must start at zero, because the spaces that fill the record would each set a bit.
  if (nullFlagsOffset_ >= 0) std::memset(rec.data() + nullFlagsOffset_, 0, nullFlagsLength_);
  // Every field is checked before the first memo value is written, so a bad value costs
  // no memo space; memo values go to the memo file before the record points to them.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < fields_.size(); ++i) {
      const TDbfField& f = fields_[i];
      // The first pass takes the fields without a memo and the second the memo fields.
      if (f.IsMemo() != (pass == 1)) continue;
      if (old && keep && i < keep->size() && (*keep)[i]) {
        // Copying raw bytes leaves a kept memo pointing at its old block, so nothing is appended
        // for it, and bytes that do not convert cleanly survive the update.
        std::memcpy(rec.data() + f.Offset, old->data() + f.Offset, f.Length);
        for (int b : {f.NullBit, f.VarBit})
          if (b >= 0) {
            char mask = char(1 << (b % 8));
            char& dst = rec[nullFlagsOffset_ + b / 8];
            // Only this field's bits are taken from the old record, since the same byte also holds
            // the flags of its neighbours.
            dst = char((dst & ~mask) | ((*old)[nullFlagsOffset_ + b / 8] & mask));
          }
        continue;
      }
      EncodeField(rec, f, values[i]);
    }
  return rec;
}

void TDbfTable::Refresh() {
  char c[4];
  PReadAll(fd_, c, 4, 4, path_);
  uint32_t count = U32le(c);
  // The new count is checked before it replaces the old one, so a failure leaves the table usable
  // with its previous count.
  if (static_cast<uint64_t>(headerLength_) + static_cast<uint64_t>(count) * recordLength_ > FileSize(fd_))
    Corrupt(fmt::format("the record count {} runs past the end of the file", count));
  count_ = count;
}

void TDbfTable::WriteAt(uint64_t offset, const std::string& bytes) {
  PWriteAll(fd_, bytes.data(), bytes.size(), offset, path_);
}

// Writes bytes 1 to 7 of the header in one go: three for the date of the change and four for the
// record count. The count in memory follows only once the write has succeeded.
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
  count_ = newCount;
}

uint32_t TDbfTable::AppendRecord(const TDbfRecord& values) {
  RequireWritable();
  char c[4];
  PReadAll(fd_, c, 4, 4, path_);  // another handle may have appended since
  // The count decides where the new record goes, so the larger of the known and the stored one is
  // used. With a header of 97 bytes, records of 20 and a count of 3, the record starts at 97 + 60
  // = 157.
  count_ = std::max(count_, U32le(c));
  if (count_ == 0xFFFFFFFFu) Fail("Table " + path_ + " is full");
  std::string rec = Encode(values);
  rec[0] = ' ';
  // The end mark follows the new record, and the next append overwrites it with its own first
  // byte.
  rec += '\x1A';
  // The record (and the end-of-file mark) first; the count that makes it visible last.
  WriteAt(headerLength_ + static_cast<uint64_t>(count_) * recordLength_, rec);
  uint32_t index = count_;
  TouchHeader(count_ + 1);
  return index;
}

void TDbfTable::UpdateRecord(uint32_t index, const TDbfRecord& values, const std::vector<bool>* keep) {
  RequireWritable();
  std::string old = ReadRaw(index);
  std::string rec = Encode(values, &old, keep);
  // The deletion mark is carried over, so updating a deleted record does not bring it back.
  rec[0] = old[0];
  // Old memo blocks are left in place: a torn record still points at a complete value.
  WriteAt(headerLength_ + static_cast<uint64_t>(index) * recordLength_, rec);
  TouchHeader(count_);
}

void TDbfTable::DeleteRecord(uint32_t index) {
  RequireWritable();
  // The result is ignored; the call is there for its range check, so that no mark is written
  // outside the existing records.
  ReadRaw(index);
  // Only the first byte changes. The fields stay readable through ReadRecord, and the record keeps
  // its index.
  WriteAt(headerLength_ + static_cast<uint64_t>(index) * recordLength_, "*");
  TouchHeader(count_);
}

// Checks all columns before anything is written, then builds the header of an empty table in
// memory. The layout has to agree with ReadHeader, which works out offsets and flag bits again
// from the descriptors.
void TDbfTable::Create(const std::string& path, TDbfFormat format, const std::vector<TDbfFieldDef>& defs,
                       const std::string& codePage) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) Fail("Table " + path + " already exists");
  if (defs.empty()) Fail("A table needs at least one column");
  const bool l7 = IsLevel7(format), vfp = format == TDbfFormat::VisualFoxPro;
  // One byte fewer than the slot in the descriptor, so a zero byte always ends the name.
  const size_t maxName = l7 ? 31 : 10;
  std::vector<TDbfField> fields;
  int varFields = 0;
  bool memo = false, blob = false;
  for (const auto& d : defs) {
    if (d.Name.empty() || d.Name.size() > maxName)
      Fail(fmt::format("Column name {} must have 1 to {} characters in {} tables", d.Name, maxName, DbfFormatName(format)));
    for (unsigned char c : d.Name)
      if (!(std::isalnum(c) || c == '_')) Fail("Column name " + d.Name + " may hold only letters, digits and _");
    for (const auto& f : fields)
      if (LowerCase(f.Name) == LowerCase(d.Name)) Fail("Column " + d.Name + " appears twice");
    if (d.Length < 1 || d.Length > 255) Fail("Column " + d.Name + " has an invalid length");
    TDbfField f;
    // Copies just the part the definition supplies; the offset and the flag bits are worked out
    // here.
    static_cast<TDbfFieldDef&>(f) = d;
    if (f.Type == 'V' || f.Type == 'Q') f.VarBit = varFields++;
    memo = memo || f.IsMemo();
    blob = blob || f.Type == 'W';
    fields.push_back(f);
  }
  if (varFields > 0) {
    TDbfField nf;
    nf.Name = "_NullFlags";
    nf.Type = '0';
    // One bit for each V or Q column, rounded up to whole bytes: 9 such columns need 2.
    nf.Length = (varFields + 7) / 8;
    fields.push_back(nf);
  }
  // This bound also keeps the header length within its 16-bit field: 1024 columns at level 7 take
  // 68 + 1024 * 48 + 1 = 49221 bytes.
  if (fields.size() > (l7 ? 1024u : 255u)) Fail("Too many columns");
  uint32_t recordLength = 1;
  for (auto& f : fields) { f.Offset = static_cast<int>(recordLength); recordLength += f.Length; }
  // The header stores the record length in 16 bits.
  if (recordLength > 65535) Fail("The columns are longer than a record can be");

  uint8_t version = 0;
  // Without a memo, dBase IV, dBase V and FoxPro 2 tables get the same byte as dBase III, and
  // ReadHeader opens them as that format.
  switch (format) {
    case TDbfFormat::dBaseIII: version = memo ? 0x83 : 0x03; break;
    case TDbfFormat::dBaseIV: case TDbfFormat::dBaseV: version = memo ? 0x8B : 0x03; break;
    case TDbfFormat::dBaseVII: version = memo ? 0x8C : 0x04; break;
    case TDbfFormat::FoxPro2: version = memo ? 0xF5 : 0x03; break;
    case TDbfFormat::VisualFoxPro: version = varFields > 0 || blob ? 0x32 : 0x30; break;
  }
  const uint32_t start = l7 ? 68 : 32, step = l7 ? 48 : 32;
  // Two columns in dBase III take 32 + 2 * 32 + 1 = 97 bytes. Visual FoxPro adds 263 zero bytes
  // after the end of the field list, and they count as part of the header.
  uint32_t headerLength = start + step * static_cast<uint32_t>(fields.size()) + 1 + (vfp ? 263 : 0);
  // Zero filling supplies the record count of 0 and the padding behind short names, so neither is
  // written separately.
  std::string h(headerLength, '\0');
  h[0] = char(version);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = char(tm.tm_year); h[2] = char(tm.tm_mon + 1); h[3] = char(tm.tm_mday);
  Put16le(h.data() + 8, static_cast<uint16_t>(headerLength));
  Put16le(h.data() + 10, static_cast<uint16_t>(recordLength));
  if (vfp && memo) h[28] = 0x02;
  h[29] = char(LdidOfCharset(DbfCodePageCharset(codePage)));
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
        if (f.Type == '0') d[18] = 0x05;
        else if (f.Type == 'W' || f.Type == 'Q' || f.Type == 'G') d[18] = 0x04;
      }
    }
  }
  h[start + step * fields.size()] = 0x0D;
  // This end mark lies just past the header length, exactly where the first appended record will
  // start.
  h += '\x1A';

  std::filesystem::path memoPath(path);
  bool upper = std::filesystem::path(path).extension() == ".DBF";
  if (memo) {
    auto kind = MemoKindOf(version, format);
    // The extension follows the case of the table's own, which is also the spelling FindMemoFile
    // tries first.
    memoPath.replace_extension(kind == TDbfMemoFile::Kind::Fpt ? (upper ? ".FPT" : ".fpt") : (upper ? ".DBT" : ".dbt"));
    WriteNewFile(memoPath.string(), TDbfMemoFile::NewHeader(kind));
  }
  // The table appears last, complete: a half-created table is never found.
  WriteNewFile(path, h);
}

void TDbfTable::Drop(const std::string& path) {
  std::string memo = FindMemoFile(path);
  // The table is removed first: if that fails, the memo file is left alone and the table keeps its
  // values. A failure to remove the memo file afterwards is not reported.
  if (::unlink(path.c_str()) != 0) Fail(fmt::format("Cannot delete {}: {}", path, std::strerror(errno)));
  if (!memo.empty()) ::unlink(memo.c_str());
}
