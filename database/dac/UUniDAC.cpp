/*
 * Runs SQL through provider-specific drivers and presents the results as typed fields read from
 * text. A connection owns one driver session, a query holds a statement created by that driver,
 * and a script sends its split statements straight through the connection. Queries register with
 * the connection when they prepare, so that disconnecting can free their statements before the
 * session goes. A query takes its SQL, is prepared on demand, executes, and then fetches row after
 * row into the same field objects until the end. Metadata requests instead load all their rows at
 * once and walk them in memory.
 */
#include "database/dac/UUniDAC.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "database/dac/UAccessDriver.h"

// ------------------------------------------------------------------ field types

const char* FieldTypeName(TFieldType type) {
  // Indexed by the numeric value of TFieldType, so the order here must follow the enumeration: a
  // name inserted in the middle shifts the ones after it.
  static const char* const names[] = {
      "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
      "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
      "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
      "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",
      "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
      "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar",
      "ftWideMemo"};
  auto index = static_cast<size_t>(type);
  // A negative value becomes a huge size_t in the cast, so this one comparison covers both ends of
  // the range.
  return index < std::size(names) ? names[index] : "ftUnknown";
}

bool IsBlobFieldType(TFieldType type) {
  switch (type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------------ TNameValueList

void TNameValueList::SetValue(const std::string& name, const std::string& value) {
  // The first match is overwritten in place, which keeps its position and the spelling of the name
  // it was first stored with.
  for (auto& item : items_)
    if (SameText(item.first, name)) { item.second = value; return; }
  items_.emplace_back(name, value);
}

// A missing name and a stored empty value both give an empty string; Has tells them apart.
std::string TNameValueList::Value(const std::string& name) const {
  for (const auto& item : items_)
    if (SameText(item.first, name)) return item.second;
  return {};
}

bool TNameValueList::Has(const std::string& name) const {
  return std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return SameText(item.first, name); });
}

void TNameValueList::Remove(const std::string& name) {
  std::erase_if(items_, [&](const auto& item) { return SameText(item.first, name); });
}

// ------------------------------------------------------------------ TField

namespace {

// Quotes at most the first 64 bytes of the value, so a large one does not fill the message. It
// never returns, which is why the conversions below can end with a call to it.
[[noreturn]] void NotA(const TField& field, const char* what) {
  throw EDatabaseError(fmt::format("\"{}\" is not a valid {} (field {})",
                                   field.AsBytes().size() > 64 ? field.AsBytes().substr(0, 64) + "..." : field.AsBytes(),
                                   what, field.FieldName));
}

// Succeeds only when the number takes up the whole trimmed text: "1.5" passes and "1.5x" fails.
// from_chars ignores the locale but does not accept a leading plus sign, so that is skipped first.
bool ParseDouble(const std::string& text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(begin, t.data() + t.size(), value);
  return ec == std::errc() && ptr == t.data() + t.size();
}

}  // namespace

// The copy owns its bytes even when the source only borrows them, so it stays valid after the
// borrowed buffer changes. Fetching the bytes through Owned also makes the source take its own
// copy.
TField& TField::operator=(const TField& other) {
  if (this == &other) return *this;
  FieldName = other.FieldName;
  DataType = other.DataType;
  Size = other.Size;
  NativeType = other.NativeType;
  isNull_ = other.isNull_;
  value_ = other.Owned();
  borrowed_ = nullptr;
  borrowedSize_ = 0;
  return *this;
}

// Copies borrowed bytes on first use and then drops the pointer, so later calls cost nothing. The
// borrowed buffer must still be valid at that first call, and even a const read can change the
// field's internal state.
const std::string& TField::Owned() const {
  if (borrowed_) {
    value_.assign(borrowed_, borrowedSize_);
    borrowed_ = nullptr;
  }
  return value_;
}

std::string TField::AsString() const { return isNull_ ? std::string() : Owned(); }

// Tries an exact integer parse first, because a double cannot hold every 64-bit integer above
// 2^53. Null reads as 0.
int64_t TField::AsLargeInt() const {
  if (isNull_) return 0;
  std::string t = Trim(Owned());
  int64_t v = 0;
  const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(begin, t.data() + t.size(), v);
  if (ec == std::errc() && ptr == t.data() + t.size() && !t.empty()) return v;
  // Decimal columns deliver "12.00"; a whole number in that form is still an integer.
  double d;
  // The limits are -2^63 inclusive and 2^63 exclusive, the doubles that llround can return as
  // int64_t. "12.00" stops the integer parse at the point and arrives here as 12.0;
  // "9223372036854775808" overflows that parse, becomes 2^63 here and is refused.
  if (ParseDouble(t, d) && std::isfinite(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
    return std::llround(d);
  NotA(*this, "integer");
}

// Goes through the 64-bit value so that 3000000000 raises an error and does not wrap to a negative
// number.
int32_t TField::AsInteger() const {
  int64_t v = AsLargeInt();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    NotA(*this, "32-bit integer");
  return static_cast<int32_t>(v);
}

double TField::AsFloat() const {
  if (isNull_) return 0;
  double d;
  if (!ParseDouble(Owned(), d)) NotA(*this, "floating point value");
  return d;
}

// Accepts a fixed set of spellings in any letter case, with "-1" as true. Other numbers, such as
// "2", raise an error, and null reads as false.
bool TField::AsBoolean() const {
  if (isNull_) return false;
  std::string t = UpperCase(Trim(Owned()));
  if (t == "1" || t == "T" || t == "TRUE" || t == "Y" || t == "YES" || t == "-1") return true;
  if (t == "0" || t == "F" || t == "FALSE" || t == "N" || t == "NO") return false;
  NotA(*this, "Boolean value");
}

TDateTime TField::AsDateTime() const {
  if (isNull_) return 0;
  TDateTime v;
  if (!ParseDateTimeText(Owned(), v)) NotA(*this, "date and time");
  return v;
}

void TField::SaveToFile(const std::string& path) const {
  // The smart pointer closes the file when a write error throws.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw Exception(fmt::format("Unable to create file \"{}\"", path));
  const std::string_view bytes = View();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    throw Exception(fmt::format("Unable to write file \"{}\"", path));
  // Buffered bytes may reach the disk only in fclose, so its result has to be checked too.
  // release() comes first so that the file is not closed a second time.
  if (std::fclose(file.release()) != 0) throw Exception(fmt::format("Unable to write file \"{}\"", path));
}

// ------------------------------------------------------------------ TDataSet

TField& TDataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError(fmt::format("Field index out of range: {}", index));
  return fields_[static_cast<size_t>(index)];
}

// The pointer leads into fields_, so it is valid only until the query is closed or executed again.
// With duplicate column names the first one wins.
TField* TDataSet::FindField(const std::string& name) {
  for (auto& f : fields_)
    if (SameText(f.FieldName, name)) return &f;
  return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError("Field not found: " + name);
  return *f;
}

// ------------------------------------------------------------------ TUniConnection

TUniConnection::TUniConnection() = default;

TUniConnection::~TUniConnection() { Disconnect(); }

void TUniConnection::Connect() {
  if (Connected()) return;
  // The driver is kept in a local until its Connect succeeds; if that throws, driver_ is left as
  // it was.
  std::unique_ptr<IConnectionDriver> driver = CreateAccessDriver(ProviderName);
  driver->Connect(*this);
  driver_ = std::move(driver);
}

void TUniConnection::Disconnect() {
  // Statements belong to the driver's session: free them before it goes.
  for (TUniQuery* q : queries_) q->DetachFromConnection();
  queries_.clear();
  if (!driver_) return;
  try {
    driver_->Disconnect();
  } catch (...) {
    // Never raises: the session is gone either way.
  }
  driver_.reset();
}

// False also when a driver object exists but reports that its session is gone.
bool TUniConnection::Connected() const { return driver_ && driver_->Connected(); }

// Checks only that a driver exists, not that its session still works.
IConnectionDriver& TUniConnection::Driver() {
  if (!driver_) throw EDatabaseError("Connection is not connected", ProviderName);
  return *driver_;
}

// Without a connection, a temporary driver is created just to ask for its dialect, so SQL can be
// set before connecting. A provider for which none can be created counts as Generic.
TScriptDialect TUniConnection::SqlDialect() const {
  if (driver_) return driver_->Dialect();
  try {
    return CreateAccessDriver(ProviderName)->Dialect();
  } catch (const EDatabaseError&) {
    return TScriptDialect::Generic;
  }
}

// Asks the live driver when connected, otherwise a temporary one; if that cannot be created, the
// answer is a default set of features.
TDriverFeatures DriverFeatures(TUniConnection& connection) {
  if (connection.Connected()) return connection.Driver().Features();
  try {
    return CreateAccessDriver(connection.ProviderName)->Features();
  } catch (const EDatabaseError&) {
    return {};
  }
}

std::string TUniConnection::ServerVersion() const {
  if (!driver_) throw EDatabaseError("Connection is not connected", ProviderName);
  return driver_->ServerVersion();
}

// These calls go through Driver() and so raise an error when there is no driver, while
// InTransaction simply answers false.
void TUniConnection::StartTransaction() { Driver().StartTransaction(); }
void TUniConnection::Commit() { Driver().Commit(); }
void TUniConnection::Rollback() { Driver().Rollback(); }
bool TUniConnection::InTransaction() const { return driver_ && driver_->InTransaction(); }
void TUniConnection::Savepoint(const std::string& name) { Driver().Savepoint(name); }
void TUniConnection::ReleaseSavepoint(const std::string& name) { Driver().ReleaseSavepoint(name); }
void TUniConnection::RollbackToSavepoint(const std::string& name) { Driver().RollbackToSavepoint(name); }
void TUniConnection::RenewSavepoint(const std::string& name) { Driver().RenewSavepoint(name); }
void TUniConnection::ExecSQL(const std::string& sql) { Driver().ExecDirect(sql); }

// The caller may pass null when the name of the limit is not wanted.
int64_t TUniConnection::MaxValueSize(std::string* limitName) {
  std::string name;
  int64_t size = Driver().MaxValueSize(name);
  if (limitName) *limitName = name;
  return size;
}

// Does nothing without a driver, as do the next two methods.
void TUniConnection::Cancel() {
  if (driver_) driver_->Cancel();
}

void TUniConnection::EndValueReads() {
  if (driver_) driver_->EndValueReads();
}

void TUniConnection::StartWriteBack() {
  if (driver_) driver_->StartWriteBack();
}

bool TUniConnection::UndoesRefusedInsert(const std::string& schema, const std::string& table) {
  return Driver().UndoesRefusedInsert(schema, table);
}

bool TUniConnection::CanStreamValue(const std::string& schema, const std::string& table,
                                    const std::string& column, bool insert) {
  return Driver().CanStreamValue(schema, table, column, insert);
}

// The list holds plain pointers and does not own the queries. A query appears at most once and
// must detach before it is destroyed, or Disconnect would call into freed memory.
void TUniConnection::Attach(TUniQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) queries_.push_back(query);
}

void TUniConnection::Detach(TUniQuery* query) { std::erase(queries_, query); }

// ------------------------------------------------------------------ TUniQuery

TUniQuery::TUniQuery(TUniConnection* connection) : Connection(connection) {}

// Errors from closing are swallowed because a destructor must not throw. The statement is freed
// before the query leaves the connection's list.
TUniQuery::~TUniQuery() {
  try {
    Close();
  } catch (...) {
  }
  stmt_.reset();
  if (attachedTo_) attachedTo_->Detach(this);
}

// Called by Disconnect while it loops over the list of queries, so it must not call Detach, which
// would erase from that list during the loop.
void TUniQuery::DetachFromConnection() {
  active_ = false;
  eof_ = true;
  fields_.clear();
  stmt_.reset();
  attachedTo_ = nullptr;
}

// The result is closed while the statement still exists, then the statement is freed, and only
// then is the link to the connection cut.
void TUniQuery::Unprepare() {
  Close();
  stmt_.reset();
  if (attachedTo_) attachedTo_->Detach(this);
  attachedTo_ = nullptr;
}

void TUniQuery::SetSQL(const std::string& sql) {
  Unprepare();
  sql_ = sql;
  std::vector<std::string> names;
  // Only the parameter names are wanted here; the rewritten text is dropped, and EnsurePrepared
  // rewrites the SQL again in the driver's own placeholder style.
  RewriteParameters(sql_, IConnectionDriver::Placeholder::Question, names,
                    Connection ? Connection->SqlDialect() : TScriptDialect::Generic);
  std::vector<TParam> params;
  for (const auto& name : names) {
    // A name used several times gives one parameter, so "a = :id or b = :ID" yields a single
    // entry.
    if (std::any_of(params.begin(), params.end(), [&](const TParam& p) { return SameText(p.Name, name); }))
      continue;
    // A parameter that the previous SQL also had keeps its value. Its name is compared without
    // regard to case, and names no longer used are dropped with the old list.
    auto old = std::find_if(params_.begin(), params_.end(), [&](const TParam& p) { return SameText(p.Name, name); });
    params.push_back(old != params_.end() ? std::move(*old) : TParam(name));
  }
  params_ = std::move(params);
}

TParam* TUniQuery::FindParam(const std::string& name) {
  for (auto& p : params_)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

TParam& TUniQuery::ParamByName(const std::string& name) {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError("Parameter not found: " + name);
  return *p;
}

void TUniQuery::EnsurePrepared() {
  if (!Connection) throw EDatabaseError("Query has no connection");
  // A statement is reused only on the connection that made it. After Connection is changed, the
  // code below frees the old statement and prepares a new one.
  if (stmt_ && attachedTo_ == Connection) return;
  Unprepare();
  IConnectionDriver& driver = Connection->Driver();
  if (Trim(sql_).empty()) throw EDatabaseError("Query has no SQL text", Connection->ProviderName);
  std::string native = RewriteParameters(sql_, driver.PlaceholderStyle(), paramOrder_, driver.Dialect());
  std::unique_ptr<IStatementDriver> stmt = driver.CreateStatement();
  // The statement is stored only after Prepare succeeds, so a failure leaves the query unprepared
  // and the next call starts afresh.
  stmt->Prepare(native, paramOrder_.size());
  stmt_ = std::move(stmt);
  attachedTo_ = Connection;
  Connection->Attach(this);
}

void TUniQuery::Prepare() { EnsurePrepared(); }

void TUniQuery::Execute() {
  Close();
  EnsurePrepared();
  // The count comes first: several engines cannot run a second statement while a result
  // is being read.
  counted_ = QueryRecCount ? CountRows() : -1;
  // Holds pointers into params_ in binding order; a name listed twice in paramOrder_ is bound
  // twice from the same parameter.
  std::vector<const TParam*> bound;
  bound.reserve(paramOrder_.size());
  for (const auto& name : paramOrder_) bound.push_back(&ParamByName(name));
  // A provider that cannot take a stream would store it empty.
  if (!stmt_->TakesStreams())
    for (const TParam* p : bound)
      if (p->Stream())
        throw EDatabaseError("Parameter " + p->Name + " is a stream, which this provider does not take",
                             Connection->ProviderName);
  rowsAffected_ = 0;
  fetched_ = 0;
  bool hasResult = stmt_->Execute(bound);
  rowsAffected_ = stmt_->RowsAffected();
  // Without a result set the query stays inactive, which is how Open and ExecSQL tell the two
  // cases apart.
  if (!hasResult) return;
  fields_.clear();
  for (auto& column : stmt_->Columns()) {
    TField f;
    f.FieldName = column.Name;
    f.DataType = column.DataType;
    f.Size = column.Size;
    f.NativeType = column.NativeType;
    fields_.push_back(std::move(f));
  }
  // Both flags must be set before Next, which returns at once on an inactive or finished query.
  // That call reads the first row, so an empty result is active and already at its end.
  active_ = true;
  eof_ = false;
  Next();
}

void TUniQuery::ExecBatch(const std::vector<const std::vector<TParam>*>& sets,
                          std::vector<int64_t>& rowsAffected, size_t& failedAt) {
  Close();
  EnsurePrepared();
  // Each placeholder's position in Params(), found once for all the sets.
  std::vector<size_t> positions;
  positions.reserve(paramOrder_.size());
  // The address difference gives the parameter's index, since params_ is contiguous. If
  // paramOrder_ is a, b, a and Params() holds a, b, the positions are 0, 1, 0, and a set of (1, 2)
  // is bound as 1, 2, 1.
  for (const auto& name : paramOrder_)
    positions.push_back(static_cast<size_t>(&ParamByName(name) - params_.data()));
  // All sets are checked before anything is sent, so a wrong size or a stream stops the batch
  // before its first row. The pointers lead into the caller's sets, which must stay unchanged
  // until ExecuteBatch returns.
  std::vector<std::vector<const TParam*>> bound(sets.size());
  for (size_t i = 0; i < sets.size(); ++i) {
    if (sets[i]->size() != params_.size())
      throw EDatabaseError("A batch's parameter set does not match the query's parameters",
                           Connection->ProviderName);
    bound[i].reserve(positions.size());
    for (size_t position : positions) {
      const TParam& p = (*sets[i])[position];
      if (p.Stream())
        throw EDatabaseError("Parameter " + p.Name + " is a stream, which a batch does not take",
                             Connection->ProviderName);
      bound[i].push_back(&p);
    }
  }
  rowsAffected_ = 0;
  failedAt = 0;
  stmt_->ExecuteBatch(bound, rowsAffected, failedAt);
}

// The answer comes from the statement, so asking prepares the query and can raise the errors of
// preparation.
bool TUniQuery::BatchSavesRoundTrips() {
  EnsurePrepared();
  return stmt_->BatchSavesRoundTrips();
}

void TUniQuery::Open() {
  Execute();
  // By this point the statement has already run: an INSERT passed to Open has taken effect before
  // the error is raised.
  if (!active_) throw EDatabaseError("The statement returned no result set", Connection->ProviderName);
}

void TUniQuery::ExecSQL() {
  Execute();
  // An unwanted result is closed at once so that it does not stay open on the connection.
  if (active_) Close();
}

void TUniQuery::Close() {
  if (active_ && stmt_) {
    // The flags are cleared before CloseResult, so if that throws, the query already counts as
    // closed and a later Close does not call it again.
    active_ = false;
    eof_ = true;
    stmt_->CloseResult();
  }
  active_ = false;
  eof_ = true;
  fields_.clear();
}

void TUniQuery::Next() {
  if (!active_ || eof_) return;
  // Overwrites the same field objects, so a TField reference stays valid from row to row while its
  // value changes.
  if (stmt_->Fetch(fields_))
    ++fetched_;
  else
    eof_ = true;
}

// Returns -1 when the number is not known. For a result of three rows, Execute fetches the first,
// two calls of Next fetch the others, and a third finds the end, leaving fetched_ at 3.
int64_t TUniQuery::RecordCount() {
  if (!active_) return -1;
  if (eof_) return fetched_;  // the whole result has been read: exact
  if (counted_ >= 0) return counted_;
  if (!QueryRecCount) return -1;
  // Asked for only now: count beside the open cursor (engines that cannot run a second
  // statement meanwhile answer -1).
  counted_ = CountRows();
  return counted_;
}

int64_t TUniQuery::CountRows() { return CountResultRows(Connection, sql_, params_); }

int64_t CountResultRows(TUniConnection* connection, const std::string& sql, const std::vector<TParam>& params) {
  if (!connection) return -1;
  const TScriptDialect dialect = connection->SqlDialect();
  // Only statements that begin with SELECT or WITH are wrapped as a subquery; anything else is
  // reported as unknown without being run.
  if (!SqlStartsWithWord(sql, dialect, "SELECT") && !SqlStartsWithWord(sql, dialect, "WITH")) return -1;
  std::string inner = Trim(sql);
  while (!inner.empty() && inner.back() == ';') inner = Trim(inner.substr(0, inner.size() - 1));
  try {
    TUniQuery counter(connection);
    // The line break before the closing parenthesis matters: if the SQL ends in a "--" comment,
    // the parenthesis would otherwise become part of it.
    counter.SetSQL("select count(*) from (" + inner + "\n) vk_count");
    // The wrapped text has its own parameter list, so the values are copied over by name. One that
    // was not given makes the count unknown.
    for (auto& p : counter.Params()) {
      const auto given = std::find_if(params.begin(), params.end(),
                                      [&](const TParam& g) { return SameText(g.Name, p.Name); });
      if (given == params.end()) return -1;
      p = *given;
    }
    counter.Open();
    int64_t count = counter.Eof() ? -1 : counter.Fields(0).AsLargeInt();
    counter.Close();
    return count;
  } catch (const EDatabaseError&) {
    // A count is only an extra, so a database error here, such as an engine refusing the subquery,
    // gives -1 and does not fail the caller's own query.
    return -1;
  }
}

// ------------------------------------------------------------------ TUniScript

namespace {

// The first line of a statement, cut to about 100 bytes at a character boundary.
std::string FirstLineOf(const std::string& text) {
  const size_t limit = 100;
  std::string line = text.substr(0, text.find('\n'));
  // A script with CRLF line ends leaves the carriage return at the end of the line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() <= limit) return line;
  // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back to the start of the
  // character it would split. With a three-byte character at bytes 99 to 101, it moves from 100 to
  // 99 and the whole character is left out.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "...";
}

}  // namespace

// Carries over the provider, the error codes and the connection state, so a handler for
// EDatabaseError sees the same details as for the original error.
ESqlScriptError::ESqlScriptError(const EDatabaseError& cause, size_t line, const std::string& text)
    : EDatabaseError(cause.Message(), cause.Provider, cause.NativeCode, cause.SqlState, cause.ConnectionUsable),
      Line(line), FirstLine(FirstLineOf(text)) {}

ESqlScriptError::ESqlScriptError(const std::string& message, size_t line, const std::string& text)
    : EDatabaseError(message), Line(line), FirstLine(FirstLineOf(text)) {}

std::string ESqlScriptError::Located() const {
  return Message() + " (line " + std::to_string(Line) + ": " + FirstLine + ")";
}

void TUniScript::Execute() {
  if (!Connection) throw EDatabaseError("Script has no connection");
  // The whole script is split before the first statement runs, so text that the splitter refuses
  // stops the script with nothing executed.
  const std::vector<TSqlStatement> statements = SplitSqlScript(SQL, Connection->SqlDialect());
  for (const auto& statement : statements) {
    try {
      Connection->ExecSQL(statement.Text);
    } catch (const EDatabaseError& error) {
      // Aborting is the default, so without a handler the first error ends the script. A handler
      // that sets another action lets it go on with the next statement. Statements that ran
      // earlier are not undone here.
      TErrorAction action = TErrorAction::eaAbort;
      if (OnError) OnError(OnErrorContext, error, statement, action);
      if (action == TErrorAction::eaAbort) throw ESqlScriptError(error, statement.Line, statement.Text);
    }
  }
}

// ------------------------------------------------------------------ TUniMetaData

void TUniMetaData::Open() {
  Close();
  if (!Connection) throw EDatabaseError("Metadata request has no connection");
  std::vector<std::string> columns;
  rows_.clear();
  // If this throws, the request stays closed, because active_ is set only further down.
  Connection->Driver().MetaData(MetaDataKind, Restrictions, columns, rows_);
  fields_.clear();
  for (const auto& name : columns) {
    TField f;
    f.FieldName = name;
    // The type is chosen by column name alone: the names listed here become integers and all
    // others strings.
    f.DataType = (name == "COLUMN_POSITION" || name == "DATA_LENGTH" || name == "DATA_PRECISION" ||
                  name == "DATA_SCALE" || name == "NULLABLE" || name == "UNIQUE")
                     ? ftInteger
                     : ftString;
    fields_.push_back(std::move(f));
  }
  active_ = true;
  row_ = 0;
  Load();
}

void TUniMetaData::Close() {
  active_ = false;
  rows_.clear();
  row_ = 0;
  fields_.clear();
}

// row_ may reach rows_.size(), the position after the last row, but goes no further.
void TUniMetaData::Next() {
  if (!active_ || row_ >= rows_.size()) return;
  ++row_;
  Load();
}

void TUniMetaData::Load() {
  // Past the last row the fields are left untouched, so they still hold that row's values; on an
  // empty result they stay as newly created.
  if (row_ >= rows_.size()) return;
  const auto& row = rows_[row_];
  for (size_t i = 0; i < fields_.size(); ++i) {
    // A row shorter than the column list gives null for its missing cells, just as an empty cell
    // does.
    if (i < row.size() && row[i])
      fields_[i].SetValue(*row[i]);
    else
      fields_[i].SetNull();
  }
}
