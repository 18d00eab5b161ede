// Values of the MySQL provider: type mapping, parameter binding with long data, and
// result columns read straight into their fields.
//
// Type mapping (column type -> field type; Size in characters where the column declares one):
//   TINYINT, SMALLINT, YEAR              ftSmallint  (SMALLINT UNSIGNED: ftInteger)
//   MEDIUMINT, INT                       ftInteger   (INT UNSIGNED: ftLargeint)
//   BIGINT (also UNSIGNED)               ftLargeint  decimal text, unsigned values exact
//   FLOAT, DOUBLE                        ftFloat     shortest text that reads back exactly
//   DECIMAL(p,s), p <= 18, s <= 4        ftBCD       exact decimal text
//   other DECIMAL                        ftFMTBcd
//   BIT(1)                               ftBoolean   "True" / "False"
//   BIT(n)                               ftLargeint
//   DATE                                 ftDate      "2024-01-31"
//   TIME                                 ftTime      "13:45:00[.ffffff]", may exceed 24 h or be negative
//   DATETIME, TIMESTAMP                  ftDateTime  "2024-01-31 13:45:00[.ffffff]"
//   CHAR(n)                              ftFixedChar Size n
//   VARCHAR(n), ENUM, SET                ftString    Size n
//   BINARY(n)                            ftBytes     Size n
//   VARBINARY(n)                         ftVarBytes  Size n
//   TINYTEXT, TEXT, MEDIUMTEXT, LONGTEXT, JSON
//                                        ftMemo      UTF-8 text
//   TINYBLOB, BLOB, MEDIUMBLOB, LONGBLOB, GEOMETRY
//                                        ftBlob      raw bytes
#include <fmt/format.h>

#include "database/dac/UDriverText.h"
#include "database/dac/providers/mysql/UMySQLDriver.h"

namespace vkmy {

namespace {

// Carries values between the C API's bind structures and the provider's parameters and fields.
// FieldTypeOf and NativeTypeName describe a column from its metadata. On the way in, Bind fills
// the arrays of TParamBinds, hands their addresses to the statement and then sends large values in
// pieces, all after the prepare and before the execute. On the way out, Setup binds the column
// buffers once for a result, mysql_stmt_fetch fills them for a row, and Read turns them into field
// text. The statement keeps the bound addresses, so the vectors must not be resized or freed while
// it uses them.
constexpr unsigned kBinaryCharset = 63;
// A value of exactly 1048576 bytes is still bound in place; one byte more makes it long data.
constexpr size_t kLongDataThreshold = 1 << 20;  // larger values go as long data
constexpr size_t kLongDataChunk = 1 << 20;      // well below any max_allowed_packet

// Gives the divisor that turns a column's length in bytes into characters. A VARCHAR(50) in a
// character set of up to 4 bytes reports 200, and 200 / 4 = 50. An unknown character set counts as
// 1, so the division is always defined.
unsigned CharWidth(const MYSQL_FIELD& field) {
  if (field.charsetnr == kBinaryCharset) return 1;
  const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(field.charsetnr);
  return cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
}

// Text and binary columns share these type codes; callers tell them apart by the character set.
// GEOMETRY is not among them and has its own case in the type switches.
bool IsBlobType(enum_field_types type) {
  return type == MYSQL_TYPE_TINY_BLOB || type == MYSQL_TYPE_MEDIUM_BLOB || type == MYSQL_TYPE_LONG_BLOB ||
         type == MYSQL_TYPE_BLOB || type == MYSQL_TYPE_JSON;
}

std::string TimeValueText(const MYSQL_TIME& t, enum_field_types type) {
  const int64_t micros = static_cast<int64_t>(t.second_part);
  // The parts are printed as they come, so a zero date gives "0000-00-00".
  const std::string date = fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
  if (type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE) return date;
  std::string time = vkdrv::TimeText(micros);  // for the fraction
  // The first eight characters are hh:mm:ss; only what follows them, if anything, is kept.
  const std::string fraction = time.size() > 8 ? time.substr(8) : std::string();
  // A TIME can run past a day, so days are folded into the hours: 1 day, 10 hours and 5 minutes,
  // negative, gives "-34:05:00".
  if (type == MYSQL_TYPE_TIME)
    return fmt::format("{}{:02}:{:02}:{:02}{}", t.neg ? "-" : "", t.day * 24 + t.hour, t.minute, t.second, fraction);
  return fmt::format("{} {:02}:{:02}:{:02}{}", date, t.hour, t.minute, t.second, fraction);
}

// Each call appends to what was already sent for this parameter, so the pieces must go in order.
void SendLongData(MYSQL_STMT* stmt, size_t param, const char* data, size_t length) {
  if (mysql_stmt_send_long_data(stmt, static_cast<unsigned>(param), data, length)) RaiseStatementError(stmt);
}

}  // namespace

// `size` stays 0 except for the character and binary string types, where it is the declared length
// in characters, or in bytes for binary columns.
TFieldType FieldTypeOf(const MYSQL_FIELD& field, int& size) {
  size = 0;
  const bool isUnsigned = field.flags & UNSIGNED_FLAG;
  const bool binary = field.charsetnr == kBinaryCharset;
  switch (field.type) {
    // Unsigned needs no wider type here: 255 fits a smallint.
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_YEAR: return ftSmallint;
    // Unsigned values reach 65535, beyond a signed 16-bit number; the same reasoning sends INT
    // UNSIGNED to ftLargeint.
    case MYSQL_TYPE_SHORT: return isUnsigned ? ftInteger : ftSmallint;
    case MYSQL_TYPE_INT24: return ftInteger;
    case MYSQL_TYPE_LONG: return isUnsigned ? ftLargeint : ftInteger;
    case MYSQL_TYPE_LONGLONG: return ftLargeint;
    case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE: return ftFloat;
    case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL: {
      const int scale = static_cast<int>(field.decimals);
      // The reported length also counts the decimal point and the sign. A signed DECIMAL(18,4) has
      // length 20, and 20 - 1 - 1 = 18 digits makes it ftBCD; a DECIMAL(19,4) has 19 digits and
      // becomes ftFMTBcd.
      const int precision = static_cast<int>(field.length) - (scale > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
      return precision <= 18 && scale <= 4 ? ftBCD : ftFMTBcd;
    }
    case MYSQL_TYPE_BIT: return field.length == 1 ? ftBoolean : ftLargeint;
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE: return ftDate;
    case MYSQL_TYPE_TIME: return ftTime;
    case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP: return ftDateTime;
    case MYSQL_TYPE_STRING:
      size = static_cast<int>(field.length / CharWidth(field));
      // The server reports ENUM and SET columns as plain strings with a flag, so the flags are
      // tested before the character set.
      if (field.flags & (ENUM_FLAG | SET_FLAG)) return ftString;
      return binary ? ftBytes : ftFixedChar;
    case MYSQL_TYPE_VAR_STRING: case MYSQL_TYPE_VARCHAR:
      size = static_cast<int>(field.length / CharWidth(field));
      return binary ? ftVarBytes : ftString;
    case MYSQL_TYPE_ENUM: case MYSQL_TYPE_SET:
      size = static_cast<int>(field.length / CharWidth(field));
      return ftString;
    case MYSQL_TYPE_GEOMETRY: return ftBlob;
    default:
      if (IsBlobType(field.type)) return binary ? ftBlob : ftMemo;
      return ftString;
  }
}

// Gives the type name without length or precision. UNSIGNED is added to the integer types only.
std::string NativeTypeName(const MYSQL_FIELD& field) {
  const bool binary = field.charsetnr == kBinaryCharset;
  const std::string u = field.flags & UNSIGNED_FLAG ? " UNSIGNED" : "";
  switch (field.type) {
    case MYSQL_TYPE_TINY: return "TINYINT" + u;
    case MYSQL_TYPE_SHORT: return "SMALLINT" + u;
    case MYSQL_TYPE_INT24: return "MEDIUMINT" + u;
    case MYSQL_TYPE_LONG: return "INT" + u;
    case MYSQL_TYPE_LONGLONG: return "BIGINT" + u;
    case MYSQL_TYPE_YEAR: return "YEAR";
    case MYSQL_TYPE_FLOAT: return "FLOAT";
    case MYSQL_TYPE_DOUBLE: return "DOUBLE";
    case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL: return "DECIMAL";
    case MYSQL_TYPE_BIT: return "BIT";
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE: return "DATE";
    case MYSQL_TYPE_TIME: return "TIME";
    case MYSQL_TYPE_DATETIME: return "DATETIME";
    case MYSQL_TYPE_TIMESTAMP: return "TIMESTAMP";
    case MYSQL_TYPE_STRING:
      if (field.flags & ENUM_FLAG) return "ENUM";
      if (field.flags & SET_FLAG) return "SET";
      return binary ? "BINARY" : "CHAR";
    case MYSQL_TYPE_VAR_STRING: case MYSQL_TYPE_VARCHAR: return binary ? "VARBINARY" : "VARCHAR";
    case MYSQL_TYPE_GEOMETRY: return "GEOMETRY";
    case MYSQL_TYPE_NULL: return "NULL";
    default:
      // The size variants are not told apart: a LONGTEXT is named "TEXT" as well.
      if (IsBlobType(field.type)) return binary ? "BLOB" : "TEXT";
      return "TYPE " + std::to_string(static_cast<int>(field.type));
  }
}

void TParamBinds::Bind(MYSQL_STMT* stmt, const std::vector<const TParam*>& params) {
  const size_t n = params.size();
  // The connector reads as many binds as the statement has parameters, so a shorter list would be
  // read past its end.
  if (mysql_stmt_param_count(stmt) != n)
    RaiseMessage(fmt::format("The statement has {} parameters, {} given", mysql_stmt_param_count(stmt), n));
  // All arrays get their full size before an address is taken, since growing one later would move
  // it and leave the binds pointing at freed memory. Entry i of each belongs to parameter i.
  FBinds.assign(n, MYSQL_BIND{});
  FLengths.assign(n, 0);
  FInts.assign(n, 0);
  FFloats.assign(n, 0);
  FTimes.assign(n, MYSQL_TIME{});
  std::vector<size_t> longData;
  for (size_t i = 0; i < n; ++i) {
    const TParam& p = *params[i];
    MYSQL_BIND& b = FBinds[i];
    switch (p.GetKind()) {
      case TParam::Kind::Null:
        b.buffer_type = MYSQL_TYPE_NULL;
        break;
      case TParam::Kind::Text:
      case TParam::Kind::Bytes:
        // Text (also a memo value) goes in the connection's character set, bytes as binary.
        b.buffer_type = p.GetKind() == TParam::Kind::Bytes && !IsTextLobType(p.LobType()) ? MYSQL_TYPE_LONG_BLOB
                                                                                          : MYSQL_TYPE_STRING;
        // Only the type is bound for these; the content follows after mysql_stmt_bind_param. A
        // stream takes this way whatever its size.
        if (p.Stream() || p.Data().size() > kLongDataThreshold) {
          longData.push_back(i);
        } else {
          // The bytes are not copied: the bind points into the parameter, which must stay alive
          // and unchanged until the statement has run.
          b.buffer = const_cast<char*>(p.Data().data());
          b.buffer_length = p.Data().size();
          FLengths[i] = p.Data().size();
          b.length = &FLengths[i];
        }
        break;
      case TParam::Kind::Integer:
        FInts[i] = p.AsLargeInt();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &FInts[i];
        break;
      case TParam::Kind::Float:
        FFloats[i] = p.AsFloat();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &FFloats[i];
        break;
      case TParam::Kind::DateTime: {
        // The date is held as a number and is split into calendar parts; the fraction of a second
        // goes over in microseconds.
        const auto parts = vkdrv::SplitDateTime(p.AsFloat());
        MYSQL_TIME& t = FTimes[i];
        t.year = static_cast<unsigned>(parts.Year);
        t.month = parts.Month;
        t.day = parts.Day;
        t.hour = parts.Hour;
        t.minute = parts.Minute;
        t.second = parts.Second;
        t.second_part = parts.Micro;
        t.time_type = MYSQL_TIMESTAMP_DATETIME;
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &t;
        break;
      }
    }
  }
  // Binding must come before the long data, because the pieces are sent for parameters that are
  // already bound.
  if (n > 0 && mysql_stmt_bind_param(stmt, FBinds.data())) RaiseStatementError(stmt);
  // Long data is sent in pieces; the server joins them (up to its max_allowed_packet)
  // before the statement runs. A stream is read a piece at a time, so only one is held.
  std::string piece;
  for (size_t i : longData) {
    const TParam& p = *params[i];
    if (const TParam::TStream* stream = p.Stream()) {
      // A stream smaller than one chunk gets a buffer of just its own size.
      piece.resize(static_cast<size_t>(std::min<int64_t>(kLongDataChunk, stream->Size)));
      // A stream of 2621440 bytes goes as 1048576, 1048576 and 524288 bytes.
      for (int64_t offset = 0; offset < stream->Size; offset += static_cast<int64_t>(kLongDataChunk)) {
        const size_t length = static_cast<size_t>(std::min<int64_t>(kLongDataChunk, stream->Size - offset));
        stream->Fill(piece.data(), length);
        SendLongData(stmt, i, piece.data(), length);
      }
    } else {
      // The value is already in memory, so its pieces are sent from there without a copy.
      const std::string& data = p.Data();
      for (size_t offset = 0; offset < data.size(); offset += kLongDataChunk)
        SendLongData(stmt, i, data.data() + offset, std::min(kLongDataChunk, data.size() - offset));
    }
  }
}

void TResultBinds::Setup(MYSQL_STMT* stmt, MYSQL_FIELD* fields, unsigned count) {
  // Sized once before the loop, because the binds take addresses inside FColumns.
  FColumns.assign(count, TColumn{});
  FBinds.assign(count, MYSQL_BIND{});
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD& f = fields[i];
    TColumn& c = FColumns[i];
    MYSQL_BIND& b = FBinds[i];
    c.type = f.type;
    c.isUnsigned = f.flags & UNSIGNED_FLAG;
    b.length = &c.length;
    b.is_null = &c.isNull;
    b.error = &c.error;
    switch (f.type) {
      case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_INT24: case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_YEAR:
        // Integers of every width are widened to 8 bytes, so one buffer and one branch in Read
        // serve them all.
        c.kind = TColumn::Kind::Integer;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &c.integer;
        b.is_unsigned = c.isUnsigned;
        break;
      case MYSQL_TYPE_FLOAT:
        c.kind = TColumn::Kind::Float;
        b.buffer_type = MYSQL_TYPE_FLOAT;
        b.buffer = &c.flt;
        break;
      case MYSQL_TYPE_DOUBLE:
        c.kind = TColumn::Kind::Double;
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &c.dbl;
        break;
      case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE: case MYSQL_TYPE_TIME: case MYSQL_TYPE_DATETIME:
      case MYSQL_TYPE_TIMESTAMP:
        c.kind = TColumn::Kind::Time;
        // The bind asks for DATE in place of the internal NEWDATE code; other types are bound as
        // themselves.
        b.buffer_type = f.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : f.type;
        b.buffer = &c.time;
        b.buffer_length = sizeof(MYSQL_TIME);
        break;
      default:
        c.kind = f.type == MYSQL_TYPE_BIT ? TColumn::Kind::Bit : TColumn::Kind::Bytes;
        c.boolean = f.type == MYSQL_TYPE_BIT && f.length == 1;
        b.buffer_type = IsBlobType(f.type) ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        b.buffer = nullptr;     // length only: the value is fetched into its field
        // With no room in the buffer, the fetch delivers just the length into c.length. It may
        // then report truncated data, which is expected here and not an error.
        b.buffer_length = 0;
        break;
    }
  }
  if (count > 0 && mysql_stmt_bind_result(stmt, FBinds.data())) RaiseStatementError(stmt);
}

void TResultBinds::Read(MYSQL_STMT* stmt, std::vector<TField>& row) {
  // The smaller count keeps both vectors in range if the row has fewer fields than the result has
  // columns.
  const size_t count = std::min(FColumns.size(), row.size());
  for (size_t i = 0; i < count; ++i) {
    TColumn& c = FColumns[i];
    TField& field = row[i];
    // Tested first, because the buffer of a NULL column can still hold an earlier row's value.
    if (c.isNull) {
      field.SetNull();
      continue;
    }
    switch (c.kind) {
      case TColumn::Kind::Integer:
        // The buffer is signed, so unsigned columns are cast back: with all 64 bits set the text
        // is 18446744073709551615, not -1.
        field.SetValue(c.isUnsigned ? std::to_string(static_cast<unsigned long long>(c.integer))
                                    : std::to_string(c.integer));
        break;
      case TColumn::Kind::Float:
        // Formatted as a float, 0.1 stays "0.1"; widened to double it would read
        // 0.10000000149011612. Infinity and NaN go through FloatText.
        field.SetValue(std::isfinite(c.flt) ? fmt::format("{}", c.flt) : vkdrv::FloatText(c.flt));
        break;
      case TColumn::Kind::Double:
        field.SetValue(vkdrv::FloatText(c.dbl));
        break;
      case TColumn::Kind::Time:
        field.SetValue(TimeValueText(c.time, c.type));
        break;
      case TColumn::Kind::Bytes:
      case TColumn::Kind::Bit: {
        // The value is written straight into the field's own string, so a large one is not held
        // twice.
        std::string& value = field.MutableValue();
        value.resize(c.length);
        // A length of 0 is an empty value, not NULL: the field gets an empty string and nothing is
        // fetched.
        if (c.length > 0) {
          // A copy of the bind takes the buffer, so the bound one stays length-only for the next
          // row.
          MYSQL_BIND b = FBinds[i];
          b.buffer = value.data();
          b.buffer_length = c.length;
          if (mysql_stmt_fetch_column(stmt, &b, static_cast<unsigned>(i), 0)) RaiseStatementError(stmt);
        }
        if (c.kind == TColumn::Kind::Bit) {
          unsigned long long bits = 0;
          // BIT values arrive with the highest byte first: the bytes 1 and 2 give 1 * 256 + 2 =
          // 258.
          for (unsigned char byte : value) bits = bits << 8 | byte;
          value = c.boolean ? (bits ? "True" : "False") : std::to_string(bits);
        }
        break;
      }
    }
  }
}

}  // namespace vkmy
