/*
 * Presents a folder of .dbf files as one SQL database. Connecting opens an in-memory SQLite
 * database and creates a virtual table in it for each file, so SQLite runs the queries. CREATE
 * TABLE and DROP TABLE must also make or delete files, so direct and prepared execution both pass
 * them to ExecTableStatement before SQLite sees them. The catalog, which maps table names to file
 * names, is shared by the connection, the virtual table module and the metadata methods, and has
 * to outlive the SQLite handle.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>

#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "database/dac/providers/dbf/UDbfBytes.h"
#include "database/dac/providers/dbf/UDbfDriver.h"
#include "database/dac/providers/dbf/UDbfProvider.h"

std::unique_ptr<IConnectionDriver> CreateDbfDriver() { return std::make_unique<TDbfConnection>(); }

using vkdbf::Fail;

namespace {

// ------------------------------------------------------------------ table statements

struct TToken {
  enum Kind { Word, Quoted, Number, Punct } kind;
  std::string text;
  // Only an unquoted word counts as a keyword, so a column named "key" in quotes is still a
  // column.
  bool Is(const char* word) const { return kind == Word && SameText(text, word); }
  bool IsPunct(char c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
};

// Words, quoted names ("x", [x], `x`), numbers and punctuation, read as SQLite reads
// them; comments skipped; a string literal is a Quoted token too (never a table or column
// name here). A word keeps the dots inside it ("main.t").
std::vector<TToken> Tokenize(const std::string& sql) {
  // Semicolons at the end are dropped before returning: the CREATE parser needs ")" as the last
  // token, and the DROP check counts tokens.
  std::vector<TToken> tokens;
  TSqlLexer lexer(sql, TScriptDialect::SQLite);
  TSqlToken t;
  while (lexer.Next(t)) {
    if (t.Kind == TSqlTokenKind::Blank || t.IsComment()) continue;
    if (t.IsQuoted()) {
      if (!t.Closed) Fail("Unterminated quoted name in: " + sql);
      tokens.push_back({TToken::Quoted, lexer.Unquoted(t)});
    } else if (t.Kind == TSqlTokenKind::Word || t.Kind == TSqlTokenKind::Number) {
      size_t end = t.End;
      // Joins dotted names: in "main.t" the first word ends at the dot, a word character follows,
      // and the end moves on to take in "t". A dot before a quote or a blank is not joined.
      while (end + 1 < sql.size() && sql[end] == '.' && TSqlLexer::IsWordChar(sql[end + 1])) {
        end = lexer.At(end + 1).End;
      }
      // Puts the lexer behind the joined part, which it would otherwise return a second time.
      lexer.MoveTo(end);
      tokens.push_back({t.Kind == TSqlTokenKind::Number ? TToken::Number : TToken::Word, sql.substr(t.Begin, end - t.Begin)});
    } else {
      tokens.push_back({TToken::Punct, lexer.Text(t)});
    }
  }
  while (!tokens.empty() && tokens.back().IsPunct(';')) tokens.pop_back();
  return tokens;
}

bool IsName(const TToken& t) { return t.kind == TToken::Word || t.kind == TToken::Quoted; }

// A table name must stay a plain file name of the folder.
std::string CheckTableName(const std::string& name) {
  if (Trim(name).empty() || name.find_first_of("/\\:*?<>|\"") != std::string::npos ||
      name.find('\0') != std::string::npos || name == "." || name == ".." || name.size() > 200)
    Fail("Invalid DBF table name: " + name);
  return name;
}

struct TCreateTable {
  std::string name;
  std::vector<std::pair<std::string, std::string>> columns;  // name, type text
};

// These words end the type text of a column: in "NUMERIC(10,2) NOT NULL" the type is
// "NUMERIC(10,2)".
bool IsColumnConstraintWord(const TToken& t) {
  for (const char* w : {"NOT", "NULL", "DEFAULT", "PRIMARY", "UNIQUE", "CHECK", "REFERENCES", "COLLATE",
                        "CONSTRAINT", "AUTOINCREMENT", "IDENTITY", "GENERATED"})
    if (t.Is(w)) return true;
  return false;
}

// Expects the caller to have checked that the first two tokens are CREATE TABLE. Anything it
// cannot read raises with the whole statement in the message; no partial result is returned.
TCreateTable ParseCreateTable(const std::vector<TToken>& tk, const std::string& sql) {
  auto bad = [&]() -> TCreateTable { Fail("Cannot read the CREATE TABLE statement: " + sql); };
  size_t i = 2;
  if (i + 2 < tk.size() && tk[i].Is("IF") && tk[i + 1].Is("NOT") && tk[i + 2].Is("EXISTS")) i += 3;
  if (i >= tk.size() || !IsName(tk[i])) return bad();
  TCreateTable ct;
  ct.name = tk[i++].text;
  if (i >= tk.size() || !tk[i].IsPunct('(') || !tk.back().IsPunct(')')) return bad();
  ++i;
  // The index of the closing parenthesis of the column list, where both loops stop.
  const size_t last = tk.size() - 1;
  while (i < last) {
    size_t start = i;
    int depth = 0;
    // Only a comma outside parentheses ends an item, so "a NUMERIC(10,2), b DATE" gives two items,
    // not three.
    while (i < last && !(depth == 0 && tk[i].IsPunct(','))) {
      if (tk[i].IsPunct('(')) ++depth;
      if (tk[i].IsPunct(')')) --depth;
      ++i;
    }
    std::vector<TToken> item(tk.begin() + static_cast<long>(start), tk.begin() + static_cast<long>(i));
    if (i < last) ++i;  // the comma
    if (item.empty()) return bad();
    const TToken& head = item[0];
    // Table constraints: DBF tables keep no keys of their own.
    if (head.Is("CONSTRAINT") || head.Is("PRIMARY") || head.Is("UNIQUE") || head.Is("FOREIGN") ||
        head.Is("CHECK") || head.Is("KEY") || head.Is("INDEX"))
      continue;
    if (!IsName(head) || item.size() < 2) return bad();
    std::string type;
    for (size_t k = 1; k < item.size() && !IsColumnConstraintWord(item[k]); ++k) {
      const TToken& t = item[k];
      // Separates words but leaves numbers and punctuation attached: "DOUBLE PRECISION" keeps its
      // space, while "VARCHAR ( 20 )" becomes "VARCHAR(20)".
      if (t.kind == TToken::Word && !type.empty() && type.back() != '(') type += ' ';
      type += t.text;
    }
    // A name followed directly by a constraint, as in "a NOT NULL", has no type to make a field
    // from.
    if (type.empty()) return bad();
    ct.columns.emplace_back(head.text, type);
  }
  if (ct.columns.empty()) return bad();
  return ct;
}

}  // namespace

// ------------------------------------------------------------------ catalog

std::string TDbfCatalog::FindTable(const std::string& name) const {
  // Returns the spelling stored in the catalog, not the one asked for, because callers use the
  // result as a key of Files.
  for (const auto& [table, file] : Files)
    if (SameText(table, name)) return table;
  return {};
}

// ------------------------------------------------------------------ connection

void TDbfConnection::Disconnect() {
  FDb.reset();  // closes the virtual tables (and their files) first
  FCatalog.reset();
}

std::string TDbfConnection::ServerVersion() {
  Db();
  return std::string("DBF (SQLite ") + sqlite3_libversion() + ")";
}

void TDbfConnection::Attach(const std::string& table, const std::string& file) {
  // The SQL text names only the table; the file name reaches the module through the shared catalog
  // while the statement runs.
  FCatalog->PendingFile = file;
  std::string sql = "CREATE VIRTUAL TABLE " + SQLiteQuoteName(table) + " USING dbf";
  char* raw = nullptr;
  int rc = sqlite3_exec(FDb.get(), sql.c_str(), nullptr, nullptr, &raw);
  // Owns SQLite's message, so that it is freed even when the failure below raises.
  std::unique_ptr<char, decltype(&sqlite3_free)> message(raw, &sqlite3_free);
  // Cleared before the result is looked at, so a failed attach leaves no file name behind for the
  // next one.
  FCatalog->PendingFile.clear();
  if (rc != SQLITE_OK) Fail(message ? message.get() : sqlite3_errstr(rc));
  // Entered only after SQLite has accepted the table, so a failed attach adds no entry.
  FCatalog->Files[table] = file;
}

void TDbfConnection::Connect(TUniConnection& connection) {
  Disconnect();
  const TNameValueList& options = connection.SpecificOptions;
  // Catalog and handle stay in locals until the options are checked and the module is registered;
  // a failure before then leaves the connection disconnected. The handle is declared later, so it
  // is also destroyed first.
  auto catalog = std::make_unique<TDbfCatalog>();
  catalog->Folder = connection.Database;
  while (catalog->Folder.size() > 1 && catalog->Folder.back() == '/') catalog->Folder.pop_back();
  if (catalog->Folder.empty()) Fail("No DBF folder is given");
  std::error_code ec;
  if (!std::filesystem::is_directory(catalog->Folder, ec)) Fail("DBF folder " + catalog->Folder + " does not exist");
  catalog->Format = DbfFormatOfOption(options.Value("DBFFormat"));
  catalog->CodePage = options.Value("CodePage");
  DbfCodePageCharset(catalog->CodePage);  // an unknown name fails the connect, not a later read
  const bool ignoreBroken = SameText(options.Value("IgnoreBrokenTables"), "True");

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Wrapped before the result is checked, since SQLite can hand out a handle even when opening
  // fails, and that one must be closed too.
  TSQLiteHandle db(raw);
  if (rc != SQLITE_OK) RaiseSQLiteError(db.get(), rc);
  sqlite3_extended_result_codes(db.get(), 1);
  // The module gets a plain pointer to the catalog. Moving the unique_ptr into the member below
  // does not change that address.
  RegisterDbfModule(db.get(), catalog.get());
  FDb = std::move(db);
  FCatalog = std::move(catalog);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(FCatalog->Folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    if (LowerCase(entry.path().extension().string()) == ".dbf") files.push_back(entry.path());
  }
  // A directory is listed in no fixed order. Sorting makes the outcome repeatable when two names
  // differ only in case: "CUST.dbf" comes before "cust.dbf", so the first is attached and the
  // second is refused.
  std::sort(files.begin(), files.end());
  try {
    for (const auto& file : files) {
      std::string table = file.stem().string();
      try {
        if (!FCatalog->FindTable(table).empty())
          Fail(fmt::format("Two table files are named {}", table));
        Attach(table, file.filename().string());
      } catch (const EDatabaseError&) {
        // With IgnoreBrokenTables a file that cannot be attached, or whose name is already taken,
        // is left out and the rest still load.
        if (!ignoreBroken) throw;
      }
    }
  } catch (...) {
    // Some tables may already be attached; all go, so a failed connect leaves nothing half open.
    Disconnect();
    throw;
  }
}

std::unique_ptr<IStatementDriver> TDbfConnection::CreateStatement() {
  return std::make_unique<TDbfStatement>(this, Db());
}

void TDbfConnection::ExecDirect(const std::string& sql) {
  if (ExecTableStatement(sql)) return;
  char* raw = nullptr;
  int rc = sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &raw);
  std::unique_ptr<char, decltype(&sqlite3_free)> message(raw, &sqlite3_free);
  if (rc != SQLITE_OK)
    throw EDatabaseError(message ? message.get() : sqlite3_errstr(rc), "DBF", sqlite3_extended_errcode(Db()));
}

// Returns false when the statement is not one handled here, which sends ExecDirect on to SQLite;
// true when the work is done or IF [NOT] EXISTS made it unnecessary. Failures raise.
bool TDbfConnection::ExecTableStatement(const std::string& sql) {
  std::vector<TToken> tk = Tokenize(sql);
  if (tk.size() < 2) return false;
  if (tk[0].Is("CREATE") && (tk[1].Is("INDEX") || (tk[1].Is("UNIQUE") && tk.size() > 2 && tk[2].Is("INDEX"))))
    Fail("DBF tables cannot get indexes here: no .mdx or .cdx index files are written");
  if (tk[0].Is("CREATE") && tk[1].Is("TABLE")) {
    TCreateTable ct = ParseCreateTable(tk, sql);
    const bool ifNotExists = tk.size() > 2 && tk[2].Is("IF");
    CheckTableName(ct.name);
    // The disk is checked as well as the catalog, because a file can exist without an entry, for
    // example one skipped at connect as broken.
    if (!FCatalog->FindTable(ct.name).empty() ||
        std::filesystem::exists(FCatalog->PathOf(ct.name + ".dbf"))) {
      if (ifNotExists) return true;
      Fail("Table " + ct.name + " already exists");
    }
    std::vector<TDbfFieldDef> fields;
    // All column types are converted before the file is created, so a failure in the conversion
    // leaves no file behind.
    for (const auto& [name, type] : ct.columns) fields.push_back(DbfFieldOfSqlType(name, type, FCatalog->Format));
    const std::string file = ct.name + ".dbf";
    TDbfTable::Create(FCatalog->PathOf(file), FCatalog->Format, fields, FCatalog->CodePage);
    try {
      Attach(ct.name, file);
    } catch (...) {
      // Without this the new file would stay behind unattached, and the next CREATE of the same
      // name would be refused.
      TDbfTable::Drop(FCatalog->PathOf(file));
      throw;
    }
    return true;
  }
  if (tk[0].Is("DROP") && tk[1].Is("TABLE")) {
    size_t i = 2;
    bool ifExists = false;
    if (i + 1 < tk.size() && tk[i].Is("IF") && tk[i + 1].Is("EXISTS")) { ifExists = true; i += 2; }
    // Exactly one name must remain: "DROP TABLE IF EXISTS t" has five tokens and i is 4 here, so
    // it passes, while "DROP TABLE a, b" raises.
    if (i + 1 != tk.size() || !IsName(tk[i])) Fail("Cannot read the DROP TABLE statement: " + sql);
    std::string table = FCatalog->FindTable(tk[i].text);
    if (table.empty()) {
      if (ifExists) return true;
      Fail("no such table: " + tk[i].text);
    }
    // Taken now, because the entry that holds the file name is erased before the file is deleted.
    const std::string path = FCatalog->PathOf(FCatalog->Files[table]);
    char* raw = nullptr;
    int rc = sqlite3_exec(Db(), ("DROP TABLE " + SQLiteQuoteName(table)).c_str(), nullptr, nullptr, &raw);
    std::unique_ptr<char, decltype(&sqlite3_free)> message(raw, &sqlite3_free);
    // When SQLite refuses the drop, this raises before the catalog or the file is touched.
    if (rc != SQLITE_OK) Fail(message ? message.get() : sqlite3_errstr(rc));
    FCatalog->Files.erase(table);
    TDbfTable::Drop(path);
    return true;
  }
  return false;
}

// ------------------------------------------------------------------ statement

void TDbfStatement::Prepare(const std::string& nativeSql, size_t paramCount) {
  std::vector<TToken> tk = Tokenize(nativeSql);
  bool table = tk.size() >= 2 && (tk[0].Is("CREATE") || tk[0].Is("DROP")) &&
               (tk[1].Is("TABLE") || tk[1].Is("INDEX") || tk[1].Is("UNIQUE"));
  if (table) {
    if (paramCount > 0) Fail("A CREATE or DROP statement takes no parameters");
    // Only kept here, not run: ExecTableStatement parses the text again at each Execute, so it
    // sees the tables that exist at that moment.
    FTableStatement = nativeSql;
    return;
  }
  // An empty text is what sends Execute to the inner statement, so one left from an earlier
  // Prepare must go.
  FTableStatement.clear();
  FInner.Prepare(nativeSql, paramCount);
}

bool TDbfStatement::Execute(const std::vector<const TParam*>& params) {
  if (!FTableStatement.empty()) {
    FConnection->ExecTableStatement(FTableStatement);
    return false;
  }
  return FInner.Execute(params);
}

// ------------------------------------------------------------------ metadata

namespace {
std::string TypeName(const TDbfField& f) {
  switch (f.Type) {
    case 'C': return "CHAR";
    case 'V': return "VARCHAR";
    case 'Q': return "VARBINARY";
    case 'M': return "MEMO";
    case 'N': return "NUMERIC";
    case 'F': return "FLOAT";
    case 'I': return "INTEGER";
    case '+': return "AUTOINC";
    case 'O': return "DOUBLE";
    case 'Y': return "CURRENCY";
    case 'D': return "DATE";
    case 'T': case '@': return "DATETIME";
    case 'L': return "LOGICAL";
    // One letter, two meanings: with a length of 8 it is reported as a double, with any other
    // length as a BLOB.
    case 'B': return f.Length == 8 ? "DOUBLE" : "BLOB";
    case 'G': return "GENERAL";
    case 'W': return "BLOB";
    case 'P': return "PICTURE";
    default: return std::string(1, f.Type);
  }
}
}  // namespace

// Without TABLE_NAME every table is listed. Catalog and schema restrictions are not looked at, and
// the rows leave both columns null.
std::vector<std::string> TDbfConnection::MetaTableNames(const TNameValueList& restrictions) const {
  const std::string wanted = restrictions.Value("TABLE_NAME");
  std::vector<std::string> tables;
  for (const auto& [table, file] : FCatalog->Files)
    if (wanted.empty() || SameText(table, wanted)) tables.push_back(table);
  return tables;
}

void TDbfConnection::MetaTables(const TNameValueList& restrictions, TMetaRows& rows) {
  Db();
  const std::string types = LowerCase(restrictions.Value("TABLE_TYPE"));
  // A substring test, so "TABLE,VIEW" lists the tables and "VIEW" alone gives no rows.
  if (!types.empty() && types.find("table") == std::string::npos) return;
  for (const auto& t : MetaTableNames(restrictions))
    rows.push_back({std::nullopt, std::nullopt, t, std::string("TABLE")});
}

void TDbfConnection::MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  Db();
  for (const auto& t : MetaTableNames(restrictions)) {
    // Opens the table's file for this call, so the columns come from the file and not from
    // SQLite's declared types.
    TDbfTable table(FCatalog->PathOf(FCatalog->Files[t]), FCatalog->CodePage);
    int position = 0;
    for (const auto& f : table.Fields()) {
      bool sized = f.Type == 'C' || f.Type == 'V' || f.Type == 'Q';
      bool numeric = f.Type == 'N' || f.Type == 'F';
      // The values follow the order of the Columns result. An 'N' field of length 10 with 2
      // decimals gives length 10, precision 10 and scale 2; a 'C' field of 30 gives only length
      // 30; a date gives none of them. Every column is reported as nullable and without a default.
      rows.push_back({std::nullopt, std::nullopt, t, f.Name, std::to_string(++position), TypeName(f),
                      sized || numeric ? std::optional<std::string>(std::to_string(f.Length)) : std::nullopt,
                      numeric ? std::optional<std::string>(std::to_string(f.Length)) : std::nullopt,
                      numeric ? std::optional<std::string>(std::to_string(f.Decimals)) : std::nullopt,
                      std::string("1"), std::nullopt});
    }
  }
}

// Index files are not read: no table reports an index or a key.
void TDbfConnection::MetaIndexes(const TNameValueList&, TMetaRows&) { Db(); }
void TDbfConnection::MetaIndexColumns(const TNameValueList&, TMetaRows&) { Db(); }
void TDbfConnection::MetaSpecialColumns(const TNameValueList&, TMetaRows&) { Db(); }
