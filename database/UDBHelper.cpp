/*
 * Builds the SQL text that differs between databases, with defaults that a dialect class overrides
 * where its syntax departs from them. The builders call the virtual QuoteName, GetDefaultClause
 * and GetAutoIncrementClause, so overriding one of these changes the column definitions, and with
 * them the add and alter statements built on top. Default values pass through a small classifier
 * that decides whether text is already SQL or must become a string literal. Nothing here runs a
 * statement or keeps state; the texts go back to the caller.
 */
#include "database/UDBHelper.h"

#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "database/UNameText.h"

using namespace vkdb;

std::string TDBHelper::QuoteName(const std::string& name) const { return name; }

// Works out the quote characters by experiment, since QuoteName is the sole source the base has
// for them. With a dialect that encloses in brackets, the name "[t]" comes back unchanged, the
// probe gives "[x]", and the "]" in the name then switches to double quotes, giving "\"[t]\"".
std::string TDBHelper::QuoteExactName(const std::string& name) const {
  const std::string quoted = QuoteName(name);
  if (quoted != name) return quoted;  // the dialect enclosed and escaped it
  // Passed through: find the dialect's quote characters from a plain name.
  const std::string probe = QuoteName("x");
  char open = '"', close = '"';
  // A probe of another shape, such as a bare "x" from a dialect that quotes nothing, keeps the
  // double quotes set above.
  if (probe.size() == 3 && probe[1] == 'x') {
    open = probe[0];
    close = probe[2];
  }
  // Brackets cannot escape "]" in SQLite (nor in the DBF tables read through it).
  if (open == '[' && name.find(']') != std::string::npos) open = close = '"';
  return vkdb::EncloseEscaped(name, open, close);
}

// A schema of blanks counts as none, so no stray "." is written. Both parts are quoted separately;
// quoting the joined text would turn the dot into part of one name.
std::string TDBHelper::QualifyName(const std::string& schema, const std::string& name) const {
  std::string s = Trim(schema);
  std::string quoted = QuoteName(Trim(name));
  return s.empty() ? quoted : QuoteName(s) + "." + quoted;
}

// The enclosing quotes are left to the caller.
std::string TDBHelper::EscapeString(const std::string& text) const {
  return ReplaceAll(text, "'", "''");
}

std::string TDBHelper::GetUpsertSQL(const std::string&, const std::string&, const std::string&,
                                    const TStringList&, const TStringList&) const {
  throw EAbstractError();
}

std::string TDBHelper::GetParamExpression(const std::string& name, const std::string&) const {
  return ":" + name;
}

std::string TDBHelper::GetNowFunction() const { return {}; }

std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
  if (NeedsStringToDateFunction())
    throw Exception(fmt::format("Class: {} Should implement GetStringToDateFunction", ClassName()));
  return {};
}

std::string TDBHelper::GetServerTimeSQL() const { return {}; }

// The base ignores the row count and hands back the whole query, so a caller must not take the
// result as limited unless the dialect overrides this.
std::string TDBHelper::LimitRows(const std::string& query, int, TUniConnection*) const {
  return query;
}

std::string TDBHelper::GetColumnSelectExpression(const std::string& column, const std::string&) const {
  return QuoteName(column);
}

std::string TDBHelper::GetTrimmedColumnSelectExpression(const std::string& column,
                                                        const std::string&) const {
  return QuoteName(column);
}

std::string TDBHelper::GetBlobTypeNames() const { return "BLOB"; }
std::string TDBHelper::GetClobTypeNames() const { return "CLOB"; }
// Goes through the virtual call, so a dialect that overrides GetClobTypeNames changes this answer
// too.
std::string TDBHelper::GetWideClobTypeNames() const { return GetClobTypeNames(); }
std::string TDBHelper::GetAutoIncrementClause() const { return {}; }

namespace {

// Accepts an optional sign, digits with at most one point, and an optional exponent. "-.5" and
// "1." pass; "." fails for want of a digit, and "1e" for want of an exponent digit.
bool IsNumberText(const std::string& t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t start = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    if (i == start) return false;
  }
  return i == t.size();
}

// The dot admits qualified function names such as "dbo.f", and bytes from 0x80 up admit letters
// encoded in UTF-8. The casts matter: isalnum is undefined for a negative char.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// 'text' with its quotes doubled, optionally followed by a cast as PostgreSQL reports it
// ('anon'::character varying).
bool IsQuotedLiteral(const std::string& t) {
  // A lone quote is too short to be a literal, as it would have to open and close at once.
  if (t.size() < 2 || t[0] != '\'') return false;
  size_t i = 1;
  for (;;) {
    const size_t q = t.find('\'', i);
    if (q == std::string::npos) return false;
    // A doubled quote is a character of the text, so the search resumes behind both. In 'it''s'
    // the quotes at 3 and 4 are skipped and the one at 6 ends the literal.
    if (q + 1 < t.size() && t[q + 1] == '\'') {
      i = q + 2;
      continue;
    }
    i = q + 1;
    break;
  }
  if (i == t.size()) return true;
  if (t.compare(i, 2, "::") != 0) return false;
  for (size_t j = i + 2; j < t.size(); ++j)
    if (!IsNameChar(t[j]) && t[j] != ' ' && t[j] != '(' && t[j] != ')' && t[j] != ',') return false;
  // A bare "::" with no type name behind it is refused.
  return i + 2 < t.size();
}

// name(...) or (...), the parentheses balanced outside quoted text.
bool IsCallOrParenthesised(const std::string& t) {
  // Zero name characters are allowed, which is how a plain "(...)" is accepted.
  size_t i = 0;
  while (i < t.size() && IsNameChar(t[i])) ++i;
  if (i >= t.size() || t[i] != '(' || t.back() != ')') return false;
  int depth = 0;
  bool quoted = false;
  for (size_t j = i; j < t.size(); ++j) {
    const char c = t[j];
    // A doubled quote flips the flag twice and so leaves it as it was; no separate case is needed.
    if (c == '\'') quoted = !quoted;
    else if (quoted) continue;
    else if (c == '(') ++depth;
    else if (c == ')' && --depth == 0 && j + 1 != t.size()) return false;
  }
  return depth == 0 && !quoted;
}

// Looks for a part of the type text, so "varchar(20)" and "NVARCHAR" both count as text.
bool IsTextType(const std::string& type) {
  const std::string lower = LowerCase(type);
  for (const char* word : {"char", "text", "clob", "memo", "string"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string DefaultValueSQL(const std::string& value, const std::string& fieldType) {
  const std::string t = Trim(value);
  const std::string upper = UpperCase(t);
  const bool text = IsTextType(fieldType);
  // Tested before the column type matters, so a literal for a text column is not quoted a second
  // time. An unclosed "'abc" fails both tests and ends up as the string '''abc'.
  if (IsQuotedLiteral(t) || IsCallOrParenthesised(t)) return t;
  if (upper == "NULL" || upper == "CURRENT_TIMESTAMP" || upper == "CURRENT_DATE" || upper == "CURRENT_TIME" ||
      upper == "LOCALTIMESTAMP" || upper == "LOCALTIME")
    return t;
  // For an integer column "10" stays 10, while for "varchar(5)" it becomes '10'; TRUE and FALSE
  // follow the same rule.
  if (!text && (IsNumberText(t) || upper == "TRUE" || upper == "FALSE")) return t;
  // Quotes the untrimmed value, since blanks at the ends may belong to the string. An empty value
  // gives ''.
  return "'" + ReplaceAll(value, "'", "''") + "'";
}

// Expects a non-empty DefaultValue, which GetColumnDefinition checks beforehand; an empty one on a
// non-boolean column would yield DEFAULT '' instead of no default.
std::string TDBHelper::GetDefaultClause(const TFieldInfo& field) const {
  if (field.FieldType != "boolean")
    return " DEFAULT " + DefaultValueSQL(field.DefaultValue, field.FieldType) + " ";
  if (Contains(field.DefaultValue, "1")) return " DEFAULT '1' ";
  if (field.DefaultValue == "0") return " DEFAULT '0' ";
  // Other spellings of a Boolean: read them the way flags are read, else no clause
  // rather than a wrong value.
  std::string lower = LowerCase(Trim(field.DefaultValue));
  if (lower == "true" || lower == "t" || lower == "yes" || lower == "y") return " DEFAULT '1' ";
  if (lower == "false" || lower == "f" || lower == "no" || lower == "n") return " DEFAULT '0' ";
  return {};
}

bool TDBHelper::CanEditTableStruct() const { return true; }
bool TDBHelper::CanRenameTable() const { return true; }

std::string TDBHelper::GetRenameTableSQL(const std::string& oldName, const std::string& newName) const {
  return fmt::format("ALTER TABLE {} RENAME TO {};", oldName, newName);
}

// The type text is placed as it stands, while the name is quoted here, so callers pass it plain.
// An integer field "id" that is not null gives "id integer not null " in the base.
std::string TDBHelper::GetColumnDefinition(const TFieldInfo& field) const {
  std::string result = QuoteName(field.Name) + " " + field.FieldType;
  if (!field.DefaultValue.empty()) result += GetDefaultClause(field);
  if (field.NotNull) result += " not null ";
  // A primary key by itself adds nothing to the definition; the clause appears just for a key that
  // also auto-increments, and the base clause is empty.
  if (field.PrimaryKey && field.AutoIncrement) {
    std::string clause = GetAutoIncrementClause();
    if (!clause.empty()) result += " " + clause;
  }
  return result;
}

bool TDBHelper::CanPositionColumn() const { return false; }
bool TDBHelper::CanDropColumn() const { return true; }
bool TDBHelper::CanRenameColumn() const { return true; }

std::string TDBHelper::GetRenameColumnSQL(const std::string& table, const std::string& oldName,
                                          const std::string& newName) const {
  return fmt::format("ALTER TABLE {} RENAME COLUMN {} TO {};", table, oldName, newName);
}

bool TDBHelper::CanAlterColumn() const { return true; }

// The old field is ignored: the statement restates the full new definition, not the difference.
std::string TDBHelper::GetAlterColumnSQL(const std::string& table, const TFieldInfo&,
                                         const TFieldInfo& newField) const {
  return fmt::format("ALTER TABLE {} ALTER COLUMN {};", table, GetColumnDefinition(newField));
}

bool TDBHelper::CanAlterColumnDefault() const { return true; }
bool TDBHelper::CanAlterColumnNullable() const { return true; }
bool TDBHelper::CanAlterColumnKey() const { return true; }

std::string TDBHelper::GetDropIndexSQL(const std::string&, const std::string& indexName) const {
  return fmt::format("DROP INDEX {};", indexName);
}

bool TDBHelper::CanAlterIndex() const { return false; }
bool TDBHelper::CanCountRecords(TUniConnection*, const std::string&) const { return true; }
void TDBHelper::AdjustFieldTypes(TStringList&) const {}

std::string TDBHelper::GetAddColumnSQL(const std::string& table, const std::string& previousColumn,
                                       const TFieldInfo& field) const {
  std::string position;
  // An empty previous column means the first place. Where the dialect cannot position columns, the
  // argument is ignored and no position is written.
  if (CanPositionColumn()) position = previousColumn.empty() ? " FIRST" : " AFTER " + previousColumn;
  return fmt::format("ALTER TABLE {} ADD {}{};", table, GetColumnDefinition(field), position);
}

std::string TDBHelper::GetDropColumnSQL(const std::string& table, const std::string& column) const {
  return fmt::format("ALTER TABLE {} DROP COLUMN {};", table, column);
}

std::string TDBHelper::GetCreateIndexSQL(const std::string& table, const TIndexInfo& index) const {
  // The type is compared exactly, so any text other than "UNIQUE" gives a plain index. Columns
  // goes in as one ready-made list.
  return fmt::format("CREATE {} INDEX {} ON {} ({});", index.IndexType == "UNIQUE" ? "UNIQUE" : "",
                     index.Name, table, index.Columns);
}

// Values are SQL texts placed unescaped, so the caller passes parameters or finished literals.
// With unquoted names, key "id", columns id and name, values ":id" and ":name" and the key
// skipped, the result is Columns "id,name", Values ":id,:name", Assignments "name=:name" and
// KeyCondition "id=:id".
TDBHelper::TUpsertParts TDBHelper::BuildUpsertParts(const std::string& schema,
                                                    const std::string& table,
                                                    const std::string& keyColumn,
                                                    const TStringList& columns,
                                                    const TStringList& values,
                                                    bool skipKeyInAssignments,
                                                    bool requireKey) const {
  TUpsertParts parts;
  parts.Table = QualifyName(schema, table);
  parts.Key = QuoteName(keyColumn);
  int keyIndex = -1;
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string value = i < values.size() ? values[i] : std::string();
    const std::string quoted = QuoteName(columns[i]);
    if (keyIndex < 0 && columns[i] == keyColumn) keyIndex = static_cast<int>(i);
    if (i) {
      parts.Columns += ",";
      parts.Values += ",";
    }
    parts.Columns += quoted;
    parts.Values += value;
    if (skipKeyInAssignments && columns[i] == keyColumn) continue;
    // Tests the list itself rather than i: when the key comes first and is skipped, testing i
    // would start the list with a comma.
    if (!parts.Assignments.empty()) parts.Assignments += ",";
    parts.Assignments += quoted + "=" + value;
  }
  if (keyIndex < 0) {
    if (requireKey) throw Exception(fmt::format("List index ({}) out of bounds", keyIndex));
    // KeyCondition stays empty here, although Key is filled; a caller that passes requireKey as
    // false must allow for that.
    return parts;
  }
  size_t k = static_cast<size_t>(keyIndex);
  parts.KeyCondition = parts.Key + "=" + (k < values.size() ? values[k] : std::string());
  return parts;
}

std::string TDBHelper::QuotePair(const std::string& name, char open, char close) {
  // Avoids enclosing a name twice, at the price of ambiguity for names that merely look enclosed;
  // QuoteExactName deals with those.
  if (IsEnclosed(name, open, close)) return name;
  return EncloseEscaped(name, open, close);
}

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// When `text` at `pos` holds `word` (ASCII, any case) as a whole word, the position
// after it; else npos.
size_t MatchWord(const std::string& text, size_t pos, const std::string& word) {
  // `word` must be given in lower case, as only the text is lowered. This length check also keeps
  // substr from raising on a position past the end.
  if (pos + word.size() > text.size()) return std::string::npos;
  if (LowerCase(text.substr(pos, word.size())) != word) return std::string::npos;
  size_t end = pos + word.size();
  // Refuses a longer word, so "selection" is not taken for "select".
  if (end < text.size() && IsWordChar(text[end])) return std::string::npos;
  return end;
}

// Counts control characters such as tabs and line breaks as blanks. Without the unsigned cast,
// UTF-8 bytes could compare as negative and be skipped too.
size_t SkipBlanks(const std::string& text, size_t pos) {
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= ' ') ++pos;
  return pos;
}

}  // namespace

std::string TDBHelper::LimitWithTop(const std::string& query, int rowCount) {
  size_t afterSelect = MatchWord(query, SkipBlanks(query, 0), "select");
  // Only a query that begins with SELECT can take TOP; anything else (WITH, EXEC) is
  // left as it is rather than made invalid.
  if (afterSelect == std::string::npos) return query;
  std::string head = "select";
  size_t rest = afterSelect;
  size_t wordStart = SkipBlanks(query, afterSelect);
  // TOP has to follow DISTINCT or ALL, so the quantifier moves into the head. "SELECT DISTINCT a
  // FROM t" with 10 rows has rest at 15 and becomes "select distinct top 10 a FROM t".
  for (const char* quantifier : {"distinct", "all"}) {
    size_t end = MatchWord(query, wordStart, quantifier);
    if (end != std::string::npos) {
      head += std::string(" ") + quantifier;
      rest = end;
      break;
    }
  }
  // Without a quantifier, rest still points right behind SELECT, so the query's own spacing
  // follows the number.
  return head + " top " + std::to_string(rowCount) + query.substr(rest);
}
