/*
 * Maps option names and SQL column types to DBF formats, code pages and field definitions, and
 * converts field bytes in a record to text values and back. Decode checks the null flag, then
 * picks a byte layout by the field's type letter; Encode blanks the field, then writes the layout
 * that Decode reads, so a change to one side needs the same change in the other. Both share the
 * record's null-flag bytes, the memo object that was passed in, and code-page converters opened on
 * first use. Dates travel between them as days since 1970 plus milliseconds of the day.
 */
#include "database/dac/providers/dbf/UDbfFieldCodec.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "core/UIconv.h"
#include "core/UStrUtils.h"
#include "core/UTimeUtils.h"
#include "database/dac/providers/dbf/UDbfBytes.h"
#include "database/dac/providers/dbf/UDbfMemoFile.h"

using namespace vkdbf;

namespace {

// Added when a date-time is written and subtracted when it is read: 1970-01-02 is day 1 here and
// 2440589 in the file.
constexpr int64_t kJulianDayOf1970 = 2440588;

// "YYYY-MM-DD[ HH:MM:SS[.fff]]" or "YYYYMMDD" -> days since 1970 and milliseconds.
bool ParseDateTime(const std::string& text, int64_t& days, int64_t& millis) {
  // The %n counters tell how far each scan got, so trailing text is noticed. For "2024-03-05
  // 14:30:15.25" n is 10, m2 is 6 and rest is 16, where the colon before the seconds must stand;
  // millis becomes 52215250. A date alone leaves the time at midnight.
  std::string t = Trim(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, n = 0;
  double s = 0;
  if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
    // The digit test above guarantees that std::stoi has a number to read and cannot throw.
    y = std::stoi(t.substr(0, 4)); mo = std::stoi(t.substr(4, 2)); d = std::stoi(t.substr(6, 2));
  } else {
    if (std::sscanf(t.c_str(), "%d-%d-%d%n", &y, &mo, &d, &n) != 3) return false;
    if (static_cast<size_t>(n) < t.size()) {
      int m2 = 0;
      if (std::sscanf(t.c_str() + n, "%*[ T]%d:%d%n", &h, &mi, &m2) != 2) return false;
      size_t rest = n + m2;
      if (rest < t.size()) {
        if (t[rest] != ':') return false;
        char* end = nullptr;
        s = std::strtod(t.c_str() + rest + 1, &end);
        if (*end) return false;
      }
    }
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s >= 61)
    return false;
  days = DaysFromCivil(y, mo, d);
  millis = (h * 3600 + mi * 60) * 1000LL + std::llround(s * 1000);
  return true;
}

std::string FormatDate(int64_t days) {
  int64_t y; unsigned m, d;
  CivilFromDays(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}
std::string FormatDateTime(int64_t days, int64_t millis) {
  std::string text = FormatDate(days);
  int64_t secs = millis / 1000;
  text += fmt::format(" {:02}:{:02}:{:02}", secs / 3600, secs / 60 % 60, secs % 60);
  // The fraction appears only when it is not zero: 52215250 ms ends in "14:30:15.250", 52215000 ms
  // in "14:30:15".
  if (millis % 1000) text += fmt::format(".{:03}", millis % 1000);
  return text;
}

std::string FormatDouble(double v) { return fmt::format("{}", v); }

bool ParseDouble(const std::string& text, double& v) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  // strtod also accepts "inf" and "nan" and turns an overflow into infinity; isfinite refuses all
  // of these. The whole trimmed text must be consumed.
  return *end == 0 && std::isfinite(v);
}
bool ParseInt(const std::string& text, int64_t& v) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a stale value would make a
  // good number look out of range.
  errno = 0;
  v = std::strtoll(t.c_str(), &end, 10);
  if (*end == 0 && errno == 0) return true;
  double d;  // "12.0" from a REAL binding
  // The bound lies just below the largest int64_t (about 9.223e18), which keeps the cast below
  // defined. "12.5" fails the floor test.
  if (!ParseDouble(t, d) || d != std::floor(d) || std::fabs(d) > 9.2e18) return false;
  v = static_cast<int64_t>(d);
  return true;
}

// One row links the option name without its "dp" prefix, the iconv name and the header's driver
// id. The lookups return the first match, so option names, charsets and ids should each stay
// unique.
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

// A code-page converter of a table, opened once per table and direction.
std::unique_ptr<TIconv> OpenConverter(const std::string& from, const std::string& to) {
  // One side is UTF-8 in both directions, so the message names the other one, the table's code
  // page.
  if (!TIconv::Available(from, to)) Fail("Code page " + (from == "UTF-8" ? to : from) + " is not available");
  return std::make_unique<TIconv>(from, to);
}

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count of spaces.
std::string RightAlign(const std::string& text, int width) {
  return std::string(width - text.size(), ' ') + text;
}

bool IsLevel7(TDbfFormat f) { return f == TDbfFormat::dBaseVII; }

}  // namespace

// The charset must be spelled exactly as in the table; 0 means that no id is known for it.
uint8_t DbfLdidOfCharset(const std::string& charset) {
  for (const auto& cp : kCodePages)
    if (charset == cp.charset) return cp.ldid;
  return 0;
}
// An unknown id gives an empty name, which the codec takes as "pass the bytes through unchanged".
std::string DbfCharsetOfLdid(uint8_t ldid) {
  for (const auto& cp : kCodePages)
    if (ldid == cp.ldid) return cp.charset;
  return {};
}

TDbfFormat DbfFormatOfOption(const std::string& option) {
  std::string o = LowerCase(Trim(option));
  // Lower-casing comes first, so the prefix is recognised in any case: "dfFoxPro2" becomes
  // "dffoxpro2", then "foxpro2".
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

std::string DbfCodePageCharset(const std::string& option) {
  std::string o = Trim(option);
  // The prefix is removed before any lower-casing, so it must be written as "dp"; the rest is
  // compared without regard to case. "dpCyrillicANSI" gives "CP1251".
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


// Splits the type into a bare name and an optional size, then tries the name groups in turn.
// "numeric(10,2)" gives name "numeric", len 10 and dec 2. A len of -1 means that no size was
// given, and each sized type then applies its own default.
TDbfFieldDef DbfFieldOfSqlType(const std::string& name, const std::string& sqlType, TDbfFormat f) {
  std::string t = LowerCase(Trim(sqlType));
  int len = -1, dec = 0;
  size_t paren = t.find('(');
  if (paren != std::string::npos) {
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
    // Only Visual FoxPro has a field that remembers the length of its text; elsewhere varchar(30)
    // becomes a padded 'C' field of 30, and trailing spaces are lost on reading.
    return def(vfp && t.find("var") != std::string::npos ? 'V' : 'C', len);
  }
  // The length is that of the pointer in the record, not of the memo: 4 bytes binary in Visual
  // FoxPro, 10 digits as text elsewhere. Decode and Encode tell the two forms apart by this
  // length.
  if (t == "memo" || t == "text" || t == "clob" || t == "longtext" || t == "ntext") return def('M', vfp ? 4 : 10);
  if (t == "blob" || t == "binary" || t == "varbinary" || t == "longblob" || t == "bytea" || t == "image") {
    // A short varbinary is kept in the record itself; without a size, or above 254, it goes to the
    // memo file like the other binary types.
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
    // Decimals need room for the point and one digit before it: numeric(5,3) holds "1.234", while
    // numeric(5,4) is refused.
    if (len < 1 || len > 20 || dec < 0 || dec > 15 || (dec > 0 && dec > len - 2))
      Fail(fmt::format("Column {}: invalid size of a numeric column", name));
    return def('N', len, dec);
  }
  if (t == "integer" || t == "int" || t == "smallint" || t == "long" || t == "autoinc") {
    if (vfp || l7) return def('I', 4);
    // Eleven characters hold the longest 32-bit value, "-2147483648".
    return def('N', 11);
  }
  // Twenty characters hold the longest 64-bit value, "-9223372036854775808".
  if (t == "bigint") return def('N', 20);
  if (t == "double" || t == "real" || t == "double precision") {
    // The 8-byte length matters: 'B' with length 10 is a memo pointer, and the codec separates the
    // two by length alone.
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

// ------------------------------------------------------------------ codec

TDbfFieldCodec::TDbfFieldCodec(std::string path, TDbfFormat format, std::string charset, int nullFlagsOffset,
                               TDbfMemoFile* memo)
    : FPath(std::move(path)), FFormat(format), FCharset(std::move(charset)), FNullFlagsOffset(nullFlagsOffset),
      FMemo(memo) {}

// Defined here because the header only forward-declares TIconv, and destroying the unique_ptr
// members needs the complete type.
TDbfFieldCodec::~TDbfFieldCodec() = default;

void TDbfFieldCodec::Corrupt(const std::string& what) const {
  Fail(fmt::format("Table file {} is damaged: {}", FPath, what));
}

std::string TDbfFieldCodec::ToUtf8(const std::string& bytes) const {
  if (FCharset.empty()) return bytes;
  // Opened on first use, so an unavailable code page raises at the first text conversion, not when
  // the codec is built. The mutable member changes inside a const method, so calls on one codec
  // must not run at the same time.
  if (!FToUtf8) FToUtf8 = OpenConverter(FCharset, "UTF-8");
  std::string out;
  // A byte that does not convert shows as U+FFFD: a damaged value must not refuse the table.
  FToUtf8->ConvertAll(bytes, out, false);
  return out;
}

std::string TDbfFieldCodec::FromUtf8(const std::string& text, const TDbfField& field) const {
  if (FCharset.empty()) return text;
  if (!FFromUtf8) FFromUtf8 = OpenConverter("UTF-8", FCharset);
  std::string out;
  // Strict, unlike reading: a character missing from the code page raises an error, so that stored
  // text is not silently altered.
  if (!FFromUtf8->ConvertAll(text, out, true))
    Fail(fmt::format("Field {}: the text cannot be written in code page {}", field.Name, FCharset));
  return out;
}

TDbfValue TDbfFieldCodec::Decode(const std::string& rec, const TDbfField& f) const {
  // Bit b lies in byte b / 8 of the flags, lowest bit first: bit 10 is mask 4 of the second byte.
  // A field without such a bit has -1, which reads as not set.
  auto bitSet = [&](int b) {
    return b >= 0 && (static_cast<unsigned char>(rec[FNullFlagsOffset + b / 8]) >> (b % 8)) & 1;
  };
  if (bitSet(f.NullBit)) return std::nullopt;
  const char* p = rec.data() + f.Offset;
  std::string raw(p, f.Length);
  auto trimmed = [&]() { return Trim(raw); };
  switch (f.Type) {
    case 'C': {
      // The length 2 is needed because the set contains a NUL, which would otherwise end the
      // literal. Only trailing padding goes; leading spaces stay, and a blank field is an empty
      // string, not NULL.
      size_t end = raw.find_last_not_of(std::string(" \0", 2));
      return ToUtf8(end == std::string::npos ? std::string() : raw.substr(0, end + 1));
    }
    case 'V': case 'Q': {
      size_t len = raw.size();
      if (bitSet(f.VarBit)) {
        // When the flag is set, the last byte of the field holds the real length: "abc" in a field
        // of 10 has 3 in byte 9. A clear flag means that the data fill the whole field.
        len = static_cast<unsigned char>(raw.back());
        if (len >= raw.size()) Corrupt("a varchar length is out of range in field " + f.Name);
      }
      return f.Type == 'V' ? ToUtf8(raw.substr(0, len)) : raw.substr(0, len);
    }
    case 'N': case 'F': {
      std::string t = trimmed();
      // Blank means no value, and a field full of asterisks is the dBase mark for a number that
      // did not fit; both read as NULL.
      if (t.empty() || t.find_first_not_of('*') == std::string::npos) return std::nullopt;
      return t;
    }
    case 'D': {
      std::string t = trimmed();
      if (t.empty() || t == "00000000") return std::nullopt;
      int64_t days, ms;
      // A date that does not parse is returned as its own text instead of raising, so the row
      // stays readable.
      if (!ParseDateTime(t, days, ms)) return t;
      return FormatDate(days);
    }
    case 'L': {
      char c = raw[0];
      // strchr also matches the terminating NUL, so the test on c keeps a zero byte from counting
      // as true. Other characters, such as a blank or '?', give NULL.
      if (std::strchr("TtYy", c) && c) return std::string("1");
      if (std::strchr("FfNn", c) && c) return std::string("0");
      return std::nullopt;
    }
    case 'I': case '+': {
      int32_t v;
      // dBase VII stores integers big-endian with the sign bit flipped, so that the bytes sort in
      // numeric order: 5 is 80 00 00 05 and -1 is 7F FF FF FF.
      if (IsLevel7(FFormat)) v = static_cast<int32_t>(U32be(p) ^ 0x80000000u);
      else v = static_cast<int32_t>(U32le(p));
      return std::to_string(v);
    }
    // The field is a 64-bit integer counting ten-thousandths: 123456 reads as "12.3456".
    case 'Y': return fmt::format("{:.4f}", static_cast<double>(static_cast<int64_t>(U64le(p))) / 10000.0);
    case 'O': {
      uint64_t bits = U64be(p);
      if (bits == 0) return std::nullopt;
      // Non-negative numbers are stored with the top bit set, negative ones with all bits
      // inverted, which makes the bytes sort numerically. 1.0 is stored as BF F0 and six zero
      // bytes. Zero has its top bit set, so all-zero bytes are free to mean NULL.
      bits = (bits >> 63) ? bits & ~(1ULL << 63) : ~bits;
      double v;
      std::memcpy(&v, &bits, 8);
      return FormatDouble(v);
    }
    case 'T': case '@': {
      // Both types hold a day number followed by the milliseconds of the day; only the byte order
      // differs. Two zeros stand for NULL, and a day has 86400000 ms, so a larger count is damage.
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
      // The pointer is a little-endian number in 4-byte fields and decimal digits otherwise. Blank
      // or block 0 means that there is no memo, so FMemo is needed only for a real block number.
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
      return FMemo->Read(block);
    }
    default:
      return raw;
  }
}

void TDbfFieldCodec::Encode(std::string& rec, const TDbfField& f, const TDbfValue& value) {
  char* p = rec.data() + f.Offset;
  // Bits are only set here and not cleared, so a record that is being rewritten must arrive with
  // this field's flags already clear.
  auto setBit = [&](int b) {
    if (b >= 0) rec[FNullFlagsOffset + b / 8] = char(rec[FNullFlagsOffset + b / 8] | (1 << (b % 8)));
  };
  // Copies without a length check; the bytes must already be known to fit the field, or they would
  // run into the next one.
  auto place = [&](const std::string& bytes) { std::memcpy(p, bytes.data(), bytes.size()); };
  auto bad = [&](const std::string& why) -> void {
    Fail(fmt::format("Field {}: {} ({})", f.Name, why, value ? value->substr(0, 60) : "NULL"));
  };
  const bool binaryField = f.Type == 'I' || f.Type == '+' || f.Type == 'Y' || f.Type == 'T' || f.Type == '@' ||
                           f.Type == 'O' || (f.Type == 'B' && f.Length == 8) || (f.Length == 4 && f.IsMemo()) || f.Type == 'Q';
  // The blank pattern is also what Decode reads as NULL for numbers in text, dates, logicals,
  // date-times and memo pointers, even without a null flag. It is written before the value is
  // checked, so after an error the field in the record buffer is already blank.
  std::memset(p, binaryField ? 0 : ' ', f.Length);
  if (!value) {
    setBit(f.NullBit);
    return;
  }
  const std::string& v = *value;
  switch (f.Type) {
    case 'C': {
      std::string bytes = FromUtf8(v, f);
      // The length is compared after conversion, in bytes of the code page: "é" is two bytes in
      // UTF-8 but one in CP1252.
      if (bytes.size() > static_cast<size_t>(f.Length))
        bad(fmt::format("the text is longer than the field's {} characters", f.Length));
      place(bytes);
      return;
    }
    case 'V': case 'Q': {
      std::string bytes = f.Type == 'V' ? FromUtf8(v, f) : v;
      if (bytes.size() > static_cast<size_t>(f.Length))
        bad(fmt::format("the value is longer than the field's {} bytes", f.Length));
      if (f.Type == 'V') std::memset(p, ' ', f.Length);
      place(bytes);
      // A shorter value leaves the last byte free for its length. A value of exactly the field's
      // length must keep the flag clear, since that byte is then data.
      if (bytes.size() < static_cast<size_t>(f.Length) && f.VarBit >= 0) {
        p[f.Length - 1] = char(bytes.size());
        setBit(f.VarBit);
      }
      return;
    }
    case 'N': case 'F': {
      std::string t = Trim(v), text;
      int64_t iv;
      double dv;
      // Whole numbers go through int64_t, because a double would round those beyond 2^53. An empty
      // text fails both parsers and is refused; it does not become NULL.
      if (f.Decimals == 0 && t.find_first_not_of("+-0123456789") == std::string::npos && ParseInt(t, iv)) {
        text = std::to_string(iv);
      } else if (ParseDouble(t, dv)) {
        text = fmt::format("{:.{}f}", dv, f.Decimals);
        // Drops the minus sign of a value that rounds to zero: -0.001 with 2 decimals gives
        // "-0.00", stored as "0.00". The comparison yields 1 or 0, the number of characters to
        // skip.
        if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) text = text.substr(text[0] == '-');
      } else {
        bad("not a number");
      }
      // Digits are not cut off to fit: 1234.5 in a field of 5 with 2 decimals becomes "1234.50", 7
      // characters, and raises.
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
      // A time part in the value is dropped. The year must have four digits, or the text would
      // exceed the 8 bytes of the field.
      if (y < 0 || y > 9999) bad("the year is out of range");
      place(fmt::format("{:04}{:02}{:02}", y, m, d));
      return;
    }
    case 'T': case '@': {
      int64_t days, ms;
      if (!ParseDateTime(v, days, ms)) bad("not a date and time");
      int64_t jd = days + kJulianDayOf1970;
      // The day number must fit 32 unsigned bits, and day 0 is refused because with a zero time it
      // would read back as NULL.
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
      if (IsLevel7(FFormat)) Put32be(p, static_cast<uint32_t>(static_cast<int32_t>(iv)) ^ 0x80000000u);
      else Put32le(p, static_cast<uint32_t>(static_cast<int32_t>(iv)));
      return;
    }
    case 'Y': {
      double dv;
      // The limit keeps the value times 10000 within int64_t, at most 9.2e18.
      if (!ParseDouble(v, dv) || std::fabs(dv) > 9.2e14) bad("not a currency value");
      Put64le(p, static_cast<uint64_t>(std::llround(dv * 10000.0)));
      return;
    }
    case 'O': {
      double dv;
      if (!ParseDouble(v, dv)) bad("not a number");
      uint64_t bits;
      std::memcpy(&bits, &dv, 8);
      // Reverses the mapping in Decode: inverts negative numbers and sets the top bit of the
      // others.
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
      // The memo goes to its file first, because the record stores the block number that Write
      // returns. A 'B' field that is not 8 bytes long also arrives here.
      uint64_t block = FMemo->Write(v, f.Type == 'M');
      if (f.Length == 4) Put32le(p, static_cast<uint32_t>(block));
      else place(RightAlign(std::to_string(block), f.Length));
      return;
    }
    default:
      // Decode returns the raw bytes of such a type, so these fields can be read but not given a
      // value; NULL has already returned above.
      Fail(fmt::format("Field {}: type {} cannot be written", f.Name, f.Type));
  }
}
