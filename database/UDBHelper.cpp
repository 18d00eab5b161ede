#include "database/UDBHelper.h"

#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "database/UNameText.h"

using namespace vkdb;

std::string TDBHelper::QuoteName(const std::string& name) const { return name; }

std::string TDBHelper::QuoteExactName(const std::string& name) const {
  const std::string quoted = QuoteName(name);
  if (quoted != name) return quoted;  // the dialect enclosed and escaped it
  // Passed through: find the dialect's quote characters from a plain name.
  const std::string probe = QuoteName("x");
  char open = '"', close = '"';
  if (probe.size() == 3 && probe[1] == 'x') {
    open = probe[0];
    close = probe[2];
  }
  // Brackets cannot escape "]" in SQLite (nor in the DBF tables read through it).
  if (open == '[' && name.find(']') != std::string::npos) open = close = '"';
  return vkdb::EncloseEscaped(name, open, close);
}

std::string TDBHelper::QualifyName(const std::string& schema, const std::string& name) const {
  std::string s = Trim(schema);
  std::string quoted = QuoteName(Trim(name));
  return s.empty() ? quoted : QuoteName(s) + "." + quoted;
}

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
std::string TDBHelper::GetWideClobTypeNames() const { return GetClobTypeNames(); }
std::string TDBHelper::GetAutoIncrementClause() const { return {}; }

std::string TDBHelper::GetDefaultClause(const TFieldInfo& field) const {
  if (field.FieldType != "boolean")
    return " DEFAULT '" + ReplaceAll(field.DefaultValue, "'", "''") + "' ";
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

std::string TDBHelper::GetColumnDefinition(const TFieldInfo& field) const {
  std::string result = QuoteName(field.Name) + " " + field.FieldType;
  if (!field.DefaultValue.empty()) result += GetDefaultClause(field);
  if (field.NotNull) result += " not null ";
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
  if (CanPositionColumn()) position = previousColumn.empty() ? " FIRST" : " AFTER " + previousColumn;
  return fmt::format("ALTER TABLE {} ADD {}{};", table, GetColumnDefinition(field), position);
}

std::string TDBHelper::GetDropColumnSQL(const std::string& table, const std::string& column) const {
  return fmt::format("ALTER TABLE {} DROP COLUMN {};", table, column);
}

std::string TDBHelper::GetCreateIndexSQL(const std::string& table, const TIndexInfo& index) const {
  return fmt::format("CREATE {} INDEX {} ON {} ({});", index.IndexType == "UNIQUE" ? "UNIQUE" : "",
                     index.Name, table, index.Columns);
}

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
    if (!parts.Assignments.empty()) parts.Assignments += ",";
    parts.Assignments += quoted + "=" + value;
  }
  if (keyIndex < 0) {
    if (requireKey) throw Exception(fmt::format("List index ({}) out of bounds", keyIndex));
    return parts;
  }
  size_t k = static_cast<size_t>(keyIndex);
  parts.KeyCondition = parts.Key + "=" + (k < values.size() ? values[k] : std::string());
  return parts;
}

std::string TDBHelper::QuotePair(const std::string& name, char open, char close) {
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
  if (pos + word.size() > text.size()) return std::string::npos;
  if (LowerCase(text.substr(pos, word.size())) != word) return std::string::npos;
  size_t end = pos + word.size();
  if (end < text.size() && IsWordChar(text[end])) return std::string::npos;
  return end;
}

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
  for (const char* quantifier : {"distinct", "all"}) {
    size_t end = MatchWord(query, wordStart, quantifier);
    if (end != std::string::npos) {
      head += std::string(" ") + quantifier;
      rest = end;
      break;
    }
  }
  return head + " top " + std::to_string(rowCount) + query.substr(rest);
}
