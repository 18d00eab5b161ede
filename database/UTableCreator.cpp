/*
 * Turns a table description into a "create table" statement plus its index statements, and can
 * join and run them as one script. Initialize must come first, because the naming and type steps
 * rely on the DBHelper and character lists it sets up. GenerateSQL then fills SQL and IndexSQLs
 * from TableInfo, GetScript joins them, and ExecuteSQL runs the text it is given. The column step
 * leaves FieldNames and SourceNames as parallel lists, which the index step uses to translate
 * source columns. The check and clean functions work on single names and need no TableInfo.
 */
#include "database/UTableCreator.h"

#include <algorithm>

#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "database/UDBImportSettings.h"
#include "database/UNameText.h"
#include "database/USqlExecutor.h"

using namespace vkdb;

namespace {

const char* const kCRLF = "\r\n";

// Index and constraint names are written unquoted: anything but letters, digits, "_",
// "$" and non-ASCII letters becomes "_", so a name taken from a table name cannot
// change the statement.
std::string PlainIdentifier(std::string name) {
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 characters stay whole. Each
    // replacement is one byte for one byte, so a name already cut to the limit stays within it.
    bool ok = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9') || c == '_' || c == '$';
    if (!ok) c = '_';
  }
  return name;
}

}  // namespace

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  GetFieldTypes();
  GetLobTypes();
  QuoteChars = {"\"", "[", "]", "`"};
  InvalidChars = {"(", ")", "'", "#", "$"};
  SeparatorChars = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  WideBracketChars = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // U+FF08, U+FF09
  DBHelper = CreateDBHelper();
  // Needs the DBHelper made just above, and takes DefaultFieldType before the import settings may
  // replace it below. After the replacement the first mode would follow the setting instead.
  FieldTypeModes = {LowerCase(DefaultFieldType), LowerCase(DBHelper->GetWideClobTypeNames())};
  if (!TDBImportSettings::DefaultFieldType().empty())
    DefaultFieldType = TDBImportSettings::DefaultFieldType();
}

std::string TTableCreator::GetQualifiedTableName() const {
  return DBHelper->QualifyName(TableInfo->Schema, TableInfo->TableName);
}

std::string TTableCreator::AddAutoIncrement(const std::string& columnText) const {
  std::string clause = DBHelper->GetAutoIncrementClause();
  return clause.empty() ? columnText : columnText + " " + clause;
}

bool TTableCreator::IsLobType(const std::string& fieldType) const {
  return std::any_of(LobTypes.begin(), LobTypes.end(),
                     [&](const std::string& t) { return SameText(t, fieldType); });
}

// The order matters: the not-null flags must be set before the columns are written, and the index
// statements need the column names chosen while building the table statement.
void TTableCreator::GenerateSQL() {
  ForceNotNullKeys();
  BuildCreateTableSQL();
  BuildIndexSQLs();
}

// Writes the flags into TableInfo itself, so they remain there after the SQL is built.
void TTableCreator::ForceNotNullKeys() {
  TTableInfo& info = *TableInfo;
  for (const auto& [name, flag] : info.PrimaryKeys.Items())
    if (ReadFlag(flag)) info.NotNulls.SetFlag(name, true);
  for (const auto& [index, type] : info.IndexTypes.Items()) {
    if (type != "UNIQUE") continue;
    std::string columns = info.IndexColumns.Value(index);
    // Just a single-column unique index forces its column to not null; the columns of a composite
    // one keep their own flags.
    if (!Contains(columns, ",")) info.NotNulls.SetFlag(columns, true);
  }
}

// Gives every source column a name that fits the length limit and is not yet taken. With a limit
// of 10, "customer_name_a" and "customer_name_b" both cut to "customer_n"; the second is shortened
// to 8 bytes and becomes "customer_2".
void TTableCreator::MakeUniqueFieldNames() {
  // The floor of 3 leaves at least one byte of the name in front of a suffix such as "_2".
  const size_t limit = static_cast<size_t>(std::max(GetMaxNameLength(), 3));
  auto taken = [&](const std::string& name) {
    return std::any_of(FieldNames.begin(), FieldNames.end(), [&](const std::string& f) {
      return ColumnNamesCaseSensitive() ? f == name : SameText(f, name);
    });
  };
  FieldNames.clear();
  SourceNames.clear();
  for (const std::string& source : TableInfo->Columns) {
    std::string name = CutUtf8(source, limit);
    if (taken(name)) {
      for (int n = 2;; ++n) {
        std::string suffix = "_" + std::to_string(n);
        std::string candidate = CutUtf8(name, std::min(name.size(), limit - suffix.size())) + suffix;
        if (!taken(candidate)) {
          name = candidate;
          break;
        }
      }
    }
    // Both lists grow together, so one index finds a column's new name and its source name.
    FieldNames.push_back(name);
    SourceNames.push_back(source);
  }
}

void TTableCreator::LoadFieldInfo(size_t index) {
  // The entries of the source are keyed by the source name, which a cut or numbered
  // column no longer carries: look them up by position.
  const std::string& source = SourceNames[index];
  const TTableInfo& info = *TableInfo;
  FieldInfo.Name = FieldNames[index];
  FieldInfo.FieldType = info.ColumnTypes.Value(source);
  FieldInfo.NotNull = info.NotNulls.Flag(source);
  FieldInfo.PrimaryKey = info.PrimaryKeys.Flag(source);
  FieldInfo.AutoIncrement = info.AutoIncrements.Flag(source);
  FieldInfo.DefaultValue = Trim(info.Defaults.Value(source));
  if (FieldInfo.FieldType.empty()) FieldInfo.FieldType = DefaultFieldType;
}

void TTableCreator::BuildCreateTableSQL() {
  MakeUniqueFieldNames();
  SQL = "create table " + GetQualifiedTableName() + " (" + kCRLF;
  std::string keys;
  for (size_t i = 0; i < FieldNames.size(); ++i) {
    // Overwrites the shared FieldInfo, so it has to run before anything below reads this column's
    // flags and default.
    LoadFieldInfo(i);
    std::string column = QuotedFieldName() + " " + MapFieldType(FieldInfo.FieldType);
    if (!FieldInfo.DefaultValue.empty()) column += DBHelper->GetDefaultClause(FieldInfo);
    if (FieldInfo.NotNull) column += " not null ";
    if (FieldInfo.AutoIncrement) column = AddAutoIncrement(column);
    if (FieldInfo.PrimaryKey) keys += QuotedFieldName() + ",";
    SQL += column + "," + kCRLF;
  }
  // A table can have one primary key, so no constraint is added when the text built so far already
  // declares one. Trimming removes the line break first, which makes the last column's comma the
  // final character to drop. In the other branch that comma stays, as it separates the constraint
  // from the columns.
  if (keys.empty() || Contains(UpperCase(SQL), "PRIMARY KEY")) {
    SQL = Trim(SQL);
    if (EndsWith(SQL, ",")) SQL.pop_back();
  } else {
    keys.pop_back();
    // Blanks vanish while dashes become "_": table "order-items 2024" gives "pk_order_items2024".
    std::string name = ReplaceAll(ReplaceAll("pk_" + TableInfo->TableName, " ", ""), "-", "_");
    name = PlainIdentifier(CutUtf8(name, static_cast<size_t>(GetMaxNameLength())));
    SQL += "CONSTRAINT " + name + " PRIMARY KEY(" + keys + ")";
  }
  SQL += kCRLF;
  SQL += ")" + GetTableOptions();
}

// One key column among several is enough, and BuildIndexSQLs then leaves the whole index out.
bool TTableCreator::IndexUsesPrimaryKey(const std::string& columns) const {
  for (const std::string& piece : Split(columns, ','))
    if (TableInfo->PrimaryKeys.Flag(piece)) return true;
  return false;
}

// Where index names are not scoped to their table, the table name is appended unless the name
// already ends with it in any case: "idx_name" on "orders" becomes "idx_name_orders". The cut
// comes afterwards and can remove part of that ending, so the result may repeat; BuildIndexSQLs
// deals with repeats.
std::string TTableCreator::MakeIndexName(const std::string& indexName) const {
  std::string name = indexName;
  const std::string& table = TableInfo->TableName;
  if (!IndexNamesPerTable() && !EndsWith(LowerCase(name), LowerCase(table)))
    name += "_" + table;
  name = ReplaceAll(name, " ", "");
  name = CutUtf8(name, static_cast<size_t>(GetMaxNameLength()));
  name = ReplaceAll(name, ".", "_");
  return PlainIdentifier(name);
}

// Depends on the lists left by MakeUniqueFieldNames. The match is exact, and a name not found
// among the source columns is quoted as given.
std::string TTableCreator::QuoteNameList(const std::string& columns) const {
  std::vector<std::string> quoted;
  for (const std::string& piece : Split(columns, ',')) {
    // An index names source columns; write the name its column got in this statement.
    std::string name = piece;
    for (size_t i = 0; i < SourceNames.size(); ++i)
      if (SourceNames[i] == piece) {
        name = FieldNames[i];
        break;
      }
    quoted.push_back(DBHelper->QuoteName(name));
  }
  return Join(quoted, ",");
}

void TTableCreator::BuildIndexSQLs() {
  IndexSQLs.clear();
  TStringList used;
  auto isUsed = [&](const std::string& name) {
    return std::any_of(used.begin(), used.end(), [&](const std::string& u) { return SameText(u, name); });
  };
  const size_t limit = static_cast<size_t>(std::max(GetMaxNameLength(), 3));
  for (const auto& [indexName, columns] : TableInfo->IndexColumns.Items()) {
    if (IndexUsesPrimaryKey(columns)) continue;
    std::string type = TableInfo->IndexTypes.Value(indexName);
    std::string name = MakeIndexName(indexName);
    // Different source names can become equal once cut and cleaned. A second "idx_city_orders"
    // loses its last three characters and becomes "idx_city_ord_0", the next one "idx_city_ord_1".
    // The comparison ignores case.
    if (name.size() > 3 && isUsed(name)) {
      // The last three characters give way to a number: the first one that is free.
      std::string base = CutUtf8(name, name.size() - 3);
      for (int n = 0;; ++n) {
        std::string suffix = "_" + std::to_string(n);
        std::string candidate = CutUtf8(base, std::min(base.size(), limit - suffix.size())) + suffix;
        if (!isUsed(candidate)) {
          name = candidate;
          break;
        }
      }
    }
    used.push_back(name);
    IndexSQLs.push_back(std::string("create ") + (type == "UNIQUE" ? "unique " : "") + "index " + name +
                        " on " + GetQualifiedTableName() + " (" + QuoteNameList(columns) + ")");
  }
}

std::string TTableCreator::GetScript() const {
  std::string script = SQL;
  if (!EndsWith(script, ";")) script += ";";
  if (Trim(Join(IndexSQLs, kCRLF)).empty()) return script;
  for (const std::string& statement : IndexSQLs) {
    script += kCRLF + statement;
    if (!EndsWith(statement, ";")) script += ";";
  }
  return script;
}

bool TTableCreator::ExecuteSQL(const std::string& script) {
  if (!SqlExecutor) throw Exception("No SQL executor is set for the table creator");
  bool success = false;
  try {
    BeforeExecuteSQL();
    success = SqlExecutor->Execute(script);
  } catch (...) {
    // Undo what BeforeExecuteSQL changed on the connection also after a failed
    // statement; the script's error is the one the caller needs to see.
    try {
      AfterExecuteSQL();
    } catch (...) {
    }
    throw;
  }
  // Stands outside the try block, so an error raised here reaches the caller and does not run the
  // cleanup a second time.
  AfterExecuteSQL();
  return success;
}

// Returns an empty text for an acceptable name, otherwise the message to show. Length is counted
// in bytes and tested first, so an overlong name is reported for its length alone, whatever
// characters it holds.
std::string TTableCreator::CheckName(const std::string& name, const char* what, int maxLength) const {
  if (name.size() > static_cast<size_t>(maxLength))
    return std::string(what) + " length can not > " + std::to_string(maxLength) + ".";
  std::string found;
  for (const TStringList* list : {&InvalidChars, &SeparatorChars, &QuoteChars})
    for (const std::string& c : *list)
      // A blank or a tab in the message would read as nothing: it is named instead.
      if (Contains(name, c)) found += (c == " " ? "a blank" : c == "\t" ? "a tab" : c) + " ";
  if (found.empty()) return {};
  return std::string(what) + " can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
  return CheckName(name, "Table Name", GetMaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
  return CheckName(name, "Field Name", GetMaxNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
  return CheckName(name, "Index Name", GetMaxNameLength());
}

// Quotes and invalid characters are removed, while separators become "_": " Order [No.] " turns
// into "Order_No_" before its case is normalized. Dots must be simplified before the separator
// pass, which would otherwise have replaced them all. A negative maxLength counts as 0.
std::string TTableCreator::CleanName(const std::string& name, bool simplifyDots, int maxLength) const {
  std::string result = Trim(name);
  for (const std::string& c : QuoteChars) result = ReplaceAll(result, c, "");
  for (const std::string& c : InvalidChars) result = ReplaceAll(result, c, "");
  if (simplifyDots) result = SimplifyDottedName(result);
  for (const std::string& c : SeparatorChars) result = ReplaceAll(result, c, "_");
  for (const std::string& c : WideBracketChars) result = ReplaceAll(result, c, "_");
  result = CutUtf8(result, static_cast<size_t>(std::max(maxLength, 0)));
  return NormalizeNameCase(result);
}

std::string TTableCreator::CleanTableName(const std::string& name) const {
  return CleanName(name, false, GetMaxTableNameLength());
}

std::string TTableCreator::CleanFieldName(const std::string& name) const {
  return CleanName(name, true, GetMaxNameLength());
}

std::string TTableCreator::CleanFieldNameList(const std::string& list) const {
  // The list is split before cleaning because the comma is itself a separator, which CleanName
  // would turn into "_".
  std::vector<std::string> pieces = Split(list, ',');
  for (std::string& piece : pieces) piece = CleanFieldName(piece);
  return Join(pieces, ",");
}

// Shortens repeated parts between neighbours. A plural before its singular is dropped, so
// "orders.order.id" becomes "order.id". A part whose text after its first dash begins the next
// part loses that text, so "ship-city.city" becomes "ship.city". The comparisons use the parts of
// the original name, while the edits go to result.
std::string SimplifyDottedName(const std::string& name) {
  std::string result = name;
  std::vector<std::string> parts = Split(name, '.');
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& a = parts[i];
    const std::string& b = parts[i + 1];
    if (a == b + "s") {
      size_t pos = result.find(a + ".");
      // A part already removed leaves the name as it is rather than empty.
      if (pos != std::string::npos) result = result.substr(pos + a.size() + 1);
    } else if (size_t dash = a.find('-'); dash != std::string::npos &&
                                          StartsWith(b, a.substr(dash + 1))) {
      size_t pos = result.find(a);
      if (pos != std::string::npos)
        result = result.substr(0, pos) + a.substr(0, dash) + result.substr(pos + a.size());
    }
  }
  return result;
}
