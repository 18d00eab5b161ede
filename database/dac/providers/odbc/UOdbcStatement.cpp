/*
 * Runs prepared statements over ODBC and converts their results to field values. Prepare makes a
 * new statement handle, Execute binds the parameters, runs it and returns true when there is a
 * result set, and Fetch then fills one row at a time through ReadColumn. Columns describes the
 * result and also records in FReads how each column is to be read, so Fetch calls it when that
 * list does not fit the row. FOpen tells whether a cursor is open; CloseResult clears it, at the
 * end of the rows or before the next run.
 */
#include <cstdio>
#include <cstring>

#include "database/dac/providers/odbc/UOdbcDriver.h"

namespace {

constexpr SQLLEN kPutChunk = 65536;       // bytes per SQLPutData call
constexpr SQLLEN kFirstGetChunk = 65536;  // bytes of the first SQLGetData call of a value
constexpr size_t kDirectTextLimit = 8000; // longer text goes as data-at-execution

// One parameter's bound storage; its address must not move until the statement ran.
struct TSlot {
  // Stays 0 for integers, floats and timestamps, whose length follows from their C type; the other
  // kinds set a byte length, the NULL mark or the data-at-execution mark.
  SQLLEN indicator = 0;
  int64_t integer = 0;
  double real = 0;
  SQL_TIMESTAMP_STRUCT timestamp{};
};

// Writes one code point as one to four bytes. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 |
// 2 and 0x80 | 0x2C give E2 82 AC. Surrogates must have been dealt with by the caller, as they are
// not checked here.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 (unixODBC's SQLWCHAR) to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Counts whole 16-bit units; an odd last byte is left out.
  size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) {
    uint16_t u;
    // Copied with memcpy because the bytes of a string need not be aligned for a 16-bit read.
    std::memcpy(&u, bytes.data() + 2 * i, 2);
    return u;
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // Each half of the pair carries 10 bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600, and the extra ++i steps over the second half.
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

}  // namespace

// ODBC SQL type -> field type:
//   SQL_CHAR, SQL_VARCHAR (size 1..65535)          ftString      size
//   SQL_WCHAR, SQL_WVARCHAR (size 1..65535)        ftWideString  size
//   SQL_LONGVARCHAR, or a char type of size 0 or
//     above 65535 (varchar(max), TEXT)             ftMemo
//   the same wide types                            ftWideMemo
//   SQL_BINARY / SQL_VARBINARY (size 1..65535)     ftBytes / ftVarBytes  size
//   SQL_LONGVARBINARY, or binary of size 0 or
//     above 65535                                  ftBlob
//   SQL_BIT                                        ftBoolean
//   SQL_TINYINT, SQL_SMALLINT                      ftSmallint
//   SQL_INTEGER                                    ftInteger
//   SQL_BIGINT                                     ftLargeint
//   SQL_NUMERIC, SQL_DECIMAL with scale 0          ftInteger up to 9 digits, ftLargeint up to 18
//   other SQL_NUMERIC, SQL_DECIMAL, SQL_REAL,
//     SQL_FLOAT, SQL_DOUBLE                        ftFloat
//   SQL_TYPE_DATE, SQL_TYPE_TIME                   ftDate, ftTime
//   SQL_TYPE_TIMESTAMP                             ftDateTime
//   SQL_GUID                                       ftGuid
//   anything else                                  ftMemo (read as text)
TFieldType OdbcFieldType(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits) {
  // Size 0 is how drivers report a column without a stated limit, so it counts as large and not as
  // empty.
  const bool shortSize = size > 0 && size <= 65535;
  switch (sqlType) {
    case SQL_CHAR: case SQL_VARCHAR: return shortSize ? ftString : ftMemo;
    case SQL_WCHAR: case SQL_WVARCHAR: return shortSize ? ftWideString : ftWideMemo;
    case SQL_LONGVARCHAR: return ftMemo;
    case SQL_WLONGVARCHAR: return ftWideMemo;
    case SQL_BINARY: return shortSize ? ftBytes : ftBlob;
    case SQL_VARBINARY: return shortSize ? ftVarBytes : ftBlob;
    case SQL_LONGVARBINARY: return ftBlob;
    case SQL_BIT: return ftBoolean;
    case SQL_TINYINT: case SQL_SMALLINT: return ftSmallint;
    case SQL_INTEGER: return ftInteger;
    case SQL_BIGINT: return ftLargeint;
    case SQL_NUMERIC: case SQL_DECIMAL:
      // Nine digits fit a 32-bit integer and eighteen a 64-bit one. NUMERIC(9,0) becomes
      // ftInteger, NUMERIC(10,0) ftLargeint, and NUMERIC(19,0) or NUMERIC(10,2) ftFloat.
      if (digits == 0 && size > 0 && size <= 9) return ftInteger;
      if (digits == 0 && size > 0 && size <= 18) return ftLargeint;
      return ftFloat;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return ftFloat;
    case SQL_TYPE_DATE: case SQL_DATE: return ftDate;
    case SQL_TYPE_TIME: case SQL_TIME: return ftTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return ftDateTime;
    case SQL_GUID: return ftGuid;
    default: return ftMemo;
  }
}

void TOdbcStatement::Raise(const std::string& fallback) {
  RaiseOdbcError(SQL_HANDLE_STMT, FStmt.Get(), FProvider, fallback);
}

// Parameters are matched by position, so a differing count is refused here, before anything is
// bound. A driver that cannot count them skips the check.
void TOdbcStatement::Prepare(const std::string& nativeSql, size_t paramCount) {
  FStmt = TOdbcHandle(SQL_HANDLE_STMT, FDbc);
  SQLRETURN rc = vkodbc::SQLPrepare(FStmt.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(nativeSql.c_str())),
                            static_cast<SQLINTEGER>(nativeSql.size()));
  if (!OdbcOk(rc)) Raise("Cannot prepare the statement");
  SQLSMALLINT count = 0;
  if (OdbcOk(vkodbc::SQLNumParams(FStmt.Get(), &count)) && count >= 0 && static_cast<size_t>(count) != paramCount)
    throw EDatabaseError("The statement's parameters do not match its :name parameters", FProvider);
}

bool TOdbcStatement::Execute(const std::vector<const TParam*>& params) {
  SQLHSTMT st = FStmt.Get();
  // A statement cannot be executed again while its cursor is open, so a result left unread by the
  // caller is closed first.
  CloseResult();
  // Bindings of an earlier run point into that run's slots, which no longer exist, so they are
  // dropped before new ones are made.
  vkodbc::SQLFreeStmt(st, SQL_RESET_PARAMS);
  FRowsAffected = 0;
  // Created at full size before the first bind: the driver keeps the slot addresses until
  // execution, and a vector growing in the loop would move them.
  std::vector<TSlot> slots(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const TParam& p = *params[i];
    TSlot& slot = slots[i];
    auto number = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc = SQL_SUCCESS;
    switch (p.GetKind()) {
      case TParam::Kind::Null: {
        // The column's own type where the driver can tell it: a NULL typed as text is
        // refused by binary columns on some servers.
        SQLSMALLINT type = SQL_VARCHAR, digits = 0, nullable = 0;
        SQLULEN size = 1;
        if (!OdbcOk(vkodbc::SQLDescribeParam(st, number, &type, &size, &digits, &nullable))) {
          // The defaults are set again because a failed call may have changed some of the output
          // variables.
          type = SQL_VARCHAR;
          size = 1;
          digits = 0;
        }
        slot.indicator = SQL_NULL_DATA;
        rc = vkodbc::SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_CHAR, type, size ? size : 1, digits, nullptr, 0,
                              &slot.indicator);
        break;
      }
      case TParam::Kind::Text:
        // Short text is bound in place, without a copy, so the parameter must stay unchanged until
        // the statement has run. The length comes from the indicator, not from a terminator, and
        // an empty text still declares size 1 because drivers may refuse a column size of 0.
        if (p.Data().size() <= kDirectTextLimit) {
          slot.indicator = static_cast<SQLLEN>(p.Data().size());
          rc = vkodbc::SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                std::max<SQLULEN>(p.Data().size(), 1), 0, const_cast<char*>(p.Data().data()),
                                slot.indicator, &slot.indicator);
        } else {
          // The value pointer is no address here but the parameter's 1-based number. The driver
          // hands it back from SQLParamData, and the sending loop below uses it to find the data.
          slot.indicator = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(p.Data().size()));
          rc = vkodbc::SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, p.Data().size(), 0,
                                reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(i + 1)), 0, &slot.indicator);
        }
        break;
      case TParam::Kind::Bytes: {
        // The LOB type decides between character and binary data; both are sent in pieces whatever
        // their size.
        bool text = IsTextLobType(p.LobType());
        slot.indicator = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(p.Data().size()));
        rc = vkodbc::SQLBindParameter(st, number, SQL_PARAM_INPUT, text ? SQL_C_CHAR : SQL_C_BINARY,
                              text ? SQL_LONGVARCHAR : SQL_LONGVARBINARY, std::max<SQLULEN>(p.Data().size(), 1), 0,
                              reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(i + 1)), 0, &slot.indicator);
        break;
      }
      case TParam::Kind::Integer:
        slot.integer = p.AsLargeInt();
        rc = vkodbc::SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &slot.integer, 0,
                              &slot.indicator);
        break;
      case TParam::Kind::Float:
        slot.real = p.AsFloat();
        rc = vkodbc::SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &slot.real, 0,
                              &slot.indicator);
        break;
      case TParam::Kind::DateTime: {
        std::string text = FormatDateTimeText(p.AsFloat());
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        // The date is split by parsing its text form; parts missing from the text keep their 0.
        // The fraction field counts nanoseconds, so 250 ms is stored as 250000000. Size 23 with 3
        // digits is the length of "2024-01-31 13:45:00.250".
        std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms);
        slot.timestamp = {static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(mo), static_cast<SQLUSMALLINT>(d),
                          static_cast<SQLUSMALLINT>(h), static_cast<SQLUSMALLINT>(mi), static_cast<SQLUSMALLINT>(s),
                          static_cast<SQLUINTEGER>(ms) * 1000000u};
        rc = vkodbc::SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                              &slot.timestamp, 0, &slot.indicator);
        break;
      }
    }
    if (!OdbcOk(rc)) Raise("Cannot bind parameter " + p.Name);
  }

  const TOdbcRunScope running(*FRunning, st);
  SQLRETURN rc = vkodbc::SQLExecute(st);
  // Large values go in bounded pieces, straight from the parameter's own buffer.
  while (rc == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    // Names the next parameter to send and also completes the one before. After the last one it
    // returns the result of the execution itself, so rc below the loop has the same meaning
    // whether or not data was sent.
    rc = vkodbc::SQLParamData(st, &token);
    if (rc != SQL_NEED_DATA) break;
    size_t index = reinterpret_cast<uintptr_t>(token) - 1;
    if (index >= params.size()) throw EDatabaseError("The ODBC driver asked for an unknown parameter", FProvider);
    const std::string& data = params[index]->Data();
    SQLRETURN put = SQL_SUCCESS;
    // The loop below makes no call for an empty value, so a zero-length piece is sent to give the
    // driver a value at all.
    if (data.empty()) put = vkodbc::SQLPutData(st, const_cast<char*>(data.data()), 0);
    // A value of 150000 bytes goes out as 65536, 65536 and 18928 bytes; the first refused piece
    // ends the loop.
    for (size_t off = 0; off < data.size() && OdbcOk(put); off += kPutChunk)
      put = vkodbc::SQLPutData(st, const_cast<char*>(data.data()) + off,
                       static_cast<SQLLEN>(std::min<size_t>(kPutChunk, data.size() - off)));
    if (!OdbcOk(put)) {
      std::string fallback = "Cannot send parameter " + params[index]->Name;
      // The statement is still waiting for data at this point, and cancelling takes it out of that
      // state.
      vkodbc::SQLCancel(st);
      Raise(fallback);
    }
  }
  // SQL_NO_DATA is no failure: it is the answer to an UPDATE or DELETE that matched no rows.
  if (!OdbcOk(rc) && rc != SQL_NO_DATA) Raise("The statement failed");
  SQLSMALLINT columns = 0;
  vkodbc::SQLNumResultCols(st, &columns);
  if (columns > 0) {
    FOpen = true;
    return true;
  }
  SQLLEN count = 0;
  // Drivers give -1 when the count is not known; FRowsAffected then stays 0.
  if (OdbcOk(vkodbc::SQLRowCount(st, &count)) && count > 0) FRowsAffected = count;
  vkodbc::SQLFreeStmt(st, SQL_RESET_PARAMS);  // no pointers into the caller's buffers stay behind
  return false;
}

std::vector<TColumnInfo> TOdbcStatement::Columns() {
  SQLHSTMT st = FStmt.Get();
  SQLSMALLINT count = 0;
  vkodbc::SQLNumResultCols(st, &count);
  std::vector<TColumnInfo> columns;
  // Filled in step with the returned columns, one entry for each, so FReads[i] belongs to column i
  // + 1.
  FReads.clear();
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
    SQLCHAR name[512] = {0};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!OdbcOk(vkodbc::SQLDescribeCol(st, i, name, sizeof name, &nameLength, &type, &size, &digits, &nullable)))
      Raise("Cannot describe the result");
    TColumnInfo c;
    c.Name = reinterpret_cast<const char*>(name);
    c.DataType = OdbcFieldType(type, size, digits);
    if (c.DataType == ftString || c.DataType == ftWideString || c.DataType == ftBytes || c.DataType == ftVarBytes)
      c.Size = static_cast<int>(size);
    char typeName[128] = {0};
    SQLSMALLINT typeNameLength = 0;
    if (OdbcOk(vkodbc::SQLColAttribute(st, i, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameLength, nullptr)))
      c.NativeType = typeName;
    // Some drivers (SQLite's) report a large-object column with a short size; its type
    // name still tells.
    std::string upper = UpperCase(c.NativeType);
    // The type name overrides the type chosen from the SQL type. A column named "TEXT" and
    // reported as a short VARCHAR becomes ftMemo, while "NTEXT" or "NCLOB" becomes ftWideMemo
    // because of its leading N.
    if (upper.find("BLOB") != std::string::npos || upper == "IMAGE" || upper == "BYTEA")
      c.DataType = ftBlob;
    else if (upper.find("TEXT") != std::string::npos || upper.find("CLOB") != std::string::npos)
      c.DataType = (upper[0] == 'N' || type == SQL_WCHAR || type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR)
                       ? ftWideMemo
                       : ftMemo;
    if (IsBlobFieldType(c.DataType)) c.Size = 0;
    // The way of reading follows the driver's SQL type, not the field type set above. Numbers,
    // dates and other types fall under Char, so the driver converts them to text.
    switch (type) {
      case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: FReads.push_back(Read::Binary); break;
      case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: FReads.push_back(Read::Wide); break;
      default: FReads.push_back(Read::Char); break;
    }
    columns.push_back(std::move(c));
  }
  return columns;
}

bool TOdbcStatement::Fetch(std::vector<TField>& row) {
  if (!FOpen) return false;
  const TOdbcRunScope running(*FRunning, FStmt.Get());
  SQLRETURN rc = vkodbc::SQLFetch(FStmt.Get());
  if (rc == SQL_NO_DATA) {
    // Closing at the end makes further calls return false at once, without asking the driver.
    CloseResult();
    return false;
  }
  if (!OdbcOk(rc)) Raise("Cannot fetch the next row");
  if (FReads.size() != row.size()) Columns();
  // Goes from left to right, the order in which some drivers insist on SQLGetData being called.
  for (size_t i = 0; i < row.size(); ++i) ReadColumn(static_cast<SQLUSMALLINT>(i + 1), FReads[i], row[i]);
  return true;
}

// Reads one value in pieces straight into the field's buffer: a first piece of 64 KiB,
// then, when the driver tells the length, the rest in one call (else doubling pieces).
void TOdbcStatement::ReadColumn(SQLUSMALLINT column, Read how, TField& field) {
  const SQLSMALLINT cType = how == Read::Binary ? SQL_C_BINARY : how == Read::Wide ? SQL_C_WCHAR : SQL_C_CHAR;
  // For character data the driver ends every piece with a NUL and counts it in the buffer size.
  // The buffer is made larger by that much, so a piece holds its full number of data bytes; binary
  // data has no terminator.
  const size_t terminator = how == Read::Binary ? 0 : how == Read::Wide ? sizeof(SQLWCHAR) : 1;
  std::string& value = field.MutableValue();
  value.clear();
  size_t piece = kFirstGetChunk;
  for (;;) {
    size_t offset = value.size();
    value.resize(offset + piece + terminator);
    SQLLEN indicator = 0;
    SQLRETURN rc = vkodbc::SQLGetData(FStmt.Get(), column, cType, value.data() + offset,
                              static_cast<SQLLEN>(piece + terminator), &indicator);
    // The previous piece had already brought the last byte, so the space added for this one is
    // taken off again.
    if (rc == SQL_NO_DATA) {
      value.resize(offset);
      break;
    }
    if (!OdbcOk(rc)) Raise("Cannot read a value");
    if (indicator == SQL_NULL_DATA) {
      field.SetNull();
      return;
    }
    // The indicator is the length that remained before this call. The warning code alone does not
    // prove a cut, as it can stand for other notices, so the length has to exceed the piece as
    // well.
    bool truncated = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > piece);
    if (!truncated) {
      value.resize(offset + static_cast<size_t>(indicator));
      break;
    }
    // Drops the terminator so that the next piece follows the data directly. For 200000 bytes the
    // first call keeps 65536, the next piece is 134464 bytes, and its indicator equals the piece,
    // which ends the loop at 200000.
    value.resize(offset + piece);
    piece = indicator == SQL_NO_TOTAL ? piece * 2 : static_cast<size_t>(indicator) - piece;
    // Pieces of wide text stay an even number of bytes, so no 16-bit unit is split between two
    // calls.
    if (how == Read::Wide && piece % 2) ++piece;
  }
  // Converted once the value is complete, because a surrogate pair may lie across two pieces.
  if (how == Read::Wide) value = Utf16ToUtf8(value);
}

// Can be called at any time, also with no statement or no open result. SQL_CLOSE discards the
// cursor but keeps the prepared statement, so Execute can run it again without another Prepare.
void TOdbcStatement::CloseResult() {
  if (FStmt && FOpen) vkodbc::SQLFreeStmt(FStmt.Get(), SQL_CLOSE);
  FOpen = false;
}
