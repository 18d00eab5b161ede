// Statements of the PostgreSQL provider: server-side prepared, described, and read in
// single-row mode.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "database/dac/UDriverText.h"
#include "database/dac/providers/postgresql/UPostgreSQLDriver.h"

namespace vkpg {

namespace {
constexpr Oid kByteaOid = 17;

// How a stream for a parameter of a text type is read from its stage, where the bytes
// wait: converted from the client encoding and read by the type's input, as a value sent
// whole is; null for a type that is not text.
const char* StagedTextOf(Oid type) {
  switch (type) {
    case 25: case 1043: return "(SELECT convert_from(v, pg_client_encoding()) FROM pg_temp.vk_stream)";  // text, varchar
    case 114: return "(SELECT convert_from(v, pg_client_encoding())::json FROM pg_temp.vk_stream)";
    case 3802: return "(SELECT convert_from(v, pg_client_encoding())::jsonb FROM pg_temp.vk_stream)";
    case 142: return "(SELECT convert_from(v, pg_client_encoding())::xml FROM pg_temp.vk_stream)";
    default: return nullptr;
  }
}

// The rows a finished command touched ("INSERT 0 3" gives 3), 0 when it does not say.
int64_t RowsOf(PGresult* result) {
  const char* tuples = PQcmdTuples(result);
  return tuples && *tuples ? std::stoll(tuples) : 0;
}
}  // namespace

void TPgSession::Claim(TPgStatement* requester) {
  PGconn* conn = Get();
  if (Streaming && Streaming != requester) Streaming->BufferRest();
  if (!StaleStatements.empty() && !Streaming) {
    std::vector<std::string> names;
    names.swap(StaleStatements);
    for (const auto& name : names) {
      // A failure (an aborted transaction) only leaves the statement until the session ends.
      TPgResult r(PQexec(conn, ("DEALLOCATE " + name).c_str()));
    }
  }
  if (!PendingSavepoint.empty()) {
    const std::string name = std::move(PendingSavepoint);
    PendingSavepoint.clear();
    // The simple protocol takes both commands in one text; the name is a checked identifier.
    TPgResult r(PQexec(conn, ("RELEASE SAVEPOINT " + name + "; SAVEPOINT " + name).c_str()));
    CheckResult(*this, r, PGRES_COMMAND_OK);
  }
}

TPgStatement::~TPgStatement() {
  try {
    CloseResult();
  } catch (...) {
    // the connection is gone: nothing left to release
  }
  if (!FName.empty() && FSession->Conn) FSession->StaleStatements.push_back(FName);
  if (!FStreamName.empty() && FSession->Conn) FSession->StaleStatements.push_back(FStreamName);
  if (FSession->Streaming == this) FSession->Streaming = nullptr;
}

void TPgStatement::Prepare(const std::string& nativeSql, size_t /*paramCount*/) {
  TPgSession& s = *FSession;
  CloseResult();
  s.Claim(this);
  PGconn* conn = s.Get();
  if (!FName.empty()) s.StaleStatements.push_back(FName);
  if (!FStreamName.empty()) s.StaleStatements.push_back(FStreamName);
  FName.clear();
  FStreamName.clear();
  FSql = nativeSql;
  const std::string name = "vk_" + std::to_string(++s.NextStatementId);
  TPgResult prepared(PQprepare(conn, name.c_str(), nativeSql.c_str(), 0, nullptr));
  CheckResult(s, prepared, PGRES_COMMAND_OK);
  FName = name;
  TPgResult described(PQdescribePrepared(conn, name.c_str()));
  CheckResult(s, described, PGRES_COMMAND_OK);
  const PGresult* d = described.get();
  FParamTypes.assign(static_cast<size_t>(PQnparams(d)), 0);
  for (int i = 0; i < PQnparams(d); ++i) FParamTypes[static_cast<size_t>(i)] = PQparamtype(d, i);
  FColumnTypes.clear();
  FColumns.clear();
  bool anyBytea = false, allDecodable = true;
  for (int i = 0; i < PQnfields(d); ++i) {
    TColumnInfo column;
    column.Name = PQfname(d, i);
    const Oid type = PQftype(d, i);
    column.DataType = FieldTypeOfOid(type, PQfmod(d, i), column.Size);
    column.NativeType = NativeTypeName(type);
    FColumns.push_back(std::move(column));
    FColumnTypes.push_back(type);
    anyBytea = anyBytea || type == kByteaOid;
    allDecodable = allDecodable && HasBinaryDecoder(type);
  }
  // Binary results spare bytea its doubled hex text; a result with a type we cannot decode
  // in binary falls back to text, bytea then arriving as hex.
  FBinaryResult = anyBytea && allDecodable;
}

void TPgStatement::BindValues(const std::vector<const TParam*>& params, TPgValues& v) {
  TPgSession& s = *FSession;
  const size_t n = params.size();
  v.Texts.assign(n, std::string());
  v.Values.assign(n, nullptr);
  v.Lengths.assign(n, 0);
  v.Formats.assign(n, 0);
  auto& texts = v.Texts;
  auto& values = v.Values;
  auto& lengths = v.Lengths;
  auto& formats = v.Formats;
  for (size_t i = 0; i < n; ++i) {
    const TParam& p = *params[i];
    const bool bytea = i < FParamTypes.size() && FParamTypes[i] == kByteaOid;
    switch (p.GetKind()) {
      case TParam::Kind::Null:
        break;
      case TParam::Kind::Text:
      case TParam::Kind::Bytes:
        if (bytea) {
          values[i] = p.Data().data();
          lengths[i] = static_cast<int>(p.Data().size());
          formats[i] = 1;
          if (p.Data().size() > 0x7FFFFFFFu) RaiseMessage(s, "Parameter " + p.Name + " is larger than 2 GB");
        } else {
          // Text parameters travel as C strings: a NUL byte would cut the value short.
          if (std::memchr(p.Data().data(), 0, p.Data().size()))
            RaiseMessage(s, "Parameter " + p.Name + " contains a NUL byte, which a text column cannot store");
          values[i] = p.Data().c_str();
        }
        break;
      case TParam::Kind::Integer:
        texts[i] = std::to_string(p.AsLargeInt());
        values[i] = texts[i].c_str();
        break;
      case TParam::Kind::Float:
        texts[i] = vkdrv::FloatText(p.AsFloat());
        values[i] = texts[i].c_str();
        break;
      case TParam::Kind::DateTime:
        texts[i] = FormatDateTimeText(p.AsFloat());
        values[i] = texts[i].c_str();
        break;
    }
  }
}

bool TPgStatement::Execute(const std::vector<const TParam*>& params) {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i]->Stream()) return ExecuteStreamed(params, i);
  TPgSession& s = *FSession;
  CloseResult();
  // A statement without rows takes a pending savepoint renewal along; Claim sends any other.
  std::string renew;
  if (FColumns.empty()) renew.swap(s.PendingSavepoint);
  s.Claim(this);
  PGconn* conn = s.Get();
  if (FName.empty()) RaiseMessage(s, "Statement is not prepared");

  const size_t n = params.size();
  TPgValues v;
  BindValues(params, v);
  if (!renew.empty()) {
    FRowsAffected = ExecuteAfterRenew(renew, static_cast<int>(n), v.Values.data(), v.Lengths.data(),
                                      v.Formats.data());
    return false;
  }
  FMayCancel = !s.InTransaction && PQtransactionStatus(conn) == PQTRANS_IDLE;
  if (!PQsendQueryPrepared(conn, FName.c_str(), static_cast<int>(n), v.Values.data(), v.Lengths.data(),
                           v.Formats.data(), FBinaryResult ? 1 : 0))
    RaiseError(s, nullptr);
  FOnWire = true;
  s.Streaming = this;
  FRowsAffected = 0;
  if (!FColumns.empty()) PQsetSingleRowMode(conn);

  TPgResult first = NextResult();
  const ExecStatusType status = first ? PQresultStatus(first.get()) : PGRES_COMMAND_OK;
  if (status == PGRES_SINGLE_TUPLE) {
    FBuffered.push_front(std::move(first));
    return true;
  }
  if (status == PGRES_TUPLES_OK) {  // no rows; the wire is already read to the end
    FRowsAffected = 0;
    return true;
  }
  if (status != PGRES_COMMAND_OK) {
    FinishWire(true);
    RaiseError(s, first.get());
  }
  FRowsAffected = RowsOf(first.get());
  FinishWire(true);
  return !FColumns.empty();
}

namespace {
// COPY's binary form: signature, flags, header extension length; then a row of one field.
void PutBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}
}  // namespace

bool TPgStatement::ExecuteStreamed(const std::vector<const TParam*>& params, size_t stream) {
  TPgSession& s = *FSession;
  CloseResult();
  const TParam& param = *params[stream];
  const TParam::TStream& value = *param.Stream();
  for (size_t i = stream + 1; i < params.size(); ++i)
    if (params[i]->Stream()) RaiseMessage(s, "A statement takes one stream at most");
  if (!FColumns.empty()) RaiseMessage(s, "A statement with a result set does not take a stream");
  const Oid type = stream < FParamTypes.size() ? FParamTypes[stream] : 0;
  const char* stagedText = StagedTextOf(type);
  const bool text = stagedText != nullptr;
  if (type != kByteaOid && !text)
    RaiseMessage(s, "Parameter " + param.Name + " is a stream, which only a bytea or a text value takes");
  if (value.Size > 0x7FFFFFFF) RaiseMessage(s, "Parameter " + param.Name + " is larger than 2 GB");
  s.Claim(this);
  PGconn* conn = s.Get();
  if (FName.empty()) RaiseMessage(s, "Statement is not prepared");

  // The stage: one row of one bytea, in the session's own temporary schema. A DO block
  // creates it where it is missing (a rolled-back savepoint may have taken it) without
  // the notice that IF NOT EXISTS would print.
  {
    TPgResult r(PQexec(conn,
                       "DO $vk$BEGIN IF to_regclass('pg_temp.vk_stream') IS NULL THEN "
                       "CREATE TEMPORARY TABLE vk_stream (v bytea); END IF; END$vk$; "
                       "TRUNCATE pg_temp.vk_stream"));
    CheckResult(s, r, PGRES_COMMAND_OK);
  }
  {
    TPgResult r(PQexec(conn, "COPY pg_temp.vk_stream (v) FROM STDIN (FORMAT binary)"));
    CheckResult(s, r, PGRES_COPY_IN);
  }
  std::string head("PGCOPY\n\xff\r\n\0", 11);
  PutBigEndian(head, 0, 4);
  PutBigEndian(head, 0, 4);
  PutBigEndian(head, 1, 2);
  PutBigEndian(head, static_cast<uint32_t>(value.Size), 4);
  bool sent = PQputCopyData(conn, head.data(), static_cast<int>(head.size())) == 1;
  constexpr int64_t kPiece = 1 << 20;
  FPiece.resize(static_cast<size_t>(std::min(kPiece, std::max<int64_t>(value.Size, 1))));
  try {
    for (int64_t at = 0; sent && at < value.Size; at += kPiece) {
      const int n = static_cast<int>(std::min(kPiece, value.Size - at));
      value.Fill(FPiece.data(), static_cast<size_t>(n));
      // The same refusal as for text bound whole, before the server sees any of it.
      if (text && std::memchr(FPiece.data(), 0, static_cast<size_t>(n)))
        RaiseMessage(s, "Parameter " + param.Name + " contains a NUL byte, which a text column cannot store");
      sent = PQputCopyData(conn, FPiece.data(), n) == 1;
    }
  } catch (const std::exception& e) {
    // The server drops the rows of a COPY that ends with an error; its answer is read here
    // so that the connection is free for the rollback that follows.
    PQputCopyEnd(conn, e.what());
    while (PGresult* r = PQgetResult(conn)) PQclear(r);
    throw;
  }
  sent = sent && PQputCopyData(conn, "\xff\xff", 2) == 1 && PQputCopyEnd(conn, nullptr) == 1;
  if (!sent) RaiseError(s, nullptr);
  {
    TPgResult failed;
    while (PGresult* raw = PQgetResult(conn)) {
      TPgResult r(raw);
      if (PQresultStatus(raw) != PGRES_COMMAND_OK && !failed) failed = std::move(r);
    }
    if (failed) RaiseError(s, failed.get());
  }

  if (FStreamName.empty() || FStreamParam != stream) {
    if (!FStreamName.empty()) s.StaleStatements.push_back(FStreamName);
    FStreamName.clear();
    // Every type is given: the placeholder the stage replaces is then no longer in the text.
    const std::string name = "vk_" + std::to_string(++s.NextStatementId);
    // Text is converted as the server converts text sent whole, which also checks it: an
    // invalid byte sequence fails with the server's own message.
    const std::string sql =
        ReplaceNumberedPlaceholder(FSql, stream + 1, text ? stagedText : "(SELECT v FROM pg_temp.vk_stream)");
    TPgResult prepared(PQprepare(conn, name.c_str(), sql.c_str(), static_cast<int>(FParamTypes.size()),
                                 FParamTypes.data()));
    CheckResult(s, prepared, PGRES_COMMAND_OK);
    FStreamName = name;
    FStreamParam = stream;
  }
  TPgValues v;
  std::vector<const TParam*> others = params;
  const TParam none(param.Name);
  others[stream] = &none;
  BindValues(others, v);
  TPgResult r(PQexecPrepared(conn, FStreamName.c_str(), static_cast<int>(params.size()), v.Values.data(),
                             v.Lengths.data(), v.Formats.data(), 0));
  CheckResult(s, r, PGRES_COMMAND_OK);
  FRowsAffected = RowsOf(r.get());
  return false;
}

int64_t TPgStatement::ExecuteAfterRenew(const std::string& savepoint, int count,
                                        const char* const* values, const int* lengths,
                                        const int* formats) {
  TPgSession& s = *FSession;
  PGconn* conn = s.Get();
  if (!PQenterPipelineMode(conn)) RaiseError(s, nullptr);
  const std::string release = "RELEASE SAVEPOINT " + savepoint, set = "SAVEPOINT " + savepoint;
  const bool sent =
      PQsendQueryParams(conn, release.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
      PQsendQueryParams(conn, set.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
      PQsendQueryPrepared(conn, FName.c_str(), count, values, lengths, formats, 0) &&
      PQpipelineSync(conn);
  // Each command's results end with a null; the sync point closes the pipeline. After a
  // failure the server skips the rest up to the sync and libpq reports them as aborted.
  TPgResult failed;
  int64_t rows = 0;
  if (sent) {
    for (int command = 0; command < 3; ++command) {
      while (PGresult* raw = PQgetResult(conn)) {
        TPgResult r(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
          if (command == 2) rows = RowsOf(raw);
        } else if (status != PGRES_PIPELINE_ABORTED && !failed) {
          failed = std::move(r);
        }
      }
    }
    TPgResult sync(PQgetResult(conn));
  }
  if (!PQexitPipelineMode(conn) || !sent) RaiseError(s, failed.get());
  if (failed) RaiseError(s, failed.get());
  return rows;
}

void TPgStatement::ExecuteBatch(const std::vector<std::vector<const TParam*>>& sets,
                                std::vector<int64_t>& rowsAffected, size_t& failedAt) {
  TPgSession& s = *FSession;
  CloseResult();
  rowsAffected.clear();
  failedAt = 0;
  if (!FColumns.empty()) RaiseMessage(s, "A statement with a result set cannot run as a batch");
  if (FName.empty()) RaiseMessage(s, "Statement is not prepared");
  // Every set is checked before the first goes out, so none is refused half-sent.
  std::vector<TPgValues> bound(sets.size());
  for (failedAt = 0; failedAt < sets.size(); ++failedAt) BindValues(sets[failedAt], bound[failedAt]);
  failedAt = 0;
  std::string renew;
  renew.swap(s.PendingSavepoint);
  s.Claim(this);
  PGconn* conn = s.Get();
  if (!PQenterPipelineMode(conn)) RaiseError(s, nullptr);
  // All sets go out before the first answer is read, with one sync point at the end. The
  // answers are a few bytes each, so the server never blocks on writing them while this
  // side still writes: a batch's size is bounded by its caller.
  const int preamble = renew.empty() ? 0 : 2;
  bool sent = true;
  if (!renew.empty()) {
    const std::string release = "RELEASE SAVEPOINT " + renew, set = "SAVEPOINT " + renew;
    sent = PQsendQueryParams(conn, release.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
           PQsendQueryParams(conn, set.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  }
  int queued = preamble;
  for (size_t i = 0; sent && i < sets.size(); ++i, ++queued) {
    const TPgValues& v = bound[i];
    sent = PQsendQueryPrepared(conn, FName.c_str(), static_cast<int>(sets[i].size()), v.Values.data(),
                               v.Lengths.data(), v.Formats.data(), 0);
  }
  sent = sent && PQpipelineSync(conn);
  // After a failure the server skips the rest up to the sync point; libpq reports the
  // skipped commands as aborted.
  TPgResult failed;
  int failedCommand = -1;
  if (sent) {
    for (int command = 0; command < queued; ++command) {
      while (PGresult* raw = PQgetResult(conn)) {
        TPgResult r(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
          if (command >= preamble) rowsAffected.push_back(RowsOf(raw));
        } else if (status != PGRES_PIPELINE_ABORTED && !failed) {
          failed = std::move(r);
          failedCommand = command;
        }
      }
    }
    TPgResult sync(PQgetResult(conn));
  }
  if (!PQexitPipelineMode(conn) || !sent) {
    failedAt = rowsAffected.size();
    RaiseError(s, failed.get());
  }
  if (failed) {
    failedAt = failedCommand < preamble ? 0 : static_cast<size_t>(failedCommand - preamble);
    RaiseError(s, failed.get());
  }
}

TPgResult TPgStatement::NextResult() {
  if (!FBuffered.empty()) {
    TPgResult r = std::move(FBuffered.front());
    FBuffered.pop_front();
    return r;
  }
  if (!FOnWire) return nullptr;
  TPgResult r(PQgetResult(FSession->Get()));
  if (!r) {
    FOnWire = false;
    if (FSession->Streaming == this) FSession->Streaming = nullptr;
    return r;
  }
  const ExecStatusType status = PQresultStatus(r.get());
  if (status != PGRES_SINGLE_TUPLE) FinishWire(true);  // the end of the result, or an error
  return r;
}

void TPgStatement::FinishWire(bool /*discard*/) {
  if (FOnWire && FSession->Conn) {
    while (PGresult* r = PQgetResult(FSession->Conn.get())) PQclear(r);
  }
  FOnWire = false;
  if (FSession->Streaming == this) FSession->Streaming = nullptr;
}

void TPgStatement::BufferRest() {
  while (FOnWire) {
    TPgResult r(PQgetResult(FSession->Get()));
    if (!r) break;
    const bool row = PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE;
    FBuffered.push_back(std::move(r));
    if (!row) break;
  }
  FinishWire(true);
}

std::vector<TColumnInfo> TPgStatement::Columns() { return FColumns; }

bool TPgStatement::Fetch(std::vector<TField>& row) {
  TPgResult r = NextResult();
  if (!r) return false;
  const ExecStatusType status = PQresultStatus(r.get());
  if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return false;
  if (status != PGRES_SINGLE_TUPLE) {
    FBuffered.clear();
    RaiseError(*FSession, r.get());
  }
  const PGresult* res = r.get();
  const int count = std::min<int>(PQnfields(res), static_cast<int>(row.size()));
  for (int i = 0; i < count; ++i) {
    TField& field = row[static_cast<size_t>(i)];
    if (PQgetisnull(res, 0, i)) {
      field.SetNull();
      continue;
    }
    DecodeValue(FColumnTypes[static_cast<size_t>(i)], FBinaryResult, PQgetvalue(res, 0, i),
                PQgetlength(res, 0, i), field.MutableValue());
  }
  return true;
}

void TPgStatement::CloseResult() {
  FBuffered.clear();
  if (!FOnWire) return;
  if (FSession->Conn && FMayCancel) {
    // Outside a transaction the rest of a large result is cancelled rather than read;
    // inside one a cancel would abort the transaction, so the rows are read and dropped.
    TPgCancel cancel(PQgetCancel(FSession->Conn.get()));
    char error[256];
    if (cancel) PQcancel(cancel.get(), error, sizeof error);
  }
  FinishWire(true);
}

}  // namespace vkpg
