// Statements of the InterBase provider.
#include <ibase.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "database/dac/UDriverText.h"
#include "database/dac/providers/interbase/UInterBaseDriver.h"

namespace vkfb {

namespace {

constexpr unsigned kUtf8 = 4;
constexpr unsigned kOctets = 1;
// Counted in bytes, not characters, so UTF-8 text with multibyte characters reaches it sooner.
constexpr size_t kMaxVarchar = 32765;
constexpr int64_t kMjdOf1970 = 40587;

// Copies bytes because a message offset need not suit the alignment of T. The buffer must already
// have its full size.
template <class T>
void Put(std::vector<unsigned char>& buffer, unsigned offset, const T& value) {
  std::memcpy(buffer.data() + offset, &value, sizeof value);
}

// The text a non-text value takes when it goes into a BLOB column.
std::string ParamText(const TParam& p) {
  // Text and bytes never need this: BuildInput writes their data unchanged.
  switch (p.GetKind()) {
    case TParam::Kind::Integer: return std::to_string(p.AsLargeInt());
    case TParam::Kind::Float: return vkdrv::FloatText(p.AsFloat());
    case TParam::Kind::DateTime: return FormatDateTimeText(p.AsFloat());
    default: return {};
  }
}

}  // namespace

// Ending the result can commit and therefore throw, and an exception that left a destructor would
// end the program.
TFbStatement::~TFbStatement() {
  try {
    EndResult(true);
  } catch (...) {
    // the attachment is gone; the owners below release what is left
  }
}

void TFbStatement::Prepare(const std::string& nativeSql, size_t /*paramCount*/) {
  Guard([&] {
    // An open cursor belongs to the statement that is replaced below, so it is closed first.
    EndResult(true);
    TStatus st;
    IAttachment* att = FSession->Get();
    TFbTransaction own;
    // Preparing needs a transaction. Without one in the session a short one is started; if
    // anything below throws, its owner rolls it back.
    ITransaction* tra = FSession->Transaction.get();
    if (!tra) {
      own = FSession->Start();
      tra = own.get();
    }
    // The prefetch flag brings the metadata along with the prepare, for the getters that follow.
    FStatement.reset(att->prepare(st.Ptr(), tra, 0, nativeSql.c_str(), SQL_DIALECT_V6,
                                  IStatement::PREPARE_PREFETCH_METADATA));
    FType = FStatement->getType(st.Ptr());
    FInput.reset(FStatement->getInputMetadata(st.Ptr()));
    FOutput.reset(FStatement->getOutputMetadata(st.Ptr()));
    FOutColumns.clear();
    FColumns.clear();
    const unsigned count = FOutput->getCount(st.Ptr());
    for (unsigned i = 0; i < count; ++i) {
      TOutColumn c;
      // The lowest bit of a type code only says that the value may be NULL. Without it the code
      // compares equal to the SQL_ constants: 449 becomes 448, SQL_VARYING.
      c.Type = FOutput->getType(st.Ptr(), i) & ~1u;
      c.SubType = FOutput->getSubType(st.Ptr(), i);
      c.Scale = FOutput->getScale(st.Ptr(), i);
      c.CharSet = FOutput->getCharSet(st.Ptr(), i);
      c.Length = FOutput->getLength(st.Ptr(), i);
      c.Offset = FOutput->getOffset(st.Ptr(), i);
      c.NullOffset = FOutput->getNullOffset(st.Ptr(), i);
      TColumnInfo column;
      column.Name = FOutput->getAlias(st.Ptr(), i);
      if (column.Name.empty()) column.Name = FOutput->getField(st.Ptr(), i);
      column.DataType = FieldTypeOf(c, column.Size);
      column.NativeType = NativeTypeName(c);
      FColumns.push_back(std::move(column));
      FOutColumns.push_back(c);
    }
    // One message buffer serves every row; the offsets stored in FOutColumns point into it.
    FOutBuffer.assign(FOutput->getMessageLength(st.Ptr()), 0);
    if (own) {
      // A successful commit releases the interface, so the owner must let go of it or it would
      // roll back a dead object.
      own->commit(st.Ptr());
      (void)own.release();
    }
  });
}

// Works in two passes: the first describes each parameter by the kind of its value, the second
// fills the buffer. They cannot be merged, as the offsets are known only when all lengths are set.
// Blobs are written in the given transaction, which must be the one that runs the statement.
TFbRef<IMessageMetadata> TFbStatement::BuildInput(const std::vector<const TParam*>& params,
                                                  ITransaction* transaction, std::vector<unsigned char>& buffer) {
  TStatus st;
  const unsigned count = FInput->getCount(st.Ptr());
  if (count != params.size())
    RaiseMessage(fmt::format("The statement has {} parameters, {} given", count, params.size()));
  if (count == 0) {
    buffer.clear();
    return nullptr;
  }
  TFbRef<IMetadataBuilder> builder(FInput->getBuilder(st.Ptr()));
  std::vector<unsigned> targetTypes(count);
  std::vector<std::string> streamed(count);
  for (unsigned i = 0; i < count; ++i) {
    const TParam& p = *params[i];
    const unsigned target = FInput->getType(st.Ptr(), i) & ~1u;
    targetTypes[i] = target;
    // NULLs and blobs keep the target's type; for a blob the message carries only its id.
    if (p.IsNull() || target == SQL_BLOB) {
      builder->setType(st.Ptr(), i, target | 1);
      continue;
    }
    switch (p.GetKind()) {
      case TParam::Kind::Text:
      case TParam::Kind::Bytes: {
        // The size is checked before a stream is read, and the limit also keeps it within the
        // two-byte length written later.
        const int64_t size = p.Stream() ? p.Stream()->Size : static_cast<int64_t>(p.Data().size());
        if (size > static_cast<int64_t>(kMaxVarchar))
          RaiseMessage(fmt::format("Parameter {} has {} bytes; a column that is not a BLOB takes at most {}",
                                   p.Name, size, kMaxVarchar));
        if (p.Stream()) {  // a short value in pieces: taken whole
          streamed[i].resize(static_cast<size_t>(size));
          p.Stream()->Fill(streamed[i].data(), streamed[i].size());
        }
        const std::string& data = p.Stream() ? streamed[i] : p.Data();
        // Text goes as VARCHAR whatever the target is, and the server converts it. Only an OCTETS
        // target gets OCTETS, so that raw bytes are not taken for UTF-8.
        const bool octets = (target == SQL_TEXT || target == SQL_VARYING) && FInput->getCharSet(st.Ptr(), i) == kOctets;
        builder->setType(st.Ptr(), i, SQL_VARYING | 1);
        builder->setSubType(st.Ptr(), i, 0);
        builder->setScale(st.Ptr(), i, 0);
        builder->setCharSet(st.Ptr(), i, octets ? kOctets : kUtf8);
        builder->setLength(st.Ptr(), i, static_cast<unsigned>(data.size()));
        break;
      }
      case TParam::Kind::Integer:
        builder->setType(st.Ptr(), i, SQL_INT64 | 1);
        builder->setSubType(st.Ptr(), i, 0);
        // The builder starts from the target's description. Left at the -2 of a NUMERIC(9,2), the
        // integer 5 would be read as 0.05.
        builder->setScale(st.Ptr(), i, 0);
        builder->setLength(st.Ptr(), i, sizeof(int64_t));
        break;
      case TParam::Kind::Float:
        builder->setType(st.Ptr(), i, SQL_DOUBLE | 1);
        builder->setSubType(st.Ptr(), i, 0);
        builder->setScale(st.Ptr(), i, 0);
        builder->setLength(st.Ptr(), i, sizeof(double));
        break;
      case TParam::Kind::DateTime:
        builder->setType(st.Ptr(), i, SQL_TIMESTAMP | 1);
        builder->setSubType(st.Ptr(), i, 0);
        builder->setScale(st.Ptr(), i, 0);
        builder->setLength(st.Ptr(), i, sizeof(ISC_TIMESTAMP));
        break;
      case TParam::Kind::Null:
        break;
    }
  }
  TFbRef<IMessageMetadata> meta(builder->getMetadata(st.Ptr()));
  buffer.assign(meta->getMessageLength(st.Ptr()), 0);
  for (unsigned i = 0; i < count; ++i) {
    const TParam& p = *params[i];
    const unsigned offset = meta->getOffset(st.Ptr(), i);
    // The null indicator is -1 for NULL and 0 for a value; the data of a NULL stays zero.
    Put<short>(buffer, meta->getNullOffset(st.Ptr(), i), p.IsNull() ? -1 : 0);
    if (p.IsNull()) continue;
    if (targetTypes[i] == SQL_BLOB) {
      const bool raw = p.GetKind() == TParam::Kind::Text || p.GetKind() == TParam::Kind::Bytes;
      Put(buffer, offset, p.Stream() ? WriteBlob(FSession->Get(), transaction, *p.Stream())
                                     : WriteBlob(FSession->Get(), transaction, raw ? p.Data() : ParamText(p)));
      continue;
    }
    switch (p.GetKind()) {
      case TParam::Kind::Text:
      case TParam::Kind::Bytes: {
        const std::string& data = p.Stream() ? streamed[i] : p.Data();
        // A VARCHAR in a message is a two-byte length followed by the bytes.
        Put<unsigned short>(buffer, offset, static_cast<unsigned short>(data.size()));
        if (!data.empty()) std::memcpy(buffer.data() + offset + 2, data.data(), data.size());
        break;
      }
      case TParam::Kind::Integer: Put<int64_t>(buffer, offset, p.AsLargeInt()); break;
      case TParam::Kind::Float: Put<double>(buffer, offset, p.AsFloat()); break;
      case TParam::Kind::DateTime: {
        const auto parts = vkdrv::SplitDateTime(p.AsFloat());
        ISC_TIMESTAMP ts;
        // Moves a day count from 1970 to the ISC_DATE base: 1970-01-02 is day 1 and becomes 40588.
        ts.timestamp_date = static_cast<ISC_DATE>(DaysFromCivil(parts.Year, parts.Month, parts.Day) + kMjdOf1970);
        // Time is in units of 1/10000 second: 13:45:00.5 is 49500 seconds, giving 495000000 + 5000
        // = 495005000. Digits beyond the fourth decimal are cut off.
        ts.timestamp_time = ((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * 10000 + parts.Micro / 100;
        Put(buffer, offset, ts);
        break;
      }
      case TParam::Kind::Null: break;
    }
  }
  return meta;
}

namespace {

// True when `status` reports a conflict with a concurrent transaction (of another
// attachment changing the same system records).
bool IsConcurrencyConflict(const IStatus* status) {
  const ISC_STATUS* v = status->getErrors();
  // Entries are pairs of tag and value, except isc_arg_cstring, which takes three elements;
  // without the extra step its text pointer would be read as a tag.
  for (size_t i = 0; v[i] != isc_arg_end; i += 2) {
    if (v[i] == isc_arg_gds && (v[i + 1] == isc_deadlock || v[i + 1] == isc_update_conflict)) return true;
    if (v[i] == isc_arg_cstring) ++i;  // length, then the text
  }
  return false;
}

}  // namespace

bool TFbStatement::Execute(const std::vector<const TParam*>& params) {
  // DDL of its own transaction changes system records that DDL of other attachments may
  // change at the same moment; the loser of that race is undone entirely and runs again.
  if (FType == isc_info_sql_stmt_ddl && !FSession->Transaction) {
    // A failed attempt rolls its own transaction back while ExecuteOnce unwinds, so each retry
    // starts clean. Inside a session transaction that would not hold, hence the single run below.
    for (int attempt = 1;; ++attempt) {
      try {
        return ExecuteOnce(params);
      } catch (const EDatabaseError&) {
        throw;
      } catch (const FbException& e) {
        // RaiseStatus throws, so the wait below is reached only after a conflict in attempts 1 to
        // 19.
        if (attempt >= 20 || !IsConcurrencyConflict(e.getStatus())) RaiseStatus(e.getStatus());
      }
      // The random part grows with the attempts to pull rivals apart: 20 to 39 ms after the first,
      // 20 to 399 ms after the nineteenth.
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + std::rand() % (20 * attempt)));
    }
  }
  return Guard([&] { return ExecuteOnce(params); });
}

// Returns true when there are rows for Fetch, false when the statement is complete.
bool TFbStatement::ExecuteOnce(const std::vector<const TParam*>& params) {
  {
    // Ends the previous result, and commits its own transaction, before a new one starts.
    EndResult(true);
    if (!FStatement) RaiseMessage("Statement is not prepared");
    TStatus st;
    ITransaction* tra = FSession->Transaction.get();
    TFbTransaction own;
    if (!tra) {
      own = FSession->Start();
      tra = own.get();
    }
    std::vector<unsigned char> inBuffer;
    TFbRef<IMessageMetadata> inMeta = BuildInput(params, tra, inBuffer);
    void* inData = inBuffer.empty() ? nullptr : inBuffer.data();
    FRowsAffected = 0;
    if (FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd) {
      // Passing FOutput makes rows arrive in the layout whose offsets Prepare recorded.
      FCursor.reset(FStatement->openCursor(st.Ptr(), tra, inMeta.get(), inData, FOutput.get(), 0));
    } else if (!FOutColumns.empty()) {  // EXECUTE PROCEDURE with outputs: one row
      FStatement->execute(st.Ptr(), tra, inMeta.get(), inData, FOutput.get(), FOutBuffer.data());
      // The row is already in FOutBuffer; the flag lets Fetch hand it out once.
      FSingleRow = true;
    } else {
      FStatement->execute(st.Ptr(), tra, inMeta.get(), inData, nullptr, nullptr);
      FRowsAffected = static_cast<int64_t>(FStatement->getAffectedRecords(st.Ptr()));
      // Only a transaction started here is committed; one of the session stays open for its owner.
      if (own) {
        own->commit(st.Ptr());
        (void)own.release();
      }
      return false;
    }
    // The result keeps its transaction: blobs are read through it while rows are fetched.
    FOwnTransaction = std::move(own);
    // A borrowed pointer: it belongs to FOwnTransaction or to the session. The serial stored next
    // lets Fetch notice that the session's transaction has changed.
    FResultTransaction = tra;
    FResultSerial = FSession->TransactionSerial;
    return true;
  }
}

bool TFbStatement::Fetch(std::vector<TField>& row) {
  return Guard([&] {
    if (!FCursor && !FSingleRow) return false;
    // Checked before the cursor or a blob is touched, since both depend on that transaction. A
    // result with its own transaction is not affected by the session's.
    if (!FOwnTransaction && FResultSerial != FSession->TransactionSerial) {
      EndResult(false);
      RaiseMessage("The transaction of this result has ended");
    }
    TStatus st;
    if (FSingleRow) {
      // Cleared before the row is read, so the next call returns false.
      FSingleRow = false;
    } else if (FCursor->fetchNext(st.Ptr(), FOutBuffer.data()) != IStatus::RESULT_OK) {
      // The end of the rows already closes the cursor and commits an own transaction, without
      // waiting for CloseResult.
      EndResult(true);
      return false;
    }
    for (size_t i = 0; i < FOutColumns.size() && i < row.size(); ++i)
      ReadColumn(FSession->Get(), FResultTransaction, FOutColumns[i], FOutBuffer.data(), row[i]);
    return true;
  });
}

// Closes the cursor before its transaction ends. Calling it again with nothing open does nothing,
// so callers need not check. A session transaction is left alone whatever the flag says.
void TFbStatement::EndResult(bool commit) {
  FCursor.reset();
  FSingleRow = false;
  FResultTransaction = nullptr;
  if (FOwnTransaction) {
    if (commit) {
      TStatus st;
      // If this throws, FOwnTransaction still holds the transaction and will roll it back later.
      FOwnTransaction->commit(st.Ptr());
      (void)FOwnTransaction.release();
    } else {
      FOwnTransaction.reset();  // rolled back
    }
  }
}

void TFbStatement::CloseResult() {
  Guard([&] { EndResult(true); });
}

}  // namespace vkfb
