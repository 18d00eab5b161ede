/*
 * Holds the ground shared by the database drivers: a registry that maps provider names to
 * factories, default batch and savepoint behaviour, parameter rewriting, catalog requests and
 * date-time text. A driver is obtained through CreateAccessDriver, which looks up the factory and
 * calls it. SQL rewriting goes through one lexer-based copier, so quoted text and comments pass
 * unchanged. Date-times count days from 1899-12-30, and the formatter and parser share that base.
 */
#include "database/dac/UAccessDriver.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

#include "core/UTimeUtils.h"

// ------------------------------------------------------------------ the provider list

namespace {

// Every access to factories after the first construction must hold lock.
struct TRegistry {
  std::mutex lock;
  std::map<std::string, TDriverFactory> factories;  // key: provider name in upper case
};

TRegistry& Registry() {
  // The static initialiser runs once even when threads race, so the built-in providers are added
  // without taking the lock. VkAddBuiltInProviders must add through the list it is given, because
  // calling back into Registry during this initialisation is undefined. The object is never
  // deleted, which keeps it usable while other statics are being destroyed.
  static TRegistry* registry = [] {
    struct TList : IDriverList {
      TRegistry* r;
      void Add(const std::string& name, TDriverFactory f) override { r->factories[UpperCase(name)] = std::move(f); }
    } list;
    list.r = new TRegistry;
    if (VkAddBuiltInProviders) VkAddBuiltInProviders(list);
    return list.r;
  }();
  return *registry;
}

}  // namespace

// Installs a factory and hands back the one it replaces, or an empty one, so a caller can put the
// earlier factory back later. Passing an empty factory just removes the entry. Names match without
// regard to case.
TDriverFactory RegisterAccessDriver(const std::string& providerName, TDriverFactory factory) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::string key = UpperCase(providerName);
  TDriverFactory previous;
  auto it = r.factories.find(key);
  if (it != r.factories.end()) {
    previous = std::move(it->second);
    r.factories.erase(it);
  }
  if (factory) r.factories[key] = std::move(factory);
  return previous;
}

std::unique_ptr<IConnectionDriver> CreateAccessDriver(const std::string& providerName) {
  TRegistry& r = Registry();
  // The factory is copied under the lock and called after its release, so a slow factory blocks
  // nobody and one that uses the registry itself does not deadlock on the non-recursive mutex.
  TDriverFactory factory;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.factories.find(UpperCase(providerName));
    if (it == r.factories.end()) throw EDatabaseError("Unknown provider: " + providerName);
    factory = it->second;
  }
  return factory();
}

// ------------------------------------------------------------------ default savepoints

void IStatementDriver::ExecuteBatch(const std::vector<std::vector<const TParam*>>& sets,
                                    std::vector<int64_t>& rowsAffected, size_t& failedAt) {
  rowsAffected.clear();
  // The caller's failedAt is the loop counter itself. If set 2 throws, failedAt is 2 and
  // rowsAffected holds the counts of sets 0 and 1; after full success failedAt equals sets.size().
  for (failedAt = 0; failedAt < sets.size(); ++failedAt) {
    // An open result is closed before the next set executes on the same statement.
    if (Execute(sets[failedAt])) CloseResult();
    rowsAffected.push_back(RowsAffected());
  }
}

void IConnectionDriver::Savepoint(const std::string& name) {
  // The name goes into the SQL text unquoted, so it must pass the identifier check first; the two
  // methods below rely on the same check.
  CheckPlainIdentifier(name, "savepoint");
  ExecDirect("SAVEPOINT " + name);
}

void IConnectionDriver::ReleaseSavepoint(const std::string& name) {
  CheckPlainIdentifier(name, "savepoint");
  ExecDirect("RELEASE SAVEPOINT " + name);
}

void IConnectionDriver::RollbackToSavepoint(const std::string& name) {
  CheckPlainIdentifier(name, "savepoint");
  ExecDirect("ROLLBACK TO SAVEPOINT " + name);
}

// Moves the savepoint to the present state: a later rollback to the name then keeps the work done
// up to this call. If the release throws, no new savepoint is set.
void IConnectionDriver::RenewSavepoint(const std::string& name) {
  ReleaseSavepoint(name);
  Savepoint(name);
}

// ------------------------------------------------------------------ parameters

namespace {

bool IsIdentStart(char c) {
  // Bytes from 0x80 up count as letters, which keeps UTF-8 names in one piece. The cast is needed
  // because char may be signed.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }

}  // namespace

namespace {

// Copies `sql`, handing each position outside quoted text, quoted names and comments to
// `token`, which either appends what stands there to `out` and returns the index after
// it, or returns npos to have the character copied.
template <class Token>
std::string CopyOutsideQuotes(const std::string& sql, TScriptDialect dialect, Token&& token) {
  std::string out;
  out.reserve(sql.size());
  TSqlLexer lexer(sql, dialect);
  TSqlToken t;
  while (lexer.Next(t)) {
    if (t.Kind == TSqlTokenKind::Symbol || t.Kind == TSqlTokenKind::Word) {
      // A parameter or placeholder starts at a symbol (":name") or is a word ("$1").
      if (size_t next = token(t.Begin, out); next != std::string::npos) {
        // The consumed text may span several tokens, as ":name" is a symbol followed by a word, so
        // the lexer must resume after all of it or the name would be copied again.
        lexer.MoveTo(next);
        continue;
      }
    }
    out.append(sql, t.Begin, t.End - t.Begin);
  }
  return out;
}

}  // namespace

// Turns ":name" parameters into the driver's placeholders and lists the names by position. A
// repeated name gets a new position each time: "a = :x or b = :x" becomes "a = $1 or b = $2" with
// names x, x, or two "?" in the other style.
std::string RewriteParameters(const std::string& sql, IConnectionDriver::Placeholder style,
                              std::vector<std::string>& names, TScriptDialect dialect) {
  names.clear();
  const size_t n = sql.size();
  return CopyOutsideQuotes(sql, dialect, [&](size_t i, std::string& out) -> size_t {
    if (sql[i] != ':' || i + 1 >= n) return std::string::npos;
    if (sql[i + 1] == ':') {  // a cast, never a parameter
      // Both colons are consumed together; otherwise the second one in "a::int" would start a
      // parameter named int.
      out += "::";
      return i + 2;
    }
    // A colon before a digit, as in the array slice "[1:2]", is copied as it stands.
    if (!IsIdentStart(sql[i + 1])) return std::string::npos;
    size_t j = i + 1;
    while (j < n && IsIdentChar(sql[j])) ++j;
    names.push_back(sql.substr(i + 1, j - i - 1));
    if (style == IConnectionDriver::Placeholder::DollarNumber)
      out += fmt::format("${}", names.size());
    else
      out += '?';
    return j;
  });
}

// Puts text in place of each "$number" placeholder and leaves the other numbers as they are,
// without renumbering. The inserted text is not scanned again, so a "$2" inside it stays.
std::string ReplaceNumberedPlaceholder(const std::string& nativeSql, size_t number, const std::string& text) {
  const size_t n = nativeSql.size();
  return CopyOutsideQuotes(nativeSql, TScriptDialect::PostgreSQL, [&](size_t i, std::string& out) -> size_t {
    // A "$" that continues an identifier, as in "a$1", is not a placeholder.
    if (nativeSql[i] != '$' || (i > 0 && IsIdentChar(nativeSql[i - 1]))) return std::string::npos;
    size_t j = i + 1;
    size_t value = 0;
    while (j < n && nativeSql[j] >= '0' && nativeSql[j] <= '9') value = value * 10 + static_cast<size_t>(nativeSql[j++] - '0');
    if (j == i + 1) return std::string::npos;
    if (value == number)
      out += text;
    else
      out.append(nativeSql, i, j - i);
    return j;
  });
}

// ------------------------------------------------------------------ helpers

void CheckPlainIdentifier(const std::string& name, const char* what) {
  // Only ASCII letters, digits and "_" pass, with no digit in front; an empty name is refused.
  bool ok = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name)
    ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  if (!ok) throw EDatabaseError(fmt::format("Invalid {} name: \"{}\"", what, name));
}

bool IsTextLobType(TFieldType type) {
  return type == ftMemo || type == ftFmtMemo || type == ftWideMemo || type == ftOraClob;
}

// The default format gives the shortest decimal text that reads back as the same double, such as
// "0.1", whatever the locale.
std::string FormatFloatText(double value) { return fmt::format("{}", value); }

// The order in these lists is binding: MetaData returns the list as the column names of the rows
// its reader fills, so list and reader must change together.
const std::vector<std::string> kTablesMetaColumns = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"};
const std::vector<std::string> kColumnsMetaColumns = {
    "TABLE_CATALOG", "TABLE_SCHEMA",   "TABLE_NAME", "COLUMN_NAME", "COLUMN_POSITION", "DATA_TYPE",
    "DATA_LENGTH",   "DATA_PRECISION", "DATA_SCALE", "NULLABLE",    "DEFAULT_VALUE"};
const std::vector<std::string> kIndexesMetaColumns = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME",
                                                      "UNIQUE"};
const std::vector<std::string> kIndexColumnsMetaColumns = {"TABLE_CATALOG", "TABLE_SCHEMA",    "TABLE_NAME", "INDEX_NAME",
                                                           "COLUMN_NAME",   "COLUMN_POSITION", "SORT_ORDER"};
const std::vector<std::string> kSpecialColumnsMetaColumns = {"TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"};

void TCatalogDriver::MetaData(const std::string& kind, const TNameValueList& restrictions,
                              std::vector<std::string>& columns, TMetaRows& rows) {
  using TReader = void (TCatalogDriver::*)(const TNameValueList&, TMetaRows&);
  static const struct {
    const char* Kind;
    const std::vector<std::string>* Columns;
    TReader Read;
  } kinds[] = {{"Tables", &kTablesMetaColumns, &TCatalogDriver::MetaTables},
               {"Columns", &kColumnsMetaColumns, &TCatalogDriver::MetaColumns},
               {"Indexes", &kIndexesMetaColumns, &TCatalogDriver::MetaIndexes},
               {"IndexColumns", &kIndexColumnsMetaColumns, &TCatalogDriver::MetaIndexColumns},
               {"SpecialColumns", &kSpecialColumnsMetaColumns, &TCatalogDriver::MetaSpecialColumns}};
  // Kinds match without regard to case. An unknown kind throws before columns or rows is touched.
  for (const auto& k : kinds) {
    if (!SameText(kind, k.Kind)) continue;
    columns = *k.Columns;
    rows.clear();
    (this->*k.Read)(restrictions, rows);
    return;
  }
  throw EDatabaseError("Unknown metadata kind: " + kind, Provider());
}

// Runs a query with text parameters and appends its rows to the caller's list, which is not
// cleared first.
void FetchTextRows(IStatementDriver& statement, const std::string& sql, const std::vector<std::string>& params,
                   std::vector<std::vector<std::optional<std::string>>>& rows) {
  statement.Prepare(sql, params.size());
  std::vector<TParam> values;
  for (const auto& p : params) {
    values.emplace_back("p");
    values.back().SetAsString(p);
  }
  // Pointers are taken only once values is complete, since a growing vector may move its elements.
  std::vector<const TParam*> pointers;
  for (const auto& v : values) pointers.push_back(&v);
  statement.Execute(pointers);
  std::vector<TField> row(statement.Columns().size());
  while (statement.Fetch(row)) {
    std::vector<std::optional<std::string>> cells;
    // NULL becomes an empty optional, which keeps it distinct from an empty string.
    for (const auto& f : row) cells.push_back(f.IsNull() ? std::nullopt : std::optional<std::string>(f.AsBytes()));
    rows.push_back(std::move(cells));
  }
}

namespace {

constexpr int64_t kUnixEpochAsDateTime = 25569;  // 1970-01-01 in days since 1899-12-30
constexpr int64_t kMsPerDay = 86400000;

// Reads exactly the given count of digits, so "7:" fails where two are wanted. The position
// advances only on success, but value may hold a partial number after a failure.
bool ReadNumber(const std::string& s, size_t& i, size_t digits, int& value) {
  if (i + digits > s.size()) return false;
  value = 0;
  for (size_t k = 0; k < digits; ++k) {
    char c = s[i + k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  i += digits;
  return true;
}

// Reads "hh:mm" with optional seconds and decimals and returns the share of a day, so "06:00"
// gives 0.25.
bool ReadTime(const std::string& s, size_t& i, double& fraction) {
  int h, mi, sec = 0;
  double ms = 0;
  if (!ReadNumber(s, i, 2, h) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, 2, mi)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadNumber(s, i, 2, sec)) return false;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      ++i;
      // The first decimal is worth 100 ms, the next 10, then 1: ".25" gives 200 + 50 = 250 ms.
      // Further digits only influence the rounding below.
      double scale = 100;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ms += (s[i] - '0') * scale;
        scale /= 10;
        ++i;
      }
    }
  }
  if (h > 23 || mi > 59 || sec > 59) return false;
  fraction = (static_cast<double>(h) * 3600000 + mi * 60000 + sec * 1000 + std::round(ms)) / kMsPerDay;
  return true;
}

}  // namespace

std::string FormatDateTimeText(TDateTime value) {
  // Truncation is towards zero and the time is the absolute remainder, so -1.25 is day -1 at
  // 06:00, that is 1899-12-29 06:00:00.
  double whole = std::trunc(value);
  int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  int64_t days = static_cast<int64_t>(whole);
  if (ms >= kMsPerDay) { ms -= kMsPerDay; days += value < 0 ? -1 : 1; }
  int64_t y; unsigned m, d;
  CivilFromDays(days - kUnixEpochAsDateTime, y, m, d);
  std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, d, ms / 3600000,
                                 ms / 60000 % 60, ms / 1000 % 60);
  // Milliseconds appear only when they are not zero: half a second adds ".500".
  if (ms % 1000) text += fmt::format(".{:03}", ms % 1000);
  return text;
}

// Accepts a date, a date with a time, or a time alone, after leading blanks or tabs. The caller's
// value is written only on success.
bool ParseDateTimeText(const std::string& raw, TDateTime& value) {
  size_t b = raw.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string s = raw.substr(b);
  size_t i = 0;
  double fraction = 0;
  // A colon at index 2 cannot occur in a date with a four-digit year, so it marks a bare time:
  // "10:30" gives 0.4375 on day 0.
  if (s.size() >= 5 && s[2] == ':') {  // a time alone
    if (!ReadTime(s, i, fraction)) return false;
    value = fraction;
    return true;
  }
  int y, m, d;
  if (!ReadNumber(s, i, 4, y) || i >= s.size() || s[i] != '-') return false;
  ++i;
  if (!ReadNumber(s, i, 2, m) || i >= s.size() || s[i] != '-') return false;
  ++i;
  if (!ReadNumber(s, i, 2, d) || m < 1 || m > 12 || d < 1 || d > 31) return false;
  if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
    ++i;
    if (!ReadTime(s, i, fraction)) return false;
  }
  // What may follow: a time-zone suffix ("+02", "Z") or blanks.
  if (i < s.size() && !(s[i] == '+' || s[i] == '-' || s[i] == 'Z' || s[i] == ' ')) return false;
  // A zone suffix is accepted but not applied: "2024-01-01 12:00+02" gives 45292.5, the clock time
  // as written.
  double days = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) +
                                    kUnixEpochAsDateTime);
  // Before 1899-12-30 the fraction still counts forward from midnight (the date-time convention).
  value = days >= 0 ? days + fraction : days - fraction;
  return true;
}
