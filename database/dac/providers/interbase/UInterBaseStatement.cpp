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
constexpr size_t kMaxVarchar = 32765;
constexpr int64_t kMjdOf1970 = 40587;

template <class T>
void Put(std::vector<unsigned char>& buffer, unsigned offset, const T& value) {
  std::memcpy(buffer.data() + offset, &value, sizeof value);
}

// The text a non-text value takes when it goes into a BLOB column.
std::string ParamText(const TParam& p) {
  switch (p.GetKind()) {
    case TParam::Kind::Integer: return std::to_string(p.AsLargeInt());
    case TParam::Kind::Float: return vkdrv::FloatText(p.AsFloat());
    case TParam::Kind::DateTime: return FormatDateTimeText(p.AsFloat());
    default: return {};
  }
}

}  // namespace

TFbStatement::~TFbStatement() {
  try {
    EndResult(true);
  } catch (...) {
    // the attachment is gone; the owners below release what is left
  }
}

void TFbStatement::Prepare(const std::string& nativeSql, size_t /*paramCount*/) {
  Guard([&] {
    EndResult(true);
    TStatus st;
    IAttachment* att = session_->Get();
    TFbTransaction own;
    ITransaction* tra = session_->Transaction.get();
    if (!tra) {
      own = session_->Start();
      tra = own.get();
    }
    statement_.reset(att->prepare(st.Ptr(), tra, 0, nativeSql.c_str(), SQL_DIALECT_V6,
                                  IStatement::PREPARE_PREFETCH_METADATA));
    type_ = statement_->getType(st.Ptr());
    input_.reset(statement_->getInputMetadata(st.Ptr()));
    output_.reset(statement_->getOutputMetadata(st.Ptr()));
    outColumns_.clear();
    columns_.clear();
    const unsigned count = output_->getCount(st.Ptr());
    for (unsigned i = 0; i < count; ++i) {
      TOutColumn c;
      c.Type = output_->getType(st.Ptr(), i) & ~1u;
      c.SubType = output_->getSubType(st.Ptr(), i);
      c.Scale = output_->getScale(st.Ptr(), i);
      c.CharSet = output_->getCharSet(st.Ptr(), i);
      c.Length = output_->getLength(st.Ptr(), i);
      c.Offset = output_->getOffset(st.Ptr(), i);
      c.NullOffset = output_->getNullOffset(st.Ptr(), i);
      TColumnInfo column;
      column.Name = output_->getAlias(st.Ptr(), i);
      if (column.Name.empty()) column.Name = output_->getField(st.Ptr(), i);
      column.DataType = FieldTypeOf(c, column.Size);
      column.NativeType = NativeTypeName(c);
      columns_.push_back(std::move(column));
      outColumns_.push_back(c);
    }
    outBuffer_.assign(output_->getMessageLength(st.Ptr()), 0);
    if (own) {
      own->commit(st.Ptr());
      (void)own.release();
    }
  });
}

TFbRef<IMessageMetadata> TFbStatement::BuildInput(const std::vector<const TParam*>& params,
                                                  ITransaction* transaction, std::vector<unsigned char>& buffer) {
  TStatus st;
  const unsigned count = input_->getCount(st.Ptr());
  if (count != params.size())
    RaiseMessage(fmt::format("The statement has {} parameters, {} given", count, params.size()));
  if (count == 0) {
    buffer.clear();
    return nullptr;
  }
  TFbRef<IMetadataBuilder> builder(input_->getBuilder(st.Ptr()));
  std::vector<unsigned> targetTypes(count);
  for (unsigned i = 0; i < count; ++i) {
    const TParam& p = *params[i];
    const unsigned target = input_->getType(st.Ptr(), i) & ~1u;
    targetTypes[i] = target;
    if (p.IsNull() || target == SQL_BLOB) {
      builder->setType(st.Ptr(), i, target | 1);
      continue;
    }
    switch (p.GetKind()) {
      case TParam::Kind::Text:
      case TParam::Kind::Bytes: {
        if (p.Data().size() > kMaxVarchar)
          RaiseMessage(fmt::format("Parameter {} has {} bytes; a column that is not a BLOB takes at most {}",
                                   p.Name, p.Data().size(), kMaxVarchar));
        const bool octets = (target == SQL_TEXT || target == SQL_VARYING) && input_->getCharSet(st.Ptr(), i) == kOctets;
        builder->setType(st.Ptr(), i, SQL_VARYING | 1);
        builder->setSubType(st.Ptr(), i, 0);
        builder->setScale(st.Ptr(), i, 0);
        builder->setCharSet(st.Ptr(), i, octets ? kOctets : kUtf8);
        builder->setLength(st.Ptr(), i, static_cast<unsigned>(p.Data().size()));
        break;
      }
      case TParam::Kind::Integer:
        builder->setType(st.Ptr(), i, SQL_INT64 | 1);
        builder->setSubType(st.Ptr(), i, 0);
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
    Put<short>(buffer, meta->getNullOffset(st.Ptr(), i), p.IsNull() ? -1 : 0);
    if (p.IsNull()) continue;
    if (targetTypes[i] == SQL_BLOB) {
      const bool raw = p.GetKind() == TParam::Kind::Text || p.GetKind() == TParam::Kind::Bytes;
      Put(buffer, offset, WriteBlob(session_->Get(), transaction, raw ? p.Data() : ParamText(p)));
      continue;
    }
    switch (p.GetKind()) {
      case TParam::Kind::Text:
      case TParam::Kind::Bytes:
        Put<unsigned short>(buffer, offset, static_cast<unsigned short>(p.Data().size()));
        if (!p.Data().empty()) std::memcpy(buffer.data() + offset + 2, p.Data().data(), p.Data().size());
        break;
      case TParam::Kind::Integer: Put<int64_t>(buffer, offset, p.AsLargeInt()); break;
      case TParam::Kind::Float: Put<double>(buffer, offset, p.AsFloat()); break;
      case TParam::Kind::DateTime: {
        const auto parts = vkdrv::SplitDateTime(p.AsFloat());
        ISC_TIMESTAMP ts;
        ts.timestamp_date = static_cast<ISC_DATE>(DaysFromCivil(parts.Year, parts.Month, parts.Day) + kMjdOf1970);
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
  if (type_ == isc_info_sql_stmt_ddl && !session_->Transaction) {
    for (int attempt = 1;; ++attempt) {
      try {
        return ExecuteOnce(params);
      } catch (const EDatabaseError&) {
        throw;
      } catch (const FbException& e) {
        if (attempt >= 20 || !IsConcurrencyConflict(e.getStatus())) RaiseStatus(e.getStatus());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + std::rand() % (20 * attempt)));
    }
  }
  return Guard([&] { return ExecuteOnce(params); });
}

bool TFbStatement::ExecuteOnce(const std::vector<const TParam*>& params) {
  {
    EndResult(true);
    if (!statement_) RaiseMessage("Statement is not prepared");
    TStatus st;
    ITransaction* tra = session_->Transaction.get();
    TFbTransaction own;
    if (!tra) {
      own = session_->Start();
      tra = own.get();
    }
    std::vector<unsigned char> inBuffer;
    TFbRef<IMessageMetadata> inMeta = BuildInput(params, tra, inBuffer);
    void* inData = inBuffer.empty() ? nullptr : inBuffer.data();
    rowsAffected_ = 0;
    if (type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd) {
      cursor_.reset(statement_->openCursor(st.Ptr(), tra, inMeta.get(), inData, output_.get(), 0));
    } else if (!outColumns_.empty()) {  // EXECUTE PROCEDURE with outputs: one row
      statement_->execute(st.Ptr(), tra, inMeta.get(), inData, output_.get(), outBuffer_.data());
      singleRow_ = true;
    } else {
      statement_->execute(st.Ptr(), tra, inMeta.get(), inData, nullptr, nullptr);
      rowsAffected_ = static_cast<int64_t>(statement_->getAffectedRecords(st.Ptr()));
      if (own) {
        own->commit(st.Ptr());
        (void)own.release();
      }
      return false;
    }
    // The result keeps its transaction: blobs are read through it while rows are fetched.
    ownTransaction_ = std::move(own);
    resultTransaction_ = tra;
    resultSerial_ = session_->TransactionSerial;
    return true;
  }
}

bool TFbStatement::Fetch(std::vector<TField>& row) {
  return Guard([&] {
    if (!cursor_ && !singleRow_) return false;
    if (!ownTransaction_ && resultSerial_ != session_->TransactionSerial) {
      EndResult(false);
      RaiseMessage("The transaction of this result has ended");
    }
    TStatus st;
    if (singleRow_) {
      singleRow_ = false;
    } else if (cursor_->fetchNext(st.Ptr(), outBuffer_.data()) != IStatus::RESULT_OK) {
      EndResult(true);
      return false;
    }
    for (size_t i = 0; i < outColumns_.size() && i < row.size(); ++i)
      ReadColumn(session_->Get(), resultTransaction_, outColumns_[i], outBuffer_.data(), row[i]);
    return true;
  });
}

void TFbStatement::EndResult(bool commit) {
  cursor_.reset();
  singleRow_ = false;
  resultTransaction_ = nullptr;
  if (ownTransaction_) {
    if (commit) {
      TStatus st;
      ownTransaction_->commit(st.Ptr());
      (void)ownTransaction_.release();
    } else {
      ownTransaction_.reset();  // rolled back
    }
  }
}

void TFbStatement::CloseResult() {
  Guard([&] { EndResult(true); });
}

}  // namespace vkfb
