// Values of the InterBase provider: type mapping, result columns, blobs in segments.
//
// Type mapping (Firebird type -> field type; Size in characters where the column declares one):
//   SMALLINT                              ftSmallint
//   INTEGER                               ftInteger
//   BIGINT                                ftLargeint
//   NUMERIC/DECIMAL(p,s), p <= 18, s <= 4 ftBCD        exact decimal text ("-123.45")
//   NUMERIC/DECIMAL with more scale       ftFMTBcd
//   FLOAT, DOUBLE PRECISION               ftFloat      shortest text that reads back exactly
//   BOOLEAN                               ftBoolean    "True" / "False"
//   DATE                                  ftDate       "2024-01-31"
//   TIME                                  ftTime       "13:45:00[.ffff]"
//   TIMESTAMP                             ftDateTime   "2024-01-31 13:45:00[.ffff]"
//   CHAR(n)                               ftFixedChar  Size n, trailing blanks removed
//   VARCHAR(n)                            ftString     Size n
//   CHAR(n) / VARCHAR(n) CHARACTER SET OCTETS
//                                         ftBytes / ftVarBytes, raw bytes
//   BLOB SUB_TYPE TEXT                    ftMemo       UTF-8 text
//   BLOB of any other sub type            ftBlob       raw bytes
//   ARRAY                                 ftUnknown    read as an empty value
#include <ibase.h>

#include <cstring>

#include "database/dac/UDriverText.h"
#include "database/dac/providers/interbase/UInterBaseDriver.h"

namespace vkfb {

namespace {

constexpr unsigned kOctets = 1;
constexpr int64_t kMjdOf1970 = 40587;  // ISC_DATE counts days from 1858-11-17
constexpr unsigned kSegment = 65535;   // the largest blob segment

template <class T>
T At(const unsigned char* message, unsigned offset) {
  T value;
  std::memcpy(&value, message + offset, sizeof value);
  return value;
}

unsigned CharWidth(unsigned charSet) {
  switch (charSet) {
    case 3: return 3;   // UNICODE_FSS
    case 4: return 4;   // UTF8
    default: return 1;  // NONE, OCTETS, ASCII and the single-byte sets
  }
}

std::string IntegerText(int64_t value, int scale) {
  return scale == 0 ? std::to_string(value) : vkdrv::ScaledIntegerText(value, scale);
}

void ReadBlob(IAttachment* attachment, ITransaction* transaction, ISC_QUAD id, std::string& value) {
  TStatus st;
  TFbBlob blob(attachment->openBlob(st.Ptr(), transaction, &id, 0, nullptr));
  // Sized once from the blob's length, so a large value is not copied while it grows.
  const unsigned char items[] = {isc_info_blob_total_length};
  unsigned char info[32] = {};
  blob->getInfo(st.Ptr(), sizeof items, items, sizeof info, info);
  size_t total = 0;
  if (info[0] == isc_info_blob_total_length) {
    const short length = static_cast<short>(isc_vax_integer(reinterpret_cast<char*>(info) + 1, 2));
    total = static_cast<size_t>(isc_portable_integer(info + 3, length));
  }
  value.clear();
  value.reserve(total + kSegment);
  size_t used = 0;
  for (;;) {
    if (value.size() - used < kSegment) value.resize(used + kSegment);
    unsigned got = 0;
    const int rc = blob->getSegment(st.Ptr(), kSegment, value.data() + used, &got);
    if (rc == IStatus::RESULT_NO_DATA) break;
    used += got;
  }
  value.resize(used);
  blob->close(st.Ptr());
  (void)blob.release();  // close released it
}

}  // namespace

TFieldType FieldTypeOf(const TOutColumn& c, int& size) {
  size = 0;
  switch (c.Type) {
    case SQL_SHORT: case SQL_LONG: case SQL_INT64:
      if (c.Scale < 0 || c.SubType == 1 || c.SubType == 2) return -c.Scale <= 4 ? ftBCD : ftFMTBcd;
      return c.Type == SQL_SHORT ? ftSmallint : c.Type == SQL_LONG ? ftInteger : ftLargeint;
    case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: return ftFloat;
    case SQL_BOOLEAN: return ftBoolean;
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TYPE_TIME: return ftTime;
    case SQL_TIMESTAMP: return ftDateTime;
    case SQL_TEXT:
      size = static_cast<int>(c.Length / CharWidth(c.CharSet));
      return c.CharSet == kOctets ? ftBytes : ftFixedChar;
    case SQL_VARYING:
      size = static_cast<int>(c.Length / CharWidth(c.CharSet));
      return c.CharSet == kOctets ? ftVarBytes : ftString;
    case SQL_BLOB: return c.SubType == 1 ? ftMemo : ftBlob;
    case SQL_NULL: return ftString;
    default: return ftUnknown;
  }
}

std::string NativeTypeName(const TOutColumn& c) {
  switch (c.Type) {
    case SQL_SHORT: return c.Scale < 0 ? "NUMERIC(SMALLINT)" : "SMALLINT";
    case SQL_LONG: return c.Scale < 0 ? "NUMERIC(INTEGER)" : "INTEGER";
    case SQL_INT64: return c.Scale < 0 ? "NUMERIC(BIGINT)" : "BIGINT";
    case SQL_FLOAT: return "FLOAT";
    case SQL_DOUBLE: case SQL_D_FLOAT: return "DOUBLE PRECISION";
    case SQL_BOOLEAN: return "BOOLEAN";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_TEXT: return c.CharSet == kOctets ? "CHAR OCTETS" : "CHAR";
    case SQL_VARYING: return c.CharSet == kOctets ? "VARCHAR OCTETS" : "VARCHAR";
    case SQL_BLOB: return "BLOB SUB_TYPE " + std::to_string(c.SubType);
    case SQL_ARRAY: return "ARRAY";
    case SQL_NULL: return "NULL";
    default: return "TYPE " + std::to_string(c.Type);
  }
}

void ReadColumn(IAttachment* attachment, ITransaction* transaction, const TOutColumn& c,
                const unsigned char* message, TField& field) {
  if (c.Type == SQL_NULL || At<short>(message, c.NullOffset) == -1) {
    field.SetNull();
    return;
  }
  const unsigned char* data = message + c.Offset;
  switch (c.Type) {
    case SQL_TEXT: {
      std::string& value = field.MutableValue();
      value.assign(reinterpret_cast<const char*>(data), c.Length);
      if (c.CharSet != kOctets) {
        const size_t end = value.find_last_not_of(' ');
        value.resize(end == std::string::npos ? 0 : end + 1);
      }
      return;
    }
    case SQL_VARYING: {
      const unsigned short length = At<unsigned short>(message, c.Offset);
      field.MutableValue().assign(reinterpret_cast<const char*>(data + 2), length);
      return;
    }
    case SQL_SHORT: field.SetValue(IntegerText(At<int16_t>(message, c.Offset), c.Scale)); return;
    case SQL_LONG: field.SetValue(IntegerText(At<int32_t>(message, c.Offset), c.Scale)); return;
    case SQL_INT64: field.SetValue(IntegerText(At<int64_t>(message, c.Offset), c.Scale)); return;
    case SQL_FLOAT: {
      const float value = At<float>(message, c.Offset);
      field.SetValue(std::isfinite(value) ? fmt::format("{}", value) : vkdrv::FloatText(value));
      return;
    }
    case SQL_DOUBLE: case SQL_D_FLOAT: field.SetValue(vkdrv::FloatText(At<double>(message, c.Offset))); return;
    case SQL_BOOLEAN: field.SetValue(*data ? "True" : "False"); return;
    case SQL_TYPE_DATE: field.SetValue(vkdrv::DateText(At<ISC_DATE>(message, c.Offset) - kMjdOf1970)); return;
    case SQL_TYPE_TIME: field.SetValue(vkdrv::TimeText(static_cast<int64_t>(At<ISC_TIME>(message, c.Offset)) * 100)); return;
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP ts = At<ISC_TIMESTAMP>(message, c.Offset);
      field.SetValue(vkdrv::DateText(ts.timestamp_date - kMjdOf1970) + " " +
                     vkdrv::TimeText(static_cast<int64_t>(ts.timestamp_time) * 100));
      return;
    }
    case SQL_BLOB:
      ReadBlob(attachment, transaction, At<ISC_QUAD>(message, c.Offset), field.MutableValue());
      return;
    default:  // ARRAY: not read
      field.SetValue(std::string());
      return;
  }
}

ISC_QUAD WriteBlob(IAttachment* attachment, ITransaction* transaction, const std::string& data) {
  TStatus st;
  ISC_QUAD id{};
  TFbBlob blob(attachment->createBlob(st.Ptr(), transaction, &id, 0, nullptr));
  for (size_t offset = 0; offset < data.size(); offset += kSegment) {
    const unsigned length = static_cast<unsigned>(std::min<size_t>(kSegment, data.size() - offset));
    blob->putSegment(st.Ptr(), length, data.data() + offset);
  }
  blob->close(st.Ptr());
  (void)blob.release();  // close released it
  return id;
}

ISC_QUAD WriteBlob(IAttachment* attachment, ITransaction* transaction, const TParam::TStream& stream) {
  TStatus st;
  ISC_QUAD id{};
  TFbBlob blob(attachment->createBlob(st.Ptr(), transaction, &id, 0, nullptr));
  std::string segment(static_cast<size_t>(std::min<int64_t>(kSegment, stream.Size)), '\0');
  for (int64_t offset = 0; offset < stream.Size; offset += kSegment) {
    const unsigned length = static_cast<unsigned>(std::min<int64_t>(kSegment, stream.Size - offset));
    stream.Fill(segment.data(), length);
    blob->putSegment(st.Ptr(), length, segment.data());
  }
  blob->close(st.Ptr());
  (void)blob.release();  // close released it
  return id;
}

}  // namespace vkfb
