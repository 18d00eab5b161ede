// Values of the PostgreSQL provider: type mapping and the decoding of result cells.
//
// Type mapping (type oid -> field type; Size in characters where the column declares one):
//   bool                         ftBoolean   "True" / "False"
//   bytea                        ftBlob      raw bytes (binary result format)
//   "char"                       ftFixedChar Size 1
//   char(n) / bpchar             ftFixedChar Size n (the server's blank padding kept)
//   varchar(n)                   ftString    Size n
//   varchar without length, text, json, jsonb, xml
//                                ftMemo
//   name                         ftString    Size 63
//   smallint                     ftSmallint
//   integer                      ftInteger
//   bigint, oid                  ftLargeint
//   real, double precision       ftFloat     shortest text that reads back exactly
//   numeric(p,s), p <= 18, s <= 4 ftBCD      exact decimal text
//   other numeric                ftFMTBcd
//   money                        ftCurrency  the server's text
//   date                         ftDate      "2024-01-31"
//   time, timetz                 ftTime      "13:45:00[.ffffff]"
//   timestamp, timestamptz       ftDateTime  "2024-01-31 13:45:00[.ffffff]" (tz: server text)
//   uuid                         ftGuid      Size 38
//   anything else                ftString    the server's text
#include <cstring>

#include "database/dac/UDriverText.h"
#include "database/dac/providers/postgresql/UPostgreSQLDriver.h"

namespace vkpg {

namespace {

enum : Oid {
  kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23,
  kText = 25, kOid = 26, kJson = 114, kXml = 142, kFloat4 = 700, kFloat8 = 701,
  kUnknown = 705, kMoney = 790, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
  kTimestamp = 1114, kTimestampTz = 1184, kInterval = 1186, kTimeTz = 1266, kNumeric = 1700,
  kUuid = 2950, kJsonb = 3802
};

constexpr int64_t kDays2000 = 10957;  // 2000-01-01 in days since 1970-01-01

uint64_t BigEndian(const char* data, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(data[i]);
  return value;
}

int16_t Int16At(const char* data) { return static_cast<int16_t>(BigEndian(data, 2)); }

std::string NumericText(const char* data, int length) {
  if (length < 8) return {};
  const int ndigits = Int16At(data), weight = Int16At(data + 2);
  const uint16_t sign = static_cast<uint16_t>(BigEndian(data + 4, 2));
  const int dscale = Int16At(data + 6);
  if (sign == 0xC000) return "NaN";
  if (sign == 0xD000) return "Infinity";
  if (sign == 0xF000) return "-Infinity";
  auto digit = [&](int k) { return k >= 0 && k < ndigits && 8 + 2 * k + 2 <= length ? Int16At(data + 8 + 2 * k) : 0; };
  std::string text = sign == 0x4000 ? "-" : "";
  if (weight < 0) {
    text += "0";
  } else {
    for (int k = 0; k <= weight; ++k) text += k == 0 ? std::to_string(digit(k)) : fmt::format("{:04}", digit(k));
  }
  if (dscale > 0) {
    std::string fraction;
    for (int j = 1; static_cast<int>(fraction.size()) < dscale; ++j) fraction += fmt::format("{:04}", digit(weight + j));
    fraction.resize(static_cast<size_t>(dscale));
    text += "." + fraction;
  }
  return text;
}

void HexDecode(const char* data, int length, std::string& out) {
  // bytea text output: "\x" followed by two hex digits per byte.
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  if (length < 2 || data[0] != '\\' || data[1] != 'x') { out.assign(data, static_cast<size_t>(length)); return; }
  out.resize(static_cast<size_t>(length - 2) / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(nibble(data[2 + 2 * i]) << 4 | nibble(data[3 + 2 * i]));
}

}  // namespace

TFieldType FieldTypeOfOid(Oid type, int typmod, int& size) {
  size = 0;
  switch (type) {
    case kBool: return ftBoolean;
    case kBytea: return ftBlob;
    case kChar: size = 1; return ftFixedChar;
    case kName: size = 63; return ftString;
    case kInt2: return ftSmallint;
    case kInt4: return ftInteger;
    case kInt8: case kOid: return ftLargeint;
    case kText: case kJson: case kJsonb: case kXml: return ftMemo;
    case kFloat4: case kFloat8: return ftFloat;
    case kMoney: return ftCurrency;
    case kBpchar: size = typmod >= 4 ? typmod - 4 : 1; return ftFixedChar;
    case kVarchar:
      if (typmod < 4) return ftMemo;
      size = typmod - 4;
      return ftString;
    case kDate: return ftDate;
    case kTime: case kTimeTz: return ftTime;
    case kTimestamp: case kTimestampTz: return ftDateTime;
    case kNumeric: {
      if (typmod < 4) return ftFMTBcd;
      const int precision = ((typmod - 4) >> 16) & 0xFFFF, scale = (typmod - 4) & 0xFFFF;
      return precision <= 18 && scale <= 4 ? ftBCD : ftFMTBcd;
    }
    case kUuid: size = 38; return ftGuid;
    default: return ftString;
  }
}

std::string NativeTypeName(Oid type) {
  switch (type) {
    case kBool: return "bool";
    case kBytea: return "bytea";
    case kChar: return "char";
    case kName: return "name";
    case kInt8: return "int8";
    case kInt2: return "int2";
    case kInt4: return "int4";
    case kText: return "text";
    case kOid: return "oid";
    case kJson: return "json";
    case kXml: return "xml";
    case kFloat4: return "float4";
    case kFloat8: return "float8";
    case kUnknown: return "unknown";
    case kMoney: return "money";
    case kBpchar: return "bpchar";
    case kVarchar: return "varchar";
    case kDate: return "date";
    case kTime: return "time";
    case kTimestamp: return "timestamp";
    case kTimestampTz: return "timestamptz";
    case kInterval: return "interval";
    case kTimeTz: return "timetz";
    case kNumeric: return "numeric";
    case kUuid: return "uuid";
    case kJsonb: return "jsonb";
    default: return "oid " + std::to_string(type);
  }
}

bool HasBinaryDecoder(Oid type) {
  switch (type) {
    case kBool: case kBytea: case kChar: case kName: case kInt8: case kInt2: case kInt4:
    case kText: case kOid: case kJson: case kXml: case kFloat4: case kFloat8: case kUnknown:
    case kBpchar: case kVarchar: case kDate: case kTime: case kTimestamp: case kNumeric:
    case kUuid: case kJsonb:
      return true;
    default:
      return false;
  }
}

void DecodeValue(Oid type, bool binary, const char* data, int length, std::string& out) {
  const size_t n = static_cast<size_t>(length);
  if (!binary) {
    if (type == kBytea) return HexDecode(data, length, out);
    if (type == kBool) { out = length > 0 && data[0] == 't' ? "True" : "False"; return; }
    out.assign(data, n);
    return;
  }
  // A fixed-width type comes in exactly its width; a cell of another length (a server or a
  // proxy that is not what it claims) is refused rather than read past its end.
  const int width = type == kInt2 ? 2
                    : type == kInt4 || type == kOid || type == kFloat4 || type == kDate ? 4
                    : type == kInt8 || type == kFloat8 || type == kTime || type == kTimestamp ? 8
                                                                                                : -1;
  if (width > 0 && length != width)
    throw EDatabaseError(fmt::format("The server sent a value of {} bytes for a type of {} bytes (type oid {}).",
                                     length, width, type),
                         "PostgreSQL");
  switch (type) {
    case kBool: out = length > 0 && data[0] ? "True" : "False"; return;
    case kInt2: out = std::to_string(Int16At(data)); return;
    case kInt4: out = std::to_string(static_cast<int32_t>(BigEndian(data, 4))); return;
    case kOid: out = std::to_string(static_cast<uint32_t>(BigEndian(data, 4))); return;
    case kInt8: out = std::to_string(static_cast<int64_t>(BigEndian(data, 8))); return;
    case kFloat4: {
      const uint32_t bits = static_cast<uint32_t>(BigEndian(data, 4));
      float value;
      std::memcpy(&value, &bits, 4);
      out = std::isfinite(value) ? fmt::format("{}", value) : vkdrv::FloatText(value);
      return;
    }
    case kFloat8: {
      const uint64_t bits = BigEndian(data, 8);
      double value;
      std::memcpy(&value, &bits, 8);
      out = vkdrv::FloatText(value);
      return;
    }
    case kNumeric: out = NumericText(data, length); return;
    case kDate: {
      const int32_t days = static_cast<int32_t>(BigEndian(data, 4));
      if (days == INT32_MAX) out = "infinity";
      else if (days == INT32_MIN) out = "-infinity";
      else out = vkdrv::DateText(days + kDays2000);
      return;
    }
    case kTime: out = vkdrv::TimeText(static_cast<int64_t>(BigEndian(data, 8))); return;
    case kTimestamp: {
      const int64_t micros = static_cast<int64_t>(BigEndian(data, 8));
      if (micros == INT64_MAX) out = "infinity";
      else if (micros == INT64_MIN) out = "-infinity";
      else {
        int64_t since1970 = 0;
        if (__builtin_add_overflow(micros, kDays2000 * 86400000000LL, &since1970))
          throw EDatabaseError("The server sent a timestamp out of range.", "PostgreSQL");
        out = vkdrv::DateTimeText(since1970);
      }
      return;
    }
    case kUuid: {
      out.clear();
      for (int i = 0; i < 16 && i < length; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += fmt::format("{:02x}", static_cast<unsigned char>(data[i]));
      }
      return;
    }
    case kJsonb:  // version byte, then the text
      if (length > 0) out.assign(data + 1, n - 1); else out.clear();
      return;
    default:  // bytea and the text types: the bytes as they are
      out.assign(data, n);
      return;
  }
}

}  // namespace vkpg
